#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Turning recognised receipt text into the clean lines every rule extractor
// reads: trimmed, without blank lines, with broken dollar amounts repaired and
// with amounts that recognition read as a separate column joined back to their
// labels.
namespace kestova::ReceiptFieldMapper {

QStringList normalizedLines(const QString &text);

// "$12 . 34", "$12 34", "$ 5,99" -> "$12.34", "$12.34", "$5.99"; "RM7. 35" -> "RM7.35".
QString repairMoneyAmounts(const QString &line);
// The word "total" where recognition mistook some of its letters ("T0TAL",
// "Tota1", "IOTAL"), in the case it was printed in.
QString repairTotalWord(const QString &line);
// The first two-decimal amount anywhere in the line (always positive).
std::optional<double> firstMoneyValue(const QString &line);
// The amounts of a line that holds nothing but amounts; none otherwise.
std::optional<QList<double>> amountColumnValues(const QString &line);
// Label blocks ("Subtotal", "Tax", "Total") get the amounts of the amount block
// below them appended, and the amount lines are removed.
QStringList reattachAmountColumn(const QStringList &lines);

} // namespace kestova::ReceiptFieldMapper
