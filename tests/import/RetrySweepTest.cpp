#include "ImportSupport.h"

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
    EXPECT_EQ(store->data().imports[0].status, u"Scan Failed"_s);
    manualClock.advance(20s); // the watchdog's first tick runs the sweep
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

TEST_F(RetrySweepTest, QuitsDuringRetriesUseUpNoAttempt)
{
    persistence->fileExists = true;
    persistence->answerLedger(AppData::empty());
    openStore(ocr);
    ocr->texts = {{u"kill.png"_s, receipt}};
    ocr->gated = {u"kill.png"_s};
    importPaths({writeFile(u"kill.png"_s, receiptBytes("png"))});
    ASSERT_TRUE(spinUntil([&] { return ocr->waiting.size() == 1; }));
    AppData atQuit = persistence->saved.last();
    store.reset();
    ocr->release();
    QCoreApplication::processEvents();

    // More quits, each in the middle of the sweep's re-reading, than there
    // are attempts.
    for (int quit = 0; quit < 7; ++quit) {
        persistence->answerLedger(atQuit);
        auto held = std::make_shared<ScriptedOCR>();
        held->texts = ocr->texts;
        held->gated = ocr->gated;
        openStore(held);
        manualClock.advance(20s); // the watchdog's tick runs the sweep
        ASSERT_TRUE(spinUntil([&] { return held->waiting.size() == 1; })) << "quit " << quit;
        atQuit = persistence->saved.last();
        EXPECT_EQ(atQuit.imports[0].retryCount, 0) << "quit " << quit;
        store.reset();
        held->release();
        QCoreApplication::processEvents();
    }

    persistence->answerLedger(atQuit);
    auto fresh = std::make_shared<ScriptedOCR>();
    fresh->texts = ocr->texts;
    openStore(fresh);
    manualClock.advance(20s);
    ASSERT_TRUE(spinUntil([&] { return noneParsing() && !store->isAutoRetrying(); }));
    EXPECT_EQ(store->data().imports[0].status, u"Parsed"_s);
    EXPECT_EQ(store->data().imports[0].retryCount, 1);
    EXPECT_EQ(store->data().txns.size(), 1);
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
    const QString copy = writeFile(u"a.png"_s, receiptBytes("png"));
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

} // namespace
