#include "kestova/recognition/MoneyCandidate.h"

#include "kestova/recognition/ReceiptPatterns.h"
#include "kestova/recognition/TextNormalizers.h"

#include <QChar>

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

QList<MoneyMatch> moneyMatches(const QString &line)
{
    QList<MoneyMatch> out;
    for (const MoneyMatchSpan &span : moneyMatchSpans(line))
        out.append({span.value, line.mid(span.labelStart, span.labelLength)});
    return out;
}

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
    QList<MoneyCandidateSpan> out;
    const qsizetype count = lines.size();
    for (qsizetype i = 0; i < count; ++i) {
        const QString &line = lines.at(i);
        const QList<MoneyMatchSpan> matches = moneyMatchSpans(line);
        if (!matches.isEmpty()) {
            for (const MoneyMatchSpan &match : matches) {
                if (match.labelLength > 0)
                    out.append({i, match.value, match.labelStart, match.labelLength, true});
                else
                    out.append({i, match.value, 0, line.size(), true});
            }
            continue;
        }
        if (!hasLetterOrMark(line) || graphemeCount(line) >= kMaxLabelLineLength)
            continue;
        const RegexPattern &bare = bareAmountLineRegex();
        for (qsizetype j = i + 1; j <= i + kLookAheadLines && j < count; ++j) {
            if (!bare.matches(lines.at(j)))
                continue;
            const QList<MoneyMatchSpan> below = moneyMatchSpans(lines.at(j));
            if (below.isEmpty())
                continue;
            out.append({i, below.first().value, 0, line.size(), false});
            break;
        }
    }
    last = {lines, out, true};
    return out;
}

QList<MoneyCandidate> moneyCandidates(const QStringList &lines)
{
    QList<MoneyCandidate> out;
    for (const MoneyCandidateSpan &span : moneyCandidateSpans(lines))
        out.append(span.toCandidate(lines));
    return out;
}

} // namespace kestova::ReceiptFieldMapper
