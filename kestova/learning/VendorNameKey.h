#pragma once

#include <QString>

namespace kestova {

// The key a merchant is remembered under: lower-cased, trimmed of spaces and
// tabs, its first three words joined by single spaces; empty for a blank name.
QString vendorNameKey(const QString &merchant);

} // namespace kestova
