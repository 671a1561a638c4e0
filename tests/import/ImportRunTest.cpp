/*
 * Tests that drive imports through the store with a scripted reader: rows are queued at once, the
 * top row is read first, a timed-out reading still holds the run, the watchdog and the re-scan
 * leave a row that is being read alone, and a restart reads saved copies again. The tests hold a
 * reading back by listing its file in `gated` and let it go with `release()`. They wait on the
 * store with `spinUntil`, and advance `manualClock` instead of waiting for real time. Later tests
 * cover re-scans, duplicates, camera captures and the file modes of stored receipts.
 */
#include "ImportSupport.h"

#include "kestova/import/ReceiptReader.h"
#include "kestova/model/Ids.h"

#include "common/TestSupport.h"

#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include <sys/stat.h>

using namespace kestova;
using namespace Qt::StringLiterals;
using namespace kestova::test;
using namespace std::chrono_literals;

namespace {

// The status a row shows while it waits for, or is in, its reading.
const QString parsing = QStringLiteral("Parsing\u2026");

// Receipts of one cafe and day tell apart by their number.
QString cafeReceipt(const QString &total, int number = 1001)
{
    // The first `arg` fills %1 and the second fills %2, so cafeReceipt("7.00", 1002) yields
    // "Receipt No: 1002" and "TOTAL   7.00".
    return QStringLiteral("CORNER CAFE\n12 Main Street\nDate: 2026-01-10\nReceipt No: %2\n"
                          "TOTAL   %1\nVISA\n")
        .arg(total)
        .arg(number);
}

// Gives each test its own scripted reader, which is handed to `openStore`.
class ImportRunTest : public ImportTest {
protected:
    // `texts` maps a file name to the text its reading returns. A name in `gated` waits in
    // `waiting` until `release()`.
    std::shared_ptr<ScriptedOCR> ocr = std::make_shared<ScriptedOCR>();
};

TEST_F(ImportRunTest, IntakeQueuesRowsAtOnceAndReadsTopFirst)
{
    openStore(ocr);
    ocr->texts = {{u"a.pdf"_s, cafeReceipt(u"7.00"_s)}, {u"b.jpg"_s, cafeReceipt(u"9.50"_s, 1002)}};
    ocr->gated = {u"a.pdf"_s, u"b.jpg"_s};
    // Sets a saved section other than receipts, so the test can see that the import switches the
    // view without overwriting this setting.
    QSettings().setValue(DataStore::lastSectionKey, u"budgets"_s);
    importPaths({writeFile(u"a.pdf"_s, receiptBytes("pdf")), writeFile(u"b.jpg"_s, receiptBytes("jpg"))});

    const auto &imports = store->data().imports;
    // Both rows exist as soon as `importPaths` returns, before any reading ends.
    ASSERT_EQ(imports.size(), 2);
    // The row given last stands first: b.jpg is at index 0.
    EXPECT_EQ(imports[0].name, u"b.jpg"_s);
    EXPECT_EQ(imports[1].name, u"a.pdf"_s);
    // Import ids are "r-" followed by eight uppercase hex digits.
    const QRegularExpression ridForm(u"^r-[0-9A-F]{8}$"_s);
    for (const ImportRecord &r : imports) {
        EXPECT_TRUE(ridForm.match(r.id).hasMatch()) << r.id.toStdString();
        EXPECT_EQ(r.status, parsing);
        EXPECT_EQ(r.merchant, u"Reading\u2026"_s);
        EXPECT_EQ(r.amount, u"\u2014"_s);
        EXPECT_EQ(r.time, u"just now"_s);
        EXPECT_EQ(r.retryCount, 0);
    }
    EXPECT_TRUE(store->data().txns.isEmpty());
    EXPECT_EQ(store->section(), Section::receipts);
    EXPECT_EQ(QSettings().value(DataStore::lastSectionKey).toString(), u"budgets"_s);
    EXPECT_FALSE(persistence->saved.isEmpty());

    // Both copies are stored and saved before the first reading ends.
    ASSERT_TRUE(spinUntil([&] { return ocr->waiting.size() == 1; }));
    // Both copies are stored while the first reading is still held back.
    ASSERT_TRUE(row(u"a.pdf"_s)->storedPath && row(u"b.jpg"_s)->storedPath);
    // In the saved ledger, index 1 is a.pdf, the row not yet read.
    EXPECT_TRUE(persistence->saved.last().imports[1].storedPath);
    ocr->release();
    ASSERT_TRUE(spinUntil([&] { return ocr->waiting.size() == 1; }));
    ocr->release();
    ASSERT_TRUE(spinUntil([&] { return noneParsing(); }));
    // The top row is read first, even though it was given second.
    EXPECT_EQ(ocr->readOrder, (QStringList{u"b.jpg"_s, u"a.pdf"_s}));

    for (const QString &name : {u"a.pdf"_s, u"b.jpg"_s}) {
        const ImportRecord *r = row(name);
        EXPECT_EQ(r->status, u"Parsed"_s);
        EXPECT_EQ(r->progress, 1.0);
        const Transaction *t = txn(r->linkedTxnId);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->status, Transaction::Status::Review);
        EXPECT_EQ(t->date, u"2026-01-10"_s);
    }
    EXPECT_EQ(row(u"a.pdf"_s)->amount, u"$7.00"_s);
    // The row shows the total as "$7.00", but the transaction holds it as a negative number: 9.50
    // becomes -9.5.
    EXPECT_EQ(txn(row(u"b.jpg"_s)->linkedTxnId)->amount, -9.5);
    // The progress count is back at zero once the run has ended.
    EXPECT_EQ(store->refineDone(), 0);
    EXPECT_TRUE(store->hasPendingInsightRefresh());
}

