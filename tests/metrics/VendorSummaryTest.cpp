/*
 * Tests how transaction merchants and invoice clients are attributed to vendor cards.
 * vendorMatchForm turns a name into a comparison form, vendorNameAttributes says whether a
 * candidate may belong to a card name, and vendorNameOwner or VendorClaims::ownerOf picks the one
 * card that counts it. VendorAttribution is built from transactions and invoices and summarizes a
 * vendor list into per-card counts and paid, received and owed totals. VendorSummary::of gives the
 * same summary for one card. A seeded random test compares the grouped lookups with a plain walk
 * over the card keys.
 */
#include "kestova/metrics/VendorSummary.h"
#include "kestova/model/Invoice.h"
#include "kestova/model/Transaction.h"

#include <gtest/gtest.h>

#include <random>

using namespace Qt::StringLiterals;

using namespace kestova;

namespace {

// Only merchant and amount are set, since the attribution tests read just these.
Transaction merchantTxn(const QString &merchant, double amount)
{
    Transaction t;
    t.merchant = merchant;
    t.amount = amount;
    return t;
}

// A single line of qty at rate; the 2 x 50 at 10 % case expects total() to give 110, tax included.
Invoice clientInvoice(const QString &client, Invoice::Status status, double qty, double rate,
                      double taxRate = 0)
{
    Invoice inv;
    inv.client = client;
    inv.status = status;
    inv.taxRate = taxRate;
    inv.items = {Invoice::LineItem{QString(), QStringLiteral("Work"), qty, rate}};
    return inv;
}

Vendor vendor(const QString &name)
{
    Vendor v;
    v.id = QStringLiteral("v-") + name;
    v.name = name;
    return v;
}

// Both sides go through vendorMatchForm first, just as the keys do below.
bool belongs(const QString &vendorName, const QString &candidate)
{
    return vendorNameAttributes(vendorMatchForm(vendorName), vendorMatchForm(candidate));
}

} // namespace

TEST(VendorSummary, AttributionRuleTable)
{
    // A base e followed by a combining mark, kept apart from the precomposed form.
    const QString decomposedE = QStringLiteral("e\u0301");
    const struct {
        const char *vendor;
        QString candidate;
        bool belongs;
    } cases[] = {
        // Keys under 4 characters match only when equal.
        {"Zed", QStringLiteral("ZED"), true},
        {"Zed", QStringLiteral("Zed Corp"), false},
        {"Zed", QStringLiteral("zed "), false},
        {"Oak", QStringLiteral("Oak Cafe"), false},
        // Prefixes either way from 4 characters on, on both sides.
        {"Acme", QStringLiteral("ACME"), true},
        {"Acme", QStringLiteral("Acme Corp Ltd"), true},
        {"Acme", QStringLiteral(" Acme"), false},
        {"Acme", QStringLiteral("Acm"), false},
        {"Pine Hardware", QStringLiteral("Pine"), true},
        {"Pine Hardware", QStringLiteral("P"), false},
        {"Pine", QStringLiteral("Pine Hardware"), true},
        // An unnamed receipt lands only on an unnamed card.
        {"Pine Hardware", QString(), false},
        {"", QString(), true},
        {"", QStringLiteral("Pine"), false},
        // Canonically equivalent text is equal; a key never cuts a character.
        {"Café Roma", QStringLiteral("CAF") + QStringLiteral("E\u0301 ROMA"), true},
        {"Cafe", QStringLiteral("Caf") + decomposedE + QStringLiteral(" Bar"), false},
        {"Cafe", QStringLiteral("Cafe\u0331 Bar"), false},
        {"Cafe", QStringLiteral("Cafe Bar"), true},
        // Characters, not code units: four emoji are four characters.
        {"\U0001F34E\U0001F34E\U0001F34E\U0001F34E",
         QStringLiteral("\U0001F34E\U0001F34E\U0001F34E\U0001F34E Co"), true},
    };
    // A leading or trailing space, as in "zed " and " Acme", makes a non-match, so spaces are not
    // trimmed.
    for (const auto &c : cases)
        EXPECT_EQ(belongs(QString::fromUtf8(c.vendor), c.candidate), c.belongs)
            << c.vendor << " / " << c.candidate.toStdString();
}

