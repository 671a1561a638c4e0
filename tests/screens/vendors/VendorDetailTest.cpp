/*
 * Checks VendorDetailModel and VendorDetailView against a planted ledger in which transaction
 * merchants and invoice customers name the vendor Pine Hardware in differing forms. plantPine
 * fills vendors, transactions and invoices. The model test reads the transaction and invoice rows,
 * summary tiles and contact rows. The view test follows the view through its more-menu actions, a
 * newly planted overdue invoice and the deletion of its contact.
 */
#include "VendorsTestSupport.h"

#include "common/ReviewScreenshot.h"

#include "kestova/screens/vendors/VendorDetailView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QTest>

namespace kestova::test {
namespace {

class VendorDetailTest : public VendorsTest {
protected:
    // Merchants vary against the vendor name: the longer Pine Hardware Store, the bare Pine, the
    // one-letter P, and for Oak both Oak Cafe and OAK, so the matching rules can be checked row by
    // row.
    void plantPine()
    {
        plant([](AppData &d) {
            Vendor pine = vendor("v-1", "Pine Hardware", Type::Contractor);
            pine.details->website = QStringLiteral("https://pine.example");
            pine.details->notes = QStringLiteral("Ask for Dana at the trade desk.");
            d.vendors = {pine, vendor("v-2", "Oak")};
            Transaction foreign = txn("t-4", "Pine", -20, "Tools");
            foreign.currencyCode = QStringLiteral("EUR");
            d.txns = {txn("t-1", "Pine Hardware Store", -1234.5, "Supplies"),
                      txn("t-2", "P", -3),
                      txn("t-3", "Pine", 0, "Refund"),
                      foreign,
                      txn("t-5", "Oak Cafe", -9),
                      txn("t-6", "OAK", -2.5)};
            d.invoices = {invoice("i-1", "Pine Hardware", Invoice::Status::Draft, 100),
                          invoice("i-2", "pine", Invoice::Status::Paid, 2.5),
                          invoice("i-3", "", Invoice::Status::Sent, 50)};
        });
    }
};

TEST_F(VendorDetailTest, ListsWhatCarriesTheNameAndTheTiles)
{
    plantPine();
    VendorDetailModel model(*store, "v-1");
    ASSERT_TRUE(model.vendor());
    EXPECT_EQ(model.title(), "Pine Hardware");
    QStringList txns;
    for (const VendorDetailRows::Row &row : model.transactions().rows())
        txns.append(row.title + " " + row.amount);
    // "P" is shorter than 4 characters: no prefix match.
    ASSERT_EQ(txns.size(), 3);
    EXPECT_EQ(txns.mid(0, 2), (QStringList{"Supplies $1,234.50", "Refund $0.00"}));
    // A foreign amount in its own currency.
    EXPECT_TRUE(txns.at(2).startsWith("Tools ") && !txns.at(2).contains('$')) << txns.at(2).toStdString();
    EXPECT_EQ(model.transactions().rows().at(1).amountColor, QColor("#1f6f5c"));
    EXPECT_EQ(model.transactionsTitle(), "TRANSACTIONS (3)");
    ASSERT_EQ(model.invoices().rows().size(), 2);
    EXPECT_EQ(model.invoices().rows().at(0).status, "Draft");
    EXPECT_EQ(model.invoices().rows().at(1).amount, "$2.50");

    // The first tile, $1,255, is 1,234.50 plus the foreign 20 and the zero refund, 1,254.50 in
    // magnitude rounded away from zero; the second, $3, is the paid invoice's 2.50.
    const QList<VendorDetailModel::Tile> tiles = model.tiles();
    ASSERT_EQ(tiles.size(), 2); // nothing owed: no Outstanding tile
    EXPECT_EQ(tiles.at(0).value, "$1,255");
    EXPECT_EQ(tiles.at(1).value, "$3"); // 2.5 rounds away from zero
    ASSERT_EQ(model.contactRows().size(), 1);
    EXPECT_EQ(model.contactRows().at(0).symbol, "globe");

    VendorDetailModel oak(*store, "v-2");
    // Oak's detail lists the OAK transaction but not Oak Cafe.
    ASSERT_EQ(oak.transactions().rows().size(), 1); // OAK, not Oak Cafe
}

TEST_F(VendorDetailTest, FollowsTheLedgerAndSaysWhenTheContactIsGone)
{
    plantPine();
    // Created with new and deleted at the end, after Escape has hidden it.
    auto *view = new VendorDetailView(*store, "v-1");
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    ASSERT_TRUE(view->transactionList());
    EXPECT_EQ(view->transactionList()->model()->rowCount(), 3);
    writeReviewScreenshot(view, QStringLiteral("vendor-detail"));

    // Edit and Merge with… replace the sheet with the vendor as stored.
    ASSERT_TRUE(view->moreMenu());
    // Index 1 of the more menu opens the merge sheet and index 0 the edit sheet; drain runs the
    // queued work before the sheet is read.
    view->moreMenu()->actions().at(1)->trigger();
    drain();
    ASSERT_TRUE(store->sheet());
    EXPECT_EQ(store->sheet()->kind(), AppSheet::Kind::mergeVendor);
    EXPECT_EQ(store->sheet()->vendor()->id, "v-1");
    view->moreMenu()->actions().at(0)->trigger();
    drain();
    EXPECT_EQ(store->sheet()->kind(), AppSheet::Kind::vendorEdit);

    // An overdue invoice means something is owed, so a third tile appears.
    plant(
        [](AppData &d) { d.invoices.append(invoice("i-4", "Pine Hardware", Invoice::Status::Overdue, 10)); });
    EXPECT_EQ(view->model().tiles().size(), 3);
    // Once the contact is deleted, the view falls back to a generic title and hides the more
    // button, and Escape still closes it.
    store->deleteContact("v-1");
    EXPECT_EQ(view->titleLabel()->text(), "Contact");
    EXPECT_FALSE(view->moreButton()->isVisible());
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(view->isVisible());
    delete view;
}

} // namespace
} // namespace kestova::test
