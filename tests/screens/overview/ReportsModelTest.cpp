/*
 * Exercises ReportsModel against a two-transaction ledger: it renders a PDF per report period on
 * appear and on a change of period, keeps the preview figures live while the exported file stays
 * fixed, saves a copy through a file request, prints onto a QPrinter and empties the sheet slot on
 * close. Each test builds the model through makeModel, which also spies on saveFileRequested so
 * save tests can read the request the model emits. Renders end on worker threads, so renders() and
 * the local spies wait on the rendered signal rather than assume it has fired. The Checks hook
 * lets a test pick, or block on, the export folder.
 */
#include "OverviewTestSupport.h"

#include "common/WriteFailures.h"

#include "kestova/screens/overview/ReportsModel.h"

#include <QFile>
#include <QPdfDocument>
#include <QPrinter>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace kestova;
using namespace kestova::test;

namespace {

// Yields an empty array when the file cannot be opened, so a missing export compares unequal to
// any written PDF instead of aborting the test.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper only returns from this helper; the failure is recorded, but the
// calling test keeps running.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class ReportsModelTest : public OverviewTest {
protected:
    void SetUp() override
    {
        OverviewTest::SetUp();
        // Later checks read revenue as 2500, so the uncategorised -400 expense does not count
        // toward it.
        plant([](AppData &data) {
            data.txns = {
                txn(QStringLiteral("a"), QStringLiteral("2026-01-05"), 2500, QStringLiteral("Revenue")),
                txn(QStringLiteral("b"), QStringLiteral("2026-01-09"), -400)};
        });
    }

    std::unique_ptr<ReportsModel> makeModel(ReportsModel::Checks checks = {})
    {
        // Each call replaces the spy, so `requests` only sees save requests of the most recently
        // made model.
        auto model = std::make_unique<ReportsModel>(*store, manualClock, ReportsModel::defaultBrand, checks);
        requests = std::make_unique<QSignalSpy>(model.get(), &ReportsModel::saveFileRequested);
        return model;
    }

    // Runs `intent` and waits for the render it starts.
    static bool renders(ReportsModel &model, const std::function<void()> &intent)
    {
        // The spy exists before intent() runs, so a render that signals during the call is still
        // caught.
        QSignalSpy rendered(&model, &ReportsModel::rendered);
        intent();
        // An emission made inside intent() counts; otherwise wait up to 30 seconds. The first
        // argument of the first emission is the render's success flag.
        return (rendered.count() > 0 || rendered.wait(30000)) && rendered.first().first().toBool();
    }

    // Null until makeModel is first called.
    std::unique_ptr<QSignalSpy> requests;
    // Destination folder for saves and prints, deleted with the fixture.
    QTemporaryDir dir;
};

TEST_F(ReportsModelTest, RendersOnAppearAndOncePerPeriodChange)
{
    auto model = makeModel();
    EXPECT_EQ(model->segmentTitles(),
              (QStringList{QStringLiteral("January 2026"), QStringLiteral("This Quarter"),
                           QStringLiteral("Year to Date")}));
    // Print is offered only once a rendered file exists.
    EXPECT_FALSE(model->printAvailable());
    ASSERT_TRUE(renders(*model, [&] { model->appear(); }));
    ASSERT_TRUE(model->exportPath());
    const QString monthFile = *model->exportPath();
    // The exported name carries the period and the manual clock's day.
    EXPECT_TRUE(monthFile.endsWith(QStringLiteral("/Report-This-Month-2026-01-15.pdf")));
    EXPECT_TRUE(model->printAvailable());
    EXPECT_TRUE(fileBytes(monthFile).startsWith("%PDF"));

    // The shown segment renders nothing.
    QSignalSpy rendered(model.get(), &ReportsModel::rendered);
    model->setPeriod(ReportPeriod::month);
    // Choosing the period already shown neither starts a render nor reports one.
    EXPECT_FALSE(model->isRendering());
    EXPECT_EQ(rendered.count(), 0);

    ASSERT_TRUE(renders(*model, [&] { model->setPeriod(ReportPeriod::quarter); }));
    EXPECT_TRUE(model->exportPath()->endsWith(QStringLiteral("/Report-This-Quarter-2026-01-15.pdf")));
    // Stepping back renders the month again into the same path, and the quarter's file stays
    // beside it.
    ASSERT_TRUE(renders(*model, [&] { model->selectPrevious(); }));
    EXPECT_EQ(model->period(), ReportPeriod::month);
    EXPECT_EQ(*model->exportPath(), monthFile);
    EXPECT_TRUE(QFile::exists(monthFile));
    EXPECT_TRUE(QFile::exists(
        QString(monthFile).replace(QStringLiteral("This-Month"), QStringLiteral("This-Quarter"))));
}