TEST_F(ImportRunTest, EmptyListChangesNothing)
{
    // An empty list must leave no row, no save and no change of section.
    openStore(ocr);
    store->startImport({});
    EXPECT_TRUE(store->data().imports.isEmpty());
    EXPECT_TRUE(persistence->saved.isEmpty());
    EXPECT_NE(store->section(), Section::receipts);
}

TEST_F(ImportRunTest, IdsAreDrawnAgainUntilUnused)
{
    openStore(ocr);
    // Each call makes a new generator that starts from zero, so both random sources yield the same
    // sequence. The first id drawn below is therefore the id already taken.
    const auto counter = [] { return [n = quint64(0)]() mutable { return (++n) * 0x9E3779B97F4A7C15ull; }; };
    QString firstRid;
    {
        Ids::ScopedRandomSource source(counter());
        firstRid = Ids::importId();
    }
    AppData seeded = store->data();
    ImportRecord taken;
    taken.id = firstRid;
    taken.status = u"Parsed"_s;
    seeded.imports.append(taken);
    // Puts the taken id into the ledger, so the first draw inside `makeImportItem` collides with
    // it.
    DataStoreTestAccess::setData(*store, seeded);

    Ids::ScopedRandomSource source(counter());
    const DataStore::ImportItem item =
        store->makeImportItem(ReceiptSource::file(QUrl::fromLocalFile(u"/x.pdf"_s)));
    EXPECT_NE(item.rid, firstRid);
    // The seeded row plus the row that `makeImportItem` added for the new item.
    EXPECT_EQ(store->data().imports.size(), 2);
}

TEST_F(ImportRunTest, TimerFailsTheReadingButTheRunWaitsForItToEnd)
{
    openStore(ocr);
    ocr->texts = {{u"next.png"_s, cafeReceipt(u"7.00"_s, 1002)}, {u"slow.png"_s, cafeReceipt(u"5.00"_s)}};
    ocr->gated = {u"slow.png"_s};
    importPaths(
        {writeFile(u"next.png"_s, receiptBytes("png")), writeFile(u"slow.png"_s, receiptBytes("png"))});
    ASSERT_TRUE(spinUntil([&] { return ocr->waiting.size() == 1; }));

    QStringList toasts;
    QObject::connect(store.get(), &DataStore::toastChanged, [&] {
        if (store->toast())
            toasts.append(*store->toast());
    });
    // The timer wins, and the watchdog ticks on for a minute after it: the
    // reading it lost to still holds the receipt, so nothing else starts.
    manualClock.advance(DataStore::readingTimeout);
    // Ticks on for a minute past the timeout, so the watchdog gets its chance to start something
    // else.
    manualClock.advance(60s);
    QCoreApplication::processEvents();
    // The next receipt is not read while the timed-out reading is still running.
    EXPECT_EQ(ocr->readOrder, QStringList{u"slow.png"_s});
    EXPECT_EQ(row(u"slow.png"_s)->status, parsing);
    EXPECT_EQ(row(u"next.png"_s)->status, parsing);

    // The second reading (the retry sweep's) is not held back.
    ocr->gated.clear();
    // Lets the late reading end. Because `gated` is cleared, the retry's reading is not held.
    ocr->release();
    ASSERT_TRUE(spinUntil([&] { return noneParsing() && !store->isAutoRetrying(); }));
    // slow.png is read first as the top row, next.png is read only after the lost reading ends,
    // and the retry sweep then reads slow.png again.
    EXPECT_EQ(ocr->readOrder, (QStringList{u"slow.png"_s, u"next.png"_s, u"slow.png"_s}));
    EXPECT_FALSE(ocr->overlapped);
    // Finds the saved snapshot in which slow.png, the top row, was marked failed by the timer.
    const auto failed =
        std::find_if(persistence->saved.cbegin(), persistence->saved.cend(), [](const AppData &d) {
            return d.imports.size() == 2 && d.imports[0].status == u"Scan Failed"_s;
        });
    ASSERT_NE(failed, persistence->saved.cend());
    EXPECT_EQ(failed->imports[0].merchant, u"Scan Failed"_s);
    ASSERT_TRUE(failed->imports[0].storedPath);
    // The copy is kept on failure, so the retry has something to read.
    EXPECT_TRUE(QFileInfo::exists(*failed->imports[0].storedPath));
    ASSERT_GE(toasts.size(), 1);
    EXPECT_EQ(toasts.front(), u"Scan didn't complete \u2014 will retry automatically."_s);
    EXPECT_EQ(toasts.back(), u"Recovered 1 receipt automatically"_s);
    EXPECT_EQ(row(u"slow.png"_s)->status, u"Parsed"_s);
    // One automatic retry brought the row to "Parsed".
    EXPECT_EQ(row(u"slow.png"_s)->retryCount, 1);
    EXPECT_EQ(row(u"next.png"_s)->status, u"Parsed"_s);
    EXPECT_EQ(store->data().txns.size(), 2) << "the late reading is dropped";
}

