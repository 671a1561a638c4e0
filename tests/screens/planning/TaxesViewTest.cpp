/*
 * Tests the taxes screen against a planted ledger: the three stat cards, the tagged count, the
 * collapsible transaction list and the per-category write-offs. Each test plants data first, then
 * builds a TaxesView on the shared store and shows it inside a ShellColumn. It waits for the
 * window to be exposed before reading widgets, because visibility and list heights are only
 * meaningful once the view is shown.
 */
#include "PlanningTestSupport.h"

#include "common/ReviewScreenshot.h"

#include "kestova/components/AdaptiveGrid.h"
#include "kestova/components/SideBySideRow.h"
#include "kestova/components/StatCard.h"
#include "kestova/screens/planning/TaxesView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

namespace kestova::test {
namespace {

class TaxesViewTest : public PlanningTest {};

TEST_F(TaxesViewTest, ShowAllAndShowLessResizeTheListToItsRows)
{
    // Nine expenses passed the true flag, dated Jan 20 down to Jan 4 (20 - 2*i for i = 8 gives 4,
    // padded to "04"), plus one revenue row passed without the flag.
    plant([](AppData &d) {
        const char *merchants[] = {"WeWork Mission St", "Delta Air Lines", "Adobe Creative Cloud", "Staples",
                                   "Uber for Business", "Apple Store",     "Marriott Downtown",    "AWS",
                                   "Blue Bottle Coffee"};
        const char *categories[] = {"Office",   "Travel", "SaaS & Software", "Office", "Travel",
                                    "Hardware", "Travel", "Cloud & Infra",   "Other"};
        const double amounts[] = {-600, -412.8, -59.99, -84.12, -23.5, -1299, -389, -143.27, -18.4};
        for (int i = 0; i < 9; ++i) {
            Transaction t =
                txn(QString::number(i), QStringLiteral("2026-01-%1").arg(20 - 2 * i, 2, 10, QLatin1Char('0')),
                    amounts[i], categories[i], true);
            t.merchant = merchants[i];
            d.txns.append(t);
        }
        d.txns.append(txn("rev", "2026-01-02", 14000, "Revenue"));
    });
    auto *view = new TaxesView(*store);
    ShellColumn shell(view);
    shell.show(reviewLarge);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell.area));
    writeReviewScreenshots(&shell.area, QStringLiteral("taxes"));

    const auto cards = view->figures()->cells();
    ASSERT_EQ(cards.size(), 3);
    // The first card is the summed magnitude of the nine amounts: 600 + 412.8 + 59.99 + 84.12 +
    // 23.5 + 1299 + 389 + 143.27 + 18.4 = 3030.08, shown as $3,030.
    EXPECT_EQ(static_cast<StatCard *>(cards[0])->value(), "$3,030");
    EXPECT_EQ(static_cast<StatCard *>(cards[1])->value(), "$2,742");
    EXPECT_EQ(static_cast<StatCard *>(cards[2])->value(), "9");
    EXPECT_EQ(view->countLabel()->text(), "9 tagged");
    EXPECT_TRUE(view->cards()->isSideBySide());

    // While collapsed, the list shows eight of the nine rows, so this height is the eight-row
    // height.
    const int eight = view->list()->height();
    EXPECT_EQ(view->list()->model()->rowCount(), 8);
    ASSERT_TRUE(view->expandButton()->isVisible());
    EXPECT_EQ(view->expandButton()->text(), "Show all 9 transactions");
    view->expandButton()->click();
    EXPECT_EQ(view->list()->model()->rowCount(), 9);
    // The expanded height is expected to be exactly one more row, so the eight-row height must
    // divide evenly by 8.
    EXPECT_EQ(view->list()->height(), eight / 8 * 9);
    EXPECT_EQ(view->expandButton()->text(), "Show less");
    view->expandButton()->click();
    EXPECT_EQ(view->list()->height(), eight);

    // The nine rows fall into six distinct categories. Hardware's single 1299 is the largest
    // total, so it comes first with fraction 1.
    const auto writeOffs = view->shownWriteOffs();
    ASSERT_EQ(writeOffs.size(), 6);
    EXPECT_EQ(writeOffs[0].category, "Hardware");
    EXPECT_EQ(writeOffs[0].amount, "$1,299");
    EXPECT_DOUBLE_EQ(writeOffs[0].fraction, 1);
}

TEST_F(TaxesViewTest, AnEmptyLedgerShowsZerosAndBareCards)
{
    // None of these rows counts toward the totals: the income row and the zero-amount row are
    // flagged, and the only expense is not flagged. That is why everything reads zero and the list
    // stays hidden.
    plant([](AppData &d) {
        d.txns = {txn("income", "2026-01-05", 900, "Revenue", true),
                  txn("plain", "2026-01-06", -70, "Office"), txn("zero", "2026-01-07", 0, "Office", true)};
    });
    auto *view = new TaxesView(*store);
    ShellColumn shell(view);
    shell.show(reviewSmall);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell.area));
    writeReviewScreenshot(&shell.area, QStringLiteral("taxes-empty"), reviewSmall);
    const auto cards = view->figures()->cells();
    EXPECT_EQ(static_cast<StatCard *>(cards[0])->value(), "$0");
    EXPECT_EQ(static_cast<StatCard *>(cards[2])->value(), "0");
    EXPECT_EQ(view->countLabel()->text(), "0 tagged");
    EXPECT_FALSE(view->list()->isVisible());
    EXPECT_FALSE(view->expandButton()->isVisible());
    EXPECT_TRUE(view->shownWriteOffs().isEmpty());
}

} // namespace
} // namespace kestova::test
