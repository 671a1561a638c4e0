// The refine run: the receipts still under review are read again, one at a
// time, and each reading is applied to the fields the user has not pinned.
#include "kestova/store/DataStore.h"

#include "kestova/import/ModelAnswer.h"
#include "kestova/import/ReceiptReader.h"
#include "kestova/import/RefineResults.h"
#include "kestova/language_model/FoundationModelsParser.h"
#include "kestova/model/Ids.h"

#include <QPointer>

#include <algorithm>
#include <coroutine>

namespace kestova {

namespace {

namespace RR = RefineResults;

constexpr Clock::Duration busyRecheck = std::chrono::seconds(2);
constexpr qint64 recentInputMs = 2000;

} // namespace

// One receipt's reading: whichever comes first, its result or a stop,
// settles it; the run waiting for it resumes once.
struct DataStore::RefineReading {
    bool done = false;
    bool stopped = false;
    RefineRawResult result;
    std::coroutine_handle<> waiter;

    void settle(RefineRawResult value)
    {
        if (done)
            return;
        done = true;
        result = std::move(value);
        if (waiter)
            std::exchange(waiter, {}).resume();
    }
    void stop()
    {
        if (done)
            return;
        done = true;
        stopped = true;
        if (waiter)
            std::exchange(waiter, {}).resume();
    }
};

namespace {

struct ReadingAwaiter {
    DataStore::RefineReading &reading;
    bool await_ready() const noexcept { return reading.done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { reading.waiter = h; }
    void await_resume() const noexcept {}
};

// Recognises the receipt again (only our own copy in the receipts folder is
// read; anything else counts as missing and the stored text stands in), then
// asks the model. Runs on after a stop; its result is dropped then.
QCoro::Task<> readForRefine(std::shared_ptr<DataStore::RefineReading> reading, QString path,
                            QString storedText, std::optional<QList<OCRToken>> storedTokens,
                            std::shared_ptr<OCRService> ocr, QString region,
                            DataStore::ReceiptModelReader modelReader,
                            std::shared_ptr<std::atomic<bool>> cancel)
{
    DataStore::RefineRawResult out;
    if (DataStore::isInsideReceiptsFolder(path)) {
        ReceiptReader::OCRStageResult read =
            co_await ReceiptReader::readReceiptText(path, QImage(), std::move(ocr), region, cancel);
        out.rawText = std::move(read.rawText);
        out.tokens = std::move(read.tokens);
    } else {
        out.rawText = std::move(storedText);
        out.tokens = std::move(storedTokens);
    }
    // Stopped meanwhile: the run (or a store that is gone) hears of it now.
    if (cancel->load()) {
        reading->stop();
        co_return;
    }
    if (!out.rawText.isEmpty()) {
        std::optional<ParsedReceipt> parsed;
        try {
            if (modelReader) {
                QCoro::Task<std::optional<ParsedReceipt>> asking = modelReader(out.rawText);
                parsed = co_await std::move(asking);
            } else {
                QCoro::Task<std::optional<ParsedReceipt>> asking = FoundationModelsParser::parse(out.rawText);
                parsed = co_await std::move(asking);
            }
        } catch (...) {
            parsed.reset();
        }
        out.parsed = std::move(parsed);
    }
    reading->settle(std::move(out));
}

} // namespace

void DataStore::setRefineRun(bool running, int done, int total)
{
    m_refineRunning = running;
    m_refineRunDone = done;
    m_refineRunTotal = total;
    emit refineRunChanged();
}

void DataStore::noteUserActivity()
{
    m_lastActivityDate = m_clock.now();
    m_lastInputAt = m_lastActivityDate;
}

bool DataStore::userBusy() const
{
    return isImporting() || m_sheet.has_value() ||
           (m_lastInputAt.isValid() && m_lastInputAt.msecsTo(m_clock.now()) < recentInputMs);
}

void DataStore::cancelRefine()
{
    if (!m_refineRunning || !m_refineCancel)
        return;
    m_refineCancel->store(true);
    // The run resumes at once, saves what it applied and ends.
    if (std::shared_ptr<RefineReading> reading = m_refineReading)
        reading->stop();
}

QList<DataStore::RefineWorkItem> DataStore::refineCandidates() const
{
    // The first transaction of an id is the one a receipt speaks for.
    QHash<QString, qsizetype> byId;
    byId.reserve(m_data.txns.size());
    for (qsizetype i = m_data.txns.size() - 1; i >= 0; --i)
        byId.insert(m_data.txns.at(i).id, i);
    QList<RefineWorkItem> items;
    for (qsizetype at = 0; at < m_data.imports.size(); ++at) {
        const ImportRecord &row = m_data.imports.at(at);
        if (!row.storedPath || !row.linkedTxnId)
            continue;
        const auto found = byId.constFind(*row.linkedTxnId);
        if (found == byId.cend())
            continue;
        const Transaction &t = m_data.txns.at(*found);
        if (t.status != Transaction::Status::Review)
            continue;
        items.append(RefineWorkItem{row.id, t.id, *row.storedPath, t.rawOCRText.value_or(QString()),
                                    t.rawOCRTokens, at});
    }
    return items;
}

QCoro::Task<QList<ReceiptChange>> DataStore::refineAll()
{
    return runRefine(false);
}

QCoro::Task<QList<ReceiptChange>> DataStore::runRefine(bool whenIdle)
{
    QList<ReceiptChange> changes;
    // One run at a time: two would read and apply every receipt twice.
    if (m_refineRunning)
        co_return changes;
    const QList<RefineWorkItem> items = refineCandidates();
    if (items.isEmpty())
        co_return changes;

    QPointer<DataStore> self(this);
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_refineCancel = cancel;
    setRefineRun(true, 0, int(items.size()));
    updateRegionalContext();
    const std::shared_ptr<OCRService> ocr = m_ocr;
    const QString region = m_data.settings.defaultTaxRegion;
    const ReceiptModelReader modelReader = m_modelReader;
    Clock &clock = m_clock;

    for (const RefineWorkItem &item : items) {
        if (cancel->load())
            break;
        markRefining(item.txnId, true);
        auto reading = std::make_shared<RefineReading>();
        m_refineReading = reading;
        readForRefine(reading, item.path, item.storedText, item.storedTokens, ocr, region, modelReader,
                      cancel);
        co_await ReadingAwaiter{*reading};
        if (!self)
            co_return changes;
        m_refineReading.reset();
        markRefining(item.txnId, false);
        if (reading->stopped || cancel->load())
            break;
        // Started while the user was away: a reading waits while the user is
        // back at work, so it never lands under an open editor or an import.
        while (whenIdle && !cancel->load() && userBusy()) {
            co_await clock.sleep(busyRecheck);
            if (!self)
                co_return changes;
        }
        if (cancel->load())
            break;
        applyRefineResult(item, reading->result, changes);
        setRefineRun(true, m_refineRunDone + 1, m_refineRunTotal);
    }

    saveNow();
    QSet<QString> refining = m_refiningTxIds;
    for (const RefineWorkItem &item : items)
        refining.remove(item.txnId);
    setRefiningTxIds(std::move(refining));
    m_refineCancel.reset();
    m_refineReading.reset();
    setRefineRun(false, 0, 0);
    co_return changes;
}

void DataStore::applyRefineResult(const RefineWorkItem &item, const RefineRawResult &result,
                                  QList<ReceiptChange> &changes)
{
    if (!result.parsed)
        return;
    const auto findTxn = [this](const QString &id) { return txnPosition(id); };
    const std::optional<qsizetype> index = findTxn(item.txnId);
    // The row where it stood when the run began, unless an import moved it.
    const QList<ImportRecord> &rows = m_data.imports;
    auto row = rows.cend();
    if (item.rowAt >= 0 && item.rowAt < rows.size() && rows.at(item.rowAt).id == item.impId)
        row = rows.cbegin() + item.rowAt;
    else
        row = std::find_if(rows.cbegin(), rows.cend(),
                           [&](const ImportRecord &r) { return r.id == item.impId; });
    if (!index || row == rows.cend())
        return;

    const ParsedReceipt &reading = *result.parsed;
    const Transaction before = m_data.txns.at(*index);
    RR::Applied applied =
        RR::apply(before, reading, result.rawText, result.tokens, &Ids::uuid, dayKey(m_clock.now()));
    // The transaction and its row are written where they stand.
    InPlaceWrites writes;
    writes.txns.append({TxnWrite::Kind::replace, *index, applied.txn});
    RowWrite rowWrite{row - rows.cbegin(), *row};
    if (applied.rowMerchant)
        rowWrite.record.merchant = *applied.rowMerchant;
    if (applied.rowAmount)
        rowWrite.record.amount = *applied.rowAmount;
    writes.rows.append(std::move(rowWrite));
    const bool written = writeInPlace(std::move(writes), [](AppData &) {});
    if (!written)
        return;

    // A reading that contradicts what the user fixed teaches the user's
    // value; it renames nothing (the reading is the one that is wrong).
    if (applied.contradicted)
        learnFromCorrections(item.txnId, applied.fromReading, applied.fromBefore, true);
    if (applied.linkVendor) {
        findOrCreateVendor(ModelAnswer::trimBlanks(reading.merchant), reading.merchantAddress,
                           reading.merchantPhone, reading.merchantEmail, reading.merchantWebsite, item.txnId);
    }
    if (m_refineLearnedSteps) {
        m_refineLearnedSteps(item.txnId, item.impId, reading);
    } else {
        teachIdentityFields(item.txnId, reading, LearnedParserPass{});
        teachConsistentMoney(item.txnId);
        applyNelkaValues(item.txnId, item.impId);
    }
    parkPossibleDuplicate(item.txnId, item.impId);

    const std::optional<qsizetype> after = findTxn(item.txnId);
    if (!after)
        return;
    Transaction settled = m_data.txns.at(*after);
    const std::optional<ReceiptChange> change = RR::changeOf(before, settled);
    const bool attention = RR::needsAttention(settled);
    if (settled.fmNeedsAttention != attention) {
        settled.fmNeedsAttention = attention;
        writeTransaction({TxnWrite::Kind::replace, *after, std::move(settled)}, [](AppData &) {});
    }
    if (change)
        changes.append(*change);
}

} // namespace kestova