TEST_F(ImportRunTest, TwoRunsAddTheirProgressCounts)
{
    openStore(ocr);
    ocr->texts = {{u"one.png"_s, cafeReceipt(u"1.00"_s)}, {u"two.png"_s, cafeReceipt(u"2.00"_s, 1002)}};
    ocr->gated = {u"one.png"_s, u"two.png"_s};
    importPaths({writeFile(u"one.png"_s, receiptBytes("1"))});
    importPaths({writeFile(u"two.png"_s, receiptBytes("2"))});
    // Each run adds its own receipt to the shared total: 1 + 1 = 2.
    EXPECT_EQ(store->refineTotal(), 2);
    // One held reading from each run at the same moment.
    ASSERT_TRUE(spinUntil([&] { return ocr->waiting.size() == 2; }));
    ocr->release();
    ASSERT_TRUE(spinUntil([&] {
        return row(u"one.png"_s)->status == u"Parsed"_s || row(u"two.png"_s)->status == u"Parsed"_s;
    }));
    // The finished run takes its count away, leaving the other run's 1.
    ASSERT_TRUE(spinUntil([&] { return store->refineTotal() == 1; })) << "the other run is still reading";
    ocr->release();
    ASSERT_TRUE(spinUntil([&] { return noneParsing(); }));
    EXPECT_EQ(store->refineTotal(), 0);
    // Both counters are zero once no row is parsing.
    EXPECT_EQ(store->refineDone(), 0);
}

TEST_F(ImportRunTest, WatchdogLeavesARowThatIsStillBeingRead)
{
    openStore(ocr);
    ocr->texts = {{u"long.png"_s, cafeReceipt(u"3.00"_s)}};
    ocr->gated = {u"long.png"_s};
    importPaths({writeFile(u"long.png"_s, receiptBytes("png"))});
    ASSERT_TRUE(spinUntil([&] { return ocr->waiting.size() == 1; }));
    const QString rid = row(u"long.png"_s)->id;

    manualClock.advance(90s); // four watchdog ticks, well past the stall limit
    EXPECT_EQ(row(u"long.png"_s)->status, parsing);
    EXPECT_EQ(row(u"long.png"_s)->retryCount, 0);
    // A re-scan of a row a run holds does nothing either.
    store->rerunImport(rid);
    // The re-scan left the row alone, so no retry was counted.
    EXPECT_EQ(row(u"long.png"_s)->retryCount, 0);

    ocr->release();
    ASSERT_TRUE(spinUntil([&] { return noneParsing(); }));
    EXPECT_EQ(store->data().txns.size(), 1);
}

