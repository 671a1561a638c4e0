#include "kestova/reading/MoneyCandidate.h"

#include "kestova/reading/AddressShapes.h"
#include "kestova/reading/NumberShapes.h"
#include "kestova/reading/ReceiptPatterns.h"
#include "kestova/reading/ReceiptVocabulary.h"
#include "kestova/reading/TextNormalizers.h"

#include <QChar>

using namespace Qt::StringLiterals;

#include <algorithm>

namespace kestova::ReceiptFieldMapper {

namespace {

// The label line test: any letter or mark counts.
bool hasLetterOrMark(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t cp = text.at(i).unicode();
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (QChar::isLetter(cp) || QChar::isMark(cp))
            return true;
    }
    return false;
}

bool isAmountBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

constexpr qsizetype kMaxLabelLineLength = 45;
constexpr qsizetype kLookAheadLines = 3;

bool isPlainDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Marks printed right before or after a whole amount: the yen, the won, the
// rupiah, and the codes of currencies without minor units.
qsizetype wholeMarkBefore(const QString &line, qsizetype at)
{
    qsizetype i = at;
    while (i > 0 && line.at(i - 1) == u' ')
        --i;
    const QStringList &marks = wholeMoneyMarks();
    for (const QString &mark : marks) {
        if (i >= mark.size() && QStringView(line).mid(i - mark.size(), mark.size()) == mark &&
            (i - mark.size() == 0 || !line.at(i - mark.size() - 1).isLetter()))
            return i - mark.size();
    }
    return -1;
}

bool wholeMarkAfter(const QString &line, qsizetype end)
{
    qsizetype i = end;
    while (i < line.size() && line.at(i) == u' ')
        ++i;
    if (i >= line.size())
        return false;
    const QChar c = line.at(i);
    return c == QChar(0x5186) || c == QChar(0xc6d0) || c == QChar(0x5143);
}

// ---------------------------------------------------------------------------
// What a number is by its shape and the words beside it: a part of a date,
// a time of day, a range of opening hours or a measure is no money.

constexpr qsizetype kLongestNumberWord = 16;

bool isNumberMark(QChar c)
{
    return c == u'.' || c == u',' || c == u':';
}

// Where the word that ends just before `at` starts and ends, past the blanks
// and the colon or point between it and the number ("Zeit: ", "Litres: ",
// "Datum "); start == end when no letter stands there.
struct WordSpan {
    qsizetype start = 0;
    qsizetype end = 0;
};
WordSpan moneyWordSpanBefore(const QString &line, qsizetype at)
{
    qsizetype i = at;
    while (i > 0 && at - i < 8 &&
           (isAmountBlank(line.at(i - 1)) || line.at(i - 1) == u':' || line.at(i - 1) == u'.'))
        --i;
    const qsizetype end = i;
    while (i > 0 && end - i <= kLongestNumberWord && line.at(i - 1).isLetter())
        --i;
    return {i, end};
}

// The lower-cased word that ends just before `at`.
QString moneyWordBefore(const QString &line, qsizetype at)
{
    const WordSpan word = moneyWordSpanBefore(line, at);
    if (word.end == word.start || word.end - word.start > kLongestNumberWord)
        return QString();
    return line.mid(word.start, word.end - word.start).toLower();
}

// The word that ends just before `at` is the unit of a number printed
// before it ("1KG   2.85", "5 kg 25,00"), not the label of the number at
// `at` ("Litres: 42,37").
bool unitOfANumber(const QString &line, qsizetype at)
{
    qsizetype i = moneyWordSpanBefore(line, at).start;
    if (i > 0 && isAmountBlank(line.at(i - 1)))
        --i;
    return i > 0 && isPlainDigit(line.at(i - 1));
}

// The word right after a number ("l" of "0,75l", "kg" of "1,25 kg"), at most
// one blank away.
struct WordAfter {
    QString lower;
    bool attached = false;
    bool upper = false; // its first letter is a capital
};
WordAfter moneyWordAfter(const QString &line, qsizetype end)
{
    WordAfter out;
    qsizetype i = end;
    if (i < line.size() && isAmountBlank(line.at(i)))
        ++i;
    out.attached = i == end;
    const qsizetype start = i;
    while (i < line.size() && i - start <= kLongestNumberWord && line.at(i).isLetter())
        ++i;
    if (i == start || i - start > kLongestNumberWord || (i < line.size() && line.at(i).isLetter()))
        return out;
    out.upper = line.at(start).isUpper();
    out.lower = line.mid(start, i - start).toLower();
    return out;
}

// Hours and minutes of "8.00", "21,30", "9:15" as minutes of the day; none
// for any other number.
std::optional<int> clockMinutes(QStringView number)
{
    if (number.size() < 4 || number.size() > 5 || !isNumberMark(number.at(number.size() - 3)))
        return std::nullopt;
    int hours = 0;
    for (const QChar c : number.first(number.size() - 3)) {
        if (!isPlainDigit(c))
            return std::nullopt;
        hours = hours * 10 + (c.unicode() - u'0');
    }
    const QChar m1 = number.at(number.size() - 2);
    const QChar m2 = number.at(number.size() - 1);
    if (!isPlainDigit(m1) || !isPlainDigit(m2))
        return std::nullopt;
    const int minutes = (m1.unicode() - u'0') * 10 + (m2.unicode() - u'0');
    if (hours > 24 || minutes > 59)
        return std::nullopt;
    return hours * 60 + minutes;
}

// "03.07", "31,12": a day and a month.
bool isDayAndMonth(QStringView number)
{
    if (number.size() < 4 || number.size() > 5 || !isNumberMark(number.at(number.size() - 3)))
        return false;
    const int day = number.first(number.size() - 3).toInt();
    const int month = number.last(2).toInt();
    return day >= 1 && day <= 31 && month >= 1 && month <= 12;
}

bool isDash(QChar c)
{
    return c == u'-' || c == QChar(0x2013) || c == QChar(0x2014) || c == u'~' || c == QChar(0x301c);
}

// Past the blanks, a dash or a word joining the two ends of a range,
// reading from `at` forwards (or backwards); the position after it, or -1.
qsizetype pastRangeJoiner(const QString &line, qsizetype at, bool forwards)
{
    const auto step = [&](qsizetype i) { return forwards ? i + 1 : i - 1; };
    const auto charAt = [&](qsizetype i) { return forwards ? line.at(i) : line.at(i - 1); };
    const auto inside = [&](qsizetype i) { return forwards ? i < line.size() : i > 0; };
    qsizetype i = at;
    while (inside(i) && isAmountBlank(charAt(i)))
        i = step(i);
    if (!inside(i))
        return -1;
    if (isDash(charAt(i))) {
        i = step(i);
    } else {
        const qsizetype wordStart = i;
        while (inside(i) && charAt(i).isLetter() && std::abs(i - wordStart) <= 4)
            i = step(i);
        if (i == wordStart)
            return -1;
        const QString word =
            (forwards ? line.mid(wordStart, i - wordStart) : line.mid(i, wordStart - i)).toLower();
        if (!(numberWordKinds(word) & rangeJoiner))
            return -1;
    }
    while (inside(i) && isAmountBlank(charAt(i)))
        i = step(i);
    return i;
}

// The time of day standing as the other end of a range with the number at
// [start, end) of the line ("8.00 - 21.00", "9.00 bis 18.30"), in minutes;
// whether it is the later end.
struct RangeEnd {
    int minutes = 0;
    bool later = false;
};
std::optional<RangeEnd> otherEndOfRange(const QString &line, qsizetype start, qsizetype end)
{
    if (const qsizetype from = pastRangeJoiner(line, end, true); from >= 0) {
        qsizetype to = from;
        while (to < line.size() && (isPlainDigit(line.at(to)) || isNumberMark(line.at(to))) && to - from < 6)
            ++to;
        if (to - from <= 5 && (to == line.size() || !isPlainDigit(line.at(to)))) {
            if (const std::optional<int> m = clockMinutes(QStringView(line).mid(from, to - from)))
                return RangeEnd{*m, true};
        }
    }
    if (const qsizetype to = pastRangeJoiner(line, start, false); to >= 0) {
        qsizetype from = to;
        while (from > 0 && (isPlainDigit(line.at(from - 1)) || isNumberMark(line.at(from - 1))) &&
               to - from < 6)
            --from;
        if (to - from <= 5 && (from == 0 || !isPlainDigit(line.at(from - 1)))) {
            if (const std::optional<int> m = clockMinutes(QStringView(line).mid(from, to - from)))
                return RangeEnd{*m, false};
        }
    }
    return std::nullopt;
}

// The line speaks of opening hours or times of day: a day's name, "Uhr",
// "open", or no word at all besides the range.
bool speaksOfHours(const QString &line)
{
    bool anyWord = false;
    for (qsizetype i = 0; i < line.size();) {
        if (!line.at(i).isLetter()) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < line.size() && line.at(i).isLetter())
            ++i;
        const unsigned kinds = numberWordKinds(QStringView(line).mid(start, i - start).toString().toLower());
        if (kinds & hoursWord)
            return true;
        if (!(kinds & rangeJoiner))
            anyWord = true;
    }
    return !anyWord;
}

