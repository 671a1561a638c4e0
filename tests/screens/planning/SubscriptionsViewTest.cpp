/*
 * Drives the real subscription widgets with QTest and checks what they write into the store. The
 * list view is shown inside a ShellColumn so it lays out at review size and screenshots can be
 * written. Its stat cards, card grid and buttons are then checked against a planted ledger of five
 * subscriptions. The editor tests type into the inputs and press Return or the chrome's buttons,
 * then read the stored records, the toast and whether the sheet closed. The delete path goes
 * through the chrome's confirmation box, answered with PlanningTest::answer.
 */
#include "PlanningTestSupport.h"

#include "common/ReviewScreenshot.h"

#include "kestova/components/AdaptiveGrid.h"
#include "kestova/components/DateField.h"
#include "kestova/components/EditorChrome.h"
#include "kestova/components/LabeledField.h"
#include "kestova/components/MenuField.h"
#include "kestova/components/StatCard.h"
#include "kestova/components/StyledButton.h"
#include "kestova/screens/planning/SubscriptionEditor.h"
#include "kestova/screens/planning/SubscriptionsView.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace kestova::test {
namespace {

// Unlike the model tests' helper, this one takes every field that shows on a card as a parameter,
// so the planted cards differ in name length, plan text, colour and frequency.
Subscription cardSub(const QString &id, const QString &name, const QString &plan, double amount,
                     RenewalFrequency frequency, const QString &color, const QString &start)
{
    Subscription s;
    s.id = id;
    s.name = name;
    s.plan = plan;
    s.amount = amount;
    s.frequency = frequency;
    s.startDate = start;
    s.initial = name.left(1);
    s.color = color;
    s.category = QStringLiteral("SaaS & Software");
    return s;
}

class SubscriptionsViewTest : public PlanningTest {
protected:
    // Plants five subscriptions covering the card shapes the screenshots should show: a long name
    // and plan, an empty plan, and weekly, monthly, yearly and custom frequencies.
    void plantSubs()
    {
        plant([](AppData &d) {
            d.subs = {
                cardSub("s-1", "Figma", "Organization \u00b7 6 seats", 45, RenewalFrequency::Monthly,
                        "#3f6ea3", "2024-03-04"),
                cardSub("s-2", "GitHub", "Team", 120, RenewalFrequency::Yearly, "#1b1f27", "2023-11-18"),
                cardSub("s-3", "Amazon Web Services with a name far too long for one card line",
                        "Pay as you go across every region we run in", 1234.5, RenewalFrequency::Monthly,
                        "#b27049", "2022-06-01"),
                cardSub("s-4", "Notion", "Plus", 10, RenewalFrequency::Weekly, "#7d6f9e", "2025-01-31"),
                cardSub("s-5", "Domain", "", 60, RenewalFrequency::Custom, "#c2a14d", "2021-09-09"),
            };
        });
    }
};

TEST_F(SubscriptionsViewTest, ShowsFiguresAndCardsAndManageOpensTheEditor)
{
    plantSubs();
    auto *view = new SubscriptionsView(*store);
    ShellColumn shell(view);
    shell.show(reviewLarge);
    // Screenshots need a painted window, so the test waits until the shell's area is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell.area));
    writeReviewScreenshots(&shell.area, QStringLiteral("subscriptions"));
    ASSERT_EQ(view->figures()->cells().size(), 3);
    // The third stat card holds the subscription count.
    EXPECT_EQ(static_cast<StatCard *>(view->figures()->cells()[2])->value(), "5");
    EXPECT_EQ(view->grid()->cells().size(), 5);

    // Focus comes first so the Return key reaches the button as a user's key press would; drain
    // then lets the queued activation run before the sheet is read.
    view->manageButton("s-2")->setFocus();
    QTest::keyClick(view->manageButton("s-2"), Qt::Key_Return);
    drain();
    ASSERT_TRUE(store->sheet() && store->sheet()->subscription());
    EXPECT_EQ(store->sheet()->subscription()->id, "s-2");
    view->addButton()->click();
    drain();
    EXPECT_EQ(store->sheet()->kind(), AppSheet::Kind::subNew);

    // A new subscription shows at once.
    plant([](AppData &d) { d.subs.removeLast(); });
    // Removing a subscription through plant updates both the grid and the count without the view
    // being rebuilt.
    EXPECT_EQ(view->grid()->cells().size(), 4);
    EXPECT_EQ(static_cast<StatCard *>(view->figures()->cells()[2])->value(), "4");
}

TEST_F(SubscriptionsViewTest, AddingTypesTheFormAndCustomTakesFocus)
{
    // The sheet is set first because saving closes it, and the test checks afterwards that it is
    // gone.
    store->setSheet(AppSheet::subNew());
    SubscriptionEditor editor(*store, std::nullopt);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    // A new subscription has nothing to delete, so the chrome shows no delete button.
    EXPECT_EQ(editor.chrome()->deleteButton(), nullptr);
    EXPECT_FALSE(editor.customField()->isVisible());
    QTest::keyClicks(editor.nameInput(), "figma");
    QTest::keyClicks(editor.planInput(), "Team");
    QTest::keyClicks(editor.amountInput(), "$1,299.00");

    // Choosing Custom shows the interval field with the caret in it.
    editor.frequencyField()->setSelection(QVariant::fromValue(RenewalFrequency::Custom));
    // The test does not rely on setSelection alone to notify the editor; it emits selectionChanged
    // itself, as a user's pick would.
    emit editor.frequencyField()->selectionChanged(QVariant::fromValue(RenewalFrequency::Custom));
    EXPECT_TRUE(editor.customField()->isVisible());
    EXPECT_TRUE(editor.customInput()->hasFocus());
    // The interval field's default text is selected first, so the typed 18 replaces it instead of
    // being appended.
    editor.customInput()->selectAll();
    QTest::keyClicks(editor.customInput(), "18");
    writeReviewScreenshot(&editor, QStringLiteral("subscription-editor"));
    // Return in the interval field saves the form, which adds the record, closes the sheet and
    // hides the editor.
    QTest::keyClick(editor.customInput(), Qt::Key_Return);

    ASSERT_EQ(store->data().subs.size(), 1);
    const Subscription &s = store->data().subs.first();
    EXPECT_EQ(s.name, "figma");
    // The initial is the upper-cased first letter of the lower-case name that was typed.
    EXPECT_EQ(s.initial, "F");
    EXPECT_EQ(s.amount, 1299);
    EXPECT_EQ(s.customIntervalMonths, 18);
    EXPECT_EQ(store->toast(), "Subscription added");
    EXPECT_FALSE(store->sheet());
    EXPECT_FALSE(editor.isVisible());
}

TEST_F(SubscriptionsViewTest, EditingSavesCancelKeepsAndCancellingAsksFirst)
{
    plantSubs();
    const Subscription figma = store->data().subs.first();

    // Cancel after typing: nothing changes.
    {
        store->setSheet(AppSheet::subEdit(figma));
        SubscriptionEditor editor(*store, figma);
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        // The amount field is filled from the record with two decimals.
        EXPECT_EQ(editor.amountInput()->text(), "45.00");
        editor.nameInput()->setText("Changed");
        // Cancel closes the sheet without writing, so the typed name is dropped and the stored
        // record still equals the original.
        editor.chrome()->cancelButton()->click();
        EXPECT_FALSE(store->sheet());
        EXPECT_EQ(store->data().subs.first(), figma);
    }
    // Edit and save.
    {
        store->setSheet(AppSheet::subEdit(figma));
        SubscriptionEditor editor(*store, figma);
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        writeReviewScreenshot(&editor, QStringLiteral("subscription-editor-edit"));
        editor.amountInput()->setText("50");
        editor.chrome()->saveButton()->click();
        EXPECT_EQ(store->data().subs.first().amount, 50);
        EXPECT_EQ(store->toast(), "Subscription updated");
        EXPECT_FALSE(store->sheet());
    }
    // Cancel subscription: "Cancel" in the alert keeps it, "Delete" removes it.
    {
        store->setSheet(AppSheet::subEdit(figma));
        SubscriptionEditor editor(*store, figma);
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        ASSERT_TRUE(editor.chrome()->deleteButton());
        editor.chrome()->deleteButton()->click();
        // Answering Cancel in the confirmation keeps the record and leaves the sheet open, so the
        // delete button can be pressed again.
        answer(editor.chrome()->deleteConfirmation(), "Cancel");
        EXPECT_EQ(store->data().subs.size(), 5);
        EXPECT_TRUE(store->sheet());
        editor.chrome()->deleteButton()->click();
        // Answering Delete removes the record, reports the cancellation in the toast and closes
        // the sheet.
        answer(editor.chrome()->deleteConfirmation(), "Delete");
        EXPECT_EQ(store->data().subs.size(), 4);
        EXPECT_EQ(store->toast(), "Subscription cancelled");
        EXPECT_FALSE(store->sheet());
    }
}

} // namespace
} // namespace kestova::test
