/*
 * Tests duplicate review in two ways. One is the pure row builder DuplicatesModel::rowsOf. The
 * other is DuplicatesView driven by keyboard and mouse to preview, keep and delete parked imports.
 * The local helpers build Meals transactions and PendingDuplicate records that point at an earlier
 * ledger transaction by id. The fixture owns the ShellColumn that hosts the view and resets it in
 * TearDown before the base teardown runs.
 */
#include "ReceiptsTestSupport.h"

#include "common/ReviewScreenshot.h"

#include "kestova/components/CardSurface.h"
#include "kestova/components/ReceiptPreviewSheet.h"
#include "kestova/screens/receipts/DuplicatesView.h"

#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestova;
using namespace kestova::test;

namespace {

// With no currency given, the amounts come out in the dollar text seen in the expectations below.
Transaction txn(const QString &id, const QString &merchant, const QString &date, double amount,
                std::optional<QString> currency = {})
{
    Transaction t;
    t.id = id;
    t.merchant = merchant;
    t.date = date;
    t.amount = amount;
    t.category = QStringLiteral("Meals");
    t.currencyCode = std::move(currency);
    return t;
}

// duplicateOfTxnId names the ledger transaction that the parked import may repeat. rowsOf looks it
// up among the transactions it is given.
PendingDuplicate parked(const QString &importId, const Transaction &t, const QString &of)
{
    PendingDuplicate p;
    p.importId = importId;
    p.txn = t;
    p.duplicateOfTxnId = of;
    return p;
}

class DuplicatesViewTest : public ReceiptsTest {
protected:
    void TearDown() override
    {
        // The view was built on *store, so it is destroyed here, before the base fixture's own
        // teardown runs.
        column.reset();
        ReceiptsTest::TearDown();
    }
    DuplicatesView *makeView()
    {
        // The returned pointer is used only while the column member still exists, and TearDown
        // clears that member.
        auto *view = new DuplicatesView(*store);
        column = std::make_unique<ShellColumn>(view);
        column->show(reviewLarge);
        return view;
    }
    std::unique_ptr<ShellColumn> column;
};

} // namespace

TEST(DuplicatesModel, RowsNameTheEarlierTransaction)
{
    const Transaction deli = txn("t1", "Corner Deli", "2024-03-05", -12.5);
    const Transaction euro = txn("t2", "Caf\u00e9 Lyon", "bad", -30, QStringLiteral("EUR"));
    struct Case {
        PendingDuplicate pending;
        std::optional<QString> line;
        QString amount;
    };
    // r-1 points at t1, so its line names t1's merchant, date and $12.50, while the row's amount
    // is the pending $42.10. r-2 points at an id absent from the ledger, so it gets no line at
    // all.
    const Case cases[] = {
        {parked("r-1", txn("p1", "Corner Deli", "2024-03-05", -42.10), "t1"),
         QStringLiteral("May duplicate Corner Deli \u00b7 Mar 5, 2024 \u00b7 $12.50"),
         QStringLiteral("$42.10")},
        {parked("r-2", txn("p2", "Gone Shop", "2024-03-05", -5), "missing"), std::nullopt,
         QStringLiteral("$5.00")},
        // Checked below: the text of another currency is the formatter's.
        {parked("r-3", txn("p3", "Caf\u00e9 Lyon", "2024-04-01", -30, QStringLiteral("EUR")), "t2"), {}, {}},
    };
    const QList<DuplicateRow> rows =
        DuplicatesModel::rowsOf({cases[0].pending, cases[1].pending, cases[2].pending}, {deli, euro});
    ASSERT_EQ(rows.size(), 3);
    // Only the first two cases are compared exactly. The third has no fixed expected text and is
    // checked piecewise below.
    for (qsizetype i = 0; i < 2; ++i) {
        EXPECT_EQ(rows[i].importId, cases[i].pending.importId);
        EXPECT_EQ(rows[i].duplicateLine, cases[i].line);
        EXPECT_EQ(rows[i].amount, cases[i].amount);
    }
    // Another currency uses its own formatter, for both amounts; an unreadable date reads "—".
    ASSERT_TRUE(rows[2].duplicateLine);
    // euro's date is "bad", so the date slot between the two separators reads as an em dash.
    EXPECT_TRUE(rows[2].duplicateLine->contains(QStringLiteral(" \u00b7 \u2014 \u00b7 ")));
    EXPECT_NE(rows[2].amount, QStringLiteral("$30.00"));
    EXPECT_TRUE(rows[2].amount.contains(QStringLiteral("30"))) << rows[2].amount.toStdString();
}