// The number just before `at` past its blanks is a date ("03.07.21 18.42").
bool afterADate(const QString &line, qsizetype at)
{
    qsizetype i = at;
    while (i > 0 && isAmountBlank(line.at(i - 1)) && at - i < 4)
        --i;
    const qsizetype end = i;
    while (i > 0 && end - i <= 10 &&
           (isPlainDigit(line.at(i - 1)) || line.at(i - 1) == u'.' || line.at(i - 1) == u'/' ||
            line.at(i - 1) == u'-'))
        --i;
    return end - i >= 6 && end - i <= 10 && isNumericDate(line.mid(i, end - i));
}

// Whether the number at [start, end) of the line, whose match (currency
// mark included) starts at `matchStart`, is money by its shape and the
// words beside it. `hours` says, asked once a line, whether the line speaks
// of opening hours.
template <typename Hours>
bool shapedAsMoney(const QString &line, qsizetype matchStart, qsizetype start, qsizetype end, Hours &&hours)
{
    // A part of a longer number: a date, a version, a time ("03.07.21").
    if (start >= 2 && (isNumberMark(line.at(start - 1)) || line.at(start - 1) == u'/') &&
        isPlainDigit(line.at(start - 2)))
        return false;
    if (end + 1 < line.size() && (isNumberMark(line.at(end)) || line.at(end) == u'/') &&
        isPlainDigit(line.at(end + 1)))
        return false;
    const QStringView number = QStringView(line).mid(start, end - start);
    // A measure or a count: "0,75 l", "1,25kg", "2,00 Stk". A lone capital
    // after a blank is a tax code ("4,50 G"), not grams.
    const WordAfter after = moneyWordAfter(line, end);
    const unsigned afterKinds = numberWordKinds(after.lower);
    if ((afterKinds & unitAfter) && (after.lower.size() > 1 || !after.upper || after.attached))
        return false;
    // A measure named before it ("Litres: 42,37"); a date or a time after
    // its label ("Datum 03.07.", "Zeit 18.42").
    const unsigned beforeKinds = numberWordKinds(moneyWordBefore(line, matchStart));
    if ((beforeKinds & unitBefore) && !unitOfANumber(line, matchStart))
        return false;
    if ((beforeKinds & dateLabel) && isDayAndMonth(number))
        return false;
    const std::optional<int> clock = clockMinutes(number);
    if (!clock)
        return true;
    if ((beforeKinds & timeLabel) || (afterKinds & timeMark) || afterADate(line, matchStart))
        return false;
    // Opening hours: "Mo-Sa 8.00 - 21.00 Uhr", "Öppet 10.00-20.00".
    if (const std::optional<RangeEnd> other = otherEndOfRange(line, matchStart, end)) {
        const bool ordered = other->later ? *clock < other->minutes : other->minutes < *clock;
        if (ordered && hours())
            return false;
    }
    return true;
}
} // namespace

