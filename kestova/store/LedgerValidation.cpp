#include "kestova/store/LedgerValidation.h"

#include "kestova/model/JsonError.h"
#include "kestova/model/JsonWriter.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>

namespace kestova {

namespace {

// A refusal in the words the user sees after "Change not kept — ".
using Refusal = std::optional<QString>;

Refusal outOfRange(const QJsonValue &value, const QString &path)
{
    if (value.isDouble()) {
        if (std::abs(value.toDouble()) > maxStoredMagnitude)
            return path + QStringLiteral(" is out of range");
        return std::nullopt;
    }
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (Refusal r =
                    outOfRange(array.at(i), path + QLatin1Char('[') + QString::number(i) + QLatin1Char(']')))
                return r;
        }
        return std::nullopt;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (Refusal r = outOfRange(it.value(), path + QLatin1Char('.') + it.key()))
                return r;
        }
    }
    return std::nullopt;
}

// Whether a stored number is finite and in range.
bool plainNumber(double value)
{
    return std::isfinite(value) && std::abs(value) <= maxStoredMagnitude;
}
bool plainNumber(const std::optional<double> &value)
{
    return !value || plainNumber(*value);
}
bool plainNumber(const SharedOptional<double> &value)
{
    return !value || plainNumber(*value);
}
bool plainNumbers(const QList<TaxLine> &lines)
{
    return std::all_of(lines.cbegin(), lines.cend(),
                       [](const TaxLine &l) { return plainNumber(l.ratePercent) && plainNumber(l.amount); });
}

// Whether every number of a transaction is finite and in range, read from
// its fields rather than from a tree made of it: a merge moving thousands
// of transactions checks each one. Whatever this passes the tree passes.
bool plainNumbers(const Transaction &t)
{
    const SharedOptional<double> Transaction::*optionals[] = {
        &Transaction::subtotal,
        &Transaction::taxAmount,
        &Transaction::cityTax,
        &Transaction::stateTax,
        &Transaction::federalTax,
        &Transaction::discount,
        &Transaction::tip,
        &Transaction::tender,
        &Transaction::change,
        &Transaction::originalAmount,
        &Transaction::conversionRate,
    };
    if (!plainNumber(t.amount))
        return false;
    for (const auto field : optionals) {
        if (!plainNumber(t.*field))
            return false;
    }
    for (const PaymentTender &p : t.payments) {
        if (!plainNumber(p.amount))
            return false;
    }
    for (const TransactionLineItem &item : t.lineItems) {
        if (!plainNumber(item.quantity) || !plainNumber(item.unitPrice) || !plainNumber(item.amount))
            return false;
    }
    if (!plainNumbers(t.taxBreakdown))
        return false;
    if (t.originalParsedFields) {
        const ParsedFieldSnapshot &p = *t.originalParsedFields;
        for (const auto &value : {p.amount, p.subtotal, p.taxAmount, p.cityTax, p.stateTax, p.federalTax}) {
            if (!plainNumber(value))
                return false;
        }
        if (p.taxBreakdown && !plainNumbers(*p.taxBreakdown))
            return false;
    }
    if (t.rawOCRTokens) {
        for (const OCRToken &token : *t.rawOCRTokens) {
            if (!plainNumber(token.value) || !plainNumber(double(token.lineID)))
                return false;
            if (token.box && !(plainNumber(token.box->x) && plainNumber(token.box->y) &&
                               plainNumber(token.box->w) && plainNumber(token.box->h)))
                return false;
        }
    }
    if (t.parsedConfidence) {
        for (const double value : *t.parsedConfidence) {
            if (!plainNumber(value))
                return false;
        }
    }
    return true;
}

// Every number of the record is finite and in range.
template <class R> Refusal checkNumbers(const R &record, const QString &path)
{
    // A transaction whose numbers are all plain needs no tree; one that is
    // not is refused in the tree's words, which name the number's place.
    if constexpr (std::is_same_v<R, Transaction>) {
        if (plainNumbers(record))
            return std::nullopt;
    }
    QJsonObject object;
    try {
        object = JsonWriter::toObject(record);
    } catch (const JsonError &e) {
        return path + QLatin1Char('.') + e.path() + QStringLiteral(" is not a finite number");
    }
    return outOfRange(object, path);
}

