/*
 * Tests how merge candidates are found and ranked, and how the merge sheet behaves.
 * mergeCandidates is checked for its reasons, stars and order. VendorMergeModel is checked for
 * transaction counts, the selection made on appearing, the result line and when Merge is enabled.
 * VendorMergeSheet is driven by keyboard through a merge, a cancel and a primary deleted while
 * open. contact builds vendors that differ only in address and phone, and rows flattens a
 * candidate list into strings so a whole ranking compares in one assertion.
 */
#include "VendorsTestSupport.h"

#include "common/ReviewScreenshot.h"

#include "kestova/screens/vendors/VendorMergeSheet.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>

namespace kestova::test {
namespace {

// Only id, name, address and phone are set; the type keeps its default.
Vendor contact(const QString &id, const QString &name, const QString &address, const QString &phone)
{
    Vendor v;
    v.id = id;
    v.name = name;
    v.details->address = address;
    v.details->phone = phone;
    return v;
}

// Each row reads as the name, then " *" when suggested, then the reason in parentheses, e.g.
// "Alpha * (same phone)".
QStringList rows(const QList<MergeCandidate> &candidates)
{
    QStringList out;
    for (const MergeCandidate &c : candidates)
        out.append(c.vendor.name + (c.suggested ? QStringLiteral(" *") : QString()) +
                   (c.reason.isEmpty() ? QString() : QStringLiteral(" (") + c.reason + QStringLiteral(")")));
    return out;
}

class VendorMergeTest : public VendorsTest {};

TEST_F(VendorMergeTest, ReasonsSuggestionsAndOrder)
{
    const Vendor kept = contact("v-0", "HARBOR SUPPLY", "12 Main St", "(555) 010-2000");
    const QList<Vendor> vendors = {
        kept,
        contact("v-1", "Aardvark", "", ""),
        contact("v-2", "beta", "  12 MAIN ST", ""),
        contact("v-3", "Alpha", "9 Elm", "555.010.2000"),
        contact("v-4", "harbor supply", "", "555-010-2000"),
        contact("v-5", "Gamma", "12 Main Street", "+1 555 010 2000"),
        contact("v-6", "Delta", "12 Main  St", "555 010 2000 "),
        contact("v-7", "Epsilon", "12 main st", "5550102000"),
    };
    // The primary v-0 is left out. Starred candidates come first, in name order ignoring case,
    // then the rest. Addresses match despite surrounding blanks and case ("  12 MAIN ST", "12 main
    // st"), but not with an inner double space or "Street". Phones match by digits, but a leading
    // +1 does not. "harbor supply" gets a reason but no star.
    const QList<MergeCandidate> list = mergeCandidates(kept, vendors, {});
    EXPECT_EQ(rows(list), (QStringList{"Alpha * (same phone)", "beta * (same address)",
                                       "Delta * (same phone)", "Epsilon * (same address \u00b7 same phone)",
                                       "Aardvark", "Gamma", "harbor supply (same phone)"}));

    // Nothing to compare with: nothing suggested.
    const Vendor bare = contact("v-0", "Bare", "", "call us");
    // "call us" has no digits, so the primary has no usable phone and no address to match.
    for (const MergeCandidate &c : mergeCandidates(bare, vendors, {}))
        EXPECT_TRUE(!c.suggested && c.reason.isEmpty()) << c.vendor.name.toStdString();
}

TEST_F(VendorMergeTest, CountsExactNamesAndTheResultLine)
{
    // Two cards share "1 Main", so only v-1 becomes a suggested candidate; v-2 shares nothing.
    plant([](AppData &d) {
        d.vendors = {contact("v-0", "Shop", "1 Main", ""), contact("v-1", "Shop Two", "1 Main", ""),
                     contact("v-2", "Other", "", "")};
        d.txns = {txn("t-1", "shop", -1), txn("t-2", "SHOP", -1), txn("t-3", "Shop ", -1),
                  txn("t-4", "Shop Two", -1)};
    });
    VendorMergeModel model(*store, store->data().vendors.first());
    // "shop" and "SHOP" count because case is ignored; "Shop " does not because blanks are not
    // trimmed here.
    EXPECT_EQ(model.primaryTxnCount(), 2); // not "Shop " with its trailing space
    const QList<MergeCandidate> &list = model.candidates().candidates();
    // v-1 is first because it is suggested; v-2 follows with no transactions.
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(VendorMergeModel::countText(list.at(0).txns), "1 txn");
    EXPECT_EQ(VendorMergeModel::countText(list.at(1).txns), "0 txns");
    // Merge stays disabled until appear() selects the suggested card.
    EXPECT_FALSE(model.mergeEnabled());
    model.appear();
    EXPECT_EQ(model.selected(), QSet<QString>{"v-1"});
    // 3 is the primary's 2 plus v-1's 1, all going to the one card that survives.
    EXPECT_EQ(model.resultText(), "Result: 3 txns \u00b7 1 card");
    model.toggle("v-1");
    EXPECT_FALSE(model.mergeEnabled());
    // With nothing selected only the primary's own 2 remain, and Merge is disabled again.
    EXPECT_EQ(model.resultText(), "Result: 2 txns \u00b7 1 card");
    model.toggle("v-2");
    // Selecting v-2 enables Merge even though it brings no transactions.
    EXPECT_TRUE(model.mergeEnabled());
}

TEST_F(VendorMergeTest, KeyboardMergesTwoCards)
{
    plant([](AppData &d) {
        // v-1 shares v-0's address in another case, so it is suggested; Corner Deli shares
        // nothing.
        d.vendors = {contact("v-0", "Harbor Supply", "12 Main St", "555 0100"),
                     contact("v-1", "Harbour Supply Co", "12 main st", ""),
                     contact("v-2", "Corner Deli", "", "")};
        d.txns = {txn("t-1", "Harbor Supply", -10), txn("t-2", "Harbour Supply Co", -20),
                  txn("t-3", "Corner Deli", -5)};
    });
    store->setSheet(AppSheet::mergeVendor(store->data().vendors.first()));
    VendorMergeSheet sheet(*store, store->data().vendors.first());
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    EXPECT_EQ(sheet.model().selected(), QSet<QString>{"v-1"}); // chosen on appearing
    EXPECT_TRUE(sheet.mergeButton()->isEnabled());
    // 2 is one transaction from the primary plus one from the selected v-1.
    EXPECT_EQ(sheet.resultLabel()->text(), "Result: 2 txns \u00b7 1 card");
    writeReviewScreenshot(&sheet, QStringLiteral("vendor-merge"));

    // Space toggles the current row.
    QListView *list = sheet.candidateList();
    list->setFocus();
    // Row 0 is v-1, the suggested candidate, so the first Space clears the only selection.
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_FALSE(sheet.mergeButton()->isEnabled());
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_TRUE(sheet.mergeButton()->isEnabled());

    sheet.nameInput()->setFocus();
    sheet.nameInput()->selectAll();
    QTest::keyClicks(sheet.nameInput(), "Harbor Supply Co.");
    sheet.mergeButton()->setFocus();
    // Space on the focused Merge button merges v-0 and v-1 under the typed name and closes the
    // sheet.
    QTest::keyClick(sheet.mergeButton(), Qt::Key_Space);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_FALSE(store->sheet());
    ASSERT_EQ(store->data().vendors.size(), 2);
    EXPECT_EQ(store->data().vendors.first().name, "Harbor Supply Co.");
    // t-2 belonged to the merged card, so its merchant is rewritten to the new name.
    EXPECT_EQ(store->data().txns.at(1).merchant, "Harbor Supply Co.");
    EXPECT_EQ(store->toast(), "Merged 2 vendors into Harbor Supply Co.");
}

TEST_F(VendorMergeTest, CancelChangesNothingAndAGoneContactSaysSo)
{
    plant([](AppData &d) { d.vendors = {contact("v-0", "Solo", "", "")}; });
    store->setSheet(AppSheet::mergeVendor(store->data().vendors.first()));
    VendorMergeSheet sheet(*store, store->data().vendors.first());
    sheet.show();
    // Solo has no other cards, so the no-candidates label is shown and Merge cannot be pressed.
    EXPECT_TRUE(sheet.noCandidatesLabel()->isVisible());
    EXPECT_FALSE(sheet.mergeButton()->isEnabled());
    // Deleting the primary while the sheet is open empties the model's primary; Escape still
    // closes the sheet and clears the slot.
    store->deleteContact("v-0");
    EXPECT_FALSE(sheet.model().primary());
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_FALSE(store->sheet());
}

} // namespace
} // namespace kestova::test
