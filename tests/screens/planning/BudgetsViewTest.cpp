/*
 * Tests the budget widgets: BudgetsView's card grid opening the editor sheet and reordering by
 * drag-and-drop or Alt+arrow, the seeding of an empty ledger when shown, and BudgetEditor adding a
 * custom category, confirming both removals and closing on Escape. plantMonth fills six budgets
 * spent below, near and over their limits. dropOn sends real drag-enter and drop events, and
 * answer presses a message box button found by its text. drain() runs between a widget action and
 * the checks on the store.
 */
#include "PlanningTestSupport.h"

#include "common/ReviewScreenshot.h"

#include "kestova/components/AdaptiveGrid.h"
#include "kestova/components/ComboMenuField.h"
#include "kestova/components/EditorChrome.h"
#include "kestova/components/StyledButton.h"
#include "kestova/screens/planning/BudgetEditor.h"
#include "kestova/screens/planning/BudgetsView.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

namespace kestova::test {
namespace {

class BudgetsViewTest : public PlanningTest {
protected:
    void plantMonth()
    {
        plant([](AppData &d) {
            // Spending below puts SaaS at 84%, Cloud at 93%, Contractors at 49% and Marketing at
            // 200%; Travel and Office have no limit.
            d.budgets = {
                budget("SaaS & Software", 1200), budget("Cloud & Infra", 900), budget("Contractors", 4000),
                budget("Marketing", 600),        budget("Travel", 0),          budget("Office", 0)};
            d.txns = {txn("1", "2026-01-04", -1010, "SaaS & Software"),
                      txn("2", "2026-01-05", -840, "Cloud & Infra"),
                      txn("3", "2026-01-06", -1960, "Contractors"),
                      txn("4", "2026-01-07", -1200, "Marketing"),
                      txn("5", "2026-01-08", -1234.56, "Travel"),
                      txn("6", "2026-01-09", 75, "Travel")};
        });
    }

    // Sends a drop of `text` onto `card`; whether it was taken.
    static bool dropOn(BudgetCard *card, const QString &text)
    {
        QMimeData mime;
        mime.setText(text);
        // Both events target the card's centre.
        const QPointF at(card->width() / 2.0, card->height() / 2.0);
        // The enter event goes first, and the card must report itself a drop target before the
        // drop is sent.
        QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(card, &enter);
        EXPECT_TRUE(card->isDropTarget());
        QDropEvent drop(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(card, &drop);
        // Whether the card accepted the drop event is the helper's result.
        return drop.isAccepted();
    }

    static void answer(QMessageBox *box, const QString &button)
    {
        ASSERT_TRUE(box);
        // ASSERT_TRUE and FAIL only return from this helper; the calling test carries on with the
        // failure recorded.
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == button) {
                b->click();
                return;
            }
        }
        FAIL() << "no button " << button.toStdString();
    }
};

TEST_F(BudgetsViewTest, CardsOpenTheEditorAndReorderByDropAndKeyboard)
{
    plantMonth();
    // Allocated with new and handed to ShellColumn; the test never deletes it.
    auto *view = new BudgetsView(*store);
    ShellColumn shell(view);
    shell.area.resize(reviewLarge);
    shell.area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell.area));
    writeReviewScreenshots(&shell.area, QStringLiteral("budgets"));
    ASSERT_EQ(view->cards().size(), 6);
    // At the large review size the grid lays out three columns.
    EXPECT_EQ(view->grid()->columnCount(), 3);

    // "Set limit" opens the editor at limit 0; a click elsewhere at the stored limit.
    BudgetCard *travel = view->card("Travel");
    ASSERT_TRUE(travel->setLimitButton());
    // Marketing has a limit, so its card offers no Set limit button.
    EXPECT_EQ(view->card("Marketing")->setLimitButton(), nullptr);
    travel->setLimitButton()->click();
    drain();
    ASSERT_TRUE(store->sheet() && store->sheet()->budget());
    EXPECT_EQ(*store->sheet()->budget(), budget("Travel", 0));
    // Clicks at (40, 12) on the card, away from any Set limit button.
    QTest::mouseClick(view->card("Marketing"), Qt::LeftButton, Qt::NoModifier, QPoint(40, 12));
    drain();
    EXPECT_EQ(*store->sheet()->budget(), budget("Marketing", 600));
    // Emptied so the drop steps start with no sheet open.
    store->setSheet(std::nullopt);

    // A card dropped on itself is refused; onto another it swaps them.
    EXPECT_FALSE(dropOn(view->card("Contractors"), "Contractors"));
    drain();
    EXPECT_EQ(budgetOrder().at(2), "Contractors");
    // Dropping SaaS & Software on Office swaps the first and last cards.
    EXPECT_TRUE(dropOn(view->card("Office"), "SaaS & Software"));
    drain();
    EXPECT_EQ(budgetOrder(), QStringList({"Office", "Cloud & Infra", "Contractors", "Marketing", "Travel",
                                          "SaaS & Software"}));
    EXPECT_EQ(view->cards().first()->category(), "Office");

    // Keyboard: Alt+Right moves the focused card and keeps the focus on it;
    // Return opens it.
    view->card("Cloud & Infra")->setFocus();
    QTest::keyClick(view->card("Cloud & Infra"), Qt::Key_Right, Qt::AltModifier);
    drain();
    EXPECT_EQ(budgetOrder().mid(1, 2), QStringList({"Contractors", "Cloud & Infra"}));
    // Focus follows the moved card rather than staying at its old place.
    EXPECT_TRUE(view->card("Cloud & Infra")->hasFocus());
    QTest::keyClick(view->card("Cloud & Infra"), Qt::Key_Return);
    drain();
    EXPECT_EQ(*store->sheet()->budget(), budget("Cloud & Infra", 900));
}