TEST_F(ReportsModelTest, PreviewFollowsTheLedgerButTheFileStays)
{
    auto model = makeModel();
    ASSERT_TRUE(renders(*model, [&] { model->appear(); }));
    // Snapshot that proves the later ledger change does not rewrite the exported PDF.
    const QByteArray before = fileBytes(*model->exportPath());
    EXPECT_EQ(model->figures().revenue, 2500);
    plant([](AppData &data) {
        data.txns.append(OverviewTest::txn(QStringLiteral("c"), QStringLiteral("2026-01-10"), 100));
    });
    // The new 100 income shows in the figures at once (2500 + 100 = 2600), yet no render starts.
    EXPECT_EQ(model->figures().revenue, 2600);
    EXPECT_FALSE(model->isRendering());
    EXPECT_EQ(fileBytes(*model->exportPath()), before);
}

TEST_F(ReportsModelTest, SaveReplacesTheChosenFile)
{
    auto model = makeModel();
    model->setPeriod(ReportPeriod::ytd);
    // Saving before the first render waits for it, then asks where to.
    model->save();
    ASSERT_TRUE(requests->wait(30000));
    // The request arrives as a QVariant holding a ScreenContext::FileRequest.
    const auto request = requests->takeFirst().first().value<ScreenContext::FileRequest>();
    EXPECT_EQ(request.title, ReportsModel::savePanelMessage);
    EXPECT_EQ(request.filters, QStringList{QStringLiteral("PDF (*.pdf)")});
    // Only a bare file name is suggested, without the export folder.
    EXPECT_EQ(request.suggestedPath, QStringLiteral("Report-Year-to-Date-2026-01-15.pdf"));

    const QString destination = dir.filePath(QStringLiteral("mine.pdf"));
    // Existing content proves saveTo replaces a file rather than refusing it.
    writeFile(destination, "old");
    model->saveTo(destination);
    EXPECT_EQ(store->toast(), ReportsModel::savedMessage);
    EXPECT_EQ(fileBytes(destination), fileBytes(*model->exportPath()));

    // A cancelled panel says nothing.
    store->setToast(std::nullopt);
    model->saveTo(std::nullopt);
    EXPECT_FALSE(store->toast());
}

TEST_F(ReportsModelTest, SaveWaitsOnlyForTheShownPeriodsRender)
{
    // The month's render is held on its worker until the quarter's is done.
    QThreadPool &pool = *QThreadPool::globalInstance();
    const int threads = pool.maxThreadCount();
    // At least two workers, so the quarter's render can run while the month's holds one.
    pool.setMaxThreadCount(std::max(threads, 2));
    QSemaphore gate;
    QSemaphore monthWaits;
    // The guard opens the gate even when an assertion returns early, so the blocked worker can
    // finish before the pool size is restored.
    const auto cleanUp = qScopeGuard([&] {
        gate.release();
        pool.waitForDone();
        pool.setMaxThreadCount(threads);
    });
    // Counts calls to the hook; only the first one, the month's render, blocks on the gate.
    QAtomicInt calls;
    const QString folder = dir.path();
    auto model = makeModel({[&gate, &monthWaits, &calls, folder] {
        if (calls.fetchAndAddOrdered(1) == 0) {
            monthWaits.release();
            gate.acquire();
        }
        // Every call points the export at the temporary folder.
        return std::optional<QString>(folder);
    }});
    model->appear();
    // The month's render holds the gate before the quarter's starts: on a
    // busy machine the quarter's worker could otherwise reach it first.
    monthWaits.acquire();
    ASSERT_TRUE(renders(*model, [&] { model->setPeriod(ReportPeriod::quarter); }));
    // The quarter has finished while the month's render is still held.
    EXPECT_FALSE(model->isRendering());

    // Saving now offers the quarter's file at once; the month's render,
    // when it ends, changes nothing.
    model->save();
    EXPECT_EQ(requests->count(), 1);
    // Opening the gate lets the month's render finish; waitForDone and processEvents deliver its
    // queued result before the count is checked again.
    gate.release();
    pool.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(requests->count(), 1);
    EXPECT_TRUE(model->exportPath()->endsWith(QStringLiteral("/Report-This-Quarter-2026-01-15.pdf")));
}