QList<MoneyMatchSpan> moneyMatchSpans(const QString &line)
{
    QList<MoneyMatchSpan> out;
    const RegexPattern &regex = moneyValueRegex();
    if (!regex.isValid())
        return out;
    qsizetype labelStart = 0;
    bool labelStartKnown = false;
    std::optional<bool> speaks;
    const auto hours = [&] {
        if (!speaks)
            speaks = speaksOfHours(line);
        return *speaks;
    };
    regex.forEachMatch(line, [&](const RegexPattern::Match &m) {
        if (!m.hasGroup(1))
            return true;
        const std::optional<double> value = parseAmountText(m.captured(1));
        if (!value || !shapedAsMoney(line, m.start(), m.start(1), m.end(1), hours))
            return true;
        // Every label starts where the line's leading spaces end; only its end moves.
        if (!labelStartKnown) {
            while (labelStart < line.size() && isAmountBlank(line.at(labelStart)))
                ++labelStart;
            labelStartKnown = true;
        }
        qsizetype labelEnd = m.start();
        while (labelEnd > labelStart && isAmountBlank(line.at(labelEnd - 1)))
            --labelEnd;
        const qsizetype start = std::min(labelStart, labelEnd);
        out.append({*value, start, labelEnd - start});
        return true;
    });
    return out;
}

