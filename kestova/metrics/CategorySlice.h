#pragma once

#include <QString>

namespace kestova {

// One category of a month's spend.
struct CategorySlice {
    QString name;     // ledger category, also the slice's identity
    double value = 0; // positive
    int pct = 0;
};

} // namespace kestova
