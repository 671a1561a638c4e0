#pragma once

#include "nelka/NelkaValue.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace nelka {

// The outcome of one extraction: at most one value per field, stored under
// the value's own field name.
struct NelkaResult {
    QHash<QString, NelkaValue> values;

    bool operator==(const NelkaResult &) const = default;

    // The value stored under exactly `name`.
    std::optional<NelkaValue> operator[](const QString &name) const;

    // Names of the filled fields, in no defined order.
    QStringList fieldsFilled() const;

    // Mean confidence over `keyFields` (an absent field counts 0); over all
    // stored values when the list is empty, 0 when there are none.
    double documentConfidence(const QStringList &keyFields) const;
};

} // namespace nelka