bool amountsShapedAsNoMoney(const QString &line)
{
    const RegexPattern &regex = moneyValueRegex();
    if (!regex.isValid())
        return false;
    std::optional<bool> speaks;
    const auto hours = [&] {
        if (!speaks)
            speaks = speaksOfHours(line);
        return *speaks;
    };
    bool any = false;
    bool money = false;
    regex.forEachMatch(line, [&](const RegexPattern::Match &m) {
        if (!m.hasGroup(1) || !parseAmountText(m.captured(1)))
            return true;
        any = true;
        money = shapedAsMoney(line, m.start(), m.start(1), m.end(1), hours);
        return !money;
    });
    return any && !money;
}

QList<MoneyMatchSpan> moneyMatchSpans(const QString &line, const NumberStyle &style)
{
    if (!style.wholeMoney)
        return moneyMatchSpans(line);
    QList<MoneyMatchSpan> out;
    const QChar group = style.decimalComma ? u'.' : u',';
    const qsizetype n = line.size();
    qsizetype labelStart = 0;
    while (labelStart < n && isAmountBlank(line.at(labelStart)))
        ++labelStart;
    std::optional<bool> address;
    const auto onAddressLine = [&] {
        if (!address)
            address = isPostcodeLine(line) || hasStreetWord(line) || looksLikeAddressLine(line);
        return *address;
    };
    // A figure's label right before the number ("TOTAL   21500", "TUNAI
    // 50000"): the number is that figure's, whatever else the line's shape
    // says. Only the last words count, so a long line stays linear.
    const auto figureLabelled = [&](qsizetype at) {
        qsizetype from = std::max<qsizetype>(labelStart, at - 32);
        while (from > labelStart && from < at && line.at(from - 1).isLetter() && line.at(from).isLetter())
            ++from;
        return labelFigure(QStringView(line).mid(from, at - from)).has_value();
    };
    for (qsizetype i = 0; i < n;) {
        if (!isPlainDigit(line.at(i))) {
            ++i;
            continue;
        }
        // The whole run of digits and marks: "45.000", "1,280", "12:30", "01.05.2024".
        qsizetype end = i;
        while (end < n && (isPlainDigit(line.at(end)) || ((line.at(end) == u'.' || line.at(end) == u',') &&
                                                          end + 1 < n && isPlainDigit(line.at(end + 1)))))
            ++end;
        const QStringView run = QStringView(line).mid(i, end - i);
        const qsizetype start = i;
        i = end;
        // Groups of three after the first, all parted by the receipt's mark.
        bool grouped = false;
        bool regular = true;
        qsizetype digitsSince = 0;
        qsizetype firstGroup = 0;
        for (const QChar c : run) {
            if (isPlainDigit(c)) {
                ++digitsSince;
                continue;
            }
            if (c != group || (grouped ? digitsSince != 3 : digitsSince > 3)) {
                regular = false;
                break;
            }
            if (!grouped)
                firstGroup = digitsSince;
            grouped = true;
            digitsSince = 0;
        }
        if (!regular || (grouped && digitsSince != 3) || (grouped && firstGroup == 0))
            continue;
        // Parts of dates, times, codes and phone numbers, rates, counts and sizes.
        const QChar before = start > 0 ? line.at(start - 1) : QChar(u' ');
        const QChar after = end < n ? line.at(end) : QChar(u' ');
        if (before.isLetter() && wholeMarkBefore(line, start) < 0)
            continue;
        if (before == u'/' || before == u':' || before == u'#' || before == u'-' || before == u'.' ||
            before == u',' || after == u'%' || after == u'/' || after == u':' || after == u'.' ||
            after == u',' || (after.isLetter() && !wholeMarkAfter(line, end)) ||
            (after == u'-' && end + 1 < n && isPlainDigit(line.at(end + 1))))
            continue;
        const bool marked = wholeMarkBefore(line, start) >= 0 || wholeMarkAfter(line, end);
        // A measure named before it; a house number or a postcode of an
        // address line ("Jl. Merdeka No. 45", "Jakarta 10110").
        if (!marked && (numberWordKinds(moneyWordBefore(line, start)) & unitBefore) &&
            !unitOfANumber(line, start))
            continue;
        if (!marked && !grouped && onAddressLine() && !figureLabelled(start))
            continue;
        if (!grouped) {
            if (run.size() > 7 || (run.size() > 1 && run.front() == u'0'))
                continue;
            // A plain number is money beside a mark, or at the end of a labelled line.
            qsizetype rest = end;
            while (rest < n && (line.at(rest) == u' ' || line.at(rest) == QChar(0x5186) ||
                                line.at(rest) == QChar(0xc6d0) || line.at(rest) == u')'))
                ++rest;
            // A tax flag may follow: "420 T", "1,280 *".
            if (rest < n && (line.at(rest) == u'*' || line.at(rest).isLetter()) && rest + 1 >= n)
                rest = n;
            if (!marked && rest < n)
                continue;
        }
        QString digits;
        for (const QChar c : run) {
            if (isPlainDigit(c))
                digits.append(c);
        }
        const std::optional<double> value = parseDecimalNumber(digits);
        if (!value)
            continue;
        qsizetype labelEnd = start;
        if (const qsizetype mark = wholeMarkBefore(line, start); mark >= 0)
            labelEnd = mark;
        while (labelEnd > labelStart && isAmountBlank(line.at(labelEnd - 1)))
            --labelEnd;
        const qsizetype from = std::min(labelStart, labelEnd);
        out.append({*value, from, labelEnd - from});
    }
    return out;
}

