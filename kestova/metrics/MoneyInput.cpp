#include "kestova/metrics/MoneyInput.h"

#include <QByteArray>

#include <charconv>
#include <cmath>

namespace kestova {

namespace {

// Tabs and the Unicode space separators (the no-break space among them);
// line breaks are not white space here.
bool isInputBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// In a locale that groups with "." a lone "." before one or two final digits
// is still a decimal point ("12.50"), the way people type on any keyboard;
// "1.234" stays a grouped thousand.
bool dotIsDecimal(const QString &text, QChar decimal, QChar group)
{
    if (group != QLatin1Char('.') || text.contains(decimal) || text.count(QLatin1Char('.')) != 1)
        return false;
    const qsizetype digitsAfter = text.size() - 1 - text.indexOf(QLatin1Char('.'));
    return digitsAfter == 1 || digitsAfter == 2;
}

} // namespace

QString trimmedBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isInputBlank(text.at(begin)))
        ++begin;
    while (end > begin && isInputBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

std::optional<double> parsePlainNumber(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    if (bytes.isEmpty() || bytes.size() != text.size())
        return std::nullopt;
    const char *first = bytes.constData();
    const char *last = first + bytes.size();
    // from_chars takes no "+", which a typed number may carry.
    if (*first == '+')
        ++first;
    if (first == last || *first == '+')
        return std::nullopt;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec != std::errc() || ptr != last || !std::isfinite(value) || std::abs(value) >= moneyInputLimit)
        return std::nullopt;
    return value;
}

std::optional<double> parseMoneyInput(const QString &text, const QLocale &locale)
{
    const QString decimalText = locale.decimalPoint();
    const QString groupText = locale.groupSeparator();
    const QChar decimal = decimalText.size() == 1 ? decimalText.at(0) : QLatin1Char('.');
    const QChar group = groupText.size() == 1 ? groupText.at(0) : QLatin1Char(',');

    QString cleaned = text;
    cleaned.remove(QLatin1Char('$'));
    cleaned = trimmedBlanks(cleaned);
    if (cleaned.isEmpty())
        return std::nullopt;

    const bool keepDot = dotIsDecimal(cleaned, decimal, group);
    QString plain;
    plain.reserve(cleaned.size());
    for (QChar c : std::as_const(cleaned)) {
        if (c == group && !(keepDot && c == QLatin1Char('.')))
            continue;
        if (c == decimal && decimal != QLatin1Char('.'))
            plain.append(QLatin1Char('.'));
        else
            plain.append(c);
    }
    if (plain.isEmpty())
        return std::nullopt;

    // Only plain ASCII numbers: from_chars reads no hex in this format, but
    // it reads "inf" and "nan", which are refused below.
    const QByteArray bytes = plain.toLatin1();
    if (bytes.size() != plain.size())
        return std::nullopt;
    const char *first = bytes.constData();
    const char *last = first + bytes.size();
    if (*first == '+')
        ++first;
    if (first == last || *first == '+')
        return std::nullopt;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec != std::errc() || ptr != last || !std::isfinite(value) || std::abs(value) >= moneyInputLimit)
        return std::nullopt;
    return value;
}

} // namespace kestova
