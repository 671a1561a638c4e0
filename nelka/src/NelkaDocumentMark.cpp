/*
 * Fingerprints a document by the hashed, case-folded words of its first few lines and compares two
 * fingerprints. of gathers words from tokens on the first headingLines distinct line IDs, keeping
 * words of at least minimumLetters letters. It then sorts and deduplicates the hashes. similarity
 * walks both sorted lists once to get the shared-over-union ratio.
 */
#include "nelka/NelkaDocumentMark.h"

#include <QSet>

#include <algorithm>

namespace nelka {

namespace {

// FNV-1a over the word's UTF-16 code units: stable across runs and library
// versions, unlike the hash tables' seeded hashing, since marks are saved.
quint32 stableWordHash(const QString &word)
{
    quint32 h = 2166136261u;
    for (const QChar c : word) {
        const char16_t u = c.unicode();
        h = (h ^ quint32(u & 0xFF)) * 16777619u;
        h = (h ^ quint32(u >> 8)) * 16777619u;
    }
    return h;
}

void addHeadingWords(const QString &text, QList<quint32> &out)
{
    // start is -1 outside a word; flush ends the current run of letters at end and hashes it if
    // the run is long enough.
    qsizetype start = -1;
    const auto flush = [&](qsizetype end) {
        if (start >= 0 && end - start >= NelkaDocumentMark::minimumLetters)
            out.append(stableWordHash(text.mid(start, end - start).toCaseFolded()));
        start = -1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isLetter()) {
            if (start < 0)
                start = i;
        } else {
            flush(i);
        }
    }
    flush(text.size());
}

} // namespace

NelkaDocumentMark NelkaDocumentMark::of(const QList<NelkaToken> &tokens)
{
    QSet<qint64> lines;
    NelkaDocumentMark mark;
    for (const NelkaToken &t : tokens) {
        // Lines are taken in the order their tokens arrive, not by ID value. Once the limit is
        // reached, tokens on lines already seen still add words.
        if (!lines.contains(t.lineID)) {
            if (lines.size() >= headingLines)
                continue;
            lines.insert(t.lineID);
        }
        addHeadingWords(t.text, mark.words);
    }
    // similarity's merge walk relies on these hashes being sorted and unique.
    std::sort(mark.words.begin(), mark.words.end());
    mark.words.erase(std::unique(mark.words.begin(), mark.words.end()), mark.words.end());
    return mark;
}

double NelkaDocumentMark::similarity(const NelkaDocumentMark &other) const
{
    if (words.isEmpty() || other.words.isEmpty())
        return 0.0;
    qsizetype shared = 0;
    auto a = words.cbegin();
    auto b = other.words.cbegin();
    while (a != words.cend() && b != other.words.cend()) {
        if (*a < *b) {
            ++a;
        } else if (*b < *a) {
            ++b;
        } else {
            ++shared;
            ++a;
            ++b;
        }
    }
    // This is the size of the union; e.g. 3 and 4 words sharing 2 give 2 / 5 = 0.4.
    const qsizetype all = words.size() + other.words.size() - shared;
    return double(shared) / double(all);
}

} // namespace nelka