// The key a record is found by in its list; empty for lists without one.
template <class R> QString keyOf(const R &record)
{
    if constexpr (requires { record.id; })
        return record.id;
    else
        return QString();
}
QString keyOf(const Budget &budget)
{
    return budget.category;
}
QString keyOf(const PendingDuplicate &duplicate)
{
    return duplicate.importId;
}

// The positions of `after` that hold records `before` did not have at the
// same place from either end: what an append, a prepend, an edit in place
// or a removal wrote.
template <class R> std::pair<qsizetype, qsizetype> changedRange(const QList<R> &before, const QList<R> &after)
{
    const qsizetype n = before.size();
    const qsizetype m = after.size();
    qsizetype head = 0;
    while (head < n && head < m && before.at(head) == after.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < n - head && tail < m - head && before.at(n - 1 - tail) == after.at(m - 1 - tail))
        ++tail;
    return {head, m - tail};
}

template <class R> const R *findByKey(const QList<R> &list, const QString &key)
{
    for (const R &record : list) {
        if (keyOf(record) == key)
            return &record;
    }
    return nullptr;
}

// The ledger a change would leave, and a faster way to find its transactions
// by id where the caller keeps one.
struct Ledger {
    const AppData &data;
    const TxnIdLookup &txnIdInLedger;

    // Whether a transaction of the ledger has `id`. Without the caller's
    // lookup, a change that checks many references (a merge re-pointing
    // thousands of rows) gets a set of the ids after a few walks.
    bool holdsTxn(const QString &id) const
    {
        if (txnIdInLedger)
            return txnIdInLedger(id);
        if (!txnIds) {
            if (++walks <= 8)
                return findByKey(data.txns, id) != nullptr;
            txnIds.emplace();
            txnIds->reserve(data.txns.size());
            for (const Transaction &t : data.txns)
                txnIds->insert(t.id);
        }
        return txnIds->contains(id);
    }

    mutable int walks = 0;
    mutable std::optional<QSet<QString>> txnIds;
};

// Whether `key` names a record of `list` (or of the parked duplicates).
bool hasTxn(const Ledger &ledger, const QString &id)
{
    const AppData &data = ledger.data;
    if (ledger.holdsTxn(id))
        return true;
    for (const PendingDuplicate &d : data.pendingDuplicates) {
        if (d.txn.id == id)
            return true;
    }
    return false;
}

bool hasInvoice(const Ledger &ledger, const QString &id)
{
    const AppData &data = ledger.data;
    if (findByKey(data.invoices, id))
        return true;
    for (const PendingDuplicate &d : data.pendingDuplicates) {
        if (d.invoice && d.invoice->id == id)
            return true;
    }
    return false;
}

// A reference the change wrote (new, or different from the record's
// earlier value) must resolve; one the record already held is left alone.
template <class R, class Get, class Resolves>
Refusal checkReference(const R &record, const R *earlier, Get get, Resolves resolves, const QString &path)
{
    const std::optional<QString> target = get(record);
    if (!target || target->isEmpty())
        return std::nullopt;
    if (earlier && get(*earlier) == target)
        return std::nullopt;
    if (resolves(*target))
        return std::nullopt;
    return path + QStringLiteral(" refers to a record that does not exist");
}

Refusal checkReferences(const ImportRecord &row, const ImportRecord *earlier, const Ledger &after,
                        const QString &path)
{
    auto txn = [](const ImportRecord &r) { return r.linkedTxnId; };
    auto inv = [](const ImportRecord &r) { return r.linkedInvId; };
    if (Refusal r = checkReference(
            row, earlier, txn, [&](const QString &id) { return hasTxn(after, id); },
            path + QStringLiteral(".linkedTxnId")))
        return r;
    return checkReference(
        row, earlier, inv, [&](const QString &id) { return hasInvoice(after, id); },
        path + QStringLiteral(".linkedInvId"));
}

Refusal checkReferences(const PendingDuplicate &d, const PendingDuplicate *earlier, const Ledger &after,
                        const QString &path)
{
    auto of = [](const PendingDuplicate &p) { return std::optional<QString>(p.duplicateOfTxnId); };
    auto inLedger = [&](const QString &id) { return after.holdsTxn(id); };
    return checkReference(d, earlier, of, inLedger, path + QStringLiteral(".duplicateOfTxnId"));
}

template <class R> Refusal checkReferences(const R &, const R *, const Ledger &, const QString &)
{
    return std::nullopt;
}

