#pragma once

#include "kestova/model/ParsedFieldSnapshot.h"

#include <QSet>
#include <QString>

#include <optional>

namespace kestova {

// The thirteen snapshot fields that take part in accuracy counting.
// Keys whose value is set (an empty text counts); none for no snapshot.
QSet<QString> presentFields(const std::optional<ParsedFieldSnapshot> &snapshot);
// Keys that differ between what was parsed and what the user saved: texts
// compare lower-cased and trimmed, money within 0.02; set against absent
// always differs.
QSet<QString> changedFields(const ParsedFieldSnapshot &parsed, const ParsedFieldSnapshot &edited);

} // namespace kestova
