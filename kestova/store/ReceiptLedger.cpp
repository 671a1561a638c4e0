// The ledger side of the import: a reading becomes a transaction (and an
// invoice), the queue row follows it, and possible duplicates are parked.
#include "kestova/store/DataStore.h"

#include "kestova/import/PurchaseInvoice.h"
#include "kestova/import/ReceiptInterpreter.h"
#include "kestova/learning/NelkaLearning.h"
#include "kestova/metrics/MoneyFormat.h"
#include "kestova/model/Ids.h"
#include "kestova/model/LedgerDate.h"
#include "kestova/model/VendorNames.h"

#include <algorithm>
#include <cmath>

namespace kestova {

namespace {

namespace RI = ReceiptInterpreter;

// An em dash shown in a row's amount column while the row has no amount to show.
const QString noAmount = QStringLiteral("\u2014");
const QString justNow = QStringLiteral("just now");

} // namespace

// Walks data.imports for the first row with id `rid` and returns a pointer into that list, or null
// when none matches. Each caller then skips its row update rather than failing.
ImportRecord *DataStore::importRow(AppData &data, const QString &rid)
{
    for (ImportRecord &row : data.imports) {
        if (row.id == rid)
            return &row;
    }
    return nullptr;
}

// Maps each row id to its stored failure text. Rows without a failure are left out, so an empty
// hash means no row currently reports one.
QHash<QString, QString> DataStore::importFailures() const
{
    QHash<QString, QString> failures;
    for (const ImportRecord &row : m_data.imports) {
        if (row.failure)
            failures.insert(row.id, *row.failure);
    }
    return failures;
}

// The merchant is reduced to its category key before lookup. An empty key returns none, so a
// merchant that reduces to nothing never picks up a stored category.
std::optional<QString> DataStore::learnedCategory(const QString &merchant) const
{
    const QString key = RI::merchantCategoryKey(merchant);
    if (key.isEmpty())
        return std::nullopt;
    const auto it = m_data.merchantCategories.constFind(key);
    if (it == m_data.merchantCategories.cend())
        return std::nullopt;
    return *it;
}

// Without a parse, the row is marked failed, a toast is shown and none is returned. With one, the
// parse is corrected in order (settled, brand from the raw text, learned labels pinned, confirmed
// vendor fields, learned category) before the transaction and any invoice are built. Both are then
// written in one change that also links the row. Returns the new invoice id, or none when there is
// no invoice or the write was refused.
std::optional<QString> DataStore::applyParsedReceipt(const std::optional<ParsedReceipt> &parsed,
                                                     const QString &rid, const QString &txId,
                                                     const QString &rawText,
                                                     const std::optional<QList<OCRToken>> &tokens,
                                                     const QString &failure)
{
    if (!parsed) {
        // No raw text means the scan itself produced nothing ("Scan Failed"). Text that could not
        // be parsed is "Unreadable".
        const QString state =
            rawText.isEmpty() ? QStringLiteral("Scan Failed") : QStringLiteral("Unreadable");
        // The reason goes on the row's own line; the merchant text and the
        // status stay ones the retry sweep and the screens know.
        mutateData([&](AppData &data) {
            if (ImportRecord *row = importRow(data, rid)) {
                row->merchant = state;
                row->amount = noAmount;
                row->status = state;
                row->time = justNow;
                // An empty reason is stored as none, so importFailures() lists only rows that
                // carry a real reason.
                row->failure = failure.isEmpty() ? std::nullopt : std::optional<QString>(failure);
                row->progress.reset();
            }
        });
        scheduleCommit();
        showToast(rawText.isEmpty()
                      ? QStringLiteral("Scan didn't complete \u2014 will retry automatically.")
                      : QStringLiteral("Couldn't read that receipt \u2014 try a clearer image."),
                  ToastKind::failure);
        return std::nullopt;
    }

    ParsedReceipt parse = *parsed;
    const QString home = m_data.settings.defaultTaxRegion;
    // The settled parse yields the currency printed on the receipt, if any; it is handed to
    // buildRecords below.
    const std::optional<QString> printed = RI::settleParse(parse, rawText, home);
    if (const std::optional<QString> brand = canonicalMerchant(rawText))
        parse.merchant = *brand;
    // `pinned` collects the fields fixed by learned labels. The vendor step receives that set and
    // adds its own pins.
    QSet<QString> pinned = RI::applyRealLabels(parse, NelkaLearning::realLabels(rawText));
    // An empty merchant becomes the unknown-merchant name, and confirmed vendor fields are looked
    // up only for a named merchant.
    const QString merchant = parse.merchant.isEmpty() ? RI::unknownMerchant : parse.merchant;
    if (merchant != RI::unknownMerchant)
        pinned |= RI::applyConfirmedVendorFields(parse, merchant,
                                                 NelkaLearning::confirmedVendorFields(merchant), pinned);
    if (const std::optional<QString> category = learnedCategory(merchant))
        parse.category = *category;
    parse.merchant = merchant;

    // The row shows Processing with no amount until finalizeImport() fills in the parsed merchant
    // and amount.
    mutateData([&](AppData &data) {
        if (ImportRecord *row = importRow(data, rid)) {
            row->merchant = QStringLiteral("Processing\u2026");
            row->amount = noAmount;
            row->status = QStringLiteral("Processing\u2026");
            row->time = justNow;
            row->failure.reset();
        }
    });

    RI::RecordInputs in;
    in.txId = txId;
    in.today = dayKey(m_clock.now());
    in.rawText = rawText;
    in.tokens = tokens;
    in.pinned = pinned;
    in.printedCurrency = printed;
    // An invoice is built only when the receipt has line items. Its id is redrawn until no stored
    // invoice holds it, keeping invoice ids unique.
    if (!parse.lineItems.isEmpty()) {
        in.invoiceId = Ids::invoiceId();
        while (std::any_of(m_data.invoices.cbegin(), m_data.invoices.cend(),
                           [&](const Invoice &i) { return i.id == in.invoiceId; }))
            in.invoiceId = Ids::invoiceId();
        in.invoiceNumberFallback = QStringLiteral("OCR-") + QString::number(Ids::bounded(1000, 9999));
    }
    RI::ReceiptRecords records = RI::buildRecords(parse, in);

    findOrCreateVendor(merchant, parse.merchantAddress, parse.merchantPhone, parse.merchantEmail,
                       parse.merchantWebsite, txId);
    // Checked against the ledger before this transaction is added. The lookup also skips its own
    // id.
    records.txn.potentialDuplicateOf = findPossibleDuplicate(records.txn);

    // The id is taken now because the write below moves the invoice out of `records`.
    std::optional<QString> invoiceId;
    if (records.invoice)
        invoiceId = records.invoice->id;
    // The transaction goes to the front of the list, and the invoice and row link are made in the
    // same change. If the change is refused, none of them is kept.
    const bool kept =
        writeTransaction({TxnWrite::Kind::prepend, 0, std::move(records.txn)}, [&](AppData &data) {
            if (records.invoice)
                data.invoices.prepend(std::move(*records.invoice));
            if (ImportRecord *row = importRow(data, rid)) {
                row->linkedTxnId = txId;
                row->linkedInvId = invoiceId;
            }
        });
    scheduleCommit();
    return kept ? invoiceId : std::nullopt;
}

// Does nothing when the transaction is gone. A Processing status becomes Review, and the row shows
// the merchant and the absolute amount, e.g. -12.5 is formatted as 12.5. An amount within 0.005 of
// zero shows "Review" instead.
void DataStore::finalizeImport(const QString &txId, const QString &rid)
{
    const auto txn = std::find_if(m_data.txns.cbegin(), m_data.txns.cend(),
                                  [&](const Transaction &t) { return t.id == txId; });
    if (txn == m_data.txns.cend())
        return;
    const qsizetype index = txn - m_data.txns.cbegin();
    Transaction t = *txn;
    if (t.status == Transaction::Status::Processing)
        t.status = Transaction::Status::Review;
    writeTransaction({TxnWrite::Kind::replace, index, t}, [&](AppData &data) {
        if (ImportRecord *row = importRow(data, rid)) {
            row->merchant = t.merchant;
            row->amount = std::abs(t.amount) <= 0.005 ? QStringLiteral("Review")
                                                      : formatMoney(std::abs(t.amount), t.currencyCode);
            row->status = QStringLiteral("Parsed");
            row->progress = 1.0;
        }
    });
    scheduleCommit();
}

// The currency printed on the invoice's purchase transaction. Returns none when the invoice has no
// link, an empty link, or the transaction is no longer in the ledger.
std::optional<QString> DataStore::invoiceCurrency(const Invoice &invoice) const
{
    if (!invoice.purchaseTxnId || invoice.purchaseTxnId->isEmpty())
        return std::nullopt;
    const std::optional<qsizetype> at = txnPosition(*invoice.purchaseTxnId);
    if (!at)
        return std::nullopt;
    return m_data.txns.at(*at).printedCurrency();
}

// `m_data` is the ledger before the writes and `next` the one after. Only in-range replacements
// are considered.
void DataStore::followReceiptInvoices(const InPlaceWrites &writes, AppData &next) const
{
    for (const TxnWrite &write : writes.txns) {
        if (write.kind != TxnWrite::Kind::replace || write.index < 0 || write.index >= m_data.txns.size())
            continue;
        const Transaction &before = m_data.txns.at(write.index);
        const Transaction &after = write.record;
        // A different id means another transaction took the place. An unchanged printed amount and
        // date leave the invoice nothing to follow.
        if (before.id != after.id ||
            (before.printedAmount() == after.printedAmount() && before.date == after.date))
            continue;
        // Only the first invoice linked to the transaction is offered to follow(). It is stored
        // back only when follow() reports a change.
        for (qsizetype i = 0; i < next.invoices.size(); ++i) {
            if (next.invoices.at(i).purchaseTxnId == after.id) {
                Invoice invoice = next.invoices.at(i);
                if (PurchaseInvoice::follow(invoice, before, after))
                    next.invoices[i] = std::move(invoice);
                break;
            }
        }
    }
}

// Skipped when the user pinned the duplicate field or the merchant is unknown.
std::optional<QString> DataStore::findPossibleDuplicate(const Transaction &t) const
{
    if (t.pinnedFields.contains(QStringLiteral("duplicate")) || t.merchant == RI::unknownMerchant)
        return std::nullopt;
    const QString key = vendorNameKey(t.merchant);
    if (key.isEmpty())
        return std::nullopt;
    // Only the transactions of the merchant's name key can match; the
    // index keeps them in ledger order, so the first match is the ledger's.
    const QList<TransactionIndex::Entry> *candidates = txnKeyIndex().withNameKey(key);
    if (!candidates)
        return std::nullopt;
    const TransactionIndex::Entry self = TransactionIndex::entryOf(t);
    const QString number = self.receiptNumber.value_or(QString());
    for (const TransactionIndex::Entry &e : *candidates) {
        if (e.id == t.id)
            continue;
        // A shared receipt number matches case-insensitively on any date. Otherwise the amounts
        // must agree within 0.005 on the same date, e.g. 24.99 against 24.994 differ by 0.004 and
        // match.
        if (!number.isEmpty() && e.receiptNumber &&
            e.receiptNumber->compare(number, Qt::CaseInsensitive) == 0)
            return e.id;
        // A transaction with no amount (0.005 or less) can only match by receipt number.
        if (self.magnitude <= 0.005 || e.date != t.date)
            continue;
        if (std::abs(e.magnitude - self.magnitude) < 0.005)
            return e.id;
    }
    return std::nullopt;
}

// Only a transaction flagged by findPossibleDuplicate() is parked. It leaves the ledger and, in
// the same change, enters the pending duplicates together with its invoice.
void DataStore::parkPossibleDuplicate(const QString &txId, const QString &rid)
{
    const std::optional<qsizetype> at = txnPosition(txId);
    if (!at || !m_data.txns.at(*at).potentialDuplicateOf)
        return;
    const qsizetype index = *at;
    // Copied by value because the take below removes it from m_data.txns.
    const Transaction parked = m_data.txns.at(index);
    writeTransaction({TxnWrite::Kind::take, index, {}}, [&](AppData &data) {
        PendingDuplicate pending;
        pending.importId = rid;
        pending.txn = parked;
        pending.duplicateOfTxnId = *pending.txn.potentialDuplicateOf;
        ImportRecord *row = importRow(data, rid);
        // The row's invoice and status follow only while the row still speaks
        // for this transaction: a re-scan may have moved it on meanwhile.
        const bool rowIsThis = row && row->linkedTxnId == txId;
        if (rowIsThis && row->linkedInvId) {
            for (qsizetype i = 0; i < data.invoices.size(); ++i) {
                if (data.invoices[i].id == *row->linkedInvId) {
                    // The invoice leaves the ledger and travels with the parked transaction.
                    pending.invoice = data.invoices.takeAt(i);
                    break;
                }
            }
        }
        data.pendingDuplicates.prepend(std::move(pending));
        if (rowIsThis)
            row->status = QStringLiteral("Possible Duplicate");
    });
    scheduleCommit();
}

} // namespace kestova
