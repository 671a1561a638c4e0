#include "nelka/NelkaTruth.h"

#include "nelka/NelkaText.h"
#include "nelka/Tokenizer.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace nelka {

namespace {

// Maximal runs of code points that satisfy `keep`, as texts.
template <typename Pred> QStringList runs(const QString &text, Pred keep)
{
    QStringList out;
    QString current;
    for (char32_t c : text::codePoints(text)) {
        if (keep(c)) {
            current += QString::fromUcs4(&c, 1);
        } else if (!current.isEmpty()) {
            out.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        out.append(current);
    return out;
}

QStringList words(const QString &text)
{
    return runs(text.toLower(), [](char32_t c) { return text::isLetter(c) || text::isNumber(c); });
}

QSet<qint64> dateNumbers(const QString &text)
{
    QSet<qint64> out;
    for (const QString &run : runs(text, [](char32_t c) { return text::isNumber(c); })) {
        if (const std::optional<qint64> n = text::readInteger(run))
            out.insert(*n);
    }
    const QHash<QString, int> &months = Tokenizer::monthNumbers();
    for (const QString &run : runs(text, [](char32_t c) { return text::isLetter(c); })) {
        const auto it = months.constFind(run.toLower());
        if (it != months.cend())
            out.insert(it.value());
    }
    return out;
}

} // namespace

bool NelkaTruth::dateMatch(const QString &span, const QString &truth)
{
    const QSet<qint64> found = dateNumbers(span);
    QSet<qint64> expected = dateNumbers(truth);
    const QSet<qint64> base = expected;
    for (qint64 n : base) {
        if (n >= 101)
            expected.insert(n % 100);
    }
    if (found.size() < 2)
        return false;
    return std::all_of(found.cbegin(), found.cend(), [&](qint64 n) { return expected.contains(n); });
}

bool NelkaTruth::addressMatch(const QString &span, const QString &truth)
{
    const QStringList truthWords = words(truth);
    if (truthWords.isEmpty())
        return false;
    QHash<QString, int> available;
    for (const QString &w : words(span))
        ++available[w];
    for (const QString &w : truthWords) {
        int &left = available[w];
        if (left <= 0)
            return false;
        --left;
    }
    const double la = double(text::characterCount(text::comparisonForm(span)));
    const double lb = double(text::characterCount(text::comparisonForm(truth)));
    if (la == 0 || lb == 0)
        return false;
    return std::min(la, lb) / std::max(la, lb) >= 0.7;
}

bool NelkaTruth::textMatch(const QString &span, const QString &truth)
{
    const QString a = text::comparisonForm(span);
    const QString b = text::comparisonForm(truth);
    const qsizetype lb = text::characterCount(b);
    if (lb < 3)
        return false;
    if (a.contains(b))
        return true;
    return lb >= 6 && text::characterCount(a) > 3 && b.contains(a);
}

bool NelkaTruth::idMatch(const QString &span, const QString &truth)
{
    const QString a = text::comparisonForm(span);
    const QString b = text::comparisonForm(truth);
    if (text::characterCount(b) < 3)
        return false;
    // An empty span is contained in everything; it says nothing.
    if (a.isEmpty())
        return false;
    return a == b || a.contains(b) || b.contains(a);
}

bool NelkaTruth::numberMatch(double value, double truth)
{
    return std::abs(std::abs(value) - std::abs(truth)) < 0.005;
}

bool NelkaTruth::matches(NelkaFieldType type, const QString &text, std::optional<double> number,
                         const NelkaFieldValue &truth)
{
    switch (type) {
    case NelkaFieldType::money:
    case NelkaFieldType::quantity:
    case NelkaFieldType::percent: {
        const std::optional<double> t = truth.number();
        return t && number && numberMatch(*number, *t);
    }
    case NelkaFieldType::date:
    case NelkaFieldType::id:
    case NelkaFieldType::text:
    case NelkaFieldType::email:
    case NelkaFieldType::url:
    case NelkaFieldType::phone:
    case NelkaFieldType::address:
        break;
    }
    const std::optional<QString> t = truth.string();
    if (!t)
        return false;
    switch (type) {
    case NelkaFieldType::date:
        return dateMatch(text, *t);
    case NelkaFieldType::id:
        return idMatch(text, *t);
    case NelkaFieldType::address:
        return addressMatch(text, *t);
    default:
        return textMatch(text, *t);
    }
}

} // namespace nelka