TEST_F(ReportsModelTest, FailedSaveKeepsTheOldFile)
{
    auto model = makeModel();
    ASSERT_TRUE(renders(*model, [&] { model->appear(); }));
    const QString destination = dir.filePath(QStringLiteral("mine.pdf"));
    writeFile(destination, "old");
    {
        // While fullDisk lives, the copy is expected to fail; ending the block ends the limit
        // before the checks.
        const FileSizeLimit fullDisk(64);
        model->saveTo(destination);
    }
    EXPECT_EQ(store->toast(), ReportsModel::saveFailedMessage);
    EXPECT_EQ(fileBytes(destination), QByteArray("old"));
    // No temporary or partial file is left beside the destination.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("mine.pdf")});

    // Into a folder that does not exist.
    store->setToast(std::nullopt);
    // A destination whose folder does not exist fails the same way.
    model->saveTo(dir.filePath(QStringLiteral("gone/mine.pdf")));
    EXPECT_EQ(store->toast(), ReportsModel::saveFailedMessage);
}

TEST_F(ReportsModelTest, FailedRenderHidesPrintAndSaveSaysSo)
{
    const QString missing = dir.filePath(QStringLiteral("no/such/folder"));
    // Every export goes to a folder that does not exist, so each render fails.
    auto model = makeModel({[missing] { return std::optional<QString>(missing); }});
    EXPECT_FALSE(renders(*model, [&] { model->appear(); }));
    EXPECT_FALSE(model->printAvailable());
    EXPECT_FALSE(store->toast()); // no message on appear

    QSignalSpy rendered(model.get(), &ReportsModel::rendered);
    // save() starts another render; only its failure shows a message, and no file request follows.
    model->save();
    // The failed render may already have reported inside save().
    ASSERT_TRUE(rendered.count() > 0 || rendered.wait(30000));
    EXPECT_EQ(store->toast(), ReportsModel::renderFailedMessage);
    EXPECT_EQ(requests->count(), 0);

    // Print does nothing without a file.
    QSignalSpy printing(model.get(), &ReportsModel::printRequested);
    model->print();
    EXPECT_EQ(printing.count(), 0);
}

TEST_F(ReportsModelTest, PrintsTheRenderedReportOrSaysThePaperIsTooSmall)
{
    auto model = makeModel();
    ASSERT_TRUE(renders(*model, [&] { model->appear(); }));
    QSignalSpy printing(model.get(), &ReportsModel::printRequested);
    model->print();
    EXPECT_EQ(printing.count(), 1);
    // A null printer stands for a cancelled print panel and leaves no message.
    model->printOn(nullptr); // a cancelled panel
    EXPECT_FALSE(store->toast());

    const QString out = dir.filePath(QStringLiteral("printed.pdf"));
    {
        // The block destroys the printer so its PDF is finished on disk before QPdfDocument loads
        // it.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
        printer.setPageSize(QPageSize(QPageSize::A5));
        model->printOn(&printer);
    }
    EXPECT_FALSE(store->toast());
    QPdfDocument printed;
    ASSERT_EQ(printed.load(out), QPdfDocument::Error::None);
    EXPECT_GE(printed.pageCount(), 1);

    QPrinter tiny(QPrinter::HighResolution);
    tiny.setOutputFormat(QPrinter::PdfFormat);
    tiny.setOutputFileName(dir.filePath(QStringLiteral("tiny.pdf")));
    // ExactMatch keeps this 90-point-wide page from being snapped to a standard paper size.
    tiny.setPageSize(QPageSize(QSizeF(90, 300), QPageSize::Point, QString(), QPageSize::ExactMatch));
    model->printOn(&tiny);
    EXPECT_EQ(store->toast(), ReportsModel::paperTooSmallMessage);
}

TEST_F(ReportsModelTest, ClosingEmptiesTheSheetSlot)
{
    auto model = makeModel();
    // The slot is filled first, so an empty slot afterwards shows that close() cleared it.
    store->setSheet(AppSheet::reports());
    model->close();
    EXPECT_FALSE(store->sheet());
}
