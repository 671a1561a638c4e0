/*
 * Tests the planning models: BudgetsModel::cardFor turning a budget row into chip, bar and texts,
 * and BudgetsModel following the ledger and the selected month, seeding default budgets when none
 * exist, filling the editor sheet slot and reordering. BudgetEditorModel is tested for parsing
 * limit texts, adding onto an existing budget, editing, and the two removals. Card cases are
 * table-driven, with SCOPED_TRACE naming the failing row. Store-backed tests plant a ledger first
 * and read the resulting order through budgetOrder().
 */
#include "PlanningTestSupport.h"

#include "kestova/screens/planning/BudgetEditorModel.h"
#include "kestova/screens/planning/BudgetsModel.h"
#include "kestova/ui/theme/Color.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

namespace kestova::test {
namespace {

using SetLimit = BudgetsModel::SetLimit;

TEST(BudgetCard, ChipBarAndTextsFollowTheRoundedPercentage)
{
    // Over-limit bars are rust; every other bar takes the category's own colour.
    const QColor rust = colorFromHex(QStringLiteral("#c2603f"));
    const QColor office = categoryColor(QStringLiteral("Office"));
    // Each row gives the limit, the amount spent and the rounded percentage handed to the row,
    // then the expected chip, bar fill and colour, and both texts.
    const struct {
        double limit;
        double spent;
        qint64 pct;
        ChipTone tone;
        QString chip;
        double bar;
        QColor barColor;
        QString spentText;
        QString limitText;
    } cases[] = {
        {1000, 850, 85, ChipTone::success, "85%", 0.85, office, "$850 spent", "of $1,000"},
        {1000, 860, 86, ChipTone::warning, "86%", 0.86, office, "$860 spent", "of $1,000"},
        {1000, 1000, 100, ChipTone::warning, "100%", 1.0, office, "$1,000 spent", "of $1,000"},
        {1000, 1010, 101, ChipTone::caution, "101%", 1.0, rust, "$1,010 spent", "of $1,000"},
        {1000, 2000, 200, ChipTone::caution, "200%", 1.0, rust, "$2,000 spent", "of $1,000"},
        {2500, 1234.4, 49, ChipTone::success, "49%", 0.49, office, "$1,234 spent", "of $2,500"},
        // A limit far below a cent: the clamped percentage still draws a full rust bar.
        {1e-300, 5, std::numeric_limits<qint64>::max(), ChipTone::caution,
         QString::number(std::numeric_limits<qint64>::max()) + "%", 1.0, rust, "$5 spent", "of $0"},
    };
    // The rows mark the thresholds: up to 85% is success, 86% through 100% warning, above 100%
    // caution. The bar follows the given percentage capped at 1.0, not spent over limit: 1234.4 of
    // 2500 is 0.4938, yet pct 49 gives 0.49.
    for (const auto &c : cases) {
        // cardFor works from the row alone, which is why this test needs no fixture.
        const BudgetsModel::Card card = BudgetsModel::cardFor(BudgetRow{"Office", c.limit, c.spent, c.pct});
        SCOPED_TRACE(c.chip.toStdString());
        EXPECT_TRUE(card.hasLimit);
        EXPECT_EQ(card.chipText, c.chip);
        EXPECT_EQ(card.chipTone, c.tone);
        EXPECT_DOUBLE_EQ(card.barFraction, c.bar);
        EXPECT_EQ(card.barColor, c.barColor);
        EXPECT_EQ(card.spentText, c.spentText);
        EXPECT_EQ(card.limitText, c.limitText);
        EXPECT_EQ(card.setLimit, SetLimit::hidden);
    }

    // No limit: no chip and no bar; "Set limit" trails the spent text, or leads alone.
    const BudgetsModel::Card spent = BudgetsModel::cardFor(BudgetRow{"Travel", 0, 1234.56, 0});
    EXPECT_FALSE(spent.hasLimit);
    // Spent amounts round to whole dollars: 1234.56 shows as $1,235.
    EXPECT_EQ(spent.spentText, "$1,235 spent");
    EXPECT_EQ(spent.setLimit, SetLimit::trailing);
    const BudgetsModel::Card idle = BudgetsModel::cardFor(BudgetRow{"Travel", 0, 0, 0});
    // Nothing spent leaves no spent text, so Set limit comes first.
    EXPECT_TRUE(idle.spentText.isEmpty());
    EXPECT_EQ(idle.setLimit, SetLimit::leading);
}

class BudgetsModelTest : public PlanningTest {};

TEST_F(BudgetsModelTest, CardsFollowTheLedgerTheMonthAndSeedOnlyWhenEmpty)
{
    plant([](AppData &d) {
        // Travel has no limit; Office's is 500.
        d.budgets = {budget("Travel", 0), budget("Office", 500)};
        d.txns = {txn("a", "2026-01-03", -1234.56, "Travel"), txn("b", "2026-01-09", -200, "Office"),
                  txn("c", "2025-12-09", -450, "Office")};
    });
    BudgetsModel model(*store);
    ASSERT_EQ(model.cards().size(), 2);
    EXPECT_EQ(model.cards()[0].spentText, "$1,235 spent");
    // Office spent 200 of 500 this month, 40%; the earlier month's 450 does not count.
    EXPECT_EQ(model.cards()[1].chipText, "40%");

    QSignalSpy changed(&model, &BudgetsModel::changed);
    // One changed signal per month switch. In the earlier month Office's 450 of 500 is 90%, and
    // Travel, with nothing spent there, shows only a leading Set limit.
    store->setSelectedMonth("2025-12");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.cards()[1].chipText, "90%");
    EXPECT_EQ(model.cards()[0].setLimit, SetLimit::leading);

