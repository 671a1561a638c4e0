// Transaction edits and the learning from what the user corrected.
#include "kestova/store/DataStore.h"

#include "kestova/model/Ids.h"
#include "kestova/model/LedgerDate.h"
#include "kestova/store/CorrectionLearning.h"
#include "kestova/store/SnapshotFields.h"

#include <algorithm>
#include <cmath>

namespace kestova {

namespace {

// A reading the user has completed no longer needs the model's attention.
bool readingComplete(const Transaction &t)
{
    return !t.merchant.isEmpty() && t.merchant != QStringLiteral("Unknown Merchant") &&
           std::abs(t.amount) >= 0.005;
}

} // namespace

void DataStore::saveTransaction(const Transaction &txn, bool isNew)
{
    Transaction copy = txn;
    if (copy.fmNeedsAttention && readingComplete(copy))
        copy.fmNeedsAttention = false;
    // One transaction changes: written in place rather than by copying a
    // ledger of perhaps 100,000 transactions for every edit.
    const auto leaveOthers = [](AppData &) {};
    bool written = false;
    if (isNew) {
        written = writeTransaction({TxnWrite::Kind::prepend, 0, std::move(copy)}, leaveOthers);
    } else {
        // Found through the id lookup: a walk comparing 100,000 ids costs more
        // than the rest of the edit.
        if (const std::optional<qsizetype> existing = txnPosition(copy.id)) {
            written = writeTransaction({TxnWrite::Kind::replace, *existing, std::move(copy)}, leaveOthers);
        } else {
            // Deleted meanwhile: nothing to write, as any other empty change.
            written = mutateData(leaveOthers);
        }
    }
    if (!written)
        return;
    saveNow();
    scheduleInsightRefresh();
    confirmEdit(isNew ? QStringLiteral("Transaction added") : QStringLiteral("Transaction updated"));
}

void DataStore::deleteTransaction(const QString &id)
{
    // Its first queue row goes with it, and the row's stored copy once the
    // change is kept.
    const auto row = std::find_if(m_data.imports.cbegin(), m_data.imports.cend(),
                                  [&](const ImportRecord &r) { return r.linkedTxnId == id; });
    std::optional<QString> rowId;
    std::optional<QString> storedPath;
    if (row != m_data.imports.cend()) {
        rowId = row->id;
        storedPath = row->storedPath;
    }
    const auto dropRow = [&](AppData &data) {
        if (rowId)
            data.imports.removeIf([&](const ImportRecord &r) { return r.id == *rowId; });
    };
    bool written = false;
    if (txnIndex().idCount(id) == 1) {
        // Taken out where it stands rather than by copying the ledger.
        const std::optional<qsizetype> at = txnPosition(id);
        Q_ASSERT(at);
        written = at && writeTransaction({TxnWrite::Kind::take, *at, {}}, dropRow);
    } else {
        // No transaction holds the id, or several do (a stored oddity).
        written = mutateData([&](AppData &data) {
            dropRow(data);
            data.txns.removeIf([&](const Transaction &t) { return t.id == id; });
        });
    }
    if (!written)
        return;
    if (rowId)
        removeStoredReceipt(storedPath);
    saveNow();
    scheduleInsightRefresh();
    confirmEdit(QStringLiteral("Transaction deleted"));
}

void DataStore::reportFeedback(const QString &editorField, bool confirmed)
{
    const std::optional<QString> key = nelkaFieldName(editorField);
    if (!key)
        return;
    if (const std::optional<bool> graduated = m_learning->recordUserFeedback(*key, confirmed))
        m_learning->announceGraduationChange(*key, *graduated);
}

void DataStore::confirmField(const QString &field, const QString &txnId)
{
    const std::optional<qsizetype> at = txnPosition(txnId);
    if (!at)
        return;
    Transaction t = m_data.txns.at(*at);
    QMap<QString, double> confidence = t.parsedConfidence.value_or(QMap<QString, double>());
    confidence.insert(field, 1.0);
    t.parsedConfidence = confidence;
    if (!writeTransaction({TxnWrite::Kind::replace, *at, std::move(t)}, [](AppData &) {}))
        return;
    recordParserAccuracy(1, 0);
    reportFeedback(field, true);
    saveNow();
}

void DataStore::recordTransactionCorrections(const QString &txnId, const ParsedFieldSnapshot &parsed,
                                             const ParsedFieldSnapshot &edited)
{
    if (parsed == edited)
        return;
    learnFromCorrections(txnId, parsed, edited);

    if (parsed.merchant && edited.merchant && parsed.merchant->toLower() != edited.merchant->toLower()) {
        // The transactions move first, so that the old name's card is left
        // without any and can follow them.
        const QString oldKey = parsed.merchant->toLower().trimmed();
        const QString renamed = *edited.merchant;
        // The index lists every merchant whose lower-cased name could equal
        // the key (its lists compare composed forms); the exact test picks.
        InPlaceWrites writes;
        for (qsizetype at :
             txnIndex().positionsOfMerchantForm(oldKey.normalized(QString::NormalizationForm_C))) {
            const Transaction &t = m_data.txns.at(at);
            if (t.merchant.toLower() != oldKey || t.merchant == renamed)
                continue;
            Transaction moved = t;
            moved.merchant = renamed;
            writes.txns.append({TxnWrite::Kind::replace, at, std::move(moved)});
        }
        if (!writeInPlace(std::move(writes), [](AppData &) {}))
            return;
        relinkVendor(*parsed.merchant, *edited.merchant);
    }
    saveNow();
    scheduleInsightRefresh();
}

void DataStore::recordTransactionConfirmation(const QString &txnId)
{
    std::optional<ParsedFieldSnapshot> snapshot;
    if (const std::optional<qsizetype> at = txnPosition(txnId))
        snapshot = m_data.txns.at(*at).originalParsedFields;
    const QSet<QString> present = presentFields(snapshot);
    recordParserAccuracy(int(present.size()), 0);
    for (const QString &field : present)
        reportFeedback(field, true);
    saveNow();
}

void DataStore::learnFromVendorEdit(const QString &vendorId, const QString &sourceTxId,
                                    const VendorFieldSnapshot &original, const VendorFieldSnapshot &edited)
{
    if (original == edited)
        return;

    // Keep a short history per vendor: at most four earlier corrections.
    VendorCorrection correction;
    correction.id = Ids::correctionId();
    correction.vendorId = vendorId;
    correction.sourceTxId = sourceTxId;
    correction.createdAt = toTimeStamp(m_clock.now());
    correction.original = original;
    correction.corrected = edited;
    if (!mutateData([&](AppData &data) {
            QList<VendorCorrection> kept;
            for (const VendorCorrection &c : std::as_const(data.vendorCorrections)) {
                if (c.vendorId == vendorId)
                    kept.append(c);
            }
            std::stable_sort(kept.begin(), kept.end(),
                             [](const VendorCorrection &a, const VendorCorrection &b) {
                                 return a.createdAt < b.createdAt;
                             });
            if (kept.size() > 4)
                kept.removeFirst();
            data.vendorCorrections.removeIf(
                [&](const VendorCorrection &c) { return c.vendorId == vendorId; });
            data.vendorCorrections += kept;
            data.vendorCorrections.append(correction);
        }))
        return;

    const std::optional<qsizetype> sourceAt = txnPosition(sourceTxId);
    const Transaction *source = sourceAt ? &m_data.txns.at(*sourceAt) : nullptr;
    if (source && source->rawOCRText && !source->rawOCRText->isEmpty()) {
        const QString ocrText = *source->rawOCRText;
        using Field = QString VendorFieldSnapshot::*;
        const struct {
            Field field;
            const char *parserName;
            const char *graduationKey;
        } fields[] = {
            {&VendorFieldSnapshot::name, "merchant", "vendor.name"},
            {&VendorFieldSnapshot::email, "email", "vendor.email"},
            {&VendorFieldSnapshot::phone, "phone", "vendor.phone"},
            {&VendorFieldSnapshot::address, "address", "vendor.address"},
            {&VendorFieldSnapshot::website, "website", "vendor.website"},
        };
        for (const auto &f : fields) {
            const QString value = (edited.*f.field).trimmed();
            if (edited.*f.field == original.*f.field || value.isEmpty())
                continue;
            m_learning->teachVendorField(edited.name, QString::fromLatin1(f.parserName), value, ocrText);
            // A graduated field is demoted at once; the user is not told.
            m_learning->recordUserFeedback(QString::fromLatin1(f.graduationKey), false);
        }
    }

    saveNow();
    // Saves again when it folded cards.
    mergeSameAddressVendors();
    validateVendorCorrection(correction);
}

} // namespace kestova
