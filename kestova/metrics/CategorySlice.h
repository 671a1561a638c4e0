#pragma once

#include <QString>
#include <QtGlobal>

namespace kestova {

// One category of a month's spend.
struct CategorySlice {
    QString name;     // ledger category, also the slice's identity
    double value = 0; // positive
    qint64 pct = 0;   // share of the month's spend
};

} // namespace kestova
