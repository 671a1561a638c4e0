// Analysis runs, the idle analysis pass and the learning from the user's
// corrections of a read receipt.
#include "kestova/store/DataStore.h"

#include "kestova/import/ModelAnswer.h"
#include "kestova/import/RefineResults.h"
#include "kestova/metrics/Metrics.h"
#include "kestova/model/Ids.h"
#include "kestova/model/LedgerDate.h"
#include "kestova/model/VendorNames.h"
#include "kestova/store/CorrectionLearning.h"
#include "kestova/store/SnapshotFields.h"

#include <cmath>

namespace kestova {

namespace {

constexpr qsizetype historyCap = 90;

using TextField = std::optional<QString> ParsedFieldSnapshot::*;
using MoneyField = std::optional<double> ParsedFieldSnapshot::*;

// The fields taught to the learned parser, in teaching order, with the
// snapshot key they come from.
struct TaughtText {
    const char *key;
    const char *snapshotKey;
    TextField field;
};
struct TaughtMoney {
    const char *key;
    const char *snapshotKey;
    MoneyField field;
};
const TaughtText taughtTexts[] = {
    {"merchant", "merchant", &ParsedFieldSnapshot::merchant},
    {"date", "date", &ParsedFieldSnapshot::date},
    {"paymentMethod", "method", &ParsedFieldSnapshot::method},
    {"receiptNumber", "receiptNumber", &ParsedFieldSnapshot::receiptNumber},
    {"invoiceNumber", "invoiceNumber", &ParsedFieldSnapshot::invoiceNumber},
    {"taxId", "merchantTaxId", &ParsedFieldSnapshot::merchantTaxId},
};
const TaughtMoney taughtMoney[] = {
    {"total", "amount", &ParsedFieldSnapshot::amount},
    {"subtotal", "subtotal", &ParsedFieldSnapshot::subtotal},
    {"tax", "taxAmount", &ParsedFieldSnapshot::taxAmount},
    {"cityTax", "cityTax", &ParsedFieldSnapshot::cityTax},
    {"stateTax", "stateTax", &ParsedFieldSnapshot::stateTax},
    {"federalTax", "federalTax", &ParsedFieldSnapshot::federalTax},
};
// Compared only, never taught.
const std::pair<const char *, TextField> untaughtTexts[] = {
    {"category", &ParsedFieldSnapshot::category},
    {"taxLabel", &ParsedFieldSnapshot::taxLabel},
};

QString blanksTrimmed(const std::optional<QString> &text)
{
    return ModelAnswer::trimBlanks(text.value_or(QString()));
}

// The user set a new value (the teaching's own exact tests).
bool textCorrected(const std::optional<QString> &parsed, const std::optional<QString> &edited)
{
    const QString e = blanksTrimmed(edited);
    return !e.isEmpty() && e != blanksTrimmed(parsed);
}

bool moneyCorrected(const std::optional<double> &parsed, const std::optional<double> &edited)
{
    return edited && *edited != 0 && (!parsed || *parsed != *edited);
}

bool sameMoney(const std::optional<double> &a, const std::optional<double> &b)
{
    if (!a || !b)
        return a.has_value() == b.has_value();
    return std::abs(std::abs(*a) - std::abs(*b)) < 0.005;
}

// What a transaction holds, in the snapshot's terms.
ParsedFieldSnapshot heldValues(const Transaction &t)
{
    ParsedFieldSnapshot s;
    s.merchant = t.merchant;
    if (t.amount != 0)
        s.amount = std::abs(t.amount);
    s.category = t.category;
    s.date = t.date;
    if (!t.method.isEmpty())
        s.method = t.method;
    s.receiptNumber = t.receiptNumber;
    s.invoiceNumber = t.invoiceNumber;
    s.taxLabel = t.taxLabel;
    s.subtotal = t.subtotal;
    s.taxAmount = t.taxAmount;
    s.cityTax = t.cityTax;
    s.stateTax = t.stateTax;
    s.federalTax = t.federalTax;
    s.merchantTaxId = t.merchantTaxId;
    return s;
}

} // namespace

void DataStore::runIdleAnalysis()
{
    // A ledger that is not open is not analysed (nothing could be kept).
    // Neither is this computer's copy while it stands in for the sync
    // folder's: only the user's own edits may set it apart from that one.
    if (!m_loadResolved || m_syncFolderAway)
        return;
    // Not while the user or the import is at work on the receipts: an open
    // editor would save over the tidied transaction. Asked again shortly.
    if (m_refineRunning || userBusy()) {
        scheduleInsightRefresh();
        return;
    }

    // Readings that never finished go to review; attention flags that a
    // complete reading no longer needs are cleared. Written where they stand,
    // so the pass that follows every launch leaves the list and its lookups
    // to the user's first edit rather than copying them.
    InPlaceWrites tidied;
    for (qsizetype i = 0; i < m_data.txns.size(); ++i) {
        const Transaction &txn = m_data.txns.at(i);
        const bool stuck = txn.status == Transaction::Status::Processing;
        const bool settled = txn.fmNeedsAttention && !RefineResults::needsAttention(txn);
        if (!stuck && !settled)
            continue;
        Transaction tidy = txn;
        if (stuck)
            tidy.status = Transaction::Status::Review;
        if (settled)
            tidy.fmNeedsAttention = false;
        tidied.txns.append({TxnWrite::Kind::replace, i, std::move(tidy)});
    }
    const bool tidy = tidied.txns.isEmpty();
    if (!tidy && !writeInPlace(std::move(tidied), [](AppData &) {}))
        return;

    // The merge saves what it merged; the recorded run saves the tidied
    // transactions with its stamp (here only when no run could be recorded).
    if (!recordAnalysisRun(mergeNearDuplicateVendors()) && !tidy)
        saveNow();
}

bool DataStore::recordAnalysisRun(const QList<ReceiptChange> &changes)
{
    if (!m_loadResolved)
        return false;
    const QDateTime now = m_clock.now();
    const TimeStamp stamp = toTimeStamp(now);
    std::optional<AnalysisRun> run;
    if (!changes.isEmpty()) {
        // The cards of the current month (of the ledger's calendar), whatever
        // month the user is looking at.
        AppData stamped = m_data;
        stamped.lastAnalysisDate = stamp;
        const Metrics figures(stamped, monthKey(now), now);
        run = AnalysisRun{Ids::uuid(), stamp, Insight::generate(figures), changes.size(), changes};
    }
    if (!mutateData([&](AppData &data) {
            data.lastAnalysisDate = stamp;
            if (run) {
                data.analysisHistory.prepend(*run);
                if (data.analysisHistory.size() > historyCap)
                    data.analysisHistory.resize(historyCap);
            }
        }))
        return false;
    setLastAnalysisDate(now);
    // Saved also without a run, so the stored ledger always carries the
    // time of its last analysis.
    saveNow();
    return true;
}

std::optional<QString> DataStore::canonicalMerchant(const QString &rawText)
{
    return kestova::canonicalMerchant(rawText);
}

void DataStore::recordParserAccuracy(int presented, int corrected)
{
    if (presented <= 0)
        return;
    ParserAccuracySample sample;
    sample.date = toTimeStamp(m_clock.now());
    sample.fieldsPresented = presented;
    sample.fieldsCorrected = corrected;
    mutateData([&](AppData &data) {
        data.parserAccuracy.append(sample);
        if (data.parserAccuracy.size() > 500)
            data.parserAccuracy.remove(0, data.parserAccuracy.size() - 500);
    });
}

void DataStore::learnFromCorrections(const QString &txnId, const ParsedFieldSnapshot &parsed,
                                     const ParsedFieldSnapshot &edited, bool newReading)
{
    const std::optional<qsizetype> at = txnPosition(txnId);
    const Transaction *txn = at ? &m_data.txns.at(*at) : nullptr;
    const QString text = txn ? txn->rawOCRText.value_or(QString()) : QString();

    // A correction already learned is not learned again: its value is the
    // confirmed label of this very receipt text or, without text, what the
    // transaction already held before this save. Saving a corrected receipt
    // again, or a refine contradicting the same pin, adds nothing.
    const std::optional<ParsedFieldSnapshot> held =
        txn ? std::optional<ParsedFieldSnapshot>(heldValues(*txn)) : std::nullopt;
    const QSet<QString> changed = changedFields(parsed, edited);
    QSet<QString> corrections;
    QSet<QString> known;
    const auto consider = [&](const QString &key, bool corrected, const std::function<bool()> &labelled,
                              bool heldAlready) {
        if (!corrected && !changed.contains(key))
            return;
        corrections.insert(key);
        const bool isKnown = labelled ? (!text.isEmpty() ? labelled() : heldAlready) : heldAlready;
        if (isKnown)
            known.insert(key);
    };
    for (const TaughtText &f : taughtTexts) {
        const QString key = QString::fromLatin1(f.snapshotKey);
        const QString e = blanksTrimmed(edited.*f.field);
        consider(
            key, textCorrected(parsed.*f.field, edited.*f.field),
            [&] {
                const std::optional<CorrectionLearning::Label> label =
                    m_learning->confirmedLabel(QString::fromLatin1(f.key), text);
                return label && label->text && ModelAnswer::trimBlanks(*label->text) == e;
            },
            held && blanksTrimmed((*held).*f.field) == e);
    }
    for (const TaughtMoney &f : taughtMoney) {
        const std::optional<double> e = edited.*f.field;
        consider(
            QString::fromLatin1(f.snapshotKey), moneyCorrected(parsed.*f.field, e),
            [&] {
                const std::optional<CorrectionLearning::Label> label =
                    m_learning->confirmedLabel(QString::fromLatin1(f.key), text);
                return label && label->number && sameMoney(label->number, e);
            },
            held && sameMoney((*held).*f.field, e));
    }
    for (const auto &[key, field] : untaughtTexts)
        consider(QString::fromLatin1(key), false, {},
                 held && blanksTrimmed((*held).*field) == blanksTrimmed(edited.*field));
    // A new reading that gets a fixed value wrong again is a new miss of the
    // parser: it is counted and reported to graduation, though the value is
    // not taught twice.
    if (!newReading && !corrections.isEmpty() && known == corrections)
        return;

    if (txn && txn->rawOCRText)
        teachFieldCorrections(parsed, edited, text, known, newReading);
    recordParserAccuracy(int(presentFields(parsed).size()), int(changed.size()));
}

void DataStore::learnFieldCorrections(const ParsedFieldSnapshot &parsed, const ParsedFieldSnapshot &edited,
                                      const QString &ocrText)
{
    teachFieldCorrections(parsed, edited, ocrText, {}, false);
}

void DataStore::teachFieldCorrections(const ParsedFieldSnapshot &parsed, const ParsedFieldSnapshot &edited,
                                      const QString &ocrText, const QSet<QString> &alreadyLearned,
                                      bool feedbackOnLearned)
{
    CorrectionLearning &learning = *m_learning;
    const QString merchant = blanksTrimmed(edited.merchant ? edited.merchant : parsed.merchant);
    QList<std::pair<QString, bool>> transitions;
    const auto feedback = [&](const QString &key, bool confirmed) {
        if (const std::optional<bool> graduated = learning.recordUserFeedback(key, confirmed))
            transitions.append({key, *graduated});
    };

    for (const TaughtText &f : taughtTexts) {
        const bool learned = alreadyLearned.contains(QString::fromLatin1(f.snapshotKey));
        if (learned && !feedbackOnLearned)
            continue;
        const QString key = QString::fromLatin1(f.key);
        const QString p = blanksTrimmed(parsed.*f.field);
        const QString e = blanksTrimmed(edited.*f.field);
        if (e.isEmpty() || p == e) {
            // Kept: a confirmation. Cleared: nothing.
            if (!p.isEmpty() && p == e)
                feedback(key, true);
            continue;
        }
        if (!learned) {
            learning.confirmVendorField(merchant, key, e);
            if (!ocrText.isEmpty())
                learning.teachCorrection(key, e, std::nullopt, ocrText);
        }
        feedback(key, false);
    }
    for (const TaughtMoney &f : taughtMoney) {
        const bool learned = alreadyLearned.contains(QString::fromLatin1(f.snapshotKey));
        if (learned && !feedbackOnLearned)
            continue;
        const QString key = QString::fromLatin1(f.key);
        const std::optional<double> p = parsed.*f.field;
        const std::optional<double> e = edited.*f.field;
        if (moneyCorrected(p, e)) {
            if (!ocrText.isEmpty() && !learned)
                learning.teachCorrection(key, QString::asprintf("%.2f", *e), e, ocrText);
            feedback(key, false);
        } else if (p && e && *p == *e && *p != 0) {
            feedback(key, true);
        }
    }
    for (const auto &[key, graduated] : std::as_const(transitions))
        learning.announceGraduationChange(key, graduated);
}

std::optional<QString> DataStore::nelkaFieldName(const QString &editorField) const
{
    if (editorField == QStringLiteral("category") || editorField == QStringLiteral("taxLabel") ||
        editorField == QStringLiteral("taxRegion"))
        return std::nullopt;
    QString name = editorField;
    if (editorField == QStringLiteral("amount"))
        name = QStringLiteral("total");
    else if (editorField == QStringLiteral("taxAmount"))
        name = QStringLiteral("tax");
    else if (editorField == QStringLiteral("method"))
        name = QStringLiteral("paymentMethod");
    if (!m_learning->tracksField(name))
        return std::nullopt;
    return name;
}

} // namespace kestova
