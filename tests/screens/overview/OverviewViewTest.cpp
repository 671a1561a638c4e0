/*
 * Renders the overview screen in a ShellColumn and checks its widgets against a planted ledger:
 * the greeting and subtitle, KPI cards, spend donut and category list, renewals, and the two
 * links. Each test builds an OverviewView over a model on the fixture store, using the fake
 * context's clock, whose time picks the greeting. It then shows the column at a given size;
 * resizing the same column exercises the wide and stacked layouts.
 */
#include "OverviewTestSupport.h"

#include "common/FakeScreenContext.h"
#include "common/ReviewScreenshot.h"
#include "common/TestSupport.h"

#include "kestova/components/AdaptiveGrid.h"
#include "kestova/components/KPICard.h"
#include "kestova/components/SideBySideRow.h"
#include "kestova/components/SpendDonut.h"
#include "kestova/screens/overview/OverviewView.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestova;
using namespace kestova::test;

class OverviewViewTest : public OverviewTest {
protected:
    // Six months from August 2025 to January 2026, each with one revenue entry on the 3rd and
    // eight expenses dated the 10th to the 17th. Each expense is 2400/(c+1) plus 40 per month
    // index. For example, Payroll in January is 2,400 + 200 = 2,600, and Other is 300 + 200 = 500.
    void plantBusyMonth()
    {
        plant([](AppData &data) {
            data.settings.name = QStringLiteral("Ada Lovelace");
            data.settings.company = QStringLiteral("Lovelace Analytics");
            data.settings.startBalance = 18000;
            const char *months[] = {"2025-08", "2025-09", "2025-10", "2025-11", "2025-12", "2026-01"};
            const double revenue[] = {9200, 10400, 8800, 11900, 12600, 14100};
            const char *categories[] = {"Payroll", "SaaS & Software", "Cloud & Infra", "Marketing",
                                        "Office",  "Travel",          "Hardware",      "Other"};
            int n = 0;
            for (int m = 0; m < 6; ++m) {
                const QString month = QString::fromUtf8(months[m]);
                data.txns.append(txn(QString::number(n++), month + QStringLiteral("-03"), revenue[m],
                                     QStringLiteral("Revenue")));
                for (int c = 0; c < 8; ++c)
                    data.txns.append(txn(QString::number(n++),
                                         month + QStringLiteral("-1") + QString::number(c),
                                         -(2400.0 / (c + 1) + 40 * m), QString::fromUtf8(categories[c])));
            }
            data.subs = {
                sub(QStringLiteral("s1"), QStringLiteral("Figma"), 45, QStringLiteral("2026-01-17")),
                sub(QStringLiteral("s2"), QStringLiteral("GitHub"), 9.5, QStringLiteral("2026-01-21")),
                sub(QStringLiteral("s3"), QStringLiteral("AWS"), 1234.5, QStringLiteral("2026-01-26")),
                sub(QStringLiteral("s4"), QStringLiteral("Notion"), 16, QStringLiteral("2026-02-02")),
                sub(QStringLiteral("s5"), QStringLiteral("Slack"), 12.5, QStringLiteral("2026-02-09"))};
            data.subs[2].color = QStringLiteral("#b27049");
            data.subs[3].color = QStringLiteral("#3f6ea3");
        });
    }

    FakeScreenContext context;
};

