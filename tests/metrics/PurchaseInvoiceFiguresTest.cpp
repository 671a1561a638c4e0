// An invoice made from an expense receipt documents a purchase: whatever its
// status, it is no revenue collected, paid this month, outstanding or
// overdue, and no money a contact paid or owes. The expense that books the
// purchase still counts, and a report's invoice figures agree with its own
// profit and loss.
#include "kestova/metrics/Metrics.h"
#include "kestova/metrics/ReportFigures.h"
#include "kestova/metrics/VendorSummary.h"
#include "kestova/model/AppData.h"

#include <gtest/gtest.h>

using namespace kestova;
using namespace Qt::StringLiterals;

namespace {

Invoice invoiceOf(const QString &id, const QString &client, Invoice::Status status, double amount,
                  std::optional<QString> purchaseOf = std::nullopt)
{
    Invoice inv;
    inv.id = id;
    inv.number = id.toUpper();
    inv.client = client;
    inv.issueDate = inv.dueDate = u"2026-03-05"_s;
    inv.status = status;
    if (status == Invoice::Status::Paid)
        inv.paidDate = u"2026-03-05"_s;
    inv.items = {{u"l"_s, u"Work"_s, 1, amount}};
    inv.purchaseTxnId = std::move(purchaseOf);
    return inv;
}

Transaction txnOf(const QString &id, const QString &merchant, double amount)
{
    Transaction t;
    t.id = id;
    t.date = u"2026-03-05"_s;
    t.merchant = merchant;
    t.category = amount < 0 ? u"Office"_s : u"Revenue"_s;
    t.amount = amount;
    return t;
}

// One hardware-store receipt with its Paid invoice to "Client", two more
// receipts' invoices left Sent and Overdue, and one client's invoice paid
// (with the revenue its payment booked) and one sent.
AppData ledger()
{
    AppData data = AppData::empty();
    data.txns = {txnOf(u"t-hw"_s, u"Harbour Hardware"_s, -31.84), txnOf(u"t-a"_s, u"Timber Yard"_s, -10),
                 txnOf(u"t-b"_s, u"Paint Depot"_s, -20), txnOf(u"t-rev"_s, u"Northwind \u2014 K-1"_s, 100)};
    data.invoices = {
        invoiceOf(u"inv-hw"_s, u"Client"_s, Invoice::Status::Paid, 31.84, u"t-hw"_s),
        invoiceOf(u"inv-a"_s, u"Client"_s, Invoice::Status::Sent, 10, u"t-a"_s),
        invoiceOf(u"inv-b"_s, u"Client"_s, Invoice::Status::Overdue, 20, QString()),
        invoiceOf(u"inv-k1"_s, u"Northwind"_s, Invoice::Status::Paid, 100),
        invoiceOf(u"inv-k2"_s, u"Northwind"_s, Invoice::Status::Sent, 50),
    };
    return data;
}

} // namespace

TEST(PurchaseInvoiceFigures, RevenueAndOverviewCountClientsInvoicesOnly)
{
    const Metrics m(ledger(), u"2026-03"_s, QDateTime(QDate(2026, 3, 20), QTime(12, 0), QTimeZone::utc()));
    EXPECT_DOUBLE_EQ(m.paidThisMonth, 100);
    EXPECT_DOUBLE_EQ(m.outstanding, 50);
    EXPECT_EQ(m.overdueCount, 0);
    EXPECT_EQ(m.invoices.size(), 5) << "every invoice is still listed";
    EXPECT_DOUBLE_EQ(m.cur.rev, 100);
    EXPECT_DOUBLE_EQ(m.cur.spend, 61.84);
}

TEST(PurchaseInvoiceFigures, AReportsInvoicesAgreeWithItsProfitAndLoss)
{
    for (const ReportPeriod period : allCases<ReportPeriod>()) {
        const ReportFigures f = ReportFigures::compute(ledger(), period, QDate(2026, 3, 20));
        EXPECT_DOUBLE_EQ(f.revenue, 100) << rawValue(period).toStdString();
        EXPECT_DOUBLE_EQ(f.collectedTotal, f.revenue) << rawValue(period).toStdString();
        EXPECT_DOUBLE_EQ(f.outstandingTotal, 50) << rawValue(period).toStdString();
        EXPECT_EQ(f.issued, 2) << rawValue(period).toStdString() << ": the purchases were issued to nobody";
        EXPECT_DOUBLE_EQ(f.expenses, 61.84) << rawValue(period).toStdString();
    }
}

TEST(PurchaseInvoiceFigures, NoContactReceivedOrOwesAPurchase)
{
    const AppData data = ledger();
    Vendor client;
    client.id = u"v-client"_s;
    client.name = u"Client"_s;
    client.type = Vendor::VendorType::Client;
    Vendor northwind = client;
    northwind.id = u"v-nw"_s;
    northwind.name = u"Northwind"_s;
    const QList<Vendor> cards = {client, northwind};
    const VendorSummary purchases = VendorSummary::of(client, cards, data.txns, data.invoices);
    EXPECT_DOUBLE_EQ(purchases.totalReceived, 0);
    EXPECT_DOUBLE_EQ(purchases.totalOwed, 0);
    const VendorSummary clients = VendorSummary::of(northwind, cards, data.txns, data.invoices);
    EXPECT_DOUBLE_EQ(clients.totalReceived, 100);
    EXPECT_DOUBLE_EQ(clients.totalOwed, 50);
}
