/*
 * Turns a document recognizer's output into tokens in reading order. The image overload awaits the
 * recognizer and passes only the first recognized document to the document overload. That overload
 * groups lines into rows by vertical centre, orders each row left to right, and splits each
 * fragment into classified words tagged with its row. When no line has text, transcriptTokens
 * works from the whole transcript instead.
 */
#include "nelka/DocumentTextSource.h"

#include "nelka/NelkaText.h"
#include "nelka/Tokenizer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace nelka {

namespace {

// One trimmed recognized line. cy is its box centre, and line is the row it is assigned to after
// sorting.
struct Frag {
    QString text;
    NelkaBox box;
    double cy = 0;
    qint64 line = 0;
};

// NaN becomes negative infinity, so comparisons stay a strict weak ordering and NaN centres sort
// after every real one.
double orderKey(double v)
{
    return std::isnan(v) ? -std::numeric_limits<double>::infinity() : v;
}

NelkaToken classified(const QString &word, std::optional<NelkaBox> box, qint64 lineID)
{
    const auto [kind, value] = Tokenizer::classify(word);
    return NelkaToken{word, kind, value, box, lineID};
}

} // namespace

DocumentTextSource::DocumentTextSource(Recognizer recognizer) : m_recognizer(std::move(recognizer)) {}

QCoro::Task<QList<NelkaToken>> DocumentTextSource::tokens(QImage image) const
{
    if (!m_recognizer)
        throw std::runtime_error("No document recognizer is available");
    // The recognizer is copied into the coroutine frame before suspending, so the awaited call
    // does not go through this object.
    const Recognizer recognizer = m_recognizer;
    const QList<RecognizedDocument> documents = co_await recognizer(std::move(image));
    if (documents.isEmpty())
        co_return QList<NelkaToken>{};
    co_return tokens(documents.first());
}

QList<NelkaToken> DocumentTextSource::tokens(const RecognizedDocument &document)
{
    std::vector<Frag> frags;
    for (const RecognizedDocument::Line &line : document.lines) {
        const QString trimmed = line.transcript.trimmed();
        if (trimmed.isEmpty())
            continue;
        frags.push_back(Frag{trimmed, line.box, line.box.centerY(), 0});
    }
    if (frags.empty())
        return transcriptTokens(document);

    std::stable_sort(frags.begin(), frags.end(),
                     [](const Frag &a, const Frag &b) { return orderKey(a.cy) > orderKey(b.cy); });
    std::vector<double> heights;
    heights.reserve(frags.size());
    for (const Frag &f : frags)
        heights.push_back(orderKey(f.box.h));
    std::sort(heights.begin(), heights.end());
    // For an even count this is the upper median: heights 0.01, 0.02, 0.03 and 0.04 give 0.03 and
    // a tolerance of 0.0165. The 0.007 floor keeps tiny medians from splitting every fragment into
    // its own row.
    const double median = heights[heights.size() / 2];
    const double tol = std::max(0.55 * median, 0.007);

    qint64 line = 0;
    double anchor = frags.front().cy;
    // Each fragment is compared with the first fragment of the current row, not with its
    // neighbour, so slowly drifting centres still start a new row.
    for (size_t i = 1; i < frags.size(); ++i) {
        if (std::abs(anchor - frags[i].cy) >= tol) {
            ++line;
            anchor = frags[i].cy;
        }
        frags[i].line = line;
    }
    std::stable_sort(frags.begin(), frags.end(), [](const Frag &a, const Frag &b) {
        if (a.line != b.line)
            return a.line < b.line;
        return orderKey(a.box.x) < orderKey(b.box.x);
    });

    QList<NelkaToken> out;
    for (const Frag &f : frags) {
        for (const QString &word : text::splitWords(f.text, u" \n\t"))
            out.append(classified(word, f.box, f.line));
    }
    return out;
}

QList<NelkaToken> DocumentTextSource::transcriptTokens(const RecognizedDocument &document)
{
    QList<NelkaToken> out;
    const QString &transcript = document.transcript;
    const QStringList lines = text::splitLines(transcript);
    // Searching onward from the last match maps a repeated word to its next occurrence. A word
    // that is not found is dropped and leaves the search position unchanged.
    qsizetype searchFrom = 0;
    for (qsizetype lineNo = 0; lineNo < lines.size(); ++lineNo) {
        for (const QString &word : text::splitWords(lines[lineNo], u" \t")) {
            const qsizetype found = transcript.indexOf(word, searchFrom, Qt::CaseSensitive);
            if (found < 0)
                continue;
            out.append(classified(word, document.region(found, word.size()), lineNo));
            searchFrom = found + word.size();
        }
    }
    return out;
}

} // namespace nelka
