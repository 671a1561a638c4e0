#pragma once

#include <QString>
#include <QtGlobal>

namespace kestova {

// One budget's state in the selected month.
struct BudgetRow {
    QString category; // the budget's category, also the row's identity
    double limit = 0;
    double spent = 0; // the month's spend in exactly that category
    qint64 pct = 0;   // spent as a share of limit; 0 when the limit is 0
};

} // namespace kestova
