#include "kestova/metrics/VendorSummary.h"
#include "kestova/model/Invoice.h"
#include "kestova/model/Transaction.h"

#include <gtest/gtest.h>

#include <random>

using namespace kestova;

namespace {

Transaction merchantTxn(const QString &merchant, double amount)
{
    Transaction t;
    t.merchant = merchant;
    t.amount = amount;
    return t;
}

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

bool belongs(const QString &vendorName, const QString &candidate)
{
    return vendorNameAttributes(vendorMatchForm(vendorName), vendorMatchForm(candidate));
}

} // namespace

TEST(VendorSummary, AttributionRuleTable)
{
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
    for (const auto &c : cases)
        EXPECT_EQ(belongs(QString::fromUtf8(c.vendor), c.candidate), c.belongs)
            << c.vendor << " / " << c.candidate.toStdString();
}

TEST(VendorSummary, FiguresFromTransactionsAndInvoices)
{
    const QList<Transaction> txns = {
        merchantTxn(QStringLiteral("Acme"), -100), merchantTxn(QStringLiteral("Acme Corp"), -20.5),
        merchantTxn(QStringLiteral("ACME"), 300), // income: counted, no figure
        merchantTxn(QStringLiteral("Acme"), 0),    merchantTxn(QString(), -999),
        merchantTxn(QStringLiteral("Beta"), -7),
    };
    const QList<Invoice> invoices = {
        clientInvoice(QStringLiteral("acme"), Invoice::Status::Paid, 2, 50, 10),    // 110
        clientInvoice(QStringLiteral("Acme"), Invoice::Status::Sent, 1, 40),        // owed
        clientInvoice(QStringLiteral("Acme Corp"), Invoice::Status::Overdue, 1, 5), // owed
        clientInvoice(QStringLiteral("Acme"), Invoice::Status::Draft, 1, 1000),
        clientInvoice(QString(), Invoice::Status::Paid, 1, 1000),
    };
    const VendorAttribution attribution(txns, invoices);

    const VendorSummary acme = attribution.summarize(vendor(QStringLiteral("Acme")));
    EXPECT_EQ(acme.transactionCount, 4);
    EXPECT_DOUBLE_EQ(acme.totalPaid, 120.5);
    EXPECT_DOUBLE_EQ(acme.totalReceived, 110);
    EXPECT_DOUBLE_EQ(acme.totalOwed, 45);

    // Acme Corp also collects Acme's names (the key begins with them).
    const VendorSummary corp = attribution.summarize(vendor(QStringLiteral("Acme Corp")));
    EXPECT_EQ(corp.transactionCount, 4);
    EXPECT_DOUBLE_EQ(corp.totalPaid, 120.5);

    const VendorSummary unnamed = attribution.summarize(vendor(QString()));
    EXPECT_EQ(unnamed.transactionCount, 1);
    EXPECT_DOUBLE_EQ(unnamed.totalPaid, 999);
    EXPECT_DOUBLE_EQ(unnamed.totalReceived, 1000);

    const VendorSummary none = attribution.summarize(vendor(QStringLiteral("Nobody")));
    EXPECT_EQ(none.transactionCount, 0);
    EXPECT_EQ(none.figureSum(), 0.0);
    EXPECT_EQ(VendorAttribution().summarize(vendor(QStringLiteral("Acme"))).transactionCount, 0);

    const VendorSummary single = VendorSummary::of(vendor(QStringLiteral("Beta")), txns, invoices);
    EXPECT_EQ(single.vendor.name, QStringLiteral("Beta"));
    EXPECT_EQ(single.transactionCount, 1);
    EXPECT_DOUBLE_EQ(single.totalPaid, 7);
}

// The grouped lookups give what a walk over the ledger per vendor gives,
// also over long runs of names sharing a prefix and names with combining marks.
TEST(VendorSummary, GroupedLookupsEqualTheWalkPerVendor)
{
    const QStringList stems = {
        QStringLiteral("Acme"), QStringLiteral("Acme Corp"),      QStringLiteral("acme co"),
        QStringLiteral("Ac"),   QStringLiteral("Café"),           QStringLiteral("Cafe\u0301"),
        QStringLiteral("Cafe"), QStringLiteral("Cafe\u0331 Bar"), QStringLiteral(""),
        QStringLiteral("Zed"),  QStringLiteral("Bolt"),           QStringLiteral("Bolt Works Supply")};
    std::mt19937 random(7);
    QList<Transaction> txns;
    QList<Invoice> invoices;
    QList<Vendor> vendors;
    for (int i = 0; i < 600; ++i) {
        const QString stem = stems.at(qsizetype(random() % stems.size()));
        const int tail = int(random() % 120);
        const QString name = tail < 40 ? stem : stem + QStringLiteral(" ") + QString::number(tail);
        txns.append(merchantTxn(name, double(int(random() % 2000) - 1500) / 4.0));
        if (i % 3 == 0)
            invoices.append(clientInvoice(name, Invoice::Status(random() % 4), 1, double(random() % 500)));
        if (i % 4 == 0)
            vendors.append(vendor(i % 8 == 0 ? stem : name));
    }
    const VendorAttribution attribution(txns, invoices);
    for (const Vendor &v : std::as_const(vendors)) {
        const QString key = vendorMatchForm(v.name);
        double paid = 0, received = 0, owed = 0;
        int count = 0;
        for (const Transaction &t : std::as_const(txns)) {
            if (!vendorNameAttributes(key, vendorMatchForm(t.merchant)))
                continue;
            ++count;
            paid += t.amount < 0 ? -t.amount : 0;
        }
        for (const Invoice &inv : std::as_const(invoices)) {
            if (!vendorNameAttributes(key, vendorMatchForm(inv.client)))
                continue;
            if (inv.status == Invoice::Status::Paid)
                received += inv.total();
            else if (inv.status != Invoice::Status::Draft)
                owed += inv.total();
        }
        const VendorSummary s = attribution.summarize(v);
        EXPECT_EQ(s.transactionCount, count) << v.name.toStdString();
        EXPECT_NEAR(s.totalPaid, paid, 1e-6) << v.name.toStdString();
        EXPECT_NEAR(s.totalReceived, received, 1e-6) << v.name.toStdString();
        EXPECT_NEAR(s.totalOwed, owed, 1e-6) << v.name.toStdString();
    }
}
