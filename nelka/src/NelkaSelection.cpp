// Choosing one candidate per field: episodic recall, classifier, heuristic,
// then the rescue of fields still empty.
#include "nelka/BlockCandidateGenerator.h"
#include "nelka/Nelka.h"
#include "nelka/PairFeatureBuilder.h"

#include <algorithm>

namespace nelka {

namespace {

// The class label whose probability the model is asked for, and the keys looked up in a
// candidate's features to tell whether its text has the shape of a URL, phone number or e-mail
// address.
const QString matchClass = QStringLiteral("match");
const QString hasURLFeature = QStringLiteral("hasURL");
const QString hasPhoneFeature = QStringLiteral("hasPhone");
const QString hasEmailFeature = QStringLiteral("hasEmail");

// A shape counts only when the key is present with a value of at least 1.0; a missing key or a
// value such as 0.5 reads as false.
bool shapeHolds(const NelkaCandidate &c, const QString &feature)
{
    const auto it = c.features.constFind(feature);
    return it != c.features.constEnd() && *it >= 1.0;
}

// Result of a ledger search: index stays -1 when nothing is accepted, so callers test index >= 0
// rather than the similarity.
struct Accepted {
    qsizetype index = -1;
    double similarity = 0;
};

// The most similar candidate at or above `threshold` (the first of equals),
// vetoed when it resembles a wrong pick at least as much.
template <typename Indices>
Accepted acceptFromLedger(const QList<NelkaCandidate> &candidates, const Indices &indices,
                          const QList<NelkaMissLedger::Shape> &entries,
                          const QList<NelkaMissLedger::Shape> &wrong, double threshold)
{
    // The bar starts at 0, so a similarity of exactly 0 is never accepted, even if the threshold
    // is 0.
    Accepted accepted;
    for (const qsizetype i : indices) {
        const double sim = NelkaMissLedger::bestSimilarity(candidates[i].features, entries);
        // Written as negations so a NaN similarity is rejected too; the strict comparison against
        // the running best keeps the earlier of two equal candidates.
        if (!(sim >= threshold) || !(sim > accepted.similarity))
            continue;
        // A vetoed candidate does not raise the bar: if A scores 0.9 but resembles a wrong pick at
        // 0.95, and B scores 0.8 against a wrong 0.1, B is still taken. With no wrong shapes only
        // a positive similarity is needed.
        const bool clear =
            wrong.isEmpty() ? sim > 0 : NelkaMissLedger::bestSimilarity(candidates[i].features, wrong) < sim;
        if (clear)
            accepted = Accepted{i, sim};
    }
    return accepted;
}

// The text is reformatted for the field's type by the candidate generator, while the raw value,
// the box, and the caller's confidence and recall flag pass straight through.
NelkaValue valueOf(const NelkaCandidate &c, const NelkaField &field, double confidence, bool userRecalled)
{
    return NelkaValue{field.name, BlockCandidateGenerator::valueText(c.text, field.type),
                      c.value,    confidence,
                      c.box,      userRecalled};
}

} // namespace

void Nelka::select(const QList<NelkaCandidate> &candidates, const QList<NelkaField> &fields,
                   NelkaResult &result, const NelkaDocumentMark *document) const
{
    // A fresh cache per call, so label scores are reused only within this one selection; callers
    // that keep a LabelScoreCache across several candidate families use the other overload.
    LabelScoreCache labels;
    select(state(), candidates, fields, result, labels, document);
}

bool Nelka::isUserRecalled(const QString &field, const NelkaCandidate &candidate,
                           const NelkaDocumentMark *document) const
{
    // Both shape lists are read from the same ledger snapshot, held alive by the shared pointer
    // for the whole check.
    const std::shared_ptr<const NelkaMissLedger> ledger = missLedgerSnapshot();
    return isUserRecalled(ledger->userShapesFor(field, document), ledger->wrongShapes.value(field),
                          candidate);
}

bool Nelka::isUserRecalled(const QList<NelkaMissLedger::Shape> &user,
                           const QList<NelkaMissLedger::Shape> &wrong, const NelkaCandidate &candidate) const
{
    // The same acceptance rule as acceptFromLedger for a single candidate, at userRecallThreshold:
    // no remembered user shapes means not user-recalled, and any wrong shape at least as similar
    // vetoes it.
    if (user.isEmpty())
        return false;
    const double u = NelkaMissLedger::bestSimilarity(candidate.features, user);
    if (!(u >= userRecallThreshold))
        return false;
    if (wrong.isEmpty())
        return u > 0;
    return NelkaMissLedger::bestSimilarity(candidate.features, wrong) < u;
}

void Nelka::select(const State &s, const QList<NelkaCandidate> &candidates, const QList<NelkaField> &fields,
                   NelkaResult &result, LabelScoreCache &labels, const NelkaDocumentMark *document) const
{
    // Nothing to choose: the result is left exactly as the caller passed it.
    if (fields.isEmpty() || candidates.isEmpty())
        return;
    const NelkaMissLedger &ledger = *s.ledger;
    const qsizetype n = candidates.size();

    // Label scores once per candidate; the best over this family's fields only.
    QList<QHash<QString, double>> labelScores;
    QList<double> bestLabel;
    labelScores.reserve(n);
    bestLabel.reserve(n);
    // Candidates of one line share their label text (one shared string):
    // score it once, however many candidates the line holds.
    const QString *previousLabel = nullptr;
    for (const NelkaCandidate &c : candidates) {
        // Compares the string's data pointer and length, not its characters, so only consecutive
        // candidates sharing one implicitly shared buffer reuse the previous scores; equal text
        // held in separate buffers falls through to the cache lookup instead.
        const bool sameLabel = previousLabel && previousLabel->constData() == c.labelText.constData() &&
                               previousLabel->size() == c.labelText.size();
        previousLabel = &c.labelText;
        QHash<QString, double> scores;
        if (sameLabel) {
            scores = labelScores.last();
        } else {
            // Lines of other families share label texts too: each text is
            // scored once per extraction.
            auto known = labels.constFind(c.labelText);
            // The cache is keyed by text, so the matcher runs at most once per distinct label text
            // for as long as the cache lives.
            if (known == labels.cend())
                known = labels.insert(c.labelText, m_matcher.lexicalScores(c.labelText));
            scores = *known;
        }
        // The best starts at 0 and considers only the fields passed in, so a label scoring high
        // for a field of another family does not shrink the relative scores here.
        double best = 0;
        for (const NelkaField &f : fields)
            best = std::max(best, scores.value(f.name, 0.0));
        labelScores.append(std::move(scores));
        bestLabel.append(best);
    }
    // Normalises against the candidate's best field: with scores total 0.6 and subtotal 0.3, total
    // gets 1.0 and subtotal 0.5; a candidate whose label scored nothing above 0 gets 0 for every
    // field.
    auto relativeLabel = [&](qsizetype i, const NelkaField &f) {
        return bestLabel[i] > 0 ? labelScores[i].value(f.name, 0.0) / bestLabel[i] : 0.0;
    };

    // Every candidate's index, for the first-pass ledger search; the rescue pass builds a filtered
    // list instead.
    QList<qsizetype> all(n);
    for (qsizetype i = 0; i < n; ++i)
        all[i] = i;

    // Each candidate's own columns, the same for every field.
    QList<PairFeatureBuilder::PairVector> ownColumns;
    ownColumns.reserve(n);
    for (const NelkaCandidate &c : candidates)
        ownColumns.append(PairFeatureBuilder::columnsOf(c.features));

    for (const NelkaField &field : fields) {
        QList<PairFeatureBuilder::PairVector> rows;
        QList<double> heuristic;
        QList<bool> qualifies;
        rows.reserve(n);
        heuristic.reserve(n);
        qualifies.reserve(n);
        for (qsizetype i = 0; i < n; ++i) {
            const NelkaCandidate &c = candidates[i];
            const double label = labelScores[i].value(field.name, 0.0);
            rows.append(
                PairFeatureBuilder::pairVector(ownColumns[i], c, field, label, relativeLabel(i, field)));
            heuristic.append(PairFeatureBuilder::heuristicScore(rows.last()));
            bool ok = true;
            // Contact fields that demand a label are gated by the candidate's text shape instead;
            // every other type needs the absolute, not relative, label score to reach
            // anchorLabelThreshold. Non-qualifying candidates are barred from the classifier and
            // heuristic picks but not from ledger recall, which searches all candidates.
            if (field.requireLabel) {
                switch (field.type) {
                case NelkaFieldType::url:
                    ok = shapeHolds(c, hasURLFeature);
                    break;
                case NelkaFieldType::phone:
                    ok = shapeHolds(c, hasPhoneFeature);
                    break;
                case NelkaFieldType::email:
                    ok = shapeHolds(c, hasEmailFeature);
                    break;
                default:
                    ok = label >= anchorLabelThreshold;
                    break;
                }
            }
            qualifies.append(ok);
        }

        // Classifier pick: strictly greater wins, so the first of equals stays
        // and a probability of 0 never wins.
        qsizetype classifierPick = -1;
        double bestProbability = 0;
        if (s.model) {
            const QList<double> probabilities = s.model->columnMatchProbabilities(rows, matchClass);
            // Bounded by both counts, so a probability list shorter than the candidate list leaves
            // the tail unconsidered.
            for (qsizetype i = 0; i < n && i < probabilities.size(); ++i) {
                if (qualifies[i] && probabilities[i] > bestProbability) {
                    bestProbability = probabilities[i];
                    classifierPick = i;
                }
            }
        }

        qsizetype heuristicPick = -1;
        double bestHeuristic = 0;
        // Besides qualifying, the heuristic pick must pass PairFeatureBuilder::eligible; the
        // strict comparison from 0 again lets the first of equals win and keeps a score of 0 from
        // ever winning.
        for (qsizetype i = 0; i < n; ++i) {
            if (qualifies[i] && heuristic[i] > bestHeuristic &&
                PairFeatureBuilder::eligible(candidates[i], field, relativeLabel(i, field))) {
                bestHeuristic = heuristic[i];
                heuristicPick = i;
            }
        }

        // Remembered answers stand for receipts of the kind they were taught
        // on: a shape alike by position and form on an unrelated shop's
        // receipt is usually another line (an address taken for the name, a
        // quantity for the total).
        const QList<NelkaMissLedger::Shape> entries = ledger.entriesFor(field.name, document);
        if (!entries.isEmpty()) {
            const QList<NelkaMissLedger::Shape> wrong = ledger.wrongShapes.value(field.name);
            const Accepted recall =
                acceptFromLedger(candidates, all, entries, wrong, episodicRecallThreshold);
            if (recall.index >= 0) {
                const NelkaCandidate &c = candidates[recall.index];
                // The reported confidence is the larger of the recall similarity and the
                // classifier's best probability, which may belong to another candidate: a recall
                // at 0.82 with a classifier best of 0.9 reports 0.9.
                result.values.insert(
                    field.name,
                    valueOf(c, field, std::max(bestProbability, recall.similarity),
                            isUserRecalled(ledger.userShapesFor(field.name, document), wrong, c)));
                continue;
            }
        }
        // The classifier is trusted only at or above confidenceThreshold; otherwise the heuristic
        // pick is tried, and if it too falls short the field stays absent and is left to the
        // rescue pass.
        if (classifierPick >= 0 && bestProbability >= confidenceThreshold) {
            result.values.insert(field.name,
                                 valueOf(candidates[classifierPick], field, bestProbability, false));
            continue;
        }
        if (heuristicPick >= 0 && bestHeuristic >= heuristicThreshold)
            result.values.insert(field.name, valueOf(candidates[heuristicPick], field, bestHeuristic, false));
    }

    // Rescue: a looser recall for fields the first pass left empty.
    for (const NelkaField &field : fields) {
        // Skips every field already present, whether filled in the first pass or already in the
        // result the caller passed in.
        if (result.values.contains(field.name))
            continue;
        const QList<NelkaMissLedger::Shape> entries = ledger.entriesFor(field.name, document);
        if (entries.isEmpty())
            continue;
        QList<qsizetype> eligible;
        for (qsizetype i = 0; i < n; ++i) {
            const NelkaCandidate &c = candidates[i];
            // Label-led means this field gets at least rescueLabelRatio of the candidate's best
            // label score; a candidate with no positive label score is never label-led.
            const bool labelLed = bestLabel[i] > 0 && relativeLabel(i, field) >= rescueLabelRatio;
            bool ok = false;
            // Numeric types need a leading label; text needs one only when the field has hints;
            // dates accept date-family candidates or a label; ids and addresses accept any
            // candidate; contact types need their text shape.
            switch (field.type) {
            case NelkaFieldType::money:
            case NelkaFieldType::quantity:
            case NelkaFieldType::percent:
                ok = labelLed;
                break;
            case NelkaFieldType::text:
                ok = field.hints.isEmpty() || labelLed;
                break;
            case NelkaFieldType::date:
                ok = c.family == NelkaCandidateFamily::date || labelLed;
                break;
            case NelkaFieldType::id:
            case NelkaFieldType::address:
                ok = true;
                break;
            case NelkaFieldType::email:
                ok = shapeHolds(c, hasEmailFeature);
                break;
            case NelkaFieldType::url:
                ok = shapeHolds(c, hasURLFeature);
                break;
            case NelkaFieldType::phone:
                ok = shapeHolds(c, hasPhoneFeature);
                break;
            }
            if (ok)
                eligible.append(i);
        }
        const QList<NelkaMissLedger::Shape> wrong = ledger.wrongShapes.value(field.name);
        // The same acceptance rule as the first pass, but over the filtered list and at
        // missRescueThreshold; the confidence is scaled by rescueConfidenceFactor, so a factor of
        // 0.5 would turn similarity 0.7 into 0.35.
        const Accepted rescue = acceptFromLedger(candidates, eligible, entries, wrong, missRescueThreshold);
        if (rescue.index >= 0) {
            const NelkaCandidate &c = candidates[rescue.index];
            result.values.insert(
                field.name, valueOf(c, field, rescueConfidenceFactor * rescue.similarity,
                                    isUserRecalled(ledger.userShapesFor(field.name, document), wrong, c)));
        }
    }
}

} // namespace nelka
