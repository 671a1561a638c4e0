#pragma once

// How the receipt measuring tool reads the answer keys of labelled receipts:
// the printed date and total in whatever form the key writes them, and texts
// compared without case, spaces or punctuation. Header-only so a test can
// hold the scorer to every form a key takes.

#include <QDate>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>

namespace kestova::receiptkeys {

// Case, spaces and punctuation do not count.
inline QString normalised(const QString &text)
{
    QString out;
    for (const QChar c : text.toCaseFolded()) {
        if (c.isLetterOrNumber())
            out.append(c);
    }
    return out;
}

// The month a written month name stands for ("MAR", "March", "Sept"), 0 when
// it is none.
inline int monthNumber(const QString &word)
{
    static const QStringList months{
        QStringLiteral("january"), QStringLiteral("february"), QStringLiteral("march"),
        QStringLiteral("april"),   QStringLiteral("may"),      QStringLiteral("june"),
        QStringLiteral("july"),    QStringLiteral("august"),   QStringLiteral("september"),
        QStringLiteral("october"), QStringLiteral("november"), QStringLiteral("december")};
    const QString w = word.toLower();
    if (w.size() < 3)
        return 0;
    if (w == QStringLiteral("sept"))
        return 9;
    for (int i = 0; i < 12; ++i) {
        if (months[i].startsWith(w))
            return i + 1;
    }
    return 0;
}

inline int fullYear(int year)
{
    return year < 100 ? 2000 + year : year;
}

// A key's date as a calendar day. Numbers read day first unless the year
// leads ("2019-04-17"), month first only where day first is no real day;
// eight digits read as year, month, day ("20180304"); a written month may
// stand before or after the day ("24-MAR-2018", "02/JAN/2017", "OCT 3, 2016").
inline std::optional<QDate> keyDate(const QString &text)
{
    static const QRegularExpression dayMonthYear(
        QStringLiteral("(?<!\\d)(\\d{1,2})(?:st|nd|rd|th)?[\\s/\\-.,]*([A-Za-z]{3,9})\\.?[\\s/"
                       "\\-.,]*(\\d{4}|\\d{2})(?!\\d)"));
    static const QRegularExpression monthDayYear(
        QStringLiteral("(?<![A-Za-z])([A-Za-z]{3,9})\\.?[\\s/\\-.,]*(\\d{1,2})(?:st|nd|rd|th)?[\\s/"
                       "\\-.,]+(\\d{4}|\\d{2})(?!\\d)"));
    static const QRegularExpression numeric(
        QStringLiteral("(?<!\\d)(\\d{1,4})[/\\-.](\\d{1,2})[/\\-.](\\d{2,4})(?!\\d)"));
    static const QRegularExpression compact(QStringLiteral("(?<!\\d)(\\d{4})(\\d{2})(\\d{2})(?!\\d)"));

    if (const auto m = dayMonthYear.match(text); m.hasMatch()) {
        const int month = monthNumber(m.captured(2));
        const QDate d(fullYear(m.captured(3).toInt()), month, m.captured(1).toInt());
        if (month && d.isValid())
            return d;
    }
    if (const auto m = monthDayYear.match(text); m.hasMatch()) {
        const int month = monthNumber(m.captured(1));
        const QDate d(fullYear(m.captured(3).toInt()), month, m.captured(2).toInt());
        if (month && d.isValid())
            return d;
    }
    if (const auto m = numeric.match(text); m.hasMatch()) {
        const int a = m.captured(1).toInt();
        const int b = m.captured(2).toInt();
        const int c = m.captured(3).toInt();
        if (m.captured(1).size() == 4) {
            if (const QDate d(a, b, c); d.isValid())
                return d;
        } else if (m.captured(1).size() <= 2) {
            if (const QDate d(fullYear(c), b, a); d.isValid())
                return d;
            if (const QDate d(fullYear(c), a, b); d.isValid())
                return d;
        }
    }
    if (const auto m = compact.match(text); m.hasMatch()) {
        if (const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()); d.isValid())
            return d;
    }
    return std::nullopt;
}

// A printed number as an amount: its last point or comma is the decimal
// separator when one or two digits follow it ("24,23", "1.234,50",
// "1,234.50"), every other point, comma or thin blank groups thousands
// ("12.000", "1,234").
inline std::optional<double> printedAmount(QString text)
{
    text.remove(QChar(0x202F)).remove(QChar(0x00A0));
    const qsizetype last = std::max(text.lastIndexOf(u'.'), text.lastIndexOf(u','));
    QString digits;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isDigit())
            digits.append(text[i]);
        else if (i == last && text.size() - last - 1 <= 2)
            digits.append(u'.');
        else if (text[i] != u'.' && text[i] != u',' && text[i] != u'-')
            return std::nullopt;
    }
    bool ok = false;
    const double value = digits.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(text.startsWith(u'-') ? -value : value)
                                      : std::nullopt;
}

// A key's total: the first number in it, as `printedAmount` reads it,
// whatever currency stands around it ("RM 1,234.50", "$9.00", "24,23 EUR").
inline std::optional<double> keyAmount(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("-?\\d[\\d,.]*"));
    const auto m = number.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    QString found = m.captured(0);
    while (found.endsWith(u'.') || found.endsWith(u','))
        found.chop(1);
    return printedAmount(found);
}

// Whether a text prints the amount anywhere, with either decimal separator
// and any grouping ("24,23" for 24.23, "1.234,50" for 1234.50).
inline bool printsAmount(const QString &text, double amount)
{
    static const QRegularExpression number(QStringLiteral("(?<![\\d.,])\\d[\\d.,]*(?<![.,])"));
    for (auto it = number.globalMatch(text); it.hasNext();) {
        if (const std::optional<double> value = printedAmount(it.next().captured(0));
            value && std::abs(*value - amount) < 0.005)
            return true;
    }
    return false;
}

// Whether a text prints the day anywhere, in any shape a key may write it,
// two-digit years too ("25/12/18" for 25/12/2018, "25 DEC 2018").
inline bool printsDate(const QString &text, const QDate &day)
{
    static const QRegularExpression shapes(QStringLiteral(
        "(?<![\\d])(?:\\d{1,4}[/\\-.]\\d{1,2}[/\\-.]\\d{2,4}|\\d{8}|"
        "\\d{1,2}(?:st|nd|rd|th)?[\\s/\\-.,]*[A-Za-z]{3,9}\\.?[\\s/\\-.,]*(?:\\d{4}|\\d{2})|"
        "[A-Za-z]{3,9}\\.?[\\s/\\-.,]*\\d{1,2}(?:st|nd|rd|th)?[\\s/\\-.,]+(?:\\d{4}|\\d{2}))(?!\\d)"));
    for (auto it = shapes.globalMatch(text); it.hasNext();) {
        if (keyDate(it.next().captured(0)) == day)
            return true;
    }
    return false;
}

} // namespace kestova::receiptkeys
