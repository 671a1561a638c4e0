#include "kestova/recognition/MoneyCandidate.h"

#include "kestova/recognition/ReceiptPatterns.h"
#include "kestova/recognition/TextNormalizers.h"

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
    static const QStringList marks{u"\u00a5"_s, u"\uffe5"_s, u"\u20a9"_s, u"Rp."_s, u"Rp"_s,     u"RP"_s,
                                   u"IDR"_s,    u"JPY"_s,    u"KRW"_s,    u"$"_s,   u"\u00a3"_s, u"\u20ac"_s};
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

} // namespace

QList<MoneyMatchSpan> moneyMatchSpans(const QString &line)
{
    QList<MoneyMatchSpan> out;
    const RegexPattern &regex = moneyValueRegex();
    if (!regex.isValid())
        return out;
    qsizetype labelStart = 0;
    bool labelStartKnown = false;
    regex.forEachMatch(line, [&](const RegexPattern::Match &m) {
        if (!m.hasGroup(1))
            return true;
        const std::optional<double> value = parseAmountText(m.captured(1));
        if (!value)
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
QList<MoneyCandidateSpan> candidateSpansOf(const QStringList &lines, AmountsOf amountsOf, AmountBelow amountBelow)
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
