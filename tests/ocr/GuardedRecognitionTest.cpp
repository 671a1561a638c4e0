// The guarded recognition and the service's front, with a scripted engine so
// time-outs, fallbacks and the permit can be driven exactly.
#include "kestova/ocr/VisionOCRService.h"
#include "kestova/services/AsyncSemaphore.h"
#include "kestova/services/Clock.h"

#include "OcrFixtures.h"
#include "common/TestSupport.h"

#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kestova;
using namespace kestova::test;
using namespace std::chrono_literals;
using Pass = TextRecognizer::Pass;

namespace {

// Runs the service against a scripted engine on a manual clock, so a time limit passes only when a
// test calls clock.advance.
class GuardedRecognition : public ::testing::Test {
protected:
    void SetUp() override { Clock::setShared(&clock); }
    // A held or awaited permit here would block the next test's recognitions.
    void TearDown() override
    {
        // Nothing may still hold or wait for the permit after a test.
        EXPECT_EQ(VisionOCRService::semaphore().available(), 1);
        EXPECT_EQ(VisionOCRService::semaphore().waiterCount(), 0);
        VisionOCRService::setRecognizer(nullptr);
        Clock::setShared(nullptr);
    }

    // Makes the scripted engine the service's recognizer and returns it so the test can read its
    // call counters.
    std::shared_ptr<ScriptedRecognizer> install(ScriptedRecognizer::Script script)
    {
        auto r = std::make_shared<ScriptedRecognizer>(std::move(script));
        VisionOCRService::setRecognizer(r);
        return r;
    }

    // Waits for what must happen are generous: on a loaded machine a worker
    // thread can take seconds to be scheduled, and a passing run never waits
    // them out.
    static constexpr int mustHappenMs = 60000;

    // Fails the test unless the task finishes within mustHappenMs; only after this may value or
    // error be read.
    template <typename T> static void finish(const std::shared_ptr<Pending<T>> &p)
    {
        ASSERT_TRUE(spinUntil([&] { return p->done; }, mustHappenMs));
    }

    // A small non-null image; the engine scripts ignore its content except where the colour tells
    // calls apart.
    static QImage blank(QColor colour = Qt::white)
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }

    ManualClock clock;
};

} // namespace

TEST_F(GuardedRecognition, DocumentTokensAreCachedUnderTheirTextAndReturnedAsRecords)
{
    auto r = install([](const QImage &, Pass, const std::atomic<bool> &) {
        return ScriptedRecognizer::document({"CORNER CAFE guarded", "TOTAL 9.40"});
    });
    VisionOCRService service;
    auto p = startTask(service.recognizeTextWithTokens(blank(), QStringLiteral("DE")));
    finish(p);
    ASSERT_TRUE(p->value);
    const auto &[text, tokens] = *p->value;
    EXPECT_EQ(text, "CORNER CAFE guarded\nTOTAL 9.40");
    ASSERT_TRUE(tokens.has_value());
    ASSERT_EQ(tokens->size(), 5);
    EXPECT_EQ(tokens->last().kind, "money");
    EXPECT_EQ(tokens->last().value, 9.4);
    EXPECT_EQ(tokens->last().lineID, 1);
    EXPECT_EQ(r->documentCalls, 1);
    EXPECT_EQ(r->lineCalls, 0);
    EXPECT_EQ(r->lastLanguages(), (QStringList{"de-DE", "en-US"}));
    EXPECT_TRUE(VisionOCRService::cachedTokens(text).has_value());
}

