// Receipt intake and the import run: queue rows, copies into the receipts
// folder, the reading of each receipt under its time limit, and re-scans.
#include "kestova/store/DataStore.h"

#include "kestova/import/ReceiptInterpreter.h"
#include "kestova/language_model/FoundationModelsParser.h"
#include "kestova/model/Ids.h"

#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>
#include <coroutine>

namespace kestova {

namespace {

using ReceiptReader::OCRStageResult;

// Whichever ends first, the reading or the timer, settles the race; the
// waiting coroutine resumes once.
struct ReadingRace {
    bool done = false;
    OCRStageResult result;
    std::coroutine_handle<> waiter;
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);

    void settle(OCRStageResult value)
    {
        if (done)
            return;
        done = true;
        result = std::move(value);
        if (waiter)
            std::exchange(waiter, {}).resume();
    }
};

struct RaceAwaiter {
    ReadingRace &race;
    bool await_ready() const noexcept { return race.done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { race.waiter = h; }
    void await_resume() const noexcept {}
};

QCoro::Task<> readInto(std::shared_ptr<ReadingRace> race, QString storedPath, QImage capture,
                       std::shared_ptr<OCRService> ocr, QString region, ReceiptReader::PageProgress progress)
{
    OCRStageResult result = co_await ReceiptReader::readReceiptText(
        storedPath, capture, std::move(ocr), region, race->cancel, std::move(progress));
    race->settle(std::move(result));
}

// The name a source's copy takes in the receipts folder (before any folder).
QString storedName(const ReceiptSource &source)
{
    return source.kind == ReceiptSource::Kind::camera ? source.name : QFileInfo(source.url.path()).fileName();
}

// Reserves the paths the copies of `sources` will take (a worker looks at
// the folder); an empty path where none can be had.
QCoro::Task<QStringList> reserveStoredPaths(QList<ReceiptSource> sources)
{
    QFuture<QStringList> reserving = QtConcurrent::run([sources] {
        QStringList paths;
        for (const ReceiptSource &source : sources) {
            const bool local = source.kind == ReceiptSource::Kind::camera || source.url.isLocalFile();
            paths.append(local ? ReceiptReader::reserveStoredPath(storedName(source)).value_or(QString())
                               : QString());
        }
        return paths;
    });
    co_return co_await reserving;
}

// Copies one source to its reserved path (a worker thread does the bytes);
// without a path the source is only checked.
QCoro::Task<ReceiptReader::StoredCopy> storeSource(ReceiptSource source, QString target)
{
    QFuture<ReceiptReader::StoredCopy> copying = QtConcurrent::run([source, target] {
        const std::optional<QString> to = target.isEmpty() ? std::nullopt : std::optional<QString>(target);
        if (source.kind == ReceiptSource::Kind::camera)
            return to ? ReceiptReader::saveCameraCapture(source.image, *to)
                      : ReceiptReader::StoredCopy{std::nullopt, ReceiptReader::noCopyReason};
        ReceiptReader::waitForDownload(source.url);
        if (!source.url.isLocalFile())
            return ReceiptReader::StoredCopy{std::nullopt, QStringLiteral("not a regular file"), true};
        return ReceiptReader::copyIntoReceiptsFolder(source.url.toLocalFile(), to);
    });
    co_return co_await copying;
}

template <class List, class Pred> bool anyOf(const List &list, Pred pred)
{
    return std::any_of(list.cbegin(), list.cend(), pred);
}

} // namespace

void DataStore::setStoredPath(const QString &rid, const std::optional<QString> &path)
{
    mutateData([&](AppData &data) {
        if (ImportRecord *row = importRow(data, rid))
            row->storedPath = path;
    });
}

DataStore::ImportItem DataStore::makeImportItem(const ReceiptSource &source)
{
    // Eight hexadecimal digits collide within a large ledger sooner or later:
    // draw until the id is free.
    QString rid = Ids::importId();
    while (anyOf(m_data.imports, [&](const ImportRecord &r) { return r.id == rid; }))
        rid = Ids::importId();
    QString txId = Ids::transactionId();
    while (txnIndex().idCount(txId) > 0 ||
           anyOf(m_data.pendingDuplicates, [&](const PendingDuplicate &d) { return d.txn.id == txId; }))
        txId = Ids::transactionId();

    ImportRecord row;
    row.id = rid;
    row.name =
        source.kind == ReceiptSource::Kind::file ? QFileInfo(source.url.path()).fileName() : source.name;
    row.merchant = QStringLiteral("Reading\u2026");
    row.amount = QStringLiteral("\u2014");
    row.status = ImportRecord::parsingStatus;
    row.time = QStringLiteral("just now");
    row.progress = 0.0;
    mutateData([&](AppData &data) { data.imports.prepend(row); });
    return ImportItem{rid, txId, source};
}

void DataStore::startImport(const QList<ReceiptSource> &sources)
{
    if (sources.isEmpty())
        return;
    QList<ImportItem> items;
    items.reserve(sources.size());
    for (const ReceiptSource &source : sources) {
        items.append(makeImportItem(source));
        m_ownedImports.insert(items.back().rid);
    }
    saveNow();
    // Already there (the receipts were chosen on that screen), the screen
    // stays as it is, and the keyboard where it was.
    if (m_section != Section::receipts)
        setSection(Section::receipts);
    updateRegionalContext();
    FoundationModelsParser::prewarm();
    runImport(std::move(items), m_data.settings.defaultTaxRegion);
}

QCoro::Task<ReceiptReader::OCRStageResult>
DataStore::readReceiptWithTimeout(QString storedPath, QImage capture, QString region, QString rid)
{
    auto race = std::make_shared<ReadingRace>();
    // Reading takes the row from its start (ImportRecord::readingProgress) to
    // 0.9 page by page; parsing finishes it. Rows below the start only wait.
    mutateData([&](AppData &data) {
        for (ImportRecord &row : data.imports) {
            if (row.id == rid && row.status == ImportRecord::parsingStatus)
                row.progress = std::max(row.progress.value_or(0), ImportRecord::readingProgress);
        }
    });
    QPointer<DataStore> self(this);
    auto progress = [self, race, rid](int pagesRead, int pageCount) {
        if (!self || race->done || pageCount <= 0)
            return;
        const double value =
            ImportRecord::readingProgress + 0.5 * std::clamp(double(pagesRead) / pageCount, 0.0, 1.0);
        const auto row = std::find_if(self->m_data.imports.cbegin(), self->m_data.imports.cend(),
                                      [&](const ImportRecord &r) { return r.id == rid; });
        if (row == self->m_data.imports.cend() || row->status != ImportRecord::parsingStatus ||
            row->progress.value_or(0) >= value)
            return;
        self->mutateData([&](AppData &data) {
            for (ImportRecord &r : data.imports) {
                if (r.id == rid)
                    r.progress = value;
            }
        });
    };
    QCoro::Task<> reading = readInto(race, storedPath, capture, m_ocr, region, std::move(progress));
    // The timer settles the race and tells the reading to stop at its next
    // step; what the reading brings later is dropped.
    Clock::Handle timer = m_clock.after(readingTimeout, nullptr, [race, storedPath] {
        race->cancel->store(true);
        OCRStageResult timedOut;
        if (!storedPath.isEmpty())
            timedOut.storedPath = storedPath;
        timedOut.failure = ReceiptReader::timedOutReason;
        race->settle(std::move(timedOut));
    });
    co_await RaceAwaiter{*race};
    timer.cancel();
    // A reading that lost still holds its file and the recognition: nothing
    // goes on (the next receipt, a retry of this one) until it has ended, so
    // one receipt is never read twice at once.
    co_await std::move(reading);
    co_return race->result;
}

QCoro::Task<> DataStore::runImport(QList<ImportItem> items, QString region)
{
    QPointer<DataStore> self(this);
    const int total = int(items.size());
    m_lastImportProgressAt = m_clock.now();
    // Runs side by side add up their receipts instead of resetting each other.
    setRefineTotal(m_refineTotal + total);
    // The language-model stage takes each receipt once its rule stage is
    // done, while the next one is read.
    auto jobs = std::make_shared<FMJobStream>();
    QCoro::Task<QList<FMJob>> consumer = consumeLanguageModelJobs(jobs);

    // Every source is copied before anything is read: a quit while one is
    // read leaves the others to be read again from their copies. Each row
    // names its copy, and that is on disk, before the copy is made: whenever
    // the application ends, a copy is named by its row (a copy cut short is
    // in the working folder, which the next start empties). Rows whose names
    // could not be saved are read where their files lie.
    QList<ReceiptSource> sources;
    for (const ImportItem &item : std::as_const(items))
        sources.append(item.source);
    QStringList targets = co_await reserveStoredPaths(sources);
    if (!self)
        co_return;
    QHash<QString, QString> targetOf;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!targets.at(i).isEmpty())
            targetOf.insert(items.at(i).rid, targets.at(i));
    }
    const auto nameCopies = [&](bool named) {
        mutateData([&](AppData &data) {
            for (ImportRecord &row : data.imports) {
                if (const auto target = targetOf.constFind(row.id); target != targetOf.cend())
                    row.storedPath = named ? std::optional<QString>(*target) : std::nullopt;
            }
        });
    };
    nameCopies(true);
    const bool named = co_await saveNowAndWait();
    if (!self)
        co_return;
    if (!named) {
        nameCopies(false);
        targets.fill(QString());
    }
    QHash<QString, ReceiptReader::StoredCopy> uncopied;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const ImportItem &item = items.at(i);
        // A row removed meanwhile takes no copy.
        if (!anyOf(m_data.imports, [&](const ImportRecord &r) { return r.id == item.rid; }))
            continue;
        const ReceiptReader::StoredCopy copy = co_await storeSource(item.source, targets.at(i));
        if (!self)
            co_return;
        // Removed while its copy was written: the removal found no file to
        // delete, so the copy goes now, or it would stay under a name no row
        // holds.
        if (!anyOf(m_data.imports, [&](const ImportRecord &r) { return r.id == item.rid; })) {
            removeStoredReceipt(copy.path);
            continue;
        }
        mutateData([&](AppData &data) {
            ImportRecord *row = importRow(data, item.rid);
            if (!row)
                return;
            if (copy.path)
                row->progress = 0.2;
            else if (row->storedPath == targets.at(i))
                row->storedPath.reset();
        });
        if (!copy.path) {
            // Kept also when the file was refused: an empty placeholder of a
            // sync folder, say, may hold the receipt by the next try.
            uncopied.insert(item.rid, copy);
            m_pendingSources.insert(item.rid, PendingSource{item.source, false});
        }
    }
    saveNow();

    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        const ImportItem &item = *it;
        std::optional<QString> storedPath;
        for (const ImportRecord &row : std::as_const(m_data.imports)) {
            if (row.id == item.rid) {
                storedPath = row.storedPath;
                break;
            }
        }
        const auto missing = uncopied.constFind(item.rid);
        OCRStageResult result;
        const std::optional<QString> refusal = storedPath ? storedPathRefusal(*storedPath) : std::nullopt;
        if (!storedPath && missing != uncopied.cend() && missing->refused) {
            result.failure = missing->failure;
        } else if (refusal) {
            // Only our own copies are read, whatever the row came to name.
            result.failure = *refusal;
        } else {
            const QImage capture =
                item.source.kind == ReceiptSource::Kind::camera ? item.source.image : QImage();
            // Without a copy the receipt is still read where it lies.
            const QString path = storedPath ? *storedPath
                                 : item.source.kind == ReceiptSource::Kind::file
                                     ? item.source.url.toLocalFile()
                                     : QString();
            result = co_await readReceiptWithTimeout(path, capture, region, item.rid);
            if (!self)
                co_return;
            if (!storedPath)
                result.storedPath.reset();
        }
        const std::optional<ParsedReceipt> parsed =
            ReceiptInterpreter::quickRuleParse(result.rawText, region);
        applyParsedReceipt(parsed, item.rid, item.txId, result.rawText, result.tokens, result.failure);
        finalizeImport(item.txId, item.rid);
        m_ownedImports.remove(item.rid);
        jobs->yield(FMJob{item.txId, item.rid});
        m_lastImportProgressAt = m_clock.now();
    }
    flushPendingCommit();
    jobs->finish();
    QList<FMJob> unanswered = co_await std::move(consumer);
    if (!self)
        co_return;

    // The consumer counted this run's jobs into refineDone.
    setRefineTotal(std::max(0, m_refineTotal - total));
    setRefineDone(std::max(0, m_refineDone - total));
    flushPendingCommit();
    const bool anyUnanswered = !unanswered.isEmpty();
    co_await languageModelPasses(std::move(unanswered));
    if (!self)
        co_return;
    for (const ImportItem &item : std::as_const(items)) {
        m_ownedImports.remove(item.rid);
        const auto txn = std::find_if(m_data.txns.cbegin(), m_data.txns.cend(),
                                      [&](const Transaction &t) { return t.id == item.txId; });
        if (txn == m_data.txns.cend())
            continue;
        const bool attention = txn->merchant.isEmpty() ||
                               txn->merchant == ReceiptInterpreter::unknownMerchant ||
                               std::abs(txn->amount) < 0.005;
        if (txn->fmNeedsAttention == attention)
            continue;
        Transaction flagged = *txn;
        flagged.fmNeedsAttention = attention;
        writeTransaction({TxnWrite::Kind::replace, txn - m_data.txns.cbegin(), std::move(flagged)},
                         [](AppData &) {});
    }
    if (anyUnanswered)
        flushPendingCommit();
    co_await retryFailedScans();
    if (!self)
        co_return;
    scheduleInsightRefresh();
}

