#include "kestova/reading/BillFigures.h"

#include "kestova/reading/MoneyCandidate.h"
#include "kestova/reading/PrintedTaxTable.h"
#include "kestova/reading/ReceiptVocabulary.h"
#include "kestova/reading/RegexPattern.h"
#include "kestova/reading/TermSet.h"
#include "kestova/reading/TextNormalizers.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace kestova::ReceiptFieldMapper {

namespace {

// Longer lines are no figure's label.
constexpr qsizetype kLongestFigureLine = 200;

// A rate printed on a line: "6%", "6.250 %", "2,5%", and one whose point
// recognition lost ("8 00%").
const RegexPattern &printedRateRegex()
{
    static const RegexPattern pattern(u"(?<![\\w.,])(\\d{1,2})(?:[.,](\\d{1,3})|\\s(\\d{2}))?\\s*%"_s,
                                      RegexPattern::Case::Sensitive);
    return pattern;
}

std::optional<double> rateOf(const QString &line)
{
    const std::optional<RegexPattern::Match> m = printedRateRegex().firstMatch(line);
    if (!m)
        return std::nullopt;
    QString text = m->captured(1);
    if (m->hasGroup(2))
        text += u'.' + m->captured(2);
    else if (m->hasGroup(3))
        text += u'.' + m->captured(3);
    const std::optional<double> rate = parseDecimalNumber(text);
    if (!rate || *rate >= 100)
        return std::nullopt;
    return rate;
}

// The name a tax line gives its tax, for telling parts of one tax apart:
// the line's first run of letters, lower case ("cgst", "mwst", "sr", "a").
QString taxKey(QStringView label)
{
    qsizetype start = -1;
    for (qsizetype i = 0; i <= label.size(); ++i) {
        const bool letter = i < label.size() && label[i].isLetter();
        if (letter && start < 0)
            start = i;
        else if (!letter && start >= 0)
            return label.mid(start, i - start).toString().toLower();
    }
    return QString();
}

// Whether the amount at [start, end) of `line` is printed negative.
bool negativeAt(const QString &line, qsizetype start, qsizetype end)
{
    qsizetype after = end;
    while (after < line.size() && line.at(after) == u' ')
        ++after;
    if (after < line.size() && (line.at(after) == u'-' || line.at(after) == u')'))
        return true;
    qsizetype before = start - 1;
    while (before >= 0 &&
           (line.at(before) == u' ' || line.at(before) == u'$' || line.at(before).isLetter() ||
            line.at(before).category() == QChar::Symbol_Currency) &&
           start - before < 5)
        --before;
    return before >= 0 &&
           (line.at(before) == u'-' || line.at(before) == u'(' || line.at(before) == u'\u2212');
}

// The last amount of a line and whether it is printed negative.
struct LineAmount {
    double value = 0;
    bool negative = false;
};
// The last of the line's amounts, as the money reading found them.
std::optional<LineAmount> lastAmountOf(const QString &line, const QList<MoneyMatchSpan> &spans)
{
    if (spans.isEmpty())
        return std::nullopt;
    // The amount's own text ends at the last digit after its label.
    const MoneyMatchSpan &last = spans.last();
    qsizetype start = last.labelStart + last.labelLength;
    while (start < line.size() && !line.at(start).isDigit())
        ++start;
    qsizetype end = start;
    while (end < line.size() && (line.at(end).isDigit() || line.at(end) == u'.' || line.at(end) == u','))
        ++end;
    return LineAmount{last.value, negativeAt(line, start, end)};
}

std::optional<LineAmount> lastAmount(const QString &line, const NumberStyle &style)
{
    return lastAmountOf(line, moneyMatchSpans(line, style));
}

// One amount alone on a line (with at most its mark or flag): the amount of
// the label above it, printed in a box of its own.
std::optional<LineAmount> bareAmount(const QString &line, const NumberStyle &style)
{
    const QList<MoneyMatchSpan> spans = moneyMatchSpans(line, style);
    if (spans.size() != 1 ||
        letterCount(QStringView(line).mid(spans.first().labelStart, spans.first().labelLength)) > 0)
        return std::nullopt;
    if (letterCount(line) > 3)
        return std::nullopt;
    return lastAmount(line, style);
}

// The label of a line: the text before its first amount, or the whole line.
QStringView labelOf(const QString &line, const QList<MoneyMatchSpan> &spans)
{
    if (spans.isEmpty())
        return QStringView(line);
    return QStringView(line).mid(spans.first().labelStart, spans.first().labelLength);
}

} // namespace