template <class R>
Refusal checkList(const QList<R> &before, const QList<R> &after, const Ledger &ledger, const char *name)
{
    const auto [first, end] = changedRange(before, after);
    if (first >= end)
        return std::nullopt;
    const QString listName = QString::fromLatin1(name);

    // Keys counted once for a large change; a small one scans the list.
    // A large change also finds each record's earlier self by key, the first
    // record with that key as a scan would.
    QHash<QString, int> keyCounts;
    QHash<QString, const R *> earlierByKey;
    const bool counted = end - first > 8;
    if (counted) {
        for (const R &record : after)
            keyCounts[keyOf(record)] += 1;
        earlierByKey.reserve(before.size());
        for (const R &record : before) {
            const QString key = keyOf(record);
            if (!key.isEmpty() && !earlierByKey.contains(key))
                earlierByKey.insert(key, &record);
        }
    }

    for (qsizetype i = first; i < end; ++i) {
        const R &record = after.at(i);
        const QString key = keyOf(record);
        const R *earlier = nullptr;
        if (!key.isEmpty())
            earlier = counted ? earlierByKey.value(key) : findByKey(before, key);
        // A record the change left as it was (only moved, or beside scattered
        // edits) was checked when it was written; its key must still be
        // unique.
        const bool unchanged = earlier && *earlier == record;
        const QString path =
            unchanged ? QString() : listName + QLatin1Char('[') + QString::number(i) + QLatin1Char(']');
        if (!unchanged) {
            if (Refusal r = checkNumbers(record, path))
                return r;
        }
        if (!key.isEmpty()) {
            int uses = 0;
            if (counted) {
                uses = keyCounts.value(key);
            } else {
                for (const R &other : after)
                    uses += keyOf(other) == key ? 1 : 0;
            }
            if (uses > 1)
                return QStringLiteral("\u201C") + key + QStringLiteral("\u201D is used twice in ") + listName;
        }
        if (unchanged)
            continue;
        if (Refusal r = checkReferences(record, earlier, ledger, path))
            return r;
    }
    return std::nullopt;
}

} // namespace

LedgerParts changedLedgerParts(const AppData &before, const AppData &after)
{
    // QList and QMap compare equal at once when they share their storage.
    LedgerParts parts;
    if (before.txns != after.txns)
        parts |= LedgerPart::transactions;
    if (before.vendors != after.vendors)
        parts |= LedgerPart::vendors;
    if (before.subs != after.subs)
        parts |= LedgerPart::subscriptions;
    if (before.budgets != after.budgets)
        parts |= LedgerPart::budgets;
    if (before.products != after.products)
        parts |= LedgerPart::products;
    if (before.invoices != after.invoices)
        parts |= LedgerPart::invoices;
    if (before.imports != after.imports || before.pendingDuplicates != after.pendingDuplicates)
        parts |= LedgerPart::queue;
    if (before.settings != after.settings)
        parts |= LedgerPart::settings;
    if (before.analysisHistory != after.analysisHistory || before.lastAnalysisDate != after.lastAnalysisDate)
        parts |= LedgerPart::analysis;
    if (before.vendorCorrections != after.vendorCorrections ||
        before.parserAccuracy != after.parserAccuracy ||
        before.merchantCategories != after.merchantCategories)
        parts |= LedgerPart::learning;
    return parts;
}

std::optional<QString> validateTransactionWrite(const Transaction &txn, qsizetype index, bool idTaken)
{
    if (!plainNumbers(txn)) {
        if (Refusal r =
                checkNumbers(txn, QStringLiteral("txns[") + QString::number(index) + QLatin1Char(']')))
            return r;
    }
    if (!txn.id.isEmpty() && idTaken)
        return QStringLiteral("\u201C") + txn.id + QStringLiteral("\u201D is used twice in txns");
    return std::nullopt;
}

std::optional<QString> validateRowWrite(const ImportRecord &row, const ImportRecord &earlier, qsizetype index,
                                        bool idTaken, const AppData &after, const TxnIdLookup &txnIdInLedger)
{
    const QString path = QStringLiteral("imports[") + QString::number(index) + QLatin1Char(']');
    if (Refusal r = checkNumbers(row, path))
        return r;
    if (!row.id.isEmpty() && idTaken)
        return QStringLiteral("\u201C") + row.id + QStringLiteral("\u201D is used twice in imports");
    const Ledger ledger{after, txnIdInLedger, 0, std::nullopt};
    // The row it replaces is its earlier self only when it holds the same
    // id, as a check of the whole list would find it.
    const bool sameRow = !row.id.isEmpty() && earlier.id == row.id;
    return checkReferences(row, sameRow ? &earlier : nullptr, ledger, path);
}

