/*
 * Builds labelled training rows for the pair classifier from documents whose true field values are
 * known. For each document and each candidate family that has schema fields, it generates
 * candidates, scores how well each candidate's label fits each field, and marks which candidates
 * carry each field's truth. From these it emits a small, balanced set per field: positives
 * labelled matchLabel, and noneLabel rows for candidates that match other fields, for a recorded
 * wrong pick, and for the highest-scoring non-matches. Documents whose tokens are mostly boxed are
 * processed a second time with the boxes removed.
 */
#include "nelka/NelkaTrainingRows.h"

#include "nelka/BlockCandidateGenerator.h"
#include "nelka/Nelka.h"
#include "nelka/NelkaText.h"
#include "nelka/PairFeatureBuilder.h"
#include "nelka/Tokenizer.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace nelka {

namespace {

qsizetype comparisonLength(const QString &text)
{
    return text::characterCount(text::comparisonForm(text));
}

// Length of a truth's comparison form; a number truth counts 0.
qsizetype truthLength(const NelkaFieldValue &truth)
{
    const std::optional<QString> s = truth.string();
    return s ? comparisonLength(*s) : 0;
}

bool isFinite(double d)
{
    return std::isfinite(d);
}

} // namespace

// Delegates, building the label matcher and the stop set from the schema.
NelkaTrainingRows::NelkaTrainingRows(const NelkaSchema &schema)
    : NelkaTrainingRows(schema, NelkaLabelMatcher(schema),
                        BlockCandidateGenerator::stopSetOf(schema.stopLabels))
{
}

NelkaTrainingRows::NelkaTrainingRows(const NelkaSchema &schema, const NelkaLabelMatcher &matcher,
                                     const QSet<QString> &stopSet)
    : m_schema(schema), m_matcher(matcher), m_stopSet(stopSet)
{
}

QList<NelkaToken> NelkaTrainingRows::documentTokens(const NelkaDoc &document)
{
    // Uses the document's own tokens when present, otherwise tokenizes its text; relining comes
    // before date merging.
    const QList<NelkaToken> raw = document.tokens ? *document.tokens : Tokenizer::tokenize(document.text);
    return Tokenizer::mergeSplitDates(Tokenizer::reline(raw));
}

QList<NelkaExample> NelkaTrainingRows::fromDocuments(const QList<NelkaDoc> &documents,
                                                     const NelkaClassifier *miningModel) const
{
    QList<NelkaExample> rows;
    for (const NelkaDoc &doc : documents) {
        const QList<NelkaToken> tokens = documentTokens(doc);
        append(doc.fields, doc.wrongPicks, tokens, rows, miningModel);
        const qsizetype boxed = std::count_if(tokens.cbegin(), tokens.cend(),
                                              [](const NelkaToken &t) { return t.box.has_value(); });
        // Example: 10 tokens with 5 boxed qualify, 4 boxed do not. The second pass repeats the
        // same truths on tokens with no layout.
        if (tokens.size() >= 2 && 2 * boxed >= tokens.size()) {
            QList<NelkaToken> bare = tokens;
            for (NelkaToken &t : bare)
                t.box.reset();
            append(doc.fields, doc.wrongPicks, bare, rows, miningModel);
        }
    }
    return rows;
}

QList<NelkaExample>
NelkaTrainingRows::fromNumberTruths(const QList<std::pair<QString, QHash<QString, double>>> &texts) const
{
    QList<NelkaDoc> docs;
    docs.reserve(texts.size());
    for (const auto &[text, numbers] : texts) {
        QHash<QString, NelkaFieldValue> truth;
        for (auto it = numbers.cbegin(); it != numbers.cend(); ++it)
            truth.insert(it.key(), NelkaFieldValue::fromNumber(it.value()));
        docs.append(NelkaDoc::fromText(text, truth));
    }
    // No mining model is passed, so negatives are ranked by the heuristic score.
    return fromDocuments(docs, nullptr);
}