BillFigures billFigures(const QStringList &lines, const NumberStyle &style, std::optional<double> total)
{
    BillFigures out;
    static const TermSet chargeMarks(serviceChargeMarks());
    const qsizetype n = lines.size();
    // Each line's amounts, as the totals read them: the first one's label
    // and how many, found by walking the candidates (in line order) beside
    // the lines.
    struct LineSpans {
        qsizetype labelStart = 0;
        qsizetype labelLength = -1; // no amount of its own
        int count = 0;
    };
    const QList<MoneyCandidateSpan> candidates = moneyCandidateSpans(lines, style);
    qsizetype cursor = 0;
    const auto spansOf = [&](qsizetype i) {
        LineSpans out;
        while (cursor < candidates.size() && candidates.at(cursor).lineIndex < i)
            ++cursor;
        for (qsizetype k = cursor; k < candidates.size() && candidates.at(k).lineIndex == i; ++k) {
            const MoneyCandidateSpan &c = candidates.at(k);
            if (!c.sameLine || out.count++ > 0)
                continue;
            out.labelStart = c.labelStart;
            // An amount with nothing before it is labelled by the whole line.
            out.labelLength = c.labelLength == lines.at(i).size() && c.labelStart == 0 ? 0 : c.labelLength;
        }
        return out;
    };
    const QStringList lower = lowercasedLines(lines);
    struct RateLine {
        QString key;
        double rate = 0;
    };
    QList<RateLine> rates;
    QList<double> classRates;
    std::optional<qsizetype> unsettledCharge; // a bare "CHG" line that may be a charge
    std::optional<double> unsettledAmount;
    // The label of a line, read word by word.
    const auto labelOfSpans = [&](qsizetype i, const LineSpans &own) {
        return own.count > 0 ? QStringView(lines.at(i)).mid(own.labelStart, own.labelLength)
                             : QStringView(lines.at(i));
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QString &line = lines.at(i);
        if (line.size() > kLongestFigureLine || !mayNameBillFigure(lower.at(i)))
            continue;
        const LineSpans own = spansOf(i);
        if (own.count > 0 && own.labelLength == 0)
            continue;
        const QStringView label = labelOfSpans(i, own);
        const LabelReading reading = readReceiptLabel(label);
        // The amount of the line, or of the bare amount line right below it.
        const auto amountOf = [&]() -> std::optional<LineAmount> {
            if (own.count > 0)
                return lastAmount(line, style);
            for (qsizetype j = i + 1; j < n && j <= i + 2; ++j) {
                if (trimmedSpaces(lines.at(j)).isEmpty())
                    continue;
                return bareAmount(lines.at(j), style);
            }
            return std::nullopt;
        };
        if (!out.serviceCharge && chargeMarks.foundIn(lower.at(i))) {
            if (reading.serviceCharge) {
                if (const std::optional<LineAmount> a = amountOf(); a && a->value > 0 && !a->negative)
                    out.serviceCharge = a->value;
            } else if (reading.unsettled && !unsettledCharge) {
                if (const std::optional<LineAmount> a = amountOf(); a && a->value > 0 && !a->negative) {
                    unsettledCharge = i;
                    unsettledAmount = a->value;
                }
            }
        }
        if (!reading.figure)
            continue;
        const Figure figure = *reading.figure;
        if (figure == Figure::discount) {
            if (const std::optional<LineAmount> a = amountOf(); a && a->value > 0)
                out.discounts.append({i, a->value});
        }
        if (figure == Figure::rounding && !out.rounding) {
            if (const std::optional<LineAmount> a = amountOf(); a && a->value < 1)
                out.rounding = a->negative ? -a->value : a->value;
        }
        // A total of the goods of one rate ("TOTAL 0% GOODS"): goods of
        // that rate stand on the bill.
        if ((figure == Figure::total || figure == Figure::subtotal) && reading.rate) {
            if (const std::optional<double> rate = rateOf(label.toString()))
                classRates.append(*rate);
        }
        if (figure == Figure::tax) {
            if (reading.includesTax && !out.taxIncluded) {
                const std::optional<LineAmount> a = amountOf();
                out.taxIncluded = !a || !total || a->value < *total * 0.5;
            }
            if (reading.rate) {
                if (const std::optional<double> rate = rateOf(label.toString()))
                    rates.append({taxKey(label), *rate});
            }
        }
    }
    // "CHG 2.60" is a charge when it stands above the total it adds to,
    // before anything was paid.
    if (unsettledCharge && !out.serviceCharge) {
        const auto figureAt = [&](qsizetype j) -> std::optional<Figure> {
            if (lines.at(j).size() > kLongestFigureLine || !mayNameFigure(lower.at(j)))
                return std::nullopt;
            const QList<MoneyMatchSpan> own = moneyMatchSpans(lines.at(j), style);
            const LabelReading reading = readReceiptLabel(labelOf(lines.at(j), own));
            return reading.unsettled ? std::nullopt : reading.figure;
        };
        bool paidAbove = false;
        for (qsizetype j = 0; j < *unsettledCharge && !paidAbove; ++j) {
            const std::optional<Figure> f = figureAt(j);
            paidAbove = f == Figure::tender || f == Figure::change;
        }
        for (qsizetype j = *unsettledCharge + 1; j < n && !paidAbove; ++j) {
            const std::optional<Figure> f = figureAt(j);
            if (f == Figure::total || f == Figure::balance) {
                out.serviceCharge = unsettledAmount;
                break;
            }
        }
    }
    // One rate per tax named; the parts of a split tax add up.
    QList<std::pair<QString, double>> named;
    for (const RateLine &r : std::as_const(rates))
        named.append({r.key, r.rate});
    out.printedRate = oneRateOf(named);
    // Goods of another rate beside those of the rate printed: no one rate
    // is the bill's.
    if (out.printedRate && std::any_of(classRates.cbegin(), classRates.cend(),
                                       [&](double r) { return std::abs(r - *out.printedRate) > 1e-9; }))
        out.printedRate.reset();
    return out;
}

bool printedAsRefund(const QString &line)
{
    if (line.size() > kLongestFigureLine)
        return false;
    const QList<MoneyMatchSpan> spans = moneyMatchSpans(line);
    if (readReceiptLabel(labelOf(line, spans)).refund)
        return true;
    const std::optional<LineAmount> a = lastAmountOf(line, spans);
    return a && a->negative;
}

} // namespace kestova::ReceiptFieldMapper
