/*
 * Scores how well a free-text label fits each field of a schema, combining a lexical comparison of
 * letters and words with the cosine between averaged word-embedding vectors. The constructor turns
 * each field's name and hints into FieldRefs once, with lowercased hints, their lexical forms and,
 * where the embedding knows any of their words, phrase vectors. scores takes, per field, the
 * larger of the best embedding cosine and the best lexical similarity over that field's hints, and
 * best picks the highest of those. lexicalScores gives the lexical part alone. The embedding is
 * shared and held for the matcher's lifetime, since scores reads it on each call.
 */
#include "nelka/NelkaLabelMatcher.h"

#include "nelka/NelkaText.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace nelka {

NelkaLabelMatcher::NelkaLabelMatcher(const NelkaSchema &schema)
    : NelkaLabelMatcher(schema, WordEmbedding::english())
{
}

// A null embedding is allowed: no field gets vectors, and scores then falls back to lexical
// similarity alone.
NelkaLabelMatcher::NelkaLabelMatcher(const NelkaSchema &schema,
                                     std::shared_ptr<const WordEmbedding> embedding)
    : emb(std::move(embedding))
{
    fields.reserve(schema.fields.size());
    for (const NelkaField &f : schema.fields)
        fields.append(makeFieldRef(f, emb.get()));
}

NelkaLabelMatcher::FieldRef NelkaLabelMatcher::makeFieldRef(const NelkaField &field,
                                                            const WordEmbedding *embedding)
{
    FieldRef ref;
    ref.name = field.name;
    // The field name is treated as a hint itself, so a field with no hints can still be matched by
    // its name.
    ref.hints.append(field.name.toLower());
    for (const QString &h : field.hints)
        ref.hints.append(h.toLower());
    for (const QString &h : ref.hints)
        ref.forms.append(lexicalForm(h));
    if (embedding) {
        for (const QString &h : ref.hints) {
            if (auto v = phraseVector(h, embedding))
                ref.vecs.append(std::move(*v));
        }
    }
    return ref;
}

QStringList NelkaLabelMatcher::letterWords(const QString &text)
{
    return text::letterWords(text);
}

// Averages the vectors of the words the embedding knows and skips unknown ones; with no embedding
// or no known word there is no vector.
std::optional<QList<double>> NelkaLabelMatcher::phraseVector(const QString &text,
                                                             const WordEmbedding *embedding)
{
    if (!embedding)
        return std::nullopt;
    std::optional<QList<double>> sum;
    int found = 0;
    for (const QString &word : letterWords(text)) {
        const auto v = embedding->vector(word);
        if (!v)
            continue;
        if (!sum) {
            sum = *v;
        } else {
            // Vectors of unequal length are cut to the shorter one before adding, so [1,2,3] and
            // [3,4] sum to [4,6] and average to [2,3].
            const qsizetype n = std::min(sum->size(), v->size());
            sum->resize(n);
            for (qsizetype i = 0; i < n; ++i)
                (*sum)[i] += (*v)[i];
        }
        ++found;
    }
    if (!sum)
        return std::nullopt;
    for (double &x : *sum)
        x /= found;
    return sum;
}

double NelkaLabelMatcher::cosine(const QList<double> &u, const QList<double> &w)
{
    // The dot product runs over the shared prefix while each norm covers its whole vector; a zero
    // or NaN norm fails the > 0 test and gives 0.
    const qsizetype n = std::min(u.size(), w.size());
    double dot = 0;
    for (qsizetype i = 0; i < n; ++i)
        dot += u[i] * w[i];
    double nu = 0, nw = 0;
    for (const double x : u)
        nu += x * x;
    for (const double x : w)
        nw += x * x;
    if (!(nu > 0) || !(nw > 0))
        return 0;
    const double c = dot / (std::sqrt(nu) * std::sqrt(nw));
    // A vector table with huge or broken entries must not poison the scores.
    return std::isfinite(c) ? c : 0;
}

