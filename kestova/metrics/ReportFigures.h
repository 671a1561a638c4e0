#pragma once

#include "kestova/metrics/ReportPeriod.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace kestova {

struct AppData;

// Every number of the financial report for one period, computed in one pass
// over the ledger and kept as plain values, so a snapshot can be painted on
// another thread.
struct ReportFigures {
    // One expense category: its name exactly as stored and its positive total.
    struct CatTotal {
        QString name;
        double amount = 0;
        bool operator==(const CatTotal &) const = default;
    };
    // One month of the cash-flow chart; expenses are positive.
    struct CashFlowRow {
        QString label; // "Jan" .. "Dec"
        double rev = 0;
        double exp = 0;
        bool operator==(const CashFlowRow &) const = default;
    };

    static constexpr int maxCategories = 8;

    ReportPeriod period = ReportPeriod::month;
    QString today; // "yyyy-MM-dd", UTC

    double revenue = 0;             // sum of the positive amounts
    double expenses = 0;            // sum of the magnitudes of the negative amounts
    QList<CatTotal> categoryTotals; // at most eight, largest first
    double deductibleTotal = 0;     // deductible expenses only, as magnitudes
    int deductibleCount = 0;
    int issued = 0;                  // invoices issued in the period, any status
    double collectedTotal = 0;       // paid invoices
    double outstandingTotal = 0;     // sent and overdue invoices
    QList<CashFlowRow> cashFlowRows; // the six months ending this month, whatever the period

    double netProfit() const { return revenue - expenses; }
    // A quarter of the period's profit, rounded halves away from zero; 0 without profit.
    double setAside() const;
    // What a category's share is taken of: the expenses, or 1 when there are none.
    double categoryBase() const { return expenses > 0 ? expenses : 1; }
    // The whole percent of the expenses a category makes, truncated ("29" of 100 is 29).
    static int sharePercent(double amount, double base);

    // The figures of `period` over `data`, with `today` as the UTC date.
    static ReportFigures compute(const AppData &data, ReportPeriod period, QDate today);

    bool operator==(const ReportFigures &) const = default;
};

// "March 2025" for today's month; "This Month" when the key does not read.
QString monthSegmentTitle(const QString &todayKey);
// The segment title of each period in the picker.
QString segmentTitle(ReportPeriod period, const QString &todayKey);
// The three month keys of the quarter holding today ("2025-04" .. "2025-06").
QStringList quarterMonthKeys(const QString &todayKey);
// "Report-This-Quarter-2025-04-01.pdf".
QString reportFileName(ReportPeriod period, const QString &todayKey);

} // namespace kestova
