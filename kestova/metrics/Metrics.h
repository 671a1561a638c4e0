#pragma once

#include "kestova/metrics/BudgetRow.h"
#include "kestova/metrics/CategorySlice.h"
#include "kestova/metrics/MonthPoint.h"
#include "kestova/metrics/ProdSeriesPoint.h"
#include "kestova/metrics/ProductRow.h"
#include "kestova/model/Invoice.h"
#include "kestova/model/Subscription.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

namespace kestova {

struct AppData;
class MonthColumn;

// The figures of one selected month, computed from the whole ledger in one
// pass. Pure: it reads only its arguments, so the store may cache it until
// the ledger, the month or the day changes. Amounts count as stored, whatever
// a transaction's currency; positive amounts are revenue, negative spend.
struct Metrics {
    // Product sales of the selected month, over all products.
    struct ProductSales {
        double net = 0;
        double gross = 0;
        qint64 units = 0;
    };

    // All zeros and empty lists; for callers that build figures by hand.
    Metrics() = default;
    // `month` is a "yyyy-MM" key. `now` places the window when the key cannot
    // be read and, with `timeZone` (the user's day), the days until each
    // subscription renews. `months`, when given and built for the ledger's
    // transactions, saves reading each transaction's date; the figures are
    // the same without it.
    Metrics(const AppData &data, const QString &month, const QDateTime &now,
            const QTimeZone &timeZone = QTimeZone::systemTimeZone(), const MonthColumn *months = nullptr);

    QList<MonthPoint> series;  // the six months ending at the selected one, oldest first
    MonthPoint cur;            // the selected month
    MonthPoint prev;           // the month before (empty texts and zeros without one)
    double cash = 0;           // start balance + every transaction + the window's product net
    double runway = 0;         // cash ÷ avgSpend, 0 without spend
    double avgSpend = 0;       // mean spend of the window's last three months
    QList<CategorySlice> cats; // the selected month's spend per category, largest first
    double totalSpend = 0;
    QList<Subscription> subs; // ledger order
    double subsMonthly = 0;
    qint64 subsCount = 0;
    QList<Subscription> dueSorted; // fewest days until renewal first; ties keep ledger order
    QString dueSoon;               // "Hosting in 3d", or "—" without subscriptions
    double deductibleYTD = 0;      // every deductible expense, whatever its date
    double ytdProfit = 0;          // revenue − spend over the six months of the window
    double qProfit = 0;            // the same over the last three
    QList<BudgetRow> budgetRows;   // ledger order
    ProductSales prodCur;
    double prodPrevNet = 0;
    qint64 prodMomPct = 0;
    double prodNetTotal = 0;
    QList<ProdSeriesPoint> prodSeries;
    QList<ProductRow> productRows; // highest net of the month first; ties keep ledger order
    QList<Invoice> invoices;       // ledger order
    double outstanding = 0;        // "Sent" and "Overdue" totals
    double paidThisMonth = 0;      // "Paid" with a paid date in the selected month
    qint64 overdueCount = 0;
};

// ratio × 100 rounded to the nearest whole number, halves away from zero,
// clamped to the 64-bit range (NaN gives 0).
qint64 roundedPercent(double ratio);

} // namespace kestova