TEST_F(GuardedRecognition, LinePassRunsWhenTheDocumentPassFindsNothingOrFails)
{
    // The line pass must rescue both an empty document pass and one that throws.
    for (const bool documentThrows : {false, true}) {
        auto r = install([documentThrows](const QImage &, Pass pass, const std::atomic<bool> &) {
            if (pass == Pass::Document) {
                if (documentThrows)
                    throw TextRecognizer::Failed("engine broke");
                return nelka::RecognizedDocument{};
            }
            nelka::RecognizedDocument doc;
            // The amount comes first in the list but lies right of the label on the same row, so
            // the text puts the label first, then a wide gap.
            doc.lines = {{"12.00", {0.70, 0.50, 0.10, 0.02}}, {"TOTAL legacy", {0.10, 0.50, 0.10, 0.02}}};
            return doc;
        });
        auto p = startTask(VisionOCRService::recognizeText(blank(), QString()));
        finish(p);
        ASSERT_TRUE(p->value) << documentThrows;
        EXPECT_EQ(*p->value, "TOTAL legacy   12.00");
        EXPECT_EQ(r->lineCalls, 1);
        // The line pass caches nothing, so the token operation recognises again
        // and returns no records.
        EXPECT_FALSE(VisionOCRService::cachedTokens(*p->value).has_value());
        auto withTokens = startTask(VisionOCRService().recognizeTextWithTokens(blank(), QString()));
        finish(withTokens);
        EXPECT_EQ(withTokens->value->first, "TOTAL legacy   12.00");
        EXPECT_FALSE(withTokens->value->second.has_value());
        // The fresh engine's count goes from 1 to 3, so the token operation reached the line pass
        // twice more.
        EXPECT_EQ(r->lineCalls, 3);
    }
}