// Of the cards a name is attributed to, one counts it: the card of that name,
// else the longest card name it begins with, else the shortest that begins
// with it; the first in list order among equals.
TEST(VendorSummary, EachNameCountsOnTheClosestCard)
{
    // Ties go to the earlier card, so harbor at index 2 wins over HARBOR at 6. The three Pine
    // Hardware cards exercise the shortest-name rule.
    const QStringList cards = {
        u"Harbor Stationers"_s,   u"Harbor Stationers Supply"_s, u"harbor"_s, u"Pine Hardware Store"_s,
        u"Pine Hardware Depot"_s, u"Pine Hardware Co"_s,         u"HARBOR"_s, u"Zed"_s};
    QStringList keys;
    for (const QString &name : cards)
        keys.append(vendorMatchForm(name));
    QList<Vendor> vendors;
    for (const QString &name : cards)
        vendors.append(vendor(name));
    // Built from the same cards, so each case checks ownerOf against vendorNameOwner on the key
    // list.
    const VendorClaims claims(vendors);
    const struct {
        QString candidate;
        qsizetype owner;
    } cases[] = {
        {u"Harbor Stationers"_s, 0},
        {u"HARBOR STATIONERS SUPPLY"_s, 1},
        {u"Harbor Stationers Supply #2"_s, 1},
        {u"Harbor Stationers #2"_s, 0},
        {u"Harbor Stat"_s, 2}, // "harbor" begins it: a card it begins with comes first
        {u"Harbor"_s, 2},      // two cards of the name: the first
        {u"Pine"_s, 5},        // the shortest name that begins with it
        {u"Pine Hardware"_s, 5},
        {u"Pine Hardware Store 7"_s, 3},
        {u"Zed"_s, 7},
        {u"Zed Corp"_s, -1}, // a card name under 4 characters counts only itself
        {u"Nobody"_s, -1},
    };
    for (const auto &c : cases) {
        const QString form = vendorMatchForm(c.candidate);
        EXPECT_EQ(vendorNameOwner(keys, form), c.owner) << c.candidate.toStdString();
        EXPECT_EQ(claims.ownerOf(form), c.owner) << c.candidate.toStdString();
    }
    // An empty claims set owns nothing.
    EXPECT_EQ(VendorClaims().ownerOf(u"harbor"_s), -1);
}

