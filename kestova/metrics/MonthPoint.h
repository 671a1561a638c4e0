#pragma once

#include <QString>

namespace kestova {

// One month of the six-month series of the dashboard.
struct MonthPoint {
    QString m;     // "yyyy-MM", also the point's identity
    QString label; // three-letter English month name
    double rev = 0;
    double spend = 0; // positive
    double prodNet = 0;
    double ledgerRev = 0;
};

} // namespace kestova