TEST_F(GuardedRecognition, TimeoutCancelsTheEngineSkipsTheSecondPassAndReleasesThePermit)
{
    auto r = install([](const QImage &, Pass, const std::atomic<bool> &cancel) {
        return ScriptedRecognizer::blockUntilCancelled(cancel);
    });
    auto p = startTask(VisionOCRService::recognizeText(blank(), QString()));
    // Advancing before the timer is registered would miss it, so wait for both the engine call and
    // the pending timer.
    ASSERT_TRUE(spinUntil([&] { return r->calls == 1 && clock.pendingCount() == 1; }, mustHappenMs));
    EXPECT_EQ(VisionOCRService::semaphore().available(), 0);

    // Just short of the limit nothing happens.
    clock.advance(44'999ms);
    spinUntil([&] { return p->done; }, 50);
    EXPECT_FALSE(p->done);

    // Reaching 45 s sets the cancel flag, the blocked engine returns, and the task fails with
    // OCRTimedOut without trying the line pass.
    clock.advance(1ms);
    finish(p);
    ASSERT_TRUE(p->error);
    EXPECT_THROW(std::rethrow_exception(p->error), VisionOCRService::OCRTimedOut);
    EXPECT_EQ(r->documentCalls, 1);
    EXPECT_EQ(r->lineCalls, 0);
    EXPECT_EQ(VisionOCRService::semaphore().available(), 1);
}

TEST_F(GuardedRecognition, RecognitionsTakeTurnsOnThePermit)
{
    std::atomic<bool> open{false};
    // Both engine calls block on open; the first holds the permit, so the second must be queued as
    // a waiter rather than running alongside.
    auto r = install([&open](const QImage &image, Pass, const std::atomic<bool> &) {
        open.wait(false);
        return ScriptedRecognizer::document(
            {image.pixelColor(0, 0) == Qt::white ? "first turn" : "second turn"});
    });
    auto first = startTask(VisionOCRService::recognizeText(blank(Qt::white), QString()));
    auto second = startTask(VisionOCRService::recognizeText(blank(Qt::gray), QString()));
    ASSERT_TRUE(spinUntil([&] { return r->calls == 1; }, mustHappenMs));
    EXPECT_EQ(VisionOCRService::semaphore().waiterCount(), 1);
    open = true;
    open.notify_all();
    finish(first);
    finish(second);
    EXPECT_EQ(*first->value, "first turn");
    EXPECT_EQ(*second->value, "second turn");
    EXPECT_EQ(r->maxRunning, 1);
    // Each recognition's timer went away with it.
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(GuardedRecognition, CaptureThatTimesOutOnceIsRecognisedAgainWithoutRecords)
{
    std::atomic<int> documentCall{0};
    // The first document call blocks until the time-out; the second returns text, so the service
    // recognised again after timing out.
    auto r = install([&documentCall](const QImage &, Pass, const std::atomic<bool> &cancel) {
        if (++documentCall == 1)
            return ScriptedRecognizer::blockUntilCancelled(cancel);
        return ScriptedRecognizer::document({"second try text"});
    });
    VisionOCRService service;
    auto p = startTask(service.recognizeTextWithTokens(blank(), QString()));
    ASSERT_TRUE(spinUntil([&] { return r->calls == 1 && clock.pendingCount() == 1; }, mustHappenMs));
    clock.advance(45s);
    finish(p);
    EXPECT_EQ(p->value->first, "second try text");
    // The tokens are cached now, but this answer came from the second run.
    EXPECT_FALSE(p->value->second.has_value());
    EXPECT_TRUE(VisionOCRService::cachedTokens("second try text").has_value());
}

TEST_F(GuardedRecognition, NullCaptureGivesEmptyTextWithoutTakingThePermit)
{
    auto r =
        install([](const QImage &, Pass, const std::atomic<bool> &) { return nelka::RecognizedDocument{}; });
    // A null image returns empty text before the engine is called; TearDown confirms the permit
    // was not taken.
    auto p = startTask(VisionOCRService().recognizeTextWithTokens(QImage(), QString()));
    finish(p);
    EXPECT_EQ(p->value->first, QString());
    EXPECT_FALSE(p->value->second.has_value());
    EXPECT_EQ(r->calls, 0);
}

TEST_F(GuardedRecognition, ScannedPdfReadsFourPagesAndSkipsOneThatTimesOut)
{
    // Six pages, each filled with its own grey so the engine knows which page
    // it was handed; page 2 times out, page 3 reads as nothing.
    QList<QImage> pages;
    for (int i = 0; i < 6; ++i) {
        QImage page(60, 40, QImage::Format_RGB32);
        // Page i is filled with grey level 20 + 30·i, from 20 to 170.
        page.fill(QColor(20 + 30 * i, 20 + 30 * i, 20 + 30 * i));
        pages.append(page);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("scan.pdf");
    ASSERT_TRUE(writeImagePdf(path, pages));

    std::atomic<int> pagesSeen{0};
    std::atomic<int> colourPages{0};
    auto r = install([&](const QImage &image, Pass pass, const std::atomic<bool> &cancel) {
        // Rounds to the nearest page index, e.g. red 80 gives (80 - 20 + 15) / 30 = 2, so small
        // shifts from drawing the page do not change it.
        const int page = (image.pixelColor(image.width() / 2, image.height() / 2).red() - 20 + 15) / 30;
        if (pass == Pass::Document)
            ++pagesSeen;
        // Pages come drawn in the grey recognition reads.
        if (image.format() != QImage::Format_Grayscale8)
            ++colourPages;
        // Index 1 blocks until the time-out and index 2 reads nothing; the rest return "page n"
        // counting from one.
        switch (page) {
        case 0:
            return ScriptedRecognizer::document({"page one"});
        case 1:
            return ScriptedRecognizer::blockUntilCancelled(cancel);
        case 2:
            return nelka::RecognizedDocument{};
        default:
            return ScriptedRecognizer::document({QStringLiteral("page %1").arg(page + 1)});
        }
    });
    VisionOCRService service;
    // Every page read counts towards progress, the skipped one too.
    QList<std::pair<int, int>> progress;
    auto p = startTask(service.recognizePDF(QUrl::fromLocalFile(path), QString(), [&](int read, int count) {
        progress.append({read, count});
    }));
    // Pages are drawn in the reader process: allow for a machine under load.
    ASSERT_TRUE(spinUntil([&] { return pagesSeen == 2 && clock.pendingCount() == 1; }, mustHappenMs));
    // Only the first page has been read, out of a count of 4 although the file has six pages.
    EXPECT_EQ(progress, (QList<std::pair<int, int>>{{1, 4}}));
    clock.advance(45s);
    finish(p);
    // Pages are joined by a blank line; the timed-out and empty pages add nothing.
    EXPECT_EQ(*p->value, "page one\n\npage 4");
    EXPECT_EQ(pagesSeen, 4);
    // No page reached the engine in colour.
    EXPECT_EQ(colourPages, 0);
    EXPECT_EQ(progress, (QList<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
}