TEST(VendorSummary, FiguresFromTransactionsAndInvoices)
{
    // Acme, ACME and the zero Acme row give Acme three rows but only 100 paid. Acme Corp and Acme
    // Corp Ltd go to the longer Acme Corp card for 20.5 + 1.25 = 21.75. The empty merchant lands
    // on the unnamed card.
    const QList<Transaction> txns = {
        merchantTxn(QStringLiteral("Acme"), -100),     merchantTxn(QStringLiteral("Acme Corp"), -20.5),
        merchantTxn(QStringLiteral("ACME"), 300), // income: counted, no figure
        merchantTxn(QStringLiteral("Acme"), 0),        merchantTxn(QString(), -999),
        merchantTxn(QStringLiteral("Beta"), -7),       merchantTxn(QStringLiteral("Acme Corp Ltd"), -1.25),
        merchantTxn(QStringLiteral("Bolt Works"), -3), // printed short
    };
    // Received sums Paid totals, and owed sums Sent and Overdue; drafts count in neither. Acme
    // gets 110 received and 40 owed, and Acme Corp gets 5 owed.
    const QList<Invoice> invoices = {
        clientInvoice(QStringLiteral("acme"), Invoice::Status::Paid, 2, 50, 10),    // 110
        clientInvoice(QStringLiteral("Acme"), Invoice::Status::Sent, 1, 40),        // owed
        clientInvoice(QStringLiteral("Acme Corp"), Invoice::Status::Overdue, 1, 5), // owed
        clientInvoice(QStringLiteral("Acme"), Invoice::Status::Draft, 1, 1000),
        clientInvoice(QString(), Invoice::Status::Paid, 1, 1000),
    };
    const QList<Vendor> vendors = {vendor(QStringLiteral("Acme")), vendor(QStringLiteral("Acme Corp")),
                                   vendor(QString()), vendor(QStringLiteral("Nobody")),
                                   vendor(QStringLiteral("Bolt Works Supply"))};
    // Built once from all rows. summarize then returns one summary per vendor, in the given order.
    VendorAttribution attribution(txns, invoices);
    const QList<VendorSummary> cards = attribution.summarize(vendors);
    ASSERT_EQ(cards.size(), 5);

    const VendorSummary &acme = cards[0];
    EXPECT_EQ(acme.vendor.name, QStringLiteral("Acme"));
    EXPECT_EQ(acme.transactionCount, 3);
    EXPECT_DOUBLE_EQ(acme.totalPaid, 100);
    EXPECT_DOUBLE_EQ(acme.totalReceived, 110);
    EXPECT_DOUBLE_EQ(acme.totalOwed, 40);

    // Acme Corp's names count on Acme Corp only, not also on Acme.
    const VendorSummary &corp = cards[1];
    EXPECT_EQ(corp.transactionCount, 2);
    EXPECT_DOUBLE_EQ(corp.totalPaid, 21.75);
    EXPECT_DOUBLE_EQ(corp.totalOwed, 5);

    const VendorSummary &unnamed = cards[2];
    EXPECT_EQ(unnamed.transactionCount, 1);
    EXPECT_DOUBLE_EQ(unnamed.totalPaid, 999);
    EXPECT_DOUBLE_EQ(unnamed.totalReceived, 1000);

    EXPECT_EQ(cards[3].transactionCount, 0);
    EXPECT_EQ(cards[3].figureSum(), 0.0);
    EXPECT_EQ(cards[4].transactionCount, 1);
    EXPECT_DOUBLE_EQ(cards[4].totalPaid, 3);
    // Called with the raw name, ownerOf is expected to answer with the card index.
    EXPECT_EQ(attribution.ownerOf(QStringLiteral("ACME CORP LTD")), 1);
    EXPECT_EQ(attribution.ownerOf(QStringLiteral("Beta")), -1);

    // Beta has no card among these: as the last card it counts its own.
    const VendorSummary single = VendorSummary::of(vendor(QStringLiteral("Beta")), vendors, txns, invoices);
    EXPECT_EQ(single.vendor.name, QStringLiteral("Beta"));
    EXPECT_EQ(single.transactionCount, 1);
    EXPECT_DOUBLE_EQ(single.totalPaid, 7);
    // Summarized among all the cards, Acme Corp keeps exactly its own two rows.
    EXPECT_EQ(VendorSummary::of(vendors[1], vendors, txns, invoices).transactionCount, 2);
    // An attribution built with no rows gives every card a count of zero.
    EXPECT_EQ(VendorAttribution().summarize(vendors).value(0).transactionCount, 0);
}

