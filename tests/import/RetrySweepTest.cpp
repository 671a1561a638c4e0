#include "ImportSupport.h"

#include "kestova/services/EncryptedFilePersistence.h"
#include "kestova/services/SecretStore.h"
#include "kestova/store/FileLedgerPersistence.h"

#include <QDir>
#include <QFileInfo>

using namespace kestova;
using namespace Qt::StringLiterals;
using namespace kestova::test;
using namespace std::chrono_literals;

namespace {

const QString receipt = u"CORNER CAFE\nDate: 2026-01-10\nReceipt No: 1001\nTOTAL   4.00\nVISA\n"_s;

class RetrySweepTest : public ImportTest {
protected:
    std::shared_ptr<ScriptedOCR> ocr = std::make_shared<ScriptedOCR>();
};

TEST_F(RetrySweepTest, AReadingCutShortByAQuitIsImportedOnceByTheSweepAtTheNextStart)
{
    persistence->fileExists = true;
    persistence->answerLedger(AppData::empty());
    openStore(ocr);
    ocr->texts = {{u"crash.png"_s, receipt}};
    ocr->gated = {u"crash.png"_s};
    importPaths({writeFile(u"crash.png"_s, receiptBytes("png"))});
    ASSERT_TRUE(spinUntil([&] { return ocr->waiting.size() == 1; }));
    const AppData atQuit = persistence->saved.last();
    store.reset();
    ocr->release();
    QCoreApplication::processEvents();

    persistence->answerLedger(atQuit);
    auto fresh = std::make_shared<ScriptedOCR>();
    fresh->texts = ocr->texts;
    openStore(fresh);
    // Read again at the start, before the watchdog's first tick.
    ASSERT_TRUE(spinUntil([&] { return store->data().imports[0].status == u"Parsed"_s; }));
    ASSERT_TRUE(spinUntil([&] { return noneParsing() && !store->isAutoRetrying(); }));
    EXPECT_EQ(store->toast(), u"Recovered 1 receipt automatically"_s);
    manualClock.advance(20s); // a later tick finds nothing left to do
    ASSERT_TRUE(spinUntil([&] { return !store->isAutoRetrying(); }));
    ASSERT_EQ(store->data().txns.size(), 1);
    EXPECT_EQ(store->data().txns[0].amount, -4.0);
    EXPECT_EQ(store->data().imports[0].status, u"Parsed"_s);
    EXPECT_EQ(store->data().imports[0].retryCount, 1);
    EXPECT_EQ(fresh->readOrder.size(), 1);
}

// A receipt that brings the application down while it is read: what the
// ledger file holds as the reading starts is all the next launch finds. Each
// launch's sweep has counted its try on disk by then, so the sixth launch
// leaves the receipt alone instead of crashing again.
TEST_F(RetrySweepTest, AReceiptThatKillsEveryRetryIsLeftAfterFiveLaunches)
{
    auto secrets = std::make_shared<InMemorySecretStore>();
    auto files = std::make_shared<EncryptedFilePersistence>(secrets, &manualClock);
    const QString ledger = files->localLedgerURL();
    QFile::remove(ledger);
    const QString copy = *DataStore::receiptsFolder() + u"/kill.png"_s;
    {
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(receiptBytes("png"));
    }
    AppData start = AppData::empty();
    ImportRecord failed;
    failed.id = u"r-0000000K"_s;
    failed.name = u"kill.png"_s;
    failed.merchant = u"Scan Failed"_s;
    failed.status = u"Scan Failed"_s;
    failed.storedPath = copy;
    start.imports = {failed};
    files->save(start);
    files->waitForQueuedSaves();
    files.reset();

    for (int launch = 1; launch <= 6; ++launch) {
        SCOPED_TRACE(launch);
        files = std::make_shared<EncryptedFilePersistence>(secrets, &manualClock);
        auto ocr = std::make_shared<ScriptedOCR>();
        ocr->texts = {{u"kill.png"_s, receipt}};
        ocr->gated = {u"kill.png"_s};
        std::optional<QByteArray> onDisk;
        ocr->onRead = [&](const QString &) {
            QFile file(ledger);
            if (file.open(QIODevice::ReadOnly))
                onDisk = file.readAll();
        };
        store = std::make_unique<DataStore>(std::make_shared<FileLedgerPersistence>(files), auth, ocr,
                                            nullptr, &manualClock);
        ASSERT_TRUE(spinUntil([&] { return store->hasPendingInsightRefresh(); }));
        ASSERT_EQ(store->data().imports.size(), 1);
        if (launch == 1) {
            EXPECT_EQ(store->data().imports[0].status, u"Scan Failed"_s);
            manualClock.advance(20s); // the watchdog's tick runs the sweep
        }
        // Every later launch finds the reading the last one ended in, and
        // reads it again at its start.
        if (launch == 6) {
            ASSERT_TRUE(spinUntil([&] { return !store->isAutoRetrying(); }));
            QCoreApplication::processEvents();
            EXPECT_TRUE(ocr->readOrder.isEmpty()) << "not read a sixth time";
            EXPECT_EQ(store->data().imports[0].status, u"Scan Failed"_s);
            EXPECT_EQ(store->data().imports[0].retryCount, 5);
            break;
        }
        ASSERT_TRUE(spinUntil([&] { return ocr->waiting.size() == 1; }));
        ASSERT_TRUE(onDisk);

        // The process dies: nothing written after the reading began survives.
        store.reset();
        ocr->release();
        QCoreApplication::processEvents();
        files.reset();
        {
            QFile file(ledger);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(*onDisk);
        }
        // The try was on disk before the receipt was touched.
        const std::optional<AppData> left = EncryptedFilePersistence(secrets, &manualClock).load();
        ASSERT_TRUE(left);
        ASSERT_EQ(left->imports.size(), 1);
        EXPECT_EQ(left->imports[0].status, u"Parsing\u2026"_s);
        EXPECT_EQ(left->imports[0].retryCount, launch);
    }
}

// A restored ledger may name any file: only our own copies in the receipts
// folder are opened, by a re-scan and by the sweep alike. A row that names
// another place (an absolute path, a way out through "..", a link out of the
// folder) lets go of it and says why.
TEST_F(RetrySweepTest, RowsNamingFilesOutsideTheReceiptsFolderAreNeverRead)
{
    const QString folder = *DataStore::receiptsFolder();
    const QString outside = writeFile(u"outside.png"_s, receiptBytes("png"));
    const QString inside = folder + u"/inside.png"_s;
    ASSERT_TRUE(QFile::copy(outside, inside));
    const QString link = folder + u"/link.png"_s;
    ASSERT_TRUE(QFile::link(outside, link));
    const QString climb = folder + u"/"_s + QDir(folder).relativeFilePath(outside);
    ASSERT_TRUE(climb.contains(u"/../"_s));

    AppData restored = AppData::empty();
    const QStringList paths = {outside, climb, link, inside};
    for (qsizetype i = 0; i < paths.size(); ++i) {
        ImportRecord failed;
        failed.id = u"r-0000000"_s + QString::number(i);
        failed.name = QFileInfo(paths.at(i)).fileName();
        failed.merchant = u"Scan Failed"_s;
        failed.status = u"Scan Failed"_s;
        failed.storedPath = paths.at(i);
        restored.imports.append(failed);
    }
    persistence->fileExists = true;
    persistence->answerLedger(restored);
    ocr->texts = {{u"outside.png"_s, receipt}, {u"link.png"_s, receipt}, {u"inside.png"_s, receipt}};
    openStore(ocr);

    store->rescanReceipt(u"r-00000000"_s);
    ASSERT_TRUE(spinUntil([&] { return !store->data().imports[0].storedPath.has_value(); }));
    EXPECT_EQ(store->toast(), u"Not read \u2014 its file is outside Kestova's receipts folder and was not "
                              u"read. Import the receipt again."_s);

    manualClock.advance(20s); // the watchdog's tick runs the sweep
    ASSERT_TRUE(spinUntil([&] { return noneParsing() && !store->isAutoRetrying(); }));
    EXPECT_EQ(ocr->readOrder, QStringList({u"inside.png"_s}));
    for (qsizetype i = 0; i < 3; ++i) {
        const ImportRecord &r = store->data().imports.at(i);
        EXPECT_FALSE(r.storedPath) << r.id.toStdString();
        EXPECT_EQ(r.failure, DataStore::outsideReceiptsReason) << r.id.toStdString();
        EXPECT_EQ(r.retryCount, 0) << r.id.toStdString();
    }
    EXPECT_EQ(store->data().imports.at(3).status, u"Parsed"_s);

    // A copy gone from the folder is no other place: its row keeps its name.
    EXPECT_FALSE(DataStore::storedPathRefusal(folder + u"/gone.png"_s));
    EXPECT_EQ(DataStore::storedPathRefusal(folder + u"/../gone.png"_s), DataStore::outsideReceiptsReason);
}

TEST_F(RetrySweepTest, ARoundThatStartsNoReRunEndsTheSweep)
{
    openStore(ocr);
    ocr->texts = {{u"held.png"_s, receipt}};
    ocr->gated = {u"held.png"_s};
    importPaths({writeFile(u"held.png"_s, receiptBytes("png"))});
    ASSERT_TRUE(spinUntil([&] { return ocr->waiting.size() == 1; }));
    // The row looks failed while its run still holds it: its re-run cannot
    // start, and the sweep must not wait for it forever.
    DataStoreTestAccess::mutate(*store, [](AppData &d) { d.imports[0].status = u"Scan Failed"_s; });
    bool ended = false;
    [](DataStore &s, bool &flag) -> QCoro::Task<> {
        co_await s.retryFailedScans();
        flag = true;
    }(*store, ended);
    ASSERT_TRUE(spinUntil([&] { return ended; }));
    EXPECT_FALSE(store->isAutoRetrying());
    EXPECT_EQ(store->data().imports[0].retryCount, 0);

    ocr->release();
    ASSERT_TRUE(spinUntil([&] { return noneParsing() && !store->isAutoRetrying(); }));
}

TEST_F(RetrySweepTest, ASecondSweepReturnsAtOnceAndRowsWithoutACopyOrAtTheLimitStay)
{
    openStore(ocr);
    ocr->texts = {{u"a.png"_s, u""_s}};
    ocr->gated = {u"a.png"_s};
    const QString copy = *DataStore::receiptsFolder() + u"/a.png"_s;
    ASSERT_TRUE(QFile::copy(writeFile(u"a.png"_s, receiptBytes("png")), copy));
    ImportRecord eligible;
    eligible.id = u"r-0000000A"_s;
    eligible.name = u"a.png"_s;
    eligible.status = u"Scan Failed"_s;
    eligible.storedPath = copy;
    ImportRecord noCopy = eligible;
    noCopy.id = u"r-0000000B"_s;
    noCopy.storedPath.reset();
    ImportRecord spent = eligible;
    spent.id = u"r-0000000C"_s;
    spent.retryCount = 5;
    DataStoreTestAccess::mutate(*store, [&](AppData &d) { d.imports = {eligible, noCopy, spent}; });

    store->retryFailedScans();
    ASSERT_TRUE(spinUntil([&] { return ocr->waiting.size() == 1; }));
    EXPECT_TRUE(store->isAutoRetrying());
    store->retryFailedScans(); // returns at once: one sweep at a time
    EXPECT_EQ(ocr->waiting.size(), 1);
    ocr->gated.clear();
    ocr->release();
    ASSERT_TRUE(spinUntil([&] { return !store->isAutoRetrying(); }));
    const auto &rows = store->data().imports;
    EXPECT_EQ(rows[0].retryCount, 5);
    EXPECT_EQ(rows[1].retryCount, 0);
    EXPECT_EQ(rows[2].retryCount, 5);
    EXPECT_EQ(ocr->readOrder.size(), 5);
    EXPECT_EQ(
        store->toast(),
        u"Couldn't scan \"a.png\" after 5 tries \u2014 likely a temporary issue, try re-importing it"_s);
}

// A file refused unread, such as the empty placeholder of a sync folder, is
// a failed reading like any other: its source is kept, and the sweep reads it
// once it holds the receipt.
TEST_F(RetrySweepTest, AnEmptyPlaceholderThatFillsInIsReadByTheSweep)
{
    openStore(ocr);
    ocr->texts = {{u"held.png"_s, u"BOOK NOOK\nDate: 2026-01-11\nReceipt No: 2002\nTOTAL   9.50\nVISA\n"_s},
                  {u"synced.png"_s, receipt}};
    ocr->gated = {u"held.png"_s};
    const QString placeholder = writeFile(u"synced.png"_s, QByteArray());
    importPaths({writeFile(u"held.png"_s, receiptBytes("png")), placeholder});
    ASSERT_TRUE(spinUntil([&] { return ocr->waiting.size() == 1; }));
    const ImportRecord *synced = row(u"synced.png"_s);
    ASSERT_TRUE(synced);
    EXPECT_EQ(synced->status, u"Scan Failed"_s);
    EXPECT_EQ(store->importFailures().value(synced->id), u"\u201Csynced.png\u201D is empty."_s);
    EXPECT_TRUE(store->pendingSources().contains(synced->id));

    writeFile(u"synced.png"_s, receiptBytes("png"));
    ocr->gated.clear();
    ocr->release();
    ASSERT_TRUE(spinUntil([&] { return noneParsing() && !store->isAutoRetrying(); }));
    synced = row(u"synced.png"_s);
    EXPECT_EQ(synced->status, u"Parsed"_s);
    EXPECT_EQ(synced->retryCount, 1);
    EXPECT_TRUE(synced->storedPath);
    EXPECT_FALSE(store->pendingSources().contains(synced->id));
    EXPECT_EQ(row(u"held.png"_s)->status, u"Parsed"_s);
    EXPECT_EQ(store->data().txns.size(), 2);
    EXPECT_EQ(store->toast(), u"Recovered 1 receipt automatically"_s);
}

} // namespace