TEST_F(BudgetsViewTest, ShowingTheScreenSeedsAnEmptyLedger)
{
    plant([](AppData &d) {
        d.budgets.clear();
        d.txns = {txn("1", "2026-01-04", -42, "Office")};
    });
    BudgetsView view(*store);
    // Construction alone seeds nothing; the nine cards appear once the view is shown.
    EXPECT_TRUE(view.cards().isEmpty());
    view.resize(reviewSmall);
    view.show();
    ASSERT_EQ(view.cards().size(), 9);
    // Office spent 42 but has no limit, so its card offers Set limit.
    EXPECT_EQ(view.card("Office")->setLimitButton() != nullptr, true);
    // Seeding is saved exactly once.
    EXPECT_EQ(persistence->saved.size(), 1);
}

TEST_F(BudgetsViewTest, AddingACustomCategoryAppendsIt)
{
    plant([](AppData &d) { d.budgets = {budget("Travel", 0), budget("Office", 0)}; });
    store->setSheet(AppSheet::budgetNew());
    BudgetEditor editor(*store, std::nullopt);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    // Adding offers no removal.
    EXPECT_EQ(editor.removeButton(), nullptr);
    EXPECT_EQ(editor.categoryField()->selection(), "Travel");
    // Switches the field to free text for a name not in the list.
    editor.categoryField()->beginCustomValue();
    QTest::keyClicks(editor.categoryField()->customInput(), QStringLiteral("  Coffee  "));
    // Return commits the trimmed name and leaves custom mode without saving the sheet.
    QTest::keyClick(editor.categoryField()->customInput(), Qt::Key_Return);
    EXPECT_FALSE(editor.categoryField()->isCustom());
    EXPECT_TRUE(store->sheet());
    QTest::keyClicks(editor.limitInput(), QStringLiteral("$1,500"));
    writeReviewScreenshot(&editor, QStringLiteral("budget-editor-add"));
    // Return in the limit field saves: "$1,500" becomes 1500 and Coffee is appended last.
    QTest::keyClick(editor.limitInput(), Qt::Key_Return);
    EXPECT_EQ(store->data().budgets.last(), budget("Coffee", 1500));
    EXPECT_EQ(store->toast(), "Budget saved");
    EXPECT_FALSE(store->sheet());
    EXPECT_FALSE(editor.isVisible());
}

TEST_F(BudgetsViewTest, BothRemovalsAskFirstAndCancelKeepsEverything)
{
    plant([](AppData &d) {
        d.budgets = {budget("Travel", 450), budget("Office", 0)};
        d.txns = {txn("spend", "2026-01-03", -80, "Travel"), txn("refund", "2026-01-04", 30, "Travel")};
    });
    for (const bool withExpenses : {false, true}) {
        // Each pass puts Travel back at the front when the previous pass removed it.
        plant([](AppData &d) {
            if (d.budgets.first().category != "Travel")
                d.budgets.prepend(budget("Travel", 450));
        });
        store->setSheet(AppSheet::budgetEdit(budget("Travel", 450)));
        BudgetEditor editor(*store, budget("Travel", 450));
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        // Editing shows no category field, since the category is fixed.
        EXPECT_EQ(editor.categoryField(), nullptr);
        EXPECT_EQ(editor.limitInput()->text(), "450.00");
        EXPECT_EQ(editor.chrome()->title(), "Edit Travel budget");
        if (!withExpenses)
            writeReviewScreenshot(&editor, QStringLiteral("budget-editor"));
        StyledButton *button = withExpenses ? editor.removeWithSpendButton() : editor.removeButton();

        // Cancel: nothing changes, the editor stays; Return answers Cancel.
        button->click();
        ASSERT_TRUE(editor.confirmation());
        // Cancel is the default button, so Return answers Cancel.
        EXPECT_EQ(editor.confirmation()->defaultButton()->text(), "Cancel");
        answer(editor.confirmation(), "Cancel");
        EXPECT_EQ(budgetOrder(), QStringList({"Travel", "Office"}));
        EXPECT_TRUE(store->sheet());

        button->click();
        answer(editor.confirmation(), withExpenses ? "Remove Budget and Expenses" : "Remove");
        EXPECT_EQ(budgetOrder(), QStringList({"Office"}));
        EXPECT_FALSE(store->sheet());
        // The category's income always stays; its expense only without "and spent amount".
        EXPECT_EQ(store->data().txns.size(), withExpenses ? 1 : 2);
        EXPECT_EQ(store->data().txns.last().id, "refund");
    }
}

TEST_F(BudgetsViewTest, EscapeClosesTheEditorWithoutSaving)
{
    plant([](AppData &d) { d.budgets = {budget("Travel", 450)}; });
    store->setSheet(AppSheet::budgetEdit(budget("Travel", 450)));
    BudgetEditor editor(*store, budget("Travel", 450));
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    // An edited but unsaved limit, which Escape must discard.
    editor.limitInput()->setText("999");
    QTest::keyClick(editor.limitInput(), Qt::Key_Escape);
    EXPECT_FALSE(store->sheet());
    EXPECT_EQ(store->data().budgets.first(), budget("Travel", 450));
}

} // namespace
} // namespace kestova::test