    // Seeding leaves a ledger with budgets alone, and fills an empty one.
    model.shown();
    // Budgets exist, so shown() leaves the list and its order alone.
    EXPECT_EQ(budgetOrder(), QStringList({"Travel", "Office"}));
    plant([](AppData &d) { d.budgets.clear(); });
    // Cards follow the store at once when the budgets are cleared.
    EXPECT_TRUE(model.cards().isEmpty());
    model.shown();
    EXPECT_EQ(budgetOrder(), QStringList({"SaaS & Software", "Cloud & Infra", "Contractors", "Payroll",
                                          "Office", "Marketing", "Hardware", "Travel", "Other"}));
    ASSERT_EQ(model.cards().size(), 9);
    // The first seeded category has nothing spent in the selected month, so its Set limit leads.
    EXPECT_EQ(model.cards()[0].setLimit, SetLimit::leading);
}

TEST_F(BudgetsModelTest, OpeningACardOrSetLimitFillsTheSheetSlot)
{
    plant([](AppData &d) { d.budgets = {budget("Travel", 450)}; });
    BudgetsModel model(*store);
    // openCard puts the stored budget, limit included, in the sheet slot.
    model.openCard("Travel");
    ASSERT_TRUE(store->sheet() && store->sheet()->budget());
    EXPECT_EQ(*store->sheet()->budget(), budget("Travel", 450));
    model.setLimitFor("Travel");
    // setLimitFor opens the same budget with its limit at zero.
    EXPECT_EQ(*store->sheet()->budget(), budget("Travel", 0));
    model.addCategory();
    EXPECT_EQ(store->sheet()->kind(), AppSheet::Kind::budgetNew);
}

TEST_F(BudgetsModelTest, DropsAndNeighbourMovesSwapTwoBudgets)
{
    plant([](AppData &d) { d.budgets = {budget("W", 1), budget("X", 2), budget("Y", 3), budget("Z", 4)}; });
    BudgetsModel model(*store);
    // Dropping W on Y swaps only those two, X and Z keep their places; one save and no toast
    // follow.
    EXPECT_TRUE(model.drop({"W"}, "Y"));
    EXPECT_EQ(budgetOrder(), QStringList({"Y", "X", "W", "Z"}));
    EXPECT_EQ(persistence->saved.size(), 1);
    EXPECT_FALSE(store->toast());

    // Dropped on itself or with nothing: refused, nothing changes.
    EXPECT_FALSE(model.drop({"X"}, "X"));
    EXPECT_FALSE(model.drop({}, "X"));
    // A text naming no budget is taken and changes nothing.
    EXPECT_TRUE(model.drop({"Coffee"}, "X"));
    EXPECT_EQ(budgetOrder(), QStringList({"Y", "X", "W", "Z"}));

    // Alt+Right on Y swaps it with X; no neighbour past either end.
    EXPECT_TRUE(model.moveBy("Y", 1));
    EXPECT_EQ(budgetOrder(), QStringList({"X", "Y", "W", "Z"}));
    EXPECT_FALSE(model.moveBy("X", -1));
    EXPECT_FALSE(model.moveBy("Z", 1));
    // Cards follow the new order, with Y now second.
    EXPECT_EQ(model.cards()[1].category, "Y");
}

class BudgetEditorModelTest : public PlanningTest {};

TEST_F(BudgetEditorModelTest, LimitTextsReadAsTheirMagnitudeAndUnreadableOnesAsZero)
{
    const struct {
        QString text;
        double limit;
    } cases[] = {
        {"$1,500", 1500}, {"-20", 20},  {"", 0},     {"abc", 0},       {"nan", 0},
        {"inf", 0},       {"1e400", 0}, {"1e13", 0}, {" 12.5 ", 12.5},
    };
    // "$1,500" reads as 1500, "-20" as its magnitude 20 and " 12.5 " as 12.5; empty, non-numeric,
    // NaN, infinite, overflowing and too-large texts such as 1e13 all read as 0.
    for (const auto &c : cases)
        EXPECT_EQ(BudgetEditorModel::limitFrom(c.text), c.limit) << c.text.toStdString();
    // Limits show with two decimals; zero and negative limits show as an empty field.
    EXPECT_EQ(BudgetEditorModel::limitText(450), "450.00");
    EXPECT_EQ(BudgetEditorModel::limitText(0), "");
    EXPECT_EQ(BudgetEditorModel::limitText(-3), "");
}

TEST_F(BudgetEditorModelTest, AddingOffersTheBudgetsAndSavesOntoAnExistingOne)
{
    plant([](AppData &d) { d.budgets = {budget("Travel", 0), budget("Office", 10)}; });
    // The slot is filled so the check after save() can show it emptied.
    store->setSheet(AppSheet::budgetNew());
    // No budget means adding, and the first budget in the list is preselected.
    BudgetEditorModel model(*store, std::nullopt);
    EXPECT_EQ(model.title(), "Add category");
    EXPECT_EQ(model.saveLabel(), "Add");
    EXPECT_EQ(model.categoryList(), QStringList({"Travel", "Office"}));
    EXPECT_EQ(model.category(), "Travel");
    EXPECT_EQ(model.limit(), "");

    // A budget appearing meanwhile joins the list; the choice stays.
    plant([](AppData &d) { d.budgets.append(budget("Hardware", 0)); });
    EXPECT_EQ(model.categoryList(), QStringList({"Travel", "Office", "Hardware"}));
    EXPECT_EQ(model.category(), "Travel");

    model.setLimit("300");
    QSignalSpy closing(&model, &BudgetEditorModel::closing);
    model.save();
    // Saving onto Travel replaces its limit in place, so the count stays at three instead of
    // growing by a duplicate.
    EXPECT_EQ(store->data().budgets.size(), 3);
    EXPECT_EQ(store->data().budgets[0], budget("Travel", 300));
    EXPECT_EQ(store->toast(), "Budget saved");
    EXPECT_FALSE(store->sheet());
    EXPECT_EQ(closing.count(), 1);
}

TEST_F(BudgetEditorModelTest, EditingLoadsTheLimitAndTheRemovalsKeepIncome)
{
    plant([](AppData &d) {
        d.budgets = {budget("Travel", 450), budget("Office", 0)};
        // Travel gets an expense, an income and a zero amount; "other" is spelled in lower case.
        d.txns = {txn("spend", "2026-01-03", -80, "Travel"), txn("refund", "2026-01-04", 30, "Travel"),
                  txn("zero", "2026-01-05", 0, "Travel"), txn("other", "2026-01-05", -5, "travel")};
    });
    // Editing loads the stored limit, 450, as "450.00".
    BudgetEditorModel edit(*store, budget("Travel", 450));
    EXPECT_EQ(edit.title(), "Edit Travel budget");
    EXPECT_EQ(edit.saveLabel(), "Save changes");
    EXPECT_EQ(edit.limit(), "450.00");
    EXPECT_EQ(edit.removeLabel(), "Remove \"Travel\"");
    EXPECT_EQ(edit.removeWithSpendTitle(), "Remove \"Travel\" and spent amount?");

    // The budget alone: transactions stay.
    edit.removeBudget();
    EXPECT_EQ(budgetOrder(), QStringList({"Office"}));
    EXPECT_EQ(store->data().txns.size(), 4);
    EXPECT_EQ(store->toast(), "Budget removed");

    // With its expenses: income and zero amounts of the category stay, and
    // another spelling is another category.
    plant([](AppData &d) { d.budgets.append(budget("Travel", 450)); });
    BudgetEditorModel both(*store, budget("Travel", 450));
    // Only Travel's negative amounts go, the -80 spend; income, the zero and the lower-case
    // spelling stay.
    both.removeBudgetAndExpenses();
    EXPECT_EQ(budgetOrder(), QStringList({"Office"}));
    QStringList kept;
    for (const Transaction &t : store->data().txns)
        kept.append(t.id);
    EXPECT_EQ(kept, QStringList({"refund", "zero", "other"}));
    EXPECT_EQ(store->toast(), "Budget and expenses removed");

    // A budget that was removed meanwhile still shows its own category.
    BudgetEditorModel gone(*store, budget("Travel", 0));
    EXPECT_EQ(gone.limit(), "");
    EXPECT_EQ(gone.categoryList(), QStringList({"Office", "Travel"}));
}

} // namespace
} // namespace kestova::test