// The grouped lookups give what a walk over the cards per name gives, also
// over long runs of names sharing a prefix, cards of equal names and names
// with combining marks; and each transaction counts on one card at most.
TEST(VendorSummary, GroupedLookupsEqualTheWalkPerName)
{
    // The stems mix case variants, keys under and over four characters, composed and decomposed
    // accents, an empty name and card-name prefixes.
    const QStringList stems = {
        QStringLiteral("Acme"), QStringLiteral("Acme Corp"),      QStringLiteral("acme co"),
        QStringLiteral("Ac"),   QStringLiteral("Café"),           QStringLiteral("Cafe\u0301"),
        QStringLiteral("Cafe"), QStringLiteral("Cafe\u0331 Bar"), QStringLiteral(""),
        QStringLiteral("Zed"),  QStringLiteral("Bolt"),           QStringLiteral("Bolt Works Supply")};
    // The fixed seed makes the data, and any failure, repeatable.
    std::mt19937 random(7);
    QList<Transaction> txns;
    QList<Invoice> invoices;
    QList<Vendor> vendors;
    for (int i = 0; i < 600; ++i) {
        const QString stem = stems.at(qsizetype(random() % stems.size()));
        const int tail = int(random() % 120);
        // A tail under 40 of 120, about a third, keeps the bare stem. The rest add a number,
        // making long runs that share a prefix.
        const QString name = tail < 40 ? stem : stem + QStringLiteral(" ") + QString::number(tail);
        // Amounts run from -375 to 124.75 in steps of 0.25, so both expenses and income occur.
        txns.append(merchantTxn(name, double(int(random() % 2000) - 1500) / 4.0));
        if (i % 3 == 0)
            invoices.append(clientInvoice(name, Invoice::Status(random() % 4), 1, double(random() % 500)));
        if (i % 4 == 0) {
            // Every fourth row adds a card, and every eighth row uses the bare stem. When i % 24
            // == 4 the name is cut to half its code units, giving short and cut keys.
            const QString cardName = i % 8 == 0 ? stem : name;
            vendors.append(vendor(i % 24 == 4 ? cardName.left(cardName.size() / 2) : cardName));
        }
    }
    QStringList keys;
    for (const Vendor &v : std::as_const(vendors))
        keys.append(vendorMatchForm(v.name));
    // Reference totals: each row goes to the single owner vendorNameOwner picks, or to none.
    QList<double> paid(vendors.size()), received(vendors.size()), owed(vendors.size());
    QList<int> count(vendors.size());
    double spent = 0;
    double spentOnCards = 0;
    for (const Transaction &t : std::as_const(txns)) {
        // Counts every expense, whether or not a card owns it.
        spent += t.amount < 0 ? -t.amount : 0;
        const qsizetype owner = vendorNameOwner(keys, vendorMatchForm(t.merchant));
        if (owner < 0)
            continue;
        ++count[owner];
        paid[owner] += t.amount < 0 ? -t.amount : 0;
        spentOnCards += t.amount < 0 ? -t.amount : 0;
    }
    for (const Invoice &inv : std::as_const(invoices)) {
        const qsizetype owner = vendorNameOwner(keys, vendorMatchForm(inv.client));
        if (owner < 0)
            continue;
        // Paid adds to received, Draft is skipped, and any other status adds to owed.
        if (inv.status == Invoice::Status::Paid)
            received[owner] += inv.total();
        else if (inv.status != Invoice::Status::Draft)
            owed[owner] += inv.total();
    }
    VendorAttribution attribution(txns, invoices);
    const QList<VendorSummary> summaries = attribution.summarize(vendors);
    double paidOnCards = 0;
    for (qsizetype i = 0; i < vendors.size(); ++i) {
        const VendorSummary &s = summaries.at(i);
        EXPECT_EQ(s.transactionCount, count[i]) << s.vendor.name.toStdString();
        EXPECT_NEAR(s.totalPaid, paid[i], 1e-6) << s.vendor.name.toStdString();
        EXPECT_NEAR(s.totalReceived, received[i], 1e-6) << s.vendor.name.toStdString();
        EXPECT_NEAR(s.totalOwed, owed[i], 1e-6) << s.vendor.name.toStdString();
        paidOnCards += s.totalPaid;
    }
    // Equal sums show that no expense counts on two cards. The bound shows that no card counts
    // more than was spent.
    EXPECT_NEAR(paidOnCards, spentOnCards, 1e-6);
    EXPECT_LE(paidOnCards, spent + 1e-6);
}
