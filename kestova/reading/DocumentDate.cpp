#include "kestova/reading/DocumentDate.h"

#include "kestova/reading/FieldSpecRegistry.h"
#include "kestova/reading/ReceiptPatterns.h"
#include "kestova/reading/ReceiptVocabulary.h"
#include "kestova/reading/TermSet.h"
#include "kestova/reading/TextNormalizers.h"

#include <QDate>

#include <array>
#include <charconv>
#include <vector>

using namespace Qt::StringLiterals;

namespace kestova::ReceiptFieldMapper {

namespace {

enum class Shape { numeric, yearFirst, monthNameFirst, dayFirstMonthName, strayNumeric, strayYearFirst };

struct DateRow {
    QString pattern;
    Shape shape;
    // The digits every date of the shape holds in a row: its year, or two.
    int digitRun;
};

std::optional<int> number(QStringView digits)
{
    if (digits.isEmpty() || digits.size() > 4 || !isAllDigits(digits)) {
        return std::nullopt;
    }
    const QByteArray bytes = digits.toLatin1();
    int value = 0;
    const auto [end, ec] = std::from_chars(bytes.constBegin(), bytes.constEnd(), value);
    if (ec != std::errc() || end != bytes.constEnd()) {
        return std::nullopt;
    }
    return value;
}

// Years are read and checked in the Gregorian calendar, whatever calendar the
// user has chosen, so that the same receipt always gives the same date.
std::optional<QDate> gregorianDate(int year, std::optional<int> month, std::optional<int> day)
{
    if (!month || !day || year < 1990 || year > 2100) {
        return std::nullopt;
    }
    const QDate date(year, *month, *day);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// A written year: four digits as written, two digits in 1970 to 2069.
std::optional<int> yearOf(const QString &digits)
{
    const auto year = number(digits);
    if (!year) {
        return std::nullopt;
    }
    if (digits.size() == 2) {
        return *year < 70 ? 2000 + *year : 1900 + *year;
    }
    return year;
}

// Two numbers and a year with one separator throughout ("05/03/2024",
// "05-03-24", "05.03.2024"), read in the given order first; when that reading
// is no date (month 13, 31 April) the other order is tried.
std::optional<QDate> numericDate(const QString &text, DateOrder order)
{
    static const RegexPattern parts(u"^(\\d{1,2})([/\\-.])(\\d{1,2})([/\\-.])(\\d{2,4})$"_s);
    const auto m = parts.firstMatch(text);
    if (!m || m->captured(2) != m->captured(4)) {
        return std::nullopt;
    }
    const auto first = number(m->captured(1));
    const auto second = number(m->captured(3));
    const QString yearText = m->captured(5);
    if (yearText.size() == 3) {
        return std::nullopt;
    }
    const auto year = yearOf(yearText);
    if (!year) {
        return std::nullopt;
    }
    const bool monthFirst = order == DateOrder::monthFirst;
    if (auto date = gregorianDate(*year, monthFirst ? first : second, monthFirst ? second : first)) {
        return date;
    }
    return gregorianDate(*year, monthFirst ? second : first, monthFirst ? first : second);
}

// A date recognition put one stray character into ("04. 04.2020", "04.04,2020",
// "2020-04 -04"): a blank beside one separator, or a comma read for one of two
// points. Its parts keep one separator throughout and its year its four
// digits, so an amount or a time is never read as one.
std::optional<QDate> strayDate(Shape shape, const RegexPattern::Match &m, DateOrder order)
{
    const QString first = m.captured(2);
    const QString second = m.captured(4);
    const auto separator = [](const QString &text) {
        const QString bare = QString(text).remove(u' ');
        return bare == u","_s ? u"."_s : bare;
    };
    const qsizetype strays = first.count(u' ') + second.count(u' ') + first.count(u',') + second.count(u',');
    if (strays != 1 || separator(first) != separator(second))
        return std::nullopt;
    if (shape == Shape::strayYearFirst) {
        const auto year = number(m.captured(1));
        return year ? gregorianDate(*year, number(m.captured(3)), number(m.captured(5))) : std::nullopt;
    }
    return numericDate(m.captured(1) + u'-' + m.captured(3) + u'-' + m.captured(5), order);
}

std::optional<QDate> parseDate(Shape shape, const RegexPattern::Match &m, DateOrder order)
{
    switch (shape) {
    case Shape::numeric:
        return numericDate(m.captured(0), order);
    case Shape::yearFirst: {
        static const RegexPattern parts(u"^(\\d{4})([/\\-.])(\\d{2})([/\\-.])(\\d{2})$"_s);
        const auto p = parts.firstMatch(m.captured(0));
        if (!p || p->captured(2) != p->captured(4)) {
            return std::nullopt;
        }
        const auto year = number(p->captured(1));
        return year ? gregorianDate(*year, number(p->captured(3)), number(p->captured(5))) : std::nullopt;
    }
    case Shape::monthNameFirst:
    case Shape::dayFirstMonthName: {
        const bool nameFirst = shape == Shape::monthNameFirst;
        static const RegexPattern word(u"^\\p{L}+"_s);
        const QString whole = m.captured(0);
        // The month word as written, from the abbreviation on.
        const qsizetype nameStart = m.start(nameFirst ? 1 : 2) - m.start(0);
        const auto w = word.firstMatch(whole.mid(nameStart));
        const auto year = yearOf(m.captured(3));
        if (!w || !year) {
            return std::nullopt;
        }
        return gregorianDate(*year, monthOfName(w->captured(0)), number(m.captured(nameFirst ? 2 : 1)));
    }
    case Shape::strayNumeric:
    case Shape::strayYearFirst:
        return strayDate(shape, m, order);
    }
    return std::nullopt;
}

// Whether a time of day follows `at` in the line after one or more blanks
// ("18-03-17 14:05"): blanks, one or two digits, a colon with a blank on
// either side or none, and two digits not followed by a third.
bool timeOfDayAt(const QString &line, qsizetype at)
{
    static const RegexPattern time(uR"re(^\d{1,2} ?: ?\d{2}(?!\d))re"_s);
    qsizetype digits = at;
    while (digits < line.size() && line.at(digits) == u' ')
        ++digits;
    // Room for the longest time ("12 : 30") and the character after it, in
    // two code units per character.
    return digits > at && time.matches(line.mid(digits, 16));
}

// Recognition damages the separators of numeric dates printed small: a
// stray space beside one ("17. 03-18", "28 04- 18"), a dot read for a dash,
// or the separators lost to spaces altogether ("09 06 2018"). Such a reading
// is taken only where the line vouches for a date, by a date label or a time
// of day right after it, and a bare dot beside another separator is a
// decimal point ("1 2.50"), so that quantities, amounts and phone numbers
// never become dates. Only asked when the receipt holds no clean date.
template <typename Labelled>
std::optional<QDate> damagedNumericDate(const QString &line, DateOrder order, const Labelled &labelled)
{
    // Every place a reading may start, overlapping ones too, in one walk along
    // the line: the reading sits in a look ahead and a match takes only its
    // first digit, so the next is looked for from the character after it.
    static const RegexPattern damaged(
        uR"re((?=((?<![\d.,:/\-])(\d{1,2})( *[/.\-] *| +)(\d{1,2})( *[/.\-] *| +)(\d{4}|\d{2})(?![\d]|[.,]\d)))\d)re"_s);
    std::optional<QDate> found;
    damaged.forEachMatch(line, [&](const RegexPattern::Match &m) {
        // A bare dot beside another separator is a decimal point: "1 2.50".
        const QString first = m.captured(3);
        const QString second = m.captured(5);
        const bool amountShaped = first != second && (first == u"."_s || second == u"."_s);
        if (!amountShaped && (labelled() || timeOfDayAt(line, m.end(1)))) {
            const QString canonical = m.captured(2) + u'-' + m.captured(4) + u'-' + m.captured(6);
            found = numericDate(canonical, order);
        }
        return !found;
    });
    return found;
}

} // namespace

DateOrder numericDateOrder(const QString &region)
{
    return region.isEmpty() || region == u"US"_s ? DateOrder::monthFirst : DateOrder::dayFirst;
}

std::optional<DateOrder> shownDateOrder(const QStringList &lines)
{
    // Money and tax names of the day-first world; the tax names as printed, in
    // capitals or their usual mixed case, so that ordinary words do not count.
    static const RegexPattern dayFirstSigns(u"[€£₹]|zł|\\bRM\\s?\\d|\\b(?:"_s +
                                            wordAlternation(dayFirstTaxNames()) + u")\\b"_s);
    static const RegexPattern salesTax(u"\\bsales tax\\b"_s, RegexPattern::Case::Insensitive);
    bool dayFirst = false;
    bool monthFirst = false;
    for (const QString &line : lines) {
        dayFirst = dayFirst || dayFirstSigns.matches(line);
        monthFirst = monthFirst || salesTax.matches(line) || cityStateCodeZipRegex().matches(line);
    }
    if (dayFirst == monthFirst) {
        return std::nullopt;
    }
    return dayFirst ? DateOrder::dayFirst : DateOrder::monthFirst;
}

TextResult mapDate(const QStringList &lines, const QString &region)
{
    const std::optional<FieldSpecRegistry::FieldSpec> spec = FieldSpecRegistry::spec(u"date"_s);
    if (!spec || !spec->solverEnabled) {
        return {};
    }
    const ZoneMap zones = zoneMap(lines);
    const QStringList lowered = lowercasedLines(lines);
    const DateOrder order = shownDateOrder(lines).value_or(numericDateOrder(region));
    // Dots separate the parts of a date in much of Europe and Asia; one
    // separator throughout is required, so "12.50" or "3/15-2024" is no date.
    // A written month is any month name of the regions' languages; the last
    // two rows take a date with one stray blank or comma in it.
    static const QString months = wordAlternation(monthAbbreviations());
    static const std::array<DateRow, 6> rows = {{
        {uR"re(\b(\d{1,2})([/\-.])(\d{1,2})\2(\d{2,4})(?!\d))re"_s, Shape::numeric, 2},
        {uR"re((\d{4})([/\-.])(\d{2})\2(\d{2}))re"_s, Shape::yearFirst, 4},
        {u"("_s + months + uR"re()\p{L}* (\d{1,2}),? (\d{4}))re"_s, Shape::monthNameFirst, 4},
        {uR"re((\d{1,2})[ \-/.]{0,2}()re"_s + months +
             uR"re()\p{L}*[ \-/.,]{0,2}(\d{4}|\d{2})(?![\d:]|[.,]\d))re"_s,
         Shape::dayFirstMonthName, 2},
        {uR"re((?<![\d.,:/\-])(\d{1,2})( ?[/.\-,] ?)(\d{1,2})( ?[/.\-,] ?)(\d{4})(?!\d|[.,]\d))re"_s,
         Shape::strayNumeric, 4},
        {uR"re((?<![\d.,:/\-])(\d{4})( ?[/.\-,] ?)(\d{1,2})( ?[/.\-,] ?)(\d{1,2})(?!\d|[.,]\d))re"_s,
         Shape::strayYearFirst, 4},
    }};
    static const std::array<RegexPattern, 6> patterns = [] {
        const auto pattern = [](const DateRow &row) {
            return RegexPattern(row.pattern, RegexPattern::Case::Insensitive, row.digitRun);
        };
        return std::array<RegexPattern, 6>{pattern(rows[0]), pattern(rows[1]), pattern(rows[2]),
                                           pattern(rows[3]), pattern(rows[4]), pattern(rows[5])};
    }();
    // Every date shape holds digits: lines without one are not searched. The
    // numeric shapes hold a separator, the others a month's name (in plain
    // ASCII lines looked for in the lower-cased text; beyond ASCII the
    // patterns' caseless matching knows more spellings).
    std::vector<bool> hasDigit(static_cast<size_t>(lines.size()));
    std::vector<bool> hasSeparator(static_cast<size_t>(lines.size()));
    std::vector<bool> mayNameMonth(static_cast<size_t>(lines.size()));
    static const TermSet monthWords(monthAbbreviations());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        const auto k = static_cast<size_t>(i);
        hasDigit[k] = std::any_of(line.cbegin(), line.cend(), [](QChar c) { return c.isDigit(); });
        hasSeparator[k] = std::any_of(line.cbegin(), line.cend(), [](QChar c) {
            return c == u'/' || c == u'-' || c == u'.' || c == u',';
        });
        mayNameMonth[k] = !isPlainAscii(line) || monthWords.foundIn(lowered[i]);
    }
    const auto mayHold = [&](size_t r, qsizetype i) {
        const auto k = static_cast<size_t>(i);
        if (!hasDigit[k])
            return false;
        const Shape shape = rows[r].shape;
        return shape == Shape::monthNameFirst || shape == Shape::dayFirstMonthName ? bool(mayNameMonth[k])
                                                                                   : bool(hasSeparator[k]);
    };
    const auto vetoed = [&](const QString &lower) {
        return std::any_of(spec->vetoes.cbegin(), spec->vetoes.cend(),
                           [&](const QString &veto) { return lower.contains(veto); });
    };
    const auto labelWeight = [&](const QString &lower) {
        double label = 0;
        for (const TermWeight &t : spec->lexicon) {
            if (lower.contains(t.term)) {
                label = std::max(label, t.weight);
            }
        }
        return label;
    };
    QList<TextCandidate> candidates;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (!patterns[r].isValid()) {
            continue;
        }
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!mayHold(r, i)) {
                continue;
            }
            const auto m = patterns[r].firstMatch(lines[i]);
            if (!m) {
                continue;
            }
            const QString &lower = lowered[i];
            if (vetoed(lower)) {
                continue;
            }
            const std::optional<QDate> date = parseDate(rows[r].shape, *m, order);
            if (!date) {
                continue;
            }
            const double label = labelWeight(lower);
            candidates.append(
                {date->toString(u"yyyy-MM-dd"_s), label + zonePrior(spec->zonePriors, zones, i), i});
        }
    }
    if (candidates.isEmpty()) {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!hasDigit[static_cast<size_t>(i)]) {
                continue;
            }
            // The line's words are read only where its numbers may be a
            // date: most lines hold none, and the lists are long.
            const QString &lower = lowered[i];
            std::optional<double> label;
            const auto labelled = [&] {
                if (!label)
                    label = labelWeight(lower);
                return *label > 0;
            };
            const auto date = damagedNumericDate(lines[i], order, labelled);
            if (date && !vetoed(lower)) {
                labelled();
                candidates.append(
                    {date->toString(u"yyyy-MM-dd"_s), *label + zonePrior(spec->zonePriors, zones, i), i});
            }
        }
    }
    return bestTextResult(candidates);
}

} // namespace kestova::ReceiptFieldMapper
