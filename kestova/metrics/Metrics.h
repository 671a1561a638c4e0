#pragma once

#include <QString>

namespace kestova {

struct AppData;

// The figures of one selected month, computed from the whole ledger. Pure:
// building one has no side effects, so the store may cache it until the
// ledger or the month changes.
struct Metrics {
    Metrics(const AppData &data, const QString &month);

    // The "yyyy-MM" month these figures belong to.
    QString month;
};

} // namespace kestova
