#pragma once

#include "nelka/NelkaBox.h"

#include <QString>

#include <optional>

namespace nelka {

// The value chosen for one schema field.
struct NelkaValue {
    QString field;
    QString text;
    std::optional<double> number;
    // In 0 to 1.
    double confidence = 0;
    std::optional<NelkaBox> box;
    // Recalled from the miss ledger and resembling the user's earlier picks.
    bool userRecalled = false;

    bool operator==(const NelkaValue &) const = default;
};

} // namespace nelka
