/*
 * Counts and compares the parsed fields that accuracy counting uses. Two tables pair each key with
 * a pointer to a member of the snapshot: seven text fields and six money fields. presentFields and
 * changedFields both walk both tables, so a field added to a table is counted by both functions.
 */
#include "kestova/store/SnapshotFields.h"

#include <cmath>
#include <utility>

namespace kestova {

namespace {

using TextMember = std::optional<QString> ParsedFieldSnapshot::*;
using MoneyMember = std::optional<double> ParsedFieldSnapshot::*;

// The key text becomes the set entry through fromLatin1; the member pointer picks that field from
// whichever snapshot is being read.
const std::pair<const char *, TextMember> textFields[] = {
    {"merchant", &ParsedFieldSnapshot::merchant},
    {"category", &ParsedFieldSnapshot::category},
    {"date", &ParsedFieldSnapshot::date},
    {"method", &ParsedFieldSnapshot::method},
    {"receiptNumber", &ParsedFieldSnapshot::receiptNumber},
    {"invoiceNumber", &ParsedFieldSnapshot::invoiceNumber},
    {"taxLabel", &ParsedFieldSnapshot::taxLabel},
};

const std::pair<const char *, MoneyMember> moneyFields[] = {
    {"amount", &ParsedFieldSnapshot::amount},       {"subtotal", &ParsedFieldSnapshot::subtotal},
    {"taxAmount", &ParsedFieldSnapshot::taxAmount}, {"cityTax", &ParsedFieldSnapshot::cityTax},
    {"stateTax", &ParsedFieldSnapshot::stateTax},   {"federalTax", &ParsedFieldSnapshot::federalTax},
};

} // namespace

QSet<QString> presentFields(const std::optional<ParsedFieldSnapshot> &snapshot)
{
    QSet<QString> keys;
    if (!snapshot)
        return keys;
    for (const auto &[key, field] : textFields) {
        // The pointer is applied to the snapshot inside the outer optional; a field counts as
        // present whenever its own optional holds a value.
        if ((*snapshot.*field).has_value())
            keys.insert(QString::fromLatin1(key));
    }
    for (const auto &[key, field] : moneyFields) {
        if ((*snapshot.*field).has_value())
            keys.insert(QString::fromLatin1(key));
    }
    return keys;
}

QSet<QString> changedFields(const ParsedFieldSnapshot &parsed, const ParsedFieldSnapshot &edited)
{
    QSet<QString> keys;
    for (const auto &[key, field] : textFields) {
        const std::optional<QString> &a = parsed.*field;
        const std::optional<QString> &b = edited.*field;
        // " Acme " parsed and "acme" saved count as the same; a parsed merchant that the user
        // cleared counts as changed.
        const bool same = (!a && !b) || (a && b && a->trimmed().toLower() == b->trimmed().toLower());
        if (!same)
            keys.insert(QString::fromLatin1(key));
    }
    for (const auto &[key, field] : moneyFields) {
        const std::optional<double> &a = parsed.*field;
        const std::optional<double> &b = edited.*field;
        // An amount of 10.00 read as 10.01 counts as unchanged, but 10.00 saved as 10.05 is
        // changed.
        const bool same = (!a && !b) || (a && b && std::abs(*a - *b) < 0.02);
        if (!same)
            keys.insert(QString::fromLatin1(key));
    }
    return keys;
}

} // namespace kestova