// Precomputes everything lexicalSimilarity compares: the lowercased letters, their character
// count, the sorted distinct words and a 64-bit mask with one bit per word hash, using seed 0 so
// the bits are the same on every run.
NelkaLabelMatcher::LexicalForm NelkaLabelMatcher::lexicalForm(const QString &text)
{
    LexicalForm form;
    const QString lower = text.toLower();
    form.letters = text::lettersOnlyLower(lower);
    form.length = static_cast<double>(text::characterCount(form.letters));
    form.words = text::letterWords(lower);
    std::sort(form.words.begin(), form.words.end());
    form.words.erase(std::unique(form.words.begin(), form.words.end()), form.words.end());
    for (const QString &word : std::as_const(form.words))
        form.wordBits |= quint64(1) << (qHash(word, size_t(0)) % 64);
    return form;
}

// Returns 1 for identical letters, else the share of common words out of the larger word count,
// raised to at least 0.9 when the letter lengths are within a 0.7 ratio and one text contains the
// other. For words {amount, total} against {total}, shared is 1 of 2, giving 0.5; with letter
// lengths 11 and 5 the ratio 0.45 is under 0.7, so the result stays 0.5.
double NelkaLabelMatcher::lexicalSimilarity(const LexicalForm &label, const LexicalForm &hint)
{
    if (label.letters.isEmpty() || hint.letters.isEmpty())
        return 0;
    if (label.letters == hint.letters)
        return 1;
    // Both word lists are sorted and distinct: count the common ones in one
    // walk, unless their bits show there are none.
    qsizetype shared = 0;
    // Equal words hash to the same bit, so disjoint masks prove no common word and the merge walk
    // is skipped.
    const bool mayShare = (label.wordBits & hint.wordBits) != 0;
    for (auto a = label.words.cbegin(), b = hint.words.cbegin();
         mayShare && a != label.words.cend() && b != hint.words.cend();) {
        const int c = a->compare(*b);
        if (c == 0) {
            ++shared;
            ++a;
            ++b;
        } else if (c < 0) {
            ++a;
        } else {
            ++b;
        }
    }
    const double s = shared == 0 ? 0.0
                                 : static_cast<double>(shared) /
                                       static_cast<double>(std::max(label.words.size(), hint.words.size()));
    // The lengths first: they rule out most pairs without a search.
    if (std::min(label.length, hint.length) / std::max(label.length, hint.length) >= 0.7 &&
        (label.letters.contains(hint.letters) || hint.letters.contains(label.letters)))
        return std::max(s, 0.9);
    return s;
}

double NelkaLabelMatcher::lexicalSimilarity(const QString &label, const QString &hint)
{
    return lexicalSimilarity(lexicalForm(label), lexicalForm(hint));
}

double NelkaLabelMatcher::bestLexical(const LexicalForm &label, const FieldRef &ref)
{
    double best = 0;
    for (const LexicalForm &h : ref.forms)
        best = std::max(best, lexicalSimilarity(label, h));
    return best;
}

QHash<QString, double> NelkaLabelMatcher::lexicalScores(const QString &label) const
{
    const LexicalForm form = lexicalForm(label);
    QHash<QString, double> out;
    out.reserve(fields.size());
    for (const FieldRef &ref : fields)
        out.insert(ref.name, bestLexical(form, ref));
    return out;
}

QHash<QString, double> NelkaLabelMatcher::scores(const QString &label) const
{
    // The label is lowercased once here, matching the lowercased hints the FieldRefs were built
    // from.
    const QString t = label.toLower();
    const auto v = emb ? phraseVector(t, emb.get()) : std::nullopt;
    const LexicalForm form = lexicalForm(t);
    QHash<QString, double> out;
    out.reserve(fields.size());
    for (const FieldRef &ref : fields) {
        double e = 0;
        // Fields whose hints produced no vectors score on lexical similarity alone; a negative
        // cosine never wins, because lexical similarity is at least 0.
        if (v && !ref.vecs.isEmpty()) {
            e = cosine(*v, ref.vecs.first());
            for (const QList<double> &w : ref.vecs)
                e = std::max(e, cosine(*v, w));
        }
        out.insert(ref.name, std::max(e, bestLexical(form, ref)));
    }
    return out;
}

// Returns nothing when the schema has no fields. Ties keep whichever field the hash iteration
// meets first, and that order is unspecified.
std::optional<std::pair<QString, double>> NelkaLabelMatcher::best(const QString &label) const
{
    const QHash<QString, double> table = scores(label);
    std::optional<std::pair<QString, double>> top;
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        if (!top || it.value() > top->second)
            top = std::pair{it.key(), it.value()};
    }
    return top;
}

} // namespace nelka