void NelkaTrainingRows::append(const QHash<QString, NelkaFieldValue> &truth,
                               const QHash<QString, QString> &wrongPicks, const QList<NelkaToken> &tokens,
                               QList<NelkaExample> &rows, const NelkaClassifier *miningModel) const
{
    for (NelkaCandidateFamily family : allCandidateFamilies) {
        QList<NelkaField> fields;
        for (const NelkaField &f : m_schema.fields) {
            if (familyOf(f.type) == family)
                fields.append(f);
        }
        if (fields.isEmpty())
            continue;
        const QList<NelkaCandidate> cands = BlockCandidateGenerator::candidates(family, tokens, m_stopSet);
        if (cands.isEmpty())
            continue;
        const qsizetype nc = cands.size();
        const qsizetype nf = fields.size();

        // Label similarity per (candidate, field) and each candidate's best.
        std::vector<std::vector<double>> sim(size_t(nc), std::vector<double>(size_t(nf), 0.0));
        std::vector<double> best(size_t(nc), 0.0);
        for (qsizetype c = 0; c < nc; ++c) {
            const QHash<QString, double> scores = m_matcher.lexicalScores(cands[c].labelText);
            double b = 0.0;
            for (qsizetype f = 0; f < nf; ++f) {
                const double s = scores.value(fields[f].name, 0.0);
                sim[size_t(c)][size_t(f)] = isFinite(s) ? s : 0.0;
                // The running best starts at the first field's score rather than 0, so it is a
                // true maximum even when every score is negative.
                b = f == 0 ? sim[size_t(c)][0] : std::max(b, sim[size_t(c)][size_t(f)]);
            }
            best[size_t(c)] = b;
        }
        auto labelBest = [&](qsizetype c, qsizetype f) {
            // Score relative to the candidate's best field: sim 0.3 against a best of 0.6 gives
            // 0.5, and the best field itself gives 1; a best of zero or below gives 0.
            return best[size_t(c)] > 0 ? sim[size_t(c)][size_t(f)] / best[size_t(c)] : 0.0;
        };
        auto featuresOf = [&](qsizetype c, qsizetype f) {
            return PairFeatureBuilder::features(cands[c], fields[f], sim[size_t(c)][size_t(f)],
                                                labelBest(c, f));
        };

        // Which family fields each candidate's value is the truth of.
        std::vector<std::vector<bool>> matches(size_t(nc), std::vector<bool>(size_t(nf), false));
        for (qsizetype c = 0; c < nc; ++c) {
            for (qsizetype f = 0; f < nf; ++f) {
                const auto t = truth.constFind(fields[f].name);
                matches[size_t(c)][size_t(f)] =
                    t != truth.cend() && Nelka::candidateMatchesTruth(cands[c], fields[f].type, t.value());
            }
        }
        // Line candidates go to one field at most: the one whose truth is
        // closest in length; the earlier field keeps a tie.
        std::vector<qsizetype> owner(size_t(nc), -1);
        if (family == NelkaCandidateFamily::line) {
            for (qsizetype c = 0; c < nc; ++c) {
                const qsizetype len = comparisonLength(cands[c].text);
                qsizetype bestDistance = 0;
                for (qsizetype f = 0; f < nf; ++f) {
                    if (!matches[size_t(c)][size_t(f)])
                        continue;
                    // Example: a candidate of comparison length 7 matching truths of lengths 7 and
                    // 12 has distances 0 and 5 and goes to the first field.
                    const qsizetype d = std::abs(truthLength(truth.constFind(fields[f].name).value()) - len);
                    if (owner[size_t(c)] < 0 || d < bestDistance) {
                        owner[size_t(c)] = f;
                        bestDistance = d;
                    }
                }
            }
        }

        for (qsizetype f = 0; f < nf; ++f) {
            const NelkaField &field = fields[f];
            const QString &name = field.name;
            auto push = [&](qsizetype c, const QString &label) {
                rows.append(NelkaExample{featuresOf(c, f), label, name});
            };

            // The recorded wrong pick is the first candidate whose comparison form equals it;
            // forms under 2 characters are ignored. That candidate is left out of every list and
            // emitted once as noneLabel.
            qsizetype wrong = -1;
            const auto wp = wrongPicks.constFind(name);
            if (wp != wrongPicks.cend()) {
                const QString form = text::comparisonForm(wp.value());
                if (text::characterCount(form) >= 2) {
                    for (qsizetype c = 0; c < nc && wrong < 0; ++c) {
                        if (text::comparisonForm(cands[c].text) == form)
                            wrong = c;
                    }
                }
            }

            QList<qsizetype> positives;
            QList<qsizetype> others;
            QList<qsizetype> negatives;
            for (qsizetype c = 0; c < nc; ++c) {
                if (c == wrong)
                    continue;
                if (family == NelkaCandidateFamily::line) {
                    if (owner[size_t(c)] == f)
                        positives.append(c);
                    else if (owner[size_t(c)] >= 0)
                        others.append(c);
                    else
                        negatives.append(c);
                    continue;
                }
                const std::vector<bool> &m = matches[size_t(c)];
                if (m[size_t(f)])
                    positives.append(c);
                else if (family != NelkaCandidateFamily::money &&
                         std::find(m.begin(), m.end(), true) != m.end())
                    others.append(c);
                else
                    negatives.append(c);
            }

            if (wrong >= 0)
                push(wrong, noneLabel);

            if (family == NelkaCandidateFamily::block) {
                if (!positives.isEmpty()) {
                    // The truth exists here, because a positive needs a truth match.
                    const qsizetype target = truthLength(truth.constFind(name).value());
                    qsizetype chosen = positives.first();
                    // Among block positives only the one whose length is nearest the truth's
                    // becomes matchLabel, the earlier candidate winning a tie, and the rest become
                    // noneLabel.
                    qsizetype bestDistance = std::abs(comparisonLength(cands[chosen].text) - target);
                    for (qsizetype c : positives) {
                        const qsizetype d = std::abs(comparisonLength(cands[c].text) - target);
                        if (d < bestDistance) {
                            chosen = c;
                            bestDistance = d;
                        }
                    }
                    push(chosen, matchLabel);
                    for (qsizetype c : positives) {
                        if (c != chosen)
                            push(c, noneLabel);
                    }
                }
            } else {
                // Other families take at most the first two positives in candidate order.
                for (qsizetype i = 0; i < std::min<qsizetype>(2, positives.size()); ++i)
                    push(positives[i], matchLabel);
            }

            // At most four candidates matching other fields are added as negatives.
            for (qsizetype i = 0; i < std::min<qsizetype>(4, others.size()); ++i)
                push(others[i], noneLabel);

            if (negatives.isEmpty())
                continue;
            QList<FeatureDictionary> negativeRows;
            negativeRows.reserve(negatives.size());
            for (qsizetype c : negatives)
                negativeRows.append(featuresOf(c, f));
            QList<double> scores;
            if (miningModel) {
                scores = miningModel->matchProbabilities(negativeRows, matchLabel);
            } else {
                for (const FeatureDictionary &row : negativeRows)
                    scores.append(PairFeatureBuilder::heuristicScore(row));
            }
            // Negatives the scorer gave no score take no part in the ranking.
            std::vector<qsizetype> order(size_t(std::min(scores.size(), negatives.size())));
            std::iota(order.begin(), order.end(), qsizetype(0));
            std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
                const double sa = isFinite(scores[a]) ? scores[a] : 0.0;
                const double sb = isFinite(scores[b]) ? scores[b] : 0.0;
                return sa > sb;
            });
            // Takes up to 4 hard negatives when the field has a positive and 2 when it has none;
            // non-finite scores rank as 0, and the stable sort keeps candidate order on ties.
            const size_t take = std::min<size_t>(positives.isEmpty() ? 2 : 4, order.size());
            for (size_t i = 0; i < take; ++i)
                rows.append(NelkaExample{negativeRows[order[i]], noneLabel, name});
        }
    }
}

} // namespace nelka