TEST_F(DuplicatesViewTest, KeepDeleteAndPreviewByKeyboard)
{
    DuplicatesView *view = makeView();
    // Before anything is planted, only the empty card shows.
    EXPECT_TRUE(view->emptyCard()->isVisible());
    EXPECT_FALSE(view->listCard()->isVisible());
    writeReviewScreenshots(view, QStringLiteral("duplicates-empty"));

    const QString stored = storedReceipt(QStringLiteral("r-2.png"));
    // Data is planted after the view exists, so the list must fill from the store's change rather
    // than at construction. Only r-2 has a stored receipt file.
    plant([&](AppData &data) {
        data.txns = {txn("t1", "Corner Deli", "2024-03-05", -12.5),
                     txn("t2", "Blue Bottle", "2024-03-09", -6.75)};
        data.pendingDuplicates = {parked("r-1", txn("p1", "Corner Deli", "2024-03-05", -12.5), "t1"),
                                  parked("r-2", txn("p2", "Blue Bottle", "2024-03-09", -6.75), "t2"),
                                  parked("r-3", txn("p3", "Old Market", "2024-02-01", -42.10), "t2")};
        data.imports = {row("r-1", "Possible Duplicate"), row("r-2", "Possible Duplicate", {}, stored),
                        row("r-3", "Possible Duplicate")};
    });
    ASSERT_TRUE(view->listCard()->isVisible());
    EXPECT_FALSE(view->emptyCard()->isVisible());
    QListView *list = view->list();
    ASSERT_EQ(list->model()->rowCount(), 3);
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(list->model()->index(0, 0));
    writeReviewScreenshots(view, QStringLiteral("duplicates"));

    // Return previews: no stored copy gives the toast, a stored one the sheet.
    QTest::keyClick(list, Qt::Key_Return);
    // Row 0 is r-1, which has no stored copy, so pressing Return gives the toast and opens no
    // sheet.
    EXPECT_EQ(store->toast(), DuplicatesModel::unavailableToast);
    EXPECT_FALSE(view->previewSheet());
    list->setCurrentIndex(list->model()->index(1, 0));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(view->previewSheet());
    EXPECT_EQ(view->previewSheet()->path(), stored);
    view->previewSheet()->reject();
    // Lets the rejected sheet finish closing before focus is put back on the list.
    QCoreApplication::processEvents();

    // Ctrl+K keeps the first: it joins the ledger at the top.
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(store->toast(), QStringLiteral("Receipt kept \u2014 not a duplicate"));
    // Keeping r-1 puts its transaction p1 first in the ledger, pins the "duplicate" field so it is
    // not flagged again, and leaves two rows.
    EXPECT_EQ(store->data().txns.first().id, QStringLiteral("p1"));
    EXPECT_TRUE(store->data().txns.first().pinnedFields.contains(QStringLiteral("duplicate")));
    ASSERT_EQ(list->model()->rowCount(), 2);

    // Delete removes the next; the transaction list stays as it was.
    const qsizetype txns = store->data().txns.size();
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(store->toast(), QStringLiteral("Import removed"));
    EXPECT_EQ(store->data().txns.size(), txns);
    ASSERT_EQ(list->model()->rowCount(), 1);

    // The mouse reaches Keep on the last row; the empty card returns.
    const QModelIndex last = list->model()->index(0, 0);
    // The delegate computes the Keep button's rectangle from the row's visual rect, so the click
    // lands where the button is painted.
    const QRect keep = DuplicateRowDelegate::geometry(list->visualRect(last), last).keep;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, keep.center());
    EXPECT_TRUE(view->emptyCard()->isVisible());
    EXPECT_FALSE(view->listCard()->isVisible());
}