QCoro::Task<> DataStore::rerunImport(QString rid)
{
    QPointer<DataStore> self(this);
    const auto found = std::find_if(m_data.imports.cbegin(), m_data.imports.cend(),
                                    [&](const ImportRecord &r) { return r.id == rid; });
    if (found == m_data.imports.cend() || found->status == ImportRecord::parsingStatus ||
        m_ownedImports.contains(rid))
        co_return;
    std::optional<QString> storedPath = found->storedPath;
    if (!storedPath && !m_pendingSources.contains(rid))
        co_return;
    // The ledger may come from a backup or the sync copy: a path naming
    // another place is never opened. The row lets go of it (nothing is left
    // to try) and says why.
    if (storedPath) {
        if (const std::optional<QString> refusal = storedPathRefusal(*storedPath);
            refusal == outsideReceiptsReason) {
            mutateData([&](AppData &data) {
                if (ImportRecord *row = importRow(data, rid)) {
                    row->storedPath.reset();
                    row->failure = *refusal;
                }
            });
            scheduleCommit();
            showToast(QStringLiteral("Not read \u2014 ") + *refusal +
                          QStringLiteral(". Import the receipt again."),
                      ToastKind::failure);
            co_return;
        }
    }

    m_ownedImports.insert(rid);
    QString txId = Ids::transactionId();
    while (txnIndex().idCount(txId) > 0 ||
           anyOf(m_data.pendingDuplicates, [&](const PendingDuplicate &d) { return d.txn.id == txId; }))
        txId = Ids::transactionId();
    const qsizetype index = found - m_data.imports.cbegin();
    mutateData([&](AppData &data) {
        ImportRecord &row = data.imports[index];
        row.status = ImportRecord::parsingStatus;
        row.time = QStringLiteral("just now");
        row.retryCount += 1;
        // Read again: the last reading's reason no longer stands.
        row.failure.reset();
        row.progress = 0.0;
    });
    // A receipt never copied before gets the name of its copy with the
    // attempt, so that a copy made is never without its row.
    QString target;
    if (!storedPath) {
        QList<ReceiptSource> pending;
        pending.append(m_pendingSources.value(rid).source);
        const QStringList reserved = co_await reserveStoredPaths(std::move(pending));
        if (!self)
            co_return;
        target = reserved.value(0);
        if (!target.isEmpty())
            setStoredPath(rid, target);
    }
    // The attempt is on disk before the receipt is touched: one that brings
    // the application down while it is read or parsed uses up its tries
    // instead of coming back at every launch.
    const bool onDisk = co_await saveNowAndWait();
    if (!self)
        co_return;
    if (!onDisk && !target.isEmpty()) {
        setStoredPath(rid, std::nullopt);
        target.clear();
    }
    updateRegionalContext();
    const QString region = m_data.settings.defaultTaxRegion;
    FoundationModelsParser::prewarm();
    m_lastImportProgressAt = m_clock.now();

    OCRStageResult result;
    QString readPath = storedPath.value_or(QString());
    QImage capture;
    bool refused = false;
    if (!storedPath) {
        // Never copied before: copy now, and keep the source for another try
        // when that fails again.
        const PendingSource pending = m_pendingSources.value(rid);
        const ReceiptReader::StoredCopy copy = co_await storeSource(pending.source, target);
        if (!self)
            co_return;
        if (!anyOf(m_data.imports, [&](const ImportRecord &r) { return r.id == rid; })) {
            // Removed while its copy was written (see runImport).
            removeStoredReceipt(copy.path);
            m_ownedImports.remove(rid);
            co_return;
        }
        if (!copy.path && !target.isEmpty())
            setStoredPath(rid, std::nullopt);
        if (copy.path) {
            m_pendingSources.remove(rid);
            readPath = *copy.path;
        } else if (copy.refused) {
            refused = true;
            result.failure = copy.failure;
        } else if (pending.source.kind == ReceiptSource::Kind::camera) {
            capture = pending.source.image;
        } else {
            readPath = pending.source.url.toLocalFile();
        }
    }
    if (storedPath) {
        // Checked again now that the row's attempt is saved: the folder may
        // have gone meanwhile.
        if (const std::optional<QString> refusal = storedPathRefusal(*storedPath)) {
            refused = true;
            result.failure = *refusal;
        }
    }
    if (!refused) {
        result = co_await readReceiptWithTimeout(readPath, capture, region, rid);
        if (!self)
            co_return;
    }
    applyParsedReceipt(ReceiptInterpreter::quickRuleParse(result.rawText, region), rid, txId, result.rawText,
                       result.tokens, result.failure);
    finalizeImport(txId, rid);
    flushPendingCommit();
    // A re-scan asks the model itself, for the whole receipt.
    const auto txn = std::find_if(m_data.txns.cbegin(), m_data.txns.cend(),
                                  [&](const Transaction &t) { return t.id == txId; });
    if (txn != m_data.txns.cend() && txn->rawOCRText && !txn->rawOCRText->isEmpty()) {
        std::optional<ParsedReceipt> answer;
        try {
            answer = co_await FoundationModelsParser::parse(*txn->rawOCRText);
            if (!self)
                co_return;
            if (answer) {
                const QList<FMFamily> &all = allFMFamilies();
                const FMFamilies families(all.cbegin(), all.cend());
                applyLanguageModelAnswer(txId, rid, *answer, families, families);
            }
        } catch (...) {
            // A learning file that fails ends this step alone.
            if (!self)
                co_return;
        }
        flushPendingCommit();
    }
    parkPossibleDuplicate(txId, rid);
    m_ownedImports.remove(rid);
    m_lastImportProgressAt = m_clock.now();
}

} // namespace kestova
