/*
 * Drives the ReportsView sheet through FakeScreenContext: the period segments, the preview's
 * width, keyboard shortcuts for period, save, print and close, the print panel and its unavailable
 * case, and the shell's registry building the sheet for the reports slot. The fixture plants a
 * six-transaction ledger plus company settings, sets the context's clock to the fixture's, and
 * creates the view. showAndRender shows and activates the sheet so key clicks reach it, then waits
 * for the first render. The context records file requests and print panels and answers with
 * whatever path, paper size or failure a test sets.
 */
#include "OverviewTestSupport.h"

#include "common/FakeScreenContext.h"
#include "common/ReviewScreenshot.h"

#include "kestova/app/ShellRegistry.h"
#include "kestova/app/ViewRegistration.h"
#include "kestova/components/StyledButton.h"
#include "kestova/screens/overview/ReportsView.h"

#include <QApplication>
#include <QPdfDocument>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestova;
using namespace kestova::test;

class ReportsViewTest : public OverviewTest {
protected:
    void SetUp() override
    {
        OverviewTest::SetUp();
        plant([](AppData &data) {
            data.txns = {
                txn(QStringLiteral("a"), QStringLiteral("2026-01-05"), 8400, QStringLiteral("Revenue")),
                txn(QStringLiteral("b"), QStringLiteral("2025-12-11"), 5100, QStringLiteral("Revenue")),
                txn(QStringLiteral("c"), QStringLiteral("2026-01-09"), -1200, QStringLiteral("Contractors")),
                txn(QStringLiteral("d"), QStringLiteral("2026-01-12"), -340, QStringLiteral("Office")),
                txn(QStringLiteral("e"), QStringLiteral("2026-01-13"), -96,
                    QStringLiteral("SaaS & Software")),
                txn(QStringLiteral("f"), QStringLiteral("2025-11-13"), -800, QStringLiteral("Travel"))};
            // The printed PDF is later searched for this company name.
            data.settings.company = QStringLiteral("Hollis Studio");
            data.settings.email = QStringLiteral("hello@hollis.studio");
        });
        // The view's context keeps its own clock; matching it to the fixture's keeps the day in
        // suggested file names the same everywhere.
        context.manualClock.setNow(manualClock.now());
        view = std::make_unique<ReportsView>(*store, context);
    }

    // Shows the sheet and waits for its first render.
    void showAndRender()
    {
        // Spy first, because the render can start and finish while the window is being shown.
        QSignalSpy rendered(&view->model(), &ReportsModel::rendered);
        view->show();
        // Key clicks go to the active window, so the sheet is activated and the test waits for it.
        QApplication::setActiveWindow(view.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        // The render may already have reported during show(), in which case no wait is needed.
        if (rendered.isEmpty()) {
            ASSERT_TRUE(rendered.wait(30000));
        }
    }

    FakeScreenContext context;
    std::unique_ptr<ReportsView> view;
    QTemporaryDir dir;
};

TEST_F(ReportsViewTest, OpensOnTheMonthAndShowsPrintOnceRendered)
{
    ASSERT_EQ(view->segments().size(), 3);
    EXPECT_EQ(view->segments()[0]->text(), QStringLiteral("January 2026"));
    EXPECT_TRUE(view->segments()[0]->isChecked());
    // Print stays hidden until a rendered file exists.
    EXPECT_TRUE(view->printButton()->isHidden());
    showAndRender();
    EXPECT_FALSE(view->printButton()->isHidden());
    EXPECT_GE(view->width(), ReportsView::minimumWidth);
    // The preview lays out the same document at the sheet's width.
    EXPECT_EQ(view->preview()->width(), view->previewArea()->viewport()->width());
    // The page is the preview's width less one margin on each side.
    EXPECT_EQ(view->preview()->page().width, view->preview()->width() - 2 * DocumentPagePreview::margin);

    writeReviewScreenshots(view.get(), QStringLiteral("reports-sheet"));
}

TEST_F(ReportsViewTest, KeyboardSwitchesPeriodsSavesAndCloses)
{
    showAndRender();
    QSignalSpy rendered(&view->model(), &ReportsModel::rendered);
    // Right arrow selects the next segment and starts its render.
    QTest::keyClick(view.get(), Qt::Key_Right);
    EXPECT_EQ(view->model().period(), ReportPeriod::quarter);
    EXPECT_TRUE(view->segments()[1]->isChecked());
    ASSERT_TRUE(rendered.wait(30000));

    // Ctrl+S asks the file panel; a cancelled panel shows nothing.
    QTest::keyClick(view.get(), Qt::Key_S, Qt::ControlModifier);
    // savePath is still unset here, which the context answers as a cancelled panel.
    ASSERT_EQ(context.requests.size(), 1);
    EXPECT_EQ(context.requests[0].suggestedPath, QStringLiteral("Report-This-Quarter-2026-01-15.pdf"));
    EXPECT_FALSE(store->toast());

    // The save button writes where the panel says.
    context.savePath = dir.filePath(QStringLiteral("q.pdf"));
    QTest::mouseClick(view->saveButton(), Qt::LeftButton);
    EXPECT_EQ(store->toast(), ReportsModel::savedMessage);
    EXPECT_TRUE(QFile::exists(*context.savePath));

    // The segment click, then Escape closes the sheet and empties the slot.
    QTest::mouseClick(view->segments()[2], Qt::LeftButton);
    EXPECT_EQ(view->model().period(), ReportPeriod::ytd);
    // The slot is filled again so the check below proves Escape empties it.
    store->setSheet(AppSheet::reports());
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(store->sheet());
}

TEST_F(ReportsViewTest, PrintsThroughThePrintPanel)
{
    showAndRender();
    // A cancelled print panel prints nothing.
    QTest::keyClick(view.get(), Qt::Key_P, Qt::ControlModifier);
    // printToPdf is unset, so this panel counts as cancelled and prints nothing.
    EXPECT_EQ(context.printPanels, 1);

    // Paginated for the paper picked in the panel.
    context.printToPdf = dir.filePath(QStringLiteral("printed.pdf"));
    context.printPageSize = QPageSize(QPageSize::A5);
    QTest::mouseClick(view->printButton(), Qt::LeftButton);
    EXPECT_EQ(context.printPanels, 2);
    QPdfDocument printed;
    ASSERT_EQ(printed.load(*context.printToPdf), QPdfDocument::Error::None);
    EXPECT_GE(printed.pageCount(), 1);
    // The first page takes the paper picked in the panel, A5 in points.
    EXPECT_EQ(printed.pagePointSize(0).toSize(), QPageSize(QPageSize::A5).size(QPageSize::Point));
    EXPECT_TRUE(printed.getAllText(0).text().contains(QStringLiteral("Hollis")));

    // Without the print module there is no panel, and the user is told why.
    context.printUnavailable = QStringLiteral("kestova-print.so is not installed");
    QTest::mouseClick(view->printButton(), Qt::LeftButton);
    // No panel opened, so the count stays at two.
    EXPECT_EQ(context.printPanels, 2);
    EXPECT_EQ(store->toast(), QStringLiteral("Printing is unavailable: kestova-print.so is not installed."));
}

TEST_F(ReportsViewTest, TheShellOpensTheSheetForItsSlot)
{
    // The registry must know the reports view before makeSheet can build it.
    registerViews();
    std::unique_ptr<QDialog> dialog(ShellRegistry::makeSheet(AppSheet::reports(), *store, nullptr));
    auto *sheet = qobject_cast<ReportsView *>(dialog.get());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->model().period(), ReportPeriod::month);
    EXPECT_EQ(sheet->model().brand().color, ReportsModel::defaultBrand);
}