QList<MoneyMatch> moneyMatches(const QString &line)
{
    QList<MoneyMatch> out;
    for (const MoneyMatchSpan &span : moneyMatchSpans(line))
        out.append({span.value, line.mid(span.labelStart, span.labelLength)});
    return out;
}

namespace {

// The amounts of each line, with the text before each as its label; a line
// of words without one takes the first amount standing alone on one of the
// next lines. How a line's amounts are read, and which lines stand alone, is
// the caller's.
template <typename AmountsOf, typename AmountBelow>
QList<MoneyCandidateSpan> candidateSpansOf(const QStringList &lines, AmountsOf amountsOf,
                                           AmountBelow amountBelow)
{
    QList<MoneyCandidateSpan> out;
    const qsizetype count = lines.size();
    for (qsizetype i = 0; i < count; ++i) {
        const QString &line = lines.at(i);
        const QList<MoneyMatchSpan> matches = amountsOf(line);
        if (!matches.isEmpty()) {
            for (const MoneyMatchSpan &match : matches) {
                if (match.labelLength > 0)
                    out.append({i, match.value, match.labelStart, match.labelLength, true});
                else
                    out.append({i, match.value, 0, line.size(), true});
            }
            continue;
        }
        // Never more characters than units: a short line needs no counting.
        if (!hasLetterOrMark(line) ||
            (line.size() >= kMaxLabelLineLength && graphemeCount(line) >= kMaxLabelLineLength))
            continue;
        for (qsizetype j = i + 1; j <= i + kLookAheadLines && j < count; ++j) {
            if (const std::optional<double> value = amountBelow(j)) {
                out.append({i, *value, 0, line.size(), false});
                break;
            }
        }
    }
    return out;
}

} // namespace

QList<MoneyCandidateSpan> moneyCandidateSpans(const QStringList &lines)
{
    // The totals and the tax parts of one receipt both ask for the candidates
    // of the same lines; the last answer of this thread is kept.
    struct Last {
        QStringList lines;
        QList<MoneyCandidateSpan> spans;
        bool valid = false;
    };
    thread_local Last last;
    if (last.valid && last.lines == lines)
        return last.spans;
    const RegexPattern &bare = bareAmountLineRegex();
    QList<MoneyCandidateSpan> out = candidateSpansOf(
        lines, [](const QString &line) { return moneyMatchSpans(line); },
        [&](qsizetype j) -> std::optional<double> {
            if (!bare.matches(lines.at(j)))
                return std::nullopt;
            const QList<MoneyMatchSpan> below = moneyMatchSpans(lines.at(j));
            if (below.isEmpty())
                return std::nullopt;
            return below.first().value;
        });
    last = {lines, out, true};
    return out;
}

QList<MoneyCandidateSpan> moneyCandidateSpans(const QStringList &lines, const NumberStyle &style)
{
    if (!style.wholeMoney)
        return moneyCandidateSpans(lines);
    // A line of one amount and nothing else but its mark.
    return candidateSpansOf(
        lines, [&](const QString &line) { return moneyMatchSpans(line, style); },
        [&](qsizetype j) -> std::optional<double> {
            const QList<MoneyMatchSpan> found = moneyMatchSpans(lines.at(j), style);
            if (found.size() != 1 || found.first().labelLength > 0 || letterCount(lines.at(j)) > 2)
                return std::nullopt;
            return found.first().value;
        });
}

QList<MoneyCandidate> moneyCandidates(const QStringList &lines)
{
    QList<MoneyCandidate> out;
    for (const MoneyCandidateSpan &span : moneyCandidateSpans(lines))
        out.append(span.toCandidate(lines));
    return out;
}

} // namespace kestova::ReceiptFieldMapper