std::optional<QString> validateCardWrites(const QList<Vendor> &before,
                                          const QList<std::pair<qsizetype, const Vendor *>> &replaced,
                                          const QList<qsizetype> &takenAscending,
                                          const std::function<int(const QString &id)> &idCountAfter)
{
    if (replaced.isEmpty() && takenAscending.isEmpty())
        return std::nullopt;
    const qsizetype n = before.size();
    const qsizetype m = n - takenAscending.size();
    // The card the writes leave at `k`: the one of `before` at the place
    // `k` comes from once the taken cards are skipped, or what replaces it.
    const auto afterAt = [&](qsizetype k) -> const Vendor & {
        qsizetype from = k;
        for (qsizetype taken : takenAscending) {
            if (taken > from)
                break;
            ++from;
        }
        for (const auto &[at, card] : replaced) {
            if (at == from)
                return *card;
        }
        return before.at(from);
    };
    // The stretch that differs, as a comparison of the two lists from both
    // ends finds it: before the first write and after the last the cards
    // are the same ones, so the comparison starts at the writes.
    qsizetype firstWrite = n;
    qsizetype lastWrite = -1;
    for (const auto &[at, card] : replaced) {
        firstWrite = std::min(firstWrite, at);
        lastWrite = std::max(lastWrite, at);
    }
    for (qsizetype at : takenAscending) {
        firstWrite = std::min(firstWrite, at);
        lastWrite = std::max(lastWrite, at);
    }
    qsizetype head = firstWrite;
    while (head < n && head < m && before.at(head) == afterAt(head))
        ++head;
    qsizetype tail = std::min({n - 1 - lastWrite, n - head, m - head});
    while (tail < n - head && tail < m - head && before.at(n - 1 - tail) == afterAt(m - 1 - tail))
        ++tail;
    for (qsizetype k = head; k < m - tail; ++k) {
        const QString &id = afterAt(k).id;
        if (!id.isEmpty() && idCountAfter(id) > 1)
            return QStringLiteral("\u201C") + id + QStringLiteral("\u201D is used twice in vendors");
    }
    return std::nullopt;
}

std::optional<QString> validateLedgerChange(const AppData &before, const AppData &afterData,
                                            LedgerParts parts, const TxnIdLookup &txnIdInLedger)
{
    const Ledger after{afterData, txnIdInLedger, 0, std::nullopt};
    Refusal r;
    auto check = [&](LedgerPart part, auto &&run) {
        if (!r && parts.testFlag(part))
            r = run();
    };
    check(LedgerPart::transactions, [&] { return checkList(before.txns, afterData.txns, after, "txns"); });
    check(LedgerPart::vendors,
          [&] { return checkList(before.vendors, afterData.vendors, after, "vendors"); });
    check(LedgerPart::subscriptions, [&] { return checkList(before.subs, afterData.subs, after, "subs"); });
    check(LedgerPart::budgets,
          [&] { return checkList(before.budgets, afterData.budgets, after, "budgets"); });
    check(LedgerPart::products,
          [&] { return checkList(before.products, afterData.products, after, "products"); });
    check(LedgerPart::invoices,
          [&] { return checkList(before.invoices, afterData.invoices, after, "invoices"); });
    check(LedgerPart::queue, [&] {
        Refusal q = checkList(before.imports, afterData.imports, after, "imports");
        return q ? q
                 : checkList(before.pendingDuplicates, afterData.pendingDuplicates, after,
                             "pendingDuplicates");
    });
    check(LedgerPart::settings, [&] { return checkNumbers(afterData.settings, QStringLiteral("settings")); });
    check(LedgerPart::analysis, [&]() -> Refusal {
        if (afterData.lastAnalysisDate && !std::isfinite(*afterData.lastAnalysisDate))
            return QStringLiteral("lastAnalysisDate is not a finite number");
        return checkList(before.analysisHistory, afterData.analysisHistory, after, "analysisHistory");
    });
    check(LedgerPart::learning, [&] {
        Refusal l =
            checkList(before.vendorCorrections, afterData.vendorCorrections, after, "vendorCorrections");
        return l ? l : checkList(before.parserAccuracy, afterData.parserAccuracy, after, "parserAccuracy");
    });
    return r;
}

} // namespace kestova