TEST_F(OverviewViewTest, ShowsTheMonthAndStacksChartRowsWhenNarrow)
{
    plantBusyMonth();
    // 9:30 UTC picks the morning greeting.
    context.manualClock.setNow(QDateTime(QDate(2026, 1, 15), QTime(9, 30), utc));
    auto *view = new OverviewView(std::make_unique<OverviewModel>(*store, context.clock(), utc));
    ShellColumn dashboard(view);
    dashboard.show(QSize(1280, 860));

    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Good morning, Ada"));
    EXPECT_EQ(view->subtitleLabel()->text(),
              QStringLiteral("Here's how Lovelace Analytics is doing this month."));
    ASSERT_EQ(view->kpiGrid()->cells().size(), 4);
    EXPECT_GE(view->kpiGrid()->columnCount(), 4) << "the four cards share one row";
    // Card 1 shows January's revenue, the last entry in the revenue table.
    EXPECT_EQ(qobject_cast<KPICard *>(view->kpiGrid()->cells()[1])->spec().value, QStringLiteral("$14,100"));
    EXPECT_FALSE(view->spendEmptyState()->isVisibleTo(view));
    EXPECT_EQ(view->spendDonut()->cats().size(), 8);
    // Six category rows of three labels each, 18 in all, while the donut gets all eight
    // categories.
    EXPECT_EQ(view->categoryList()->findChildren<QLabel *>().size(), 6 * 3);
    EXPECT_TRUE(view->chartRowOne()->isSideBySide());
    // At 1280 wide the two panes sit side by side, with the second pane 320 pixels wide.
    EXPECT_EQ(view->chartRowOne()->second()->width(), 320);
    EXPECT_EQ(view->insightsTitleLabel()->text(), QStringLiteral("Insights (4)"));

    writeReviewScreenshots(&dashboard.area, QStringLiteral("overview-dashboard"));

    // At 640 wide both chart rows stack, the second pane spans the whole row, and the KPI grid
    // drops below four columns.
    dashboard.show(QSize(640, 860));
    EXPECT_FALSE(view->chartRowOne()->isSideBySide());
    EXPECT_FALSE(view->chartRowTwo()->isSideBySide());
    EXPECT_EQ(view->chartRowTwo()->second()->width(), view->chartRowTwo()->geometry().width());
    EXPECT_LT(view->kpiGrid()->columnCount(), 4);

    // A switch of month redraws the cards.
    store->setSelectedMonth(QStringLiteral("2025-12"));
    // December's revenue in the planted table is 12,600.
    EXPECT_EQ(qobject_cast<KPICard *>(view->kpiGrid()->cells()[1])->spec().value, QStringLiteral("$12,600"));
}

TEST_F(OverviewViewTest, AnEmptyLedgerShowsTheEmptySpendCard)
{
    // 19:05 picks the evening greeting. With no name set, the greeting uses there.
    context.manualClock.setNow(QDateTime(QDate(2026, 1, 15), QTime(19, 5), utc));
    auto *view = new OverviewView(std::make_unique<OverviewModel>(*store, context.clock(), utc));
    ShellColumn dashboard(view);
    dashboard.show(QSize(1280, 860));
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Good evening, there"));
    EXPECT_TRUE(view->spendEmptyState()->isVisibleTo(view));
    EXPECT_FALSE(view->spendDonut()->isVisibleTo(view));
    // No subscriptions are planted, so the renewal list holds no child widgets.
    EXPECT_TRUE(view->renewalList()->findChildren<QWidget *>().isEmpty());
    writeReviewScreenshots(&dashboard.area, QStringLiteral("overview-empty"));
}

TEST_F(OverviewViewTest, TheTwoLinksNavigateFromTheKeyboardAndAreRemembered)
{
    auto *view = new OverviewView(std::make_unique<OverviewModel>(*store, context.clock(), utc));
    ShellColumn dashboard(view);
    dashboard.show(QSize(1280, 860));

    const struct {
        QPushButton *button;
        Qt::Key key;
        Section section;
    } links[] = {{view->viewAllButton(), Qt::Key_Space, Section::subscriptions},
                 {view->openInsightsButton(), Qt::Key_Return, Section::insights}};
    for (const auto &link : links) {
        // The section is reset to overview on each pass, so every key press has a section to
        // change.
        store->setSection(Section::overview);
        ASSERT_EQ(link.button->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        link.button->setFocus();
        QTest::keyClick(link.button, link.key);
        QCoreApplication::processEvents();
        EXPECT_EQ(store->section(), link.section);
        // rawValue gives the section's stored text, the form QSettings holds under lastSectionKey.
        EXPECT_EQ(QSettings().value(DataStore::lastSectionKey).toString(), rawValue(link.section));
    }
}
