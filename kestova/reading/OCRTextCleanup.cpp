/*
 * Cleans recognised receipt text into lines. normalizedLines splits at each line-break character,
 * trims each piece and repairs broken dollar cents, a blank after a decimal point and damaged
 * "total" words. It drops empty pieces, then runs reattachAmountColumn, which finds blocks of two
 * or more label lines whose amounts were read as a separate column below them, appends one amount
 * to each label and removes the amount lines. Amounts are read from columnMoneyRegex's group,
 * which holds no sign, so every value is positive.
 */
#include "kestova/reading/OCRTextCleanup.h"

#include "kestova/reading/ReceiptVocabulary.h"
#include "kestova/reading/RegexPattern.h"
#include "kestova/reading/TermSet.h"
#include "kestova/reading/TextNormalizers.h"

#include <string_view>

using namespace Qt::StringLiterals;

namespace kestova::ReceiptFieldMapper {

namespace {

const RegexPattern &splitCentsRegex()
{
    // The lookahead wants a blank or the line's end after the cents, so "$12.345" is left alone
    // rather than cut to "$12.34".
    static const RegexPattern p(u"\\$\\s*(\\d{1,4})\\s*[.,]\\s*(\\d{2})(?=\\s|$)"_s,
                                RegexPattern::Case::Sensitive, 2);
    return p;
}

const RegexPattern &spacedCentsRegex()
{
    static const RegexPattern p(u"\\$\\s*(\\d{1,4})\\s+(\\d{2})(?=\\s|$)"_s, RegexPattern::Case::Sensitive,
                                2);
    return p;
}

// Recognition often leaves a space after the decimal point of a printed amount
// ("RM20. 40", "4. 80"): the point and the two cents are there, so the amount
// is whole again once the space goes. A number followed by further digits or
// by another point is left alone (a date, a phone number), and so is a comma
// with a space, which separates numbers in addresses ("Lot 7, 12").
const RegexPattern &spaceAfterPointRegex()
{
    // The lookbehind keeps the match out of the middle of a figure: in "3.20. 40" the "20" follows
    // a point and is left as it is.
    static const RegexPattern p(u"(?<![\\d.,])(\\d{1,6})\\. (\\d{2})(?=\\s|$)"_s);
    return p;
}

// "Total" as recognition damages it: a zero for the O, a one, I or bar for
// the L, an I or J for the T, a 4 for the A ("T0TAL", "IOTAL", "Tota1").
const RegexPattern &damagedTotalRegex()
{
    // Group 1 is the optional "sub" prefix, which repairTotalWord copies unchanged. The edge
    // lookarounds keep the pattern out of longer words, so "TOTALS" is not matched.
    static const RegexPattern p(
        u"(?<![A-Za-z0-9])((?:sub|Sub|SUB)[ -]?)?[TtIiJj][Oo0][Tt7][Aa4][Ll1!Ii|](?![A-Za-z0-9])"_s);
    return p;
}

// Whether the line holds a damaged "total" at all: five letters of the
// pattern's classes that are not "total" already. Most lines do not, and they
// skip the pattern.
bool mayHoldDamagedTotal(const QString &line)
{
    auto in = [](char16_t c, std::u16string_view set) { return set.find(c) != std::u16string_view::npos; };
    static constexpr std::u16string_view classes[] = {u"TtIiJj", u"Oo0", u"Tt7", u"Aa4", u"Ll1!Ii|"};
    // Each five-character window is checked against the classes, but word edges are not, so this
    // only rules lines out. "T0TAL 9.90" passes at its first window, while "Total 9.90" has no
    // such window except "Total" itself and gives false.
    for (qsizetype i = 0; i + 4 < line.size(); ++i) {
        bool shaped = true;
        for (qsizetype k = 0; k < 5 && shaped; ++k)
            shaped = in(line.at(i + k).unicode(), classes[k]);
        if (shaped && QStringView(line).mid(i, 5).compare(u"total", Qt::CaseInsensitive) != 0)
            return true;
    }
    return false;
}

const RegexPattern &taxBaseRegex()
{
    static const RegexPattern p(u"\\btax\\b.*\\bon\\b\\s*\\$?\\d"_s, RegexPattern::Case::Insensitive);
    return p;
}

// An amount of a column: two decimals after a point ("1,234.50") or, where
// the region writes them so, after a comma ("1.234,50").
QString columnAmountShape()
{
    return uR"re((?:\d{1,6}(?:,\d{3})*\.\d{2}|\d{1,6}(?:\.\d{3})*,\d{2}))re"_s;
}

const RegexPattern &amountOnlyLineRegex()
{
    // The whole line must be amounts split by blanks, each with an optional currency sign and a
    // minus on either side, and at most one letter after them ("5.00- 7.50", "12.50 A").
    static const RegexPattern p(uR"re(^[-\s]*[\$£€]?\s?-?)re"_s + columnAmountShape() +
                                    uR"re(-?(?:\s+[\$£€]?-?)re"_s + columnAmountShape() +
                                    uR"re(-?)*\s*[A-Za-z]?$)re"_s,
                                RegexPattern::Case::Sensitive, 2);
    return p;
}

const RegexPattern &columnMoneyRegex()
{
    // Group 1 holds only the amount, without sign or minus. The lookahead rejects an amount that
    // runs into more digits, so "12.345" gives none.
    static const RegexPattern p(uR"re([\$£€]?\s*()re"_s + columnAmountShape() + uR"re()(?!\d))re"_s,
                                RegexPattern::Case::Sensitive, 2);
    return p;
}

std::optional<double> readColumnAmount(const RegexPattern::Match &m)
{
    return parseAmountText(m.captured(1));
}

bool containsAny(const QString &text, std::initializer_list<QString> terms)
{
    return std::any_of(terms.begin(), terms.end(), [&](const QString &t) { return text.contains(t); });
}

bool isColumnLabel(const QString &line)
{
    // Never more characters than units: a short line needs no counting.
    if (line.size() > 44 && graphemeCount(line) > 44) {
        return false;
    }
    const QString lower = lowercased(line);
    if (lower.contains(u"paid via"_s) || lower == u"payment method"_s) {
        return false;
    }
    // The English words as parts of the line, and the figure words of every
    // region's language as whole words ("Zwischensumme", "MwSt", "Totaal").
    static const TermSet keywords(columnLabelKeywords());
    if (!keywords.foundIn(lower) && !labelFigure(line)) {
        return false;
    }
    // A label may hold no amount of its own, except a tax line that names its base ("Tax 6% on
    // $50.00").
    return !firstMoneyValue(line) || taxBaseRegex().matches(line);
}

QString formatted(double value)
{
    return QString::asprintf("%.2f", value);
}

struct Run {
    qsizetype start = 0;
    qsizetype end = 0; // last line, inclusive
    QList<double> values;
};

} // namespace

QString repairMoneyAmounts(const QString &line)
{
    // Split cents are joined before spaced cents, so "$ 5,99" becomes "$5.99". The point pass runs
    // only on lines that hold a point followed by a blank.
    QString out = spacedCentsRegex().replaced(splitCentsRegex().replaced(line, u"\\$$1.$2"_s), u"\\$$1.$2"_s);
    if (out.contains(u". "_s)) {
        out = spaceAfterPointRegex().replaced(out, u"$1.$2"_s);
    }
    return out;
}

QString repairTotalWord(const QString &line)
{
    if (!mayHoldDamagedTotal(line))
        return line;
    QString out;
    qsizetype copied = 0;
    for (const RegexPattern::Match &m : damagedTotalRegex().allMatches(line)) {
        // The five letters start after the prefix: "SUB T0TAL" keeps "SUB " and becomes "SUB
        // TOTAL".
        const qsizetype wordStart = m.start() + m.length(1);
        const QStringView word = QStringView(line).mid(wordStart, m.end() - wordStart);
        if (word.compare(u"total", Qt::CaseInsensitive) == 0)
            continue;
        bool lower = false;
        for (const QChar c : word)
            lower = lower || c.isLower();
        // A word with no lower-case letter gives "TOTAL" ("T0TAL"), one with a capital first
        // letter gives "Total" ("Tota1"), and any other gives "total" ("iotal").
        const QString repaired = !lower ? u"TOTAL"_s : word.front().isUpper() ? u"Total"_s : u"total"_s;
        out.append(QStringView(line).mid(copied, wordStart - copied));
        out.append(repaired);
        copied = m.end();
    }
    if (copied == 0)
        return line;
    out.append(QStringView(line).mid(copied));
    return out;
}

std::optional<double> firstMoneyValue(const QString &line)
{
    const auto m = columnMoneyRegex().firstMatch(line);
    return m ? readColumnAmount(*m) : std::nullopt;
}

std::optional<QList<double>> amountColumnValues(const QString &line)
{
    if (!amountOnlyLineRegex().matches(line)) {
        return std::nullopt;
    }
    QList<double> values;
    for (const RegexPattern::Match &m : columnMoneyRegex().allMatches(line)) {
        if (const auto v = readColumnAmount(m)) {
            values.append(*v);
        }
    }
    return values.isEmpty() ? std::nullopt : std::optional<QList<double>>(values);
}

QStringList reattachAmountColumn(const QStringList &input)
{
    QStringList lines = input;
    qsizetype i = 0;
    // Lines are removed and inserted only from the block's start onward, and i always lands past
    // its old value, so each block is visited once.
    while (i < lines.size()) {
        qsizetype stop = i;
        while (stop < lines.size() && isColumnLabel(lines[stop])) {
            ++stop;
        }
        const qsizetype labelCount = stop - i;
        if (labelCount < 2) {
            ++i;
            continue;
        }
        // The amount runs below the block, within a budget of 30 lines.
        std::optional<Run> chosen;
        std::optional<Run> best;
        qsizetype k = stop;
        qsizetype budget = 30;
        // Each round takes the run of consecutive amount lines that starts at the first amount
        // line within the budget counted from k. The first run with at least as many values as
        // labels is chosen; otherwise the largest run is kept. The gap and the run together use up
        // budget.
        while (k < lines.size() && budget >= 1) {
            qsizetype s = -1;
            for (qsizetype j = k; j < std::min(lines.size(), k + budget); ++j) {
                if (amountColumnValues(lines[j])) {
                    s = j;
                    break;
                }
            }
            if (s < 0) {
                break;
            }
            Run run{s, s, {}};
            for (qsizetype j = s; j < lines.size(); ++j) {
                const auto values = amountColumnValues(lines[j]);
                if (!values) {
                    break;
                }
                run.end = j;
                run.values += *values;
            }
            if (run.values.size() >= labelCount) {
                chosen = run;
                break;
            }
            if (!best || best->values.size() < run.values.size()) {
                best = run;
            }
            budget -= run.end - k + 1;
            k = run.end + 1;
        }
        const std::optional<Run> run = chosen ? chosen : best;
        if (!run || run->values.size() < 2) {
            i = stop;
            continue;
        }
        // Which label gets which value.
        const qsizetype labels = labelCount;
        const qsizetype values = run->values.size();
        std::optional<qsizetype> sub;
        std::optional<qsizetype> tax;
        std::optional<qsizetype> tot;
        // sub is the first subtotal label, while tax and tot are the last tax and total labels. A
        // total label may not be a subtotal, and it may not mention tax, tender or discount.
        for (qsizetype j = 0; j < labels; ++j) {
            const QString lower = lowercased(lines[i + j]);
            const LabelReading reading = readReceiptLabel(lines[i + j]);
            const bool isSub = containsAny(lower, {u"subtotal"_s, u"sub total"_s, u"sub-total"_s}) ||
                               reading.figure == Figure::subtotal;
            if (isSub && !sub) {
                sub = j;
            }
            if ((lower.contains(u"tax"_s) && !lower.contains(u"taxable"_s)) ||
                (reading.figure == Figure::tax && !reading.taxBase)) {
                tax = j;
            }
            if (!isSub && !containsAny(lower, {u"tax"_s, u"tender"_s, u"discount"_s}) &&
                (lower.contains(u"total"_s) || reading.figure == Figure::total)) {
                tot = j;
            }
        }
        const qsizetype maxShift = values >= labels ? values - labels : labels - values;
        // Value index paired with label j under shift d, or -1.
        auto valueFor = [&](qsizetype j, qsizetype d) -> qsizetype {
            if (values >= labels) {
                return j + d;
            }
            const qsizetype v = j - d;
            return v >= 0 && v < values ? v : -1;
        };
        // Label j takes value j + shift when values outnumber labels, and j - shift otherwise, so
        // the default aligns the last label with the last value. For example, 3 labels and 5
        // values give shift 2, and the labels take values 2 to 4.
        qsizetype shift = maxShift;
        // With distinct subtotal, tax and total labels, the first shift wins where subtotal plus
        // tax is within 0.02 of the total and the total is not under 99% of the larger part. Take
        // labels Subtotal, Tax, Total over 5.00, 10.00, 0.60, 10.60: shift 0 pairs 5.00, 10.00,
        // 0.60 and fails, while shift 1 pairs 10.00, 0.60, 10.60 and is taken.
        if (sub && tax && tot && *sub != *tax && *tot != *tax) {
            for (qsizetype d = 0; d <= maxShift; ++d) {
                const qsizetype vs = valueFor(*sub, d);
                const qsizetype vt = valueFor(*tax, d);
                const qsizetype vT = valueFor(*tot, d);
                if (vs < 0 || vt < 0 || vT < 0) {
                    continue;
                }
                const double s = run->values[vs];
                const double t = run->values[vt];
                const double T = run->values[vT];
                if (std::max(s, t) * 0.99 <= T && std::abs(s + t - T) < 0.02) {
                    shift = d;
                    break;
                }
            }
        }
        for (qsizetype j = 0; j < labels; ++j) {
            const qsizetype v = valueFor(j, shift);
            if (v >= 0) {
                lines[i + j] = lines[i + j] + u"   "_s + formatted(run->values[v]);
            }
        }
        QStringList leading;
        QStringList trailing;
        // Values that no label takes stay as lines of their own: those before the shift go above
        // the block and those after it go below. In the example above, 5.00 goes above.
        if (values > labels) {
            for (qsizetype v = 0; v < shift; ++v) {
                leading.append(formatted(run->values[v]));
            }
            for (qsizetype v = shift + labels; v < values; ++v) {
                trailing.append(formatted(run->values[v]));
            }
        }
        // The run lies below the block, so removing it keeps indices up to stop unchanged.
        // Trailing values go in at stop before leading ones go in at i, because inserting at i
        // first would move stop.
        lines.remove(run->start, run->end - run->start + 1);
        for (qsizetype n = 0; n < trailing.size(); ++n) {
            lines.insert(stop + n, trailing[n]);
        }
        for (qsizetype n = 0; n < leading.size(); ++n) {
            lines.insert(i + n, leading[n]);
        }
        i = stop + leading.size() + trailing.size();
    }
    return lines;
}

QStringList normalizedLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    // Each piece is trimmed and repaired, and an empty one is dropped, so blank lines and the
    // empty piece between CR and LF give no line.
    auto take = [&](qsizetype end) {
        const QString piece = repairTotalWord(repairMoneyAmounts(text.mid(start, end - start).trimmed()));
        if (!piece.isEmpty()) {
            lines.append(piece);
        }
    };
    for (qsizetype p = 0; p < text.size(); ++p) {
        const char16_t c = text.at(p).unicode();
        if ((c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029) {
            take(p);
            start = p + 1;
        }
    }
    take(text.size());
    // Reattaching follows the repairs, so labels and amounts are checked in their repaired form.
    return reattachAmountColumn(lines);
}

} // namespace kestova::ReceiptFieldMapper