TEST_F(ImportRunTest, StoreGoneMidReadingLeavesACopyThatOneRerunReads)
{
    // The store opens from an existing ledger file, so its saves are those a restart would load.
    persistence->fileExists = true;
    persistence->answerLedger(AppData::empty());
    openStore(ocr);
    ocr->texts = {{u"crash.png"_s, cafeReceipt(u"4.00"_s)}};
    ocr->gated = {u"crash.png"_s};
    importPaths({writeFile(u"crash.png"_s, receiptBytes("png"))});
    ASSERT_TRUE(spinUntil([&] { return ocr->waiting.size() == 1; }));
    // The last save made while the reading was held is what a restart finds.
    const AppData atQuit = persistence->saved.last();
    ASSERT_EQ(atQuit.imports.size(), 1);
    ASSERT_TRUE(atQuit.imports[0].storedPath) << "the copy is saved before the reading";
    const QString copy = *atQuit.imports[0].storedPath;

    store.reset();
    ocr->release(); // the reading ends after its store: nothing happens
    QCoreApplication::processEvents();

    // The next open loads that snapshot.
    persistence->answerLedger(atQuit);
    auto fresh = std::make_shared<ScriptedOCR>();
    fresh->texts = ocr->texts;
    // The restart's reading is held too, so the re-scan below meets a row that is already being
    // read.
    fresh->gated = ocr->gated;
    openStore(fresh);
    ASSERT_EQ(store->data().imports.size(), 1);
    const ImportRecord loaded = store->data().imports[0];
    EXPECT_EQ(loaded.storedPath, copy);
    EXPECT_TRUE(QFileInfo::exists(copy));

    // The start reads it again on its own.
    ASSERT_TRUE(spinUntil([&] { return fresh->waiting.size() == 1; }));
    store->rerunImport(loaded.id); // finds it being read
    fresh->release();
    ASSERT_TRUE(spinUntil([&] { return noneParsing(); }));
    ASSERT_EQ(store->data().txns.size(), 1);
    EXPECT_EQ(store->data().txns[0].amount, -4.0);
    EXPECT_EQ(store->data().imports[0].status, u"Parsed"_s);
    // Only the start's own re-read counted as a retry. The re-scan added none.
    EXPECT_EQ(store->data().imports[0].retryCount, 1);
}

// A row removed while its copy is being written finds no file to remove:
// the copy lands after it, under a name no row holds, and the import
// removes it then.
TEST_F(ImportRunTest, ARowRemovedWhileItsCopyIsWrittenLeavesNoCopy)
{
    openStore(ocr);
    // Large enough that its copy is still being written when the row goes.
    importPaths({writeFile(u"big.pdf"_s, receiptBytes("big") + QByteArray(40 << 20, ' '))});
    ASSERT_TRUE(spinUntil([&] { return row(u"big.pdf"_s) && row(u"big.pdf"_s)->storedPath; }));
    const QString copy = *row(u"big.pdf"_s)->storedPath;
    // The copy's path is already reserved, but the file is not yet on the disk.
    ASSERT_FALSE(QFileInfo::exists(copy)) << "the copy was whole before the row went";
    store->removeImport(row(u"big.pdf"_s)->id);
    ASSERT_TRUE(spinUntil([&] { return noneParsing(); }));
    EXPECT_TRUE(store->data().imports.isEmpty());
    // No stray copy is left in the receipts folder.
    EXPECT_EQ(QDir(*DataStore::receiptsFolder()).entryList(QDir::Files).join(u',').toStdString(), "");
}

TEST_F(ImportRunTest, RescanGivesTheRowTheNewReading)
{
    openStore(ocr);
    ocr->texts = {{u"r.png"_s, cafeReceipt(u"6.00"_s)}};
    importPaths({writeFile(u"r.png"_s, receiptBytes("png"))});
    ASSERT_TRUE(spinUntil([&] { return noneParsing(); }));
    const ImportRecord first = *row(u"r.png"_s);

    // Changes both the merchant and the total, so the second reading is told apart from the first.
    ocr->texts[u"r.png"_s] = cafeReceipt(u"8.25"_s).replace(u"CORNER CAFE"_s, u"HARBOUR DELI"_s);
    store->rerunImport(first.id);
    ASSERT_TRUE(spinUntil([&] { return noneParsing(); }));
    const ImportRecord *again = row(u"r.png"_s);
    // The re-scan links a new transaction rather than changing the old one.
    EXPECT_NE(again->linkedTxnId, first.linkedTxnId);
    EXPECT_EQ(again->amount, u"$8.25"_s);
    EXPECT_EQ(again->merchant, txn(again->linkedTxnId)->merchant);
    EXPECT_TRUE(again->merchant.contains(u"HARBOUR"_s, Qt::CaseInsensitive));
    EXPECT_EQ(again->retryCount, 1);
    EXPECT_EQ(store->data().txns.size(), 2) << "the earlier transaction stays";
}

