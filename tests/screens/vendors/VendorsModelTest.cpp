/*
 * Tests the list model behind the vendors screen. It covers the filter chips with their counts,
 * card figures and sort order, the contact line, the actions that fill the store's sheet slot, and
 * change notifications. It also checks that cards kept up to date through a random run of
 * transaction edits always match cards built afresh. shownNames and chipLabels flatten the shown
 * cards and the chips, with a "*" on the selected chip, so each state compares as one list.
 */
#include "VendorsTestSupport.h"

#include "kestova/screens/vendors/VendorsModel.h"

#include <QRandomGenerator>
#include <QSignalSpy>

namespace kestova::test {
namespace {

class VendorsModelTest : public VendorsTest {
protected:
    // Reads the cards in display order, so the result reflects both filtering and sorting.
    QStringList shownNames(const VendorsModel &model) const
    {
        QStringList names;
        for (int row = 0; row < model.shownCount(); ++row)
            names.append(model.cardAt(row).name);
        return names;
    }
    QStringList chipLabels(const VendorsModel &model) const
    {
        QStringList labels;
        for (const VendorsModel::Chip &chip : model.chips())
            labels.append(chip.label + (chip.selected ? QStringLiteral("*") : QString()));
        return labels;
    }
};

TEST_F(VendorsModelTest, EmptyLedgerShowsAllZeroAndTheEmptyState)
{
    VendorsModel model(*store);
    // Only the All chip exists with nothing planted, and it starts selected.
    EXPECT_EQ(chipLabels(model), QStringList{"All (0)*"});
    EXPECT_TRUE(model.emptyStateShown());
    model.addContact();
    ASSERT_TRUE(store->sheet());
    EXPECT_EQ(store->sheet()->kind(), AppSheet::Kind::vendorNew);
}

TEST_F(VendorsModelTest, CardsCarryFiguresAndSortByTheirSumInLedgerOrderForTies)
{
    plant([](AppData &d) {
        d.vendors = {vendor("v-1", "Quiet", Type::Other), vendor("v-2", "Acme"),
                     vendor("v-3", "Beta Labs", Type::Client), vendor("v-4", "Zero One", Type::Client),
                     vendor("v-5", "Tie Two")};
        // "ACME Corp" counts toward Acme along with "Acme", so a merchant beginning with the
        // card's name matches it, ignoring case.
        d.txns = {txn("t-1", "ACME Corp", -1234.5), txn("t-2", "Acme", 50), txn("t-3", "Tie Two", -10),
                  txn("t-4", "Zero One", -10)};
        d.invoices = {invoice("i-1", "Beta Labs", Invoice::Status::Paid, 0.4),
                      invoice("i-2", "Beta Labs", Invoice::Status::Overdue, 2000),
                      invoice("i-3", "Acme", Invoice::Status::Draft, 999)};
    });
    VendorsModel model(*store);
    // Zero One and Tie Two tie on 10 each and keep ledger order, v-4 before v-5; Quiet has no
    // activity and comes last.
    EXPECT_EQ(shownNames(model), (QStringList{"Beta Labs", "Acme", "Zero One", "Tie Two", "Quiet"}));

    const VendorsModel::Card beta = model.cardAt(0);
    EXPECT_EQ(beta.paid, "$0");
    EXPECT_FALSE(beta.paidPositive);
    EXPECT_EQ(beta.received, "$0");
    // Received is positive from the 0.4 paid invoice, even though it rounds to $0 in whole
    // dollars.
    EXPECT_TRUE(beta.receivedPositive); // 0.4 shows $0 in the cell's colour
    EXPECT_TRUE(beta.owedShown);
    // Only the overdue invoice is owed; the paid one counts as received.
    EXPECT_EQ(beta.owed, "$2,000");
    // With no transactions the count text is empty rather than "0 txns".
    EXPECT_EQ(beta.countText, "");
    const VendorsModel::Card acme = model.cardAt(1);
    // 1234.5 rounds to $1,235; the +50 transaction is not paid money.
    EXPECT_EQ(acme.paid, "$1,235");
    // Acme's only invoice is a draft, so nothing is shown as owed.
    EXPECT_FALSE(acme.owedShown);
    EXPECT_EQ(acme.countText, "2 txns");
    EXPECT_EQ(model.cardAt(2).countText, "1 txn");
}

TEST_F(VendorsModelTest, ContactLineTable)
{
    const struct {
        const char *email, *phone, *address, *line;
    } cases[] = {
        {"a@b.co", "555", "1 Main", "a@b.co \u00b7 555"},
        {"", "555", "1 Main", "555"},
        {"a@b.co", "", "", "a@b.co"},
        {"", "", "1 Main", "1 Main"},
        {"", "", "", ""},
    };
    // Email and phone join with a middle dot, and the address appears only when both are empty.
    // The website is set every time but never shows.
    for (const auto &c : cases) {
        Vendor v = vendor("v", "V");
        v.details->email = QString::fromUtf8(c.email);
        v.details->phone = QString::fromUtf8(c.phone);
        v.details->address = QString::fromUtf8(c.address);
        v.details->website = QStringLiteral("https://example.com");
        EXPECT_EQ(VendorsModel::contactLine(v), QString::fromUtf8(c.line));
    }
}

TEST_F(VendorsModelTest, ChipsFilterByTypeAndAnEmptiedFilterStaysUntilAllIsChosen)
{
    plant([](AppData &d) {
        d.vendors = {vendor("v-1", "One"), vendor("v-2", "Two", Type::Client), vendor("v-3", "Three"),
                     vendor("v-4", "Four", Type::Client), vendor("v-5", "Five", Type::Subscription)};
    });
    VendorsModel model(*store);
    // Chips appear only for types that have cards, after All and in a fixed order, each with its
    // count.
    EXPECT_EQ(chipLabels(model), (QStringList{"All (5)*", "Vendor (2)", "Client (2)", "Subscription (1)"}));
    model.selectFilter(Type::Client);
    EXPECT_EQ(shownNames(model), (QStringList{"Two", "Four"}));
    EXPECT_EQ(chipLabels(model), (QStringList{"All (5)", "Vendor (2)", "Client (2)*", "Subscription (1)"}));
    // Choosing the selected chip again keeps the filter; it does not switch back to All.
    model.selectFilter(Type::Client); // again: stays
    EXPECT_EQ(model.filter(), Type::Client);

    model.selectFilter(Type::Subscription);
    // Removing the only Subscription card drops its chip. The filter stays on Subscription, so the
    // empty state shows even though All still has four.
    model.removeContact("v-5");
    EXPECT_EQ(store->toast(), "Contact removed");
    EXPECT_TRUE(model.emptyStateShown());
    EXPECT_EQ(chipLabels(model), (QStringList{"All (4)", "Vendor (2)", "Client (2)"}));
    // nullopt is the All filter.
    model.selectFilter(std::nullopt);
    EXPECT_EQ(model.shownCount(), 4);
}

TEST_F(VendorsModelTest, ActionsPutTheCardsVendorInTheSheetSlot)
{
    plant([](AppData &d) { d.vendors = {vendor("v-1", "One")}; });
    VendorsModel model(*store);
    const struct {
        void (VendorsModel::*intent)(const QString &);
        AppSheet::Kind kind;
    } cases[] = {{&VendorsModel::openDetail, AppSheet::Kind::vendorDetail},
                 {&VendorsModel::editContact, AppSheet::Kind::vendorEdit},
                 {&VendorsModel::mergeWith, AppSheet::Kind::mergeVendor}};
    for (const auto &c : cases) {
        // The slot is cleared first so each case checks only the sheet its own intent opened.
        store->setSheet(std::nullopt);
        (model.*c.intent)("v-1");
        ASSERT_TRUE(store->sheet());
        EXPECT_EQ(store->sheet()->kind(), c.kind);
        EXPECT_EQ(store->sheet()->vendor()->name, "One");
    }
    store->setSheet(std::nullopt);
    // An unknown id opens nothing.
    model.openDetail("v-gone");
    EXPECT_FALSE(store->sheet());
}

TEST_F(VendorsModelTest, FollowsOnlyVendorTransactionAndInvoiceChanges)
{
    plant([](AppData &d) { d.vendors = {vendor("v-1", "Acme")}; });
    VendorsModel model(*store);
    QSignalSpy changed(&model, &VendorsModel::changed);
    // A settings-only change emits nothing.
    plant([](AppData &d) { d.settings.company = QStringLiteral("Elsewhere Inc"); });
    EXPECT_EQ(changed.count(), 0);
    plant([](AppData &d) {
        d.txns.append(txn("t-1", "Acme", -5));
        d.invoices.append(invoice("i-1", "Acme", Invoice::Status::Sent, 7));
        d.vendors.append(vendor("v-2", "Beta"));
    });
    // Three parts changed in one plant, and the model refreshes once.
    EXPECT_EQ(changed.count(), 1); // one refresh for three parts
    // $5 comes from the -5 transaction, and the Sent invoice counts as owed at $7.
    EXPECT_EQ(model.cardAt(0).paid, "$5");
    EXPECT_EQ(model.cardAt(0).owed, "$7");
}

TEST_F(VendorsModelTest, CardsFollowingEditsShowWhatFreshCardsShow)
{
    // One transaction added, edited or deleted at a time, with names that
    // are a card's name, begin one or are begun by one: the cards that
    // follow the edits show the figures and order of cards built afresh.
    plant([](AppData &d) {
        d.vendors = {vendor("v-1", "Acme"), vendor("v-2", "Acme Hardware"), vendor("v-3", "Blue Bottle"),
                     vendor("v-4", "Zed"), vendor("v-5", "Caf\u00e9 Nord")};
        d.invoices = {invoice("i-1", "Acme", Invoice::Status::Paid, 40),
                      invoice("i-2", "Zed", Invoice::Status::Sent, 15)};
        // Even steps go to Zed and odd steps to ACME, at -2.5, -5 and so on down to -30.
        for (int i = 0; i < 12; ++i)
            d.txns.append(txn(QStringLiteral("t%1").arg(i),
                              i % 2 ? QStringLiteral("ACME") : QStringLiteral("Zed"), -2.5 * (i + 1)));
    });
    VendorsModel followed(*store);
    // The names hit cards exactly, by case, as prefixes of longer merchants and as shorter stems.
    // They include a decomposed é beside the card's precomposed one; the test only demands that
    // following and fresh cards agree.
    const char *names[] = {"Acme",
                           "acme hardware store",
                           "Acm",
                           "Blue Bottle Coffee",
                           "zed",
                           "Nowhere",
                           "Cafe\u0301 Nord",
                           "Caf\u00e9 Nord Annex",
                           "Blue"};
    // A fixed seed makes the 80 steps repeat exactly, so a failing step can be reproduced.
    QRandomGenerator random(58);
    const auto cards = [](const VendorsModel &model) {
        QStringList shown;
        for (int row = 0; row < model.shownCount(); ++row) {
            const VendorsModel::Card c = model.cardAt(row);
            shown.append(c.id + QLatin1Char('|') + c.countText + QLatin1Char('|') + c.paid +
                         QLatin1Char('|') + c.received + QLatin1Char('|') + c.owed + QLatin1Char('|') +
                         QString::number(c.paidPositive));
        }
        return shown;
    };
    for (int step = 0; step < 80; ++step) {
        const QList<Transaction> &now = store->data().txns;
        // The picked transaction is copied, so changing t before saving does not touch the store's
        // list.
        Transaction t = now.isEmpty() ? txn(QStringLiteral("x"), QStringLiteral("Acme"), -1)
                                      : now.at(random.bounded(int(now.size())));
        // When nothing is left the step must add; otherwise it adds, edits or deletes with equal
        // odds.
        switch (now.isEmpty() ? 0 : random.bounded(3)) {
        case 0:
            t.id = QStringLiteral("n%1").arg(step);
            t.merchant = QString::fromUtf8(names[random.bounded(int(std::size(names)))]);
            // Two times in three the new amount is a spend from 0 to -9.75 in quarters; otherwise
            // it is +7 of income.
            t.amount = random.bounded(3) ? -0.25 * random.bounded(40) : 7.0;
            // The add passes true with a new id; the edit below passes false and keeps the picked
            // id.
            store->saveTransaction(t, true);
            break;
        case 1:
            t.merchant = QString::fromUtf8(names[random.bounded(int(std::size(names)))]);
            // Quarters add up exactly in any order.
            t.amount = -0.25 * random.bounded(100);
            store->saveTransaction(t, false);
            break;
        default:
            store->deleteTransaction(t.id);
        }
        VendorsModel fresh(*store);
        // The strings compare order, counts, displayed figures and sign. The sums, which the
        // strings round away, are then compared within 1e-9.
        ASSERT_EQ(cards(followed), cards(fresh)) << step;
        for (int row = 0; row < fresh.shownCount(); ++row)
            ASSERT_NEAR(followed.cardAt(row).sum, fresh.cardAt(row).sum, 1e-9) << step;
    }
}

} // namespace
} // namespace kestova::test
