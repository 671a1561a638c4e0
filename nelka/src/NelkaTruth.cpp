// Does a text or candidate found on a receipt say the true value of a field?
#include "nelka/Nelka.h"
#include "nelka/NelkaText.h"
#include "nelka/Tokenizer.h"

#include <QHash>
#include <QSet>

#include <cmath>

namespace nelka {

namespace {

// Maximal runs of letters and numbers, lowercased.
QStringList words(const QString &s)
{
    QStringList out;
    QString current;
    for (const char32_t c : text::codePoints(s)) {
        if (text::isLetter(c) || text::isNumber(c)) {
            text::appendCodePoint(current, c);
        } else if (!current.isEmpty()) {
            // Example: "12 Main-St." gives ["12", "main", "st"].
            out.append(current.toLower());
            current.clear();
        }
    }
    if (!current.isEmpty())
        out.append(current.toLower());
    return out;
}

// Every run of number characters read as an integer, and the month number of
// every run of letters that names a month.
QSet<qint64> dateNumbers(const QString &s)
{
    // Example: "12/05/2024" gives {12, 5, 2024}. A run of non-ASCII number characters is dropped,
    // because readInteger accepts ASCII digits only.
    QSet<qint64> out;
    QString digits, letters;
    auto flush = [&] {
        if (!digits.isEmpty()) {
            if (const auto n = text::readInteger(digits))
                out.insert(*n);
            digits.clear();
        }
        if (!letters.isEmpty()) {
            const auto month = Tokenizer::monthNumbers().constFind(letters.toLower());
            if (month != Tokenizer::monthNumbers().constEnd())
                out.insert(*month);
            letters.clear();
        }
    };
    for (const char32_t c : text::codePoints(s)) {
        const QString ch = QString::fromUcs4(&c, 1);
        if (text::isNumber(c)) {
            // Switching between digits and letters ends the current run, so "12mar" is read as
            // "12" and "mar".
            if (!letters.isEmpty())
                flush();
            digits += ch;
        } else if (text::isLetter(c)) {
            if (!digits.isEmpty())
                flush();
            letters += ch;
        } else {
            flush();
        }
    }
    flush();
    return out;
}

qsizetype length(const QString &s)
{
    return text::characterCount(s);
}

} // namespace

bool Nelka::dateMatch(const QString &span, const QString &truth)
{
    const QSet<qint64> found = dateNumbers(span);
    QSet<qint64> expected = dateNumbers(truth);
    // Loops over a copy because expected grows inside the loop. Values of 101 or more also add
    // their last two digits, so 2024 adds 24 and "12/05/24" matches a truth of "2024-05-12".
    for (const qint64 n : QSet<qint64>(expected)) {
        if (n >= 101)
            expected.insert(n % 100);
    }
    // The span needs at least two distinct numbers, and every one of them must appear in the
    // truth; the truth may have extra numbers, so "12/05" also matches.
    if (found.size() < 2)
        return false;
    for (const qint64 n : found) {
        if (!expected.contains(n))
            return false;
    }
    return true;
}

bool Nelka::addressMatch(const QString &span, const QString &truth)
{
    const QStringList truthWords = words(truth);
    if (truthWords.isEmpty())
        return false;
    QHash<QString, int> available;
    for (const QString &w : words(span))
        ++available[w];
    // Each truth word uses up one occurrence in the span, so a word repeated in the truth must be
    // repeated in the span.
    for (const QString &w : truthWords) {
        auto it = available.find(w);
        if (it == available.end() || *it == 0)
            return false;
        --*it;
    }
    const double la = double(length(text::comparisonForm(span)));
    const double lb = double(length(text::comparisonForm(truth)));
    if (la == 0 || lb == 0)
        return false;
    // Example: comparison lengths 10 and 8 give 0.8 and match; 10 and 6 give 0.6 and do not.
    return std::min(la, lb) / std::max(la, lb) >= 0.7;
}

bool Nelka::textMatch(const QString &span, const QString &truth)
{
    const QString a = text::comparisonForm(span), b = text::comparisonForm(truth);
    const qsizetype lb = length(b);
    if (lb < 3)
        return false;
    if (a.contains(b))
        return true;
    // Example: truth "acmestore" (9 characters) matches the span "acme" (4 characters) but not
    // "acm" (3 characters), which is too short.
    return lb >= 6 && length(a) > 3 && b.contains(a);
}

bool Nelka::idMatch(const QString &span, const QString &truth)
{
    const QString a = text::comparisonForm(span), b = text::comparisonForm(truth);
    // An empty span is contained in every truth; it says nothing.
    if (length(b) < 3 || a.isEmpty())
        return false;
    return a == b || a.contains(b) || b.contains(a);
}

bool Nelka::candidateMatchesTruth(const NelkaCandidate &candidate, NelkaFieldType type,
                                  const NelkaFieldValue &truth)
{
    switch (type) {
    case NelkaFieldType::money:
    case NelkaFieldType::quantity:
    case NelkaFieldType::percent: {
        const auto t = truth.number();
        // Absolute values are compared within half a cent, so -12.50 matches a truth of 12.50.
        return t && candidate.value && std::abs(std::abs(*candidate.value) - std::abs(*t)) < 0.005;
    }
    default:
        break;
    }
    // Every remaining type needs a string truth.
    const auto t = truth.string();
    if (!t)
        return false;
    switch (type) {
    case NelkaFieldType::date:
        return dateMatch(candidate.text, *t);
    case NelkaFieldType::id:
        return idMatch(candidate.text, *t);
    case NelkaFieldType::address:
        return addressMatch(candidate.text, *t);
    default:
        return textMatch(candidate.text, *t);
    }
}

std::optional<NelkaCandidate> Nelka::truthCandidate(const QString &fieldName, const NelkaFieldValue &truth,
                                                    const QList<NelkaToken> &tokens) const
{
    const auto field = m_schema.field(fieldName);
    if (!field)
        return std::nullopt;
    const QList<NelkaCandidate> all = candidates(family(field->type), normalise(tokens));
    // Only address truths look for the nearest length, keeping the earlier candidate on a tie;
    // every other type returns the first matching candidate.
    const bool byLength = field->type == NelkaFieldType::address && truth.string();
    const qsizetype truthLength = byLength ? length(text::comparisonForm(*truth.string())) : 0;
    std::optional<NelkaCandidate> chosen;
    qsizetype chosenDistance = 0;
    for (const NelkaCandidate &c : all) {
        if (!candidateMatchesTruth(c, field->type, truth))
            continue;
        if (!byLength)
            return c;
        const qsizetype distance = std::abs(length(text::comparisonForm(c.text)) - truthLength);
        if (!chosen || distance < chosenDistance) {
            chosen = c;
            chosenDistance = distance;
        }
    }
    return chosen;
}

std::optional<FeatureDictionary> Nelka::candidateShape(const QString &fieldName, const QString &value,
                                                       const QList<NelkaToken> &tokens) const
{
    const auto field = m_schema.field(fieldName);
    if (!field)
        return std::nullopt;
    const QString k = text::comparisonForm(value);
    // Values whose comparison form is shorter than 2 characters give nullopt; otherwise the
    // features of the first candidate with the same form are returned.
    if (length(k) < 2)
        return std::nullopt;
    for (const NelkaCandidate &c : candidates(family(field->type), normalise(tokens))) {
        if (text::comparisonForm(c.text) == k)
            return c.features;
    }
    return std::nullopt;
}

} // namespace nelka