TEST_F(ImportRunTest, ReceiptDroppedTwiceIsParkedWithItsInvoice)
{
    openStore(ocr);
    const QString itemised = QStringLiteral("CORNER CAFE\nDate: 2026-01-10\nReceipt No: 1001\n"
                                            "2 x Latte @ 4.50   9.00\n1 x Muffin @ 3.00   3.00\n"
                                            "SUBTOTAL   12.00\nTAX   1.00\nTOTAL   13.00\n");
    ocr->texts = {{u"cafe.pdf"_s, itemised}};
    importPaths({writeFile(u"cafe.pdf"_s, receiptBytes("pdf"))});
    ASSERT_TRUE(spinUntil([&] { return noneParsing(); }));
    ASSERT_EQ(store->data().invoices.size(), 1);
    const QString firstTx = *store->data().imports[0].linkedTxnId;

    // The same name and bytes are given again.
    importPaths({writeFile(u"cafe.pdf"_s, receiptBytes("pdf"))});
    ASSERT_TRUE(spinUntil([&] { return noneParsing(); }));
    const auto &imports = store->data().imports;
    ASSERT_EQ(imports.size(), 2);
    // The newest row, at index 0, is flagged instead of being booked.
    EXPECT_EQ(imports[0].status, u"Possible Duplicate"_s);
    // Reserving a path gives the second copy its own name, even though the file names are the
    // same.
    EXPECT_NE(imports[0].storedPath, imports[1].storedPath) << "the second copy has a name of its own";
    ASSERT_EQ(store->data().pendingDuplicates.size(), 1);
    const PendingDuplicate &parked = store->data().pendingDuplicates[0];
    EXPECT_EQ(parked.importId, imports[0].id);
    EXPECT_EQ(parked.duplicateOfTxnId, firstTx);
    // The duplicate is parked together with its invoice. Nothing is added to invoices or
    // transactions until it is resolved.
    ASSERT_TRUE(parked.invoice);
    EXPECT_EQ(parked.invoice->id, imports[0].linkedInvId);
    EXPECT_EQ(store->data().invoices.size(), 1);
    EXPECT_EQ(store->data().txns.size(), 1);
}

TEST_F(ImportRunTest, CapturesDrawingOneNameKeepTwoFiles)
{
    openStore(ocr);
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    store->startImport({ReceiptSource::camera(image, u"camera_1234.jpg"_s),
                        ReceiptSource::camera(image, u"camera_1234.jpg"_s)});
    ASSERT_TRUE(spinUntil([&] { return noneParsing(); }));
    const auto &imports = store->data().imports;
    ASSERT_EQ(imports.size(), 2);
    ASSERT_TRUE(imports[0].storedPath && imports[1].storedPath);
    // Two captures with one name are stored under distinct paths, each ending in that name.
    EXPECT_NE(*imports[0].storedPath, *imports[1].storedPath);
    for (const ImportRecord &r : imports) {
        EXPECT_EQ(r.name, u"camera_1234.jpg"_s);
        EXPECT_TRUE(r.storedPath->endsWith(u"camera_1234.jpg"_s));
        // Captures are written as JPEG data.
        EXPECT_EQ(QImageReader(*r.storedPath).format(), "jpeg");
    }
}

// Pictures of the user's receipts are the user's alone: the copies, the
// captures and their folder, also when an earlier version made the folder
// readable by everyone.
TEST(StoredReceipts, CopiesAndCapturesAreTheUsersAlone)
{
    const std::optional<QString> folder = DataStore::receiptsFolder();
    ASSERT_TRUE(folder);
    // Opens the folder to everyone first, so the test sees the copy below tighten it again.
    ASSERT_EQ(::chmod(QFile::encodeName(*folder).constData(), 0755), 0);
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QString outside = testHome() + u"/receipt.png"_s;
    ASSERT_TRUE(image.save(outside));
    // The copy goes to a path reserved for its name inside the receipts folder.
    const ReceiptReader::StoredCopy copy =
        ReceiptReader::copyIntoReceiptsFolder(outside, ReceiptReader::reserveStoredPath(u"receipt.png"_s));
    const ReceiptReader::StoredCopy capture =
        ReceiptReader::saveCameraCapture(image, *ReceiptReader::reserveStoredPath(u"camera_1.jpg"_s));
    ASSERT_TRUE(copy.path && capture.path) << copy.failure.toStdString() << capture.failure.toStdString();
    // Owner-only folders and owner read/write files, checked after both writes.
    EXPECT_EQ(fileMode(*folder), 0700);
    EXPECT_EQ(fileMode(*folder + u"/.incoming"_s), 0700) << "where copies are written";
    EXPECT_EQ(fileMode(*copy.path), 0600);
    EXPECT_EQ(fileMode(*capture.path), 0600);
    QFile::remove(*copy.path);
    QFile::remove(*capture.path);
}

} // namespace
