/*
 * Turns a user's correction of one extracted field into training rows, keeps the miss ledger's
 * shapes and their receipt marks up to date, and hands retraining to NelkaRetraining.
 * learnDetailed builds pair features for every candidate of the corrected field's family, adds a
 * "match" row for the first candidate whose value equals the correction and records that
 * candidate's shape, then scores all pairs with the current model or the heuristic and adds a
 * "none" row when a confident top pick is wrong. Marking runs in two steps: findShapeMarks
 * searches receipts using a ledger snapshot, and applyShapeMarks writes the results only where the
 * ledger has not moved since that snapshot. Each retraining wrapper installs a model only when the
 * decision carries a candidate.
 */
#include "nelka/Nelka.h"

#include "nelka/NelkaRetraining.h"
#include "nelka/PairFeatureBuilder.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace nelka {

namespace {

const QString matchLabel = QStringLiteral("match");
const QString noneLabel = QStringLiteral("none");
// A wrong pick is only worth a "none" row when the model was fairly sure.
constexpr double wrongPickFloor = 0.2;

// Copies the shared model into a value so the retraining code works on its own instance, not on
// the shared one.
std::optional<NelkaClassifier> snapshot(const std::shared_ptr<const NelkaClassifier> &model)
{
    return model ? std::optional<NelkaClassifier>(*model) : std::nullopt;
}

} // namespace

// An unknown field or a receipt with no candidates of the field's family yields an empty outcome,
// with no rows and no ledger change.
Nelka::NelkaLearnOutcome Nelka::learnDetailed(const NelkaCorrection &correction, bool userSourced)
{
    const std::optional<NelkaField> field = m_schema.field(correction.field);
    if (!field)
        return {};
    const NelkaCandidateFamily candidateFamily = family(field->type);
    const QList<NelkaToken> tokens = normalise(correction.input);
    const QList<NelkaCandidate> all = candidates(candidateFamily, tokens);
    if (all.isEmpty())
        return {};

    // Only fields of the same candidate family compete for these candidates, so the ratio compares
    // the corrected field against its real rivals.
    QList<NelkaField> familyFields;
    for (const NelkaField &f : m_schema.fields)
        if (family(f.type) == candidateFamily)
            familyFields.append(f);

    const NelkaFieldValue truth = correction.correctedNumber
                                      ? NelkaFieldValue::fromNumber(*correction.correctedNumber)
                                      : NelkaFieldValue::fromText(correction.correctedText);

    // Pair features of every candidate for the corrected field, from its label
    // score and its score relative to the best family field.
    QList<FeatureDictionary> pairs;
    pairs.reserve(all.size());
    std::optional<qsizetype> matched;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const NelkaCandidate &candidate = all.at(i);
        const QHash<QString, double> scores = m_matcher.lexicalScores(candidate.labelText);
        double best = 0;
        for (const NelkaField &f : std::as_const(familyFields))
            best = std::max(best, scores.value(f.name, 0.0));
        const double sim = scores.value(field->name, 0.0);
        // The ratio is 1 when the corrected field is the best-scoring family field for this label
        // and smaller otherwise; for example, sim 0.45 against best 0.9 gives 0.5. A label that
        // scores 0 on every family field gets 0.
        const double ratio = best > 0 ? sim / best : 0.0;
        pairs.append(PairFeatureBuilder::features(candidate, *field, sim, ratio));
        // Only the first candidate that equals the truth becomes the match row, even if later
        // candidates carry the same value.
        if (!matched && candidateMatchesTruth(candidate, field->type, truth))
            matched = i;
    }

    NelkaLearnOutcome outcome;
    if (matched) {
        outcome.rows.append(NelkaExample{pairs.at(*matched), matchLabel, std::nullopt});
        outcome.anchoredTruth = true;
        // The match's shape goes to the ledger, along with a mark of the receipt's kind, so later
        // receipts of the same kind can recall it.
        updateMissLedger([&](NelkaMissLedger &ledger) {
            ledger.record(field->name, all.at(*matched).features, userSourced, NelkaDocumentMark::of(tokens));
        });
    }

    QList<double> scores;
    if (const std::shared_ptr<const NelkaClassifier> classifier = model()) {
        scores = classifier->matchProbabilities(pairs, matchLabel);
    } else {
        for (const FeatureDictionary &pair : std::as_const(pairs))
            scores.append(PairFeatureBuilder::heuristicScore(pair));
    }
    if (scores.isEmpty())
        return outcome;
    // The pick is the highest score, with ties going to the lowest index, mirroring a plain argmax
    // over the candidates.
    qsizetype pick = 0;
    for (qsizetype i = 1; i < scores.size(); ++i)
        if (scores.at(i) > scores.at(pick))
            pick = i;

    // When the model already picked the true candidate, there is nothing wrong to teach.
    if (matched && pick == *matched)
        return outcome;
    // The negated comparison also drops a NaN score; a wrong pick scored at 0.2 or below adds no
    // "none" row.
    if (!(scores.at(pick) > wrongPickFloor))
        return outcome;
    outcome.rows.append(NelkaExample{pairs.at(pick), noneLabel, std::nullopt});
    updateMissLedger(
        [&](NelkaMissLedger &ledger) { ledger.recordWrongPick(field->name, all.at(pick).features); });
    return outcome;
}

QList<NelkaExample> Nelka::learn(const NelkaCorrection &correction)
{
    return learnDetailed(correction, false).rows;
}

namespace {

// The same feature map, but for the last bits a saved number may lose.
bool sameShape(const FeatureDictionary &a, const FeatureDictionary &b)
{
    // Feature maps with different key sets never match. Each value must agree within 1e-9 relative
    // to max(1, |a|, |b|), so 1000 and 1000.0000005 (a difference of 5e-7, under 1e-6) count as
    // the same.
    if (a.size() != b.size())
        return false;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        const auto other = b.constFind(it.key());
        if (other == b.cend() ||
            std::abs(*other - it.value()) > 1e-9 * std::max({1.0, std::abs(*other), std::abs(it.value())}))
            return false;
    }
    return true;
}

// Whether any field took its marks.
bool takeMarks(QHash<QString, QList<NelkaMissLedger::Shape>> &shapes, NelkaMissLedger::MarkLists &marks,
               const QHash<QString, QList<NelkaMissLedger::Shape>> &unmarked,
               const NelkaShapeMarks::FoundMarks &found)
{
    // For each field searched, the unmarked shapes are the oldest ones at the front of the list,
    // because marks line up with shapes from the newest back.
    bool taken = false;
    for (auto it = unmarked.cbegin(); it != unmarked.cend(); ++it) {
        // operator[] on the ledger's own maps inserts an empty list for a field that has since
        // disappeared; the size check below then skips it.
        const QList<NelkaMissLedger::Shape> &list = shapes[it.key()];
        QList<NelkaDocumentMark> &fieldMarks = marks[it.key()];
        const qsizetype missing = list.size() - fieldMarks.size();
        // Shapes recorded since the search moved the unmarked ones: left as they are.
        if (missing != it->size() || list.mid(0, missing) != *it)
            continue;
        // Shapes the search did not find get an empty mark, which is recalled on every receipt;
        // the mark count then equals the shape count, so they are not searched again.
        QList<NelkaDocumentMark> front;
        for (const std::optional<NelkaDocumentMark> &mark : found.value(it.key()))
            front.append(mark.value_or(NelkaDocumentMark{}));
        fieldMarks = front + fieldMarks;
        taken = true;
    }
    return taken;
}

} // namespace

std::optional<NelkaShapeMarks> Nelka::findShapeMarks(const QList<QList<NelkaToken>> &receipts) const
{
    // Works on a snapshot so the search runs without updating the ledger; applyShapeMarks checks
    // the snapshot still holds.
    const std::shared_ptr<const NelkaMissLedger> ledger = missLedgerSnapshot();
    if (!ledger->hasUnmarkedShapes())
        return std::nullopt;
    NelkaShapeMarks out;
    for (auto it = ledger->entries.cbegin(); it != ledger->entries.cend(); ++it)
        if (const qsizetype n = ledger->unmarkedEntries(it.key()))
            out.unmarkedEntries.insert(it.key(), it->mid(0, n));
    for (auto it = ledger->userShapes.cbegin(); it != ledger->userShapes.cend(); ++it)
        if (const qsizetype n = ledger->unmarkedUserShapes(it.key()))
            out.unmarkedUser.insert(it.key(), it->mid(0, n));

    // Fields are grouped by candidate family so each receipt's candidates are built once per
    // family and shared by all fields in it.
    QMap<NelkaCandidateFamily, QStringList> fieldsOfFamily;
    qsizetype left = 0;
    for (const auto *lists : {&out.unmarkedEntries, &out.unmarkedUser}) {
        NelkaShapeMarks::FoundMarks &found = lists == &out.unmarkedEntries ? out.foundEntries : out.foundUser;
        for (auto it = lists->cbegin(); it != lists->cend(); ++it) {
            found[it.key()].resize(it->size());
            left += it->size();
            // Fields the schema no longer has are counted in left, but they join no family group,
            // so their slots stay empty.
            if (const std::optional<NelkaField> field = m_schema.field(it.key())) {
                QStringList &names = fieldsOfFamily[family(field->type)];
                if (!names.contains(it.key()))
                    names.append(it.key());
            }
        }
    }

    for (const QList<NelkaToken> &receipt : receipts) {
        // The search stops early once every unmarked shape has a mark.
        if (left == 0)
            break;
        const QList<NelkaToken> tokens = normalise(receipt);
        if (tokens.isEmpty())
            continue;
        const NelkaDocumentMark mark = NelkaDocumentMark::of(tokens);
        for (auto fam = fieldsOfFamily.cbegin(); fam != fieldsOfFamily.cend(); ++fam) {
            const QList<NelkaCandidate> all = candidates(fam.key(), tokens);
            for (const QString &name : fam.value()) {
                for (const auto &[lists, found] : {std::pair{&out.unmarkedEntries, &out.foundEntries},
                                                   std::pair{&out.unmarkedUser, &out.foundUser}}) {
                    const QList<NelkaMissLedger::Shape> shapes = lists->value(name);
                    QList<std::optional<NelkaDocumentMark>> &marks = (*found)[name];
                    for (qsizetype i = 0; i < shapes.size(); ++i) {
                        // A shape takes the mark of the first receipt holding a candidate of the
                        // same shape; later receipts do not overwrite it.
                        if (marks.at(i))
                            continue;
                        for (const NelkaCandidate &candidate : all) {
                            if (sameShape(candidate.features, shapes.at(i))) {
                                marks[i] = mark;
                                --left;
                                break;
                            }
                        }
                    }
                }
            }
        }
    }
    return out;
}

bool Nelka::applyShapeMarks(const NelkaShapeMarks &marks)
{
    bool changed = false;
    // Both lists are updated in one ledger update; the second takeMarks runs whatever the first
    // returned, because of the order of the || operands.
    updateMissLedger([&](NelkaMissLedger &l) {
        changed = takeMarks(l.entries, l.entryMarks, marks.unmarkedEntries, marks.foundEntries);
        changed = takeMarks(l.userShapes, l.userMarks, marks.unmarkedUser, marks.foundUser) || changed;
    });
    return changed;
}

bool Nelka::markUnmarkedShapes(const QList<QList<NelkaToken>> &receipts)
{
    const std::optional<NelkaShapeMarks> marks = findShapeMarks(receipts);
    return marks && applyShapeMarks(*marks);
}

NelkaRealGateOutcome Nelka::retrainRealGated(const QList<NelkaExample> &training,
                                             const QList<NelkaExample> &realValidation,
                                             const QList<NelkaExample> &synthValidation, double realTolerance,
                                             double synthFloorTolerance)
{
    const std::shared_ptr<const NelkaClassifier> incumbent = model();
    NelkaRetraining::Decision<NelkaRealGateOutcome> decision = NelkaRetraining::retrainRealGated(
        incumbent ? std::optional<NelkaClassifier>(*incumbent) : std::nullopt, training, realValidation,
        synthValidation, realTolerance, synthFloorTolerance);
    if (decision.candidate)
        setModel(std::move(decision.candidate));
    return decision.outcome;
}

NelkaRealEval Nelka::evaluate(const QList<NelkaDoc> &docs) const
{
    // An extracted value is wrapped as a candidate so the same truth test used for learning also
    // judges evaluation.
    return NelkaRetraining::evaluate(
        docs, m_schema, [this](const QList<NelkaToken> &tokens) { return extract(tokens); },
        [](const NelkaField &field, const NelkaValue &value, const NelkaFieldValue &truth) {
            NelkaCandidate candidate;
            candidate.text = value.text;
            candidate.value = value.number;
            return candidateMatchesTruth(candidate, field.type, truth);
        });
}

NelkaRetraining::RowBuilder Nelka::rowBuilder() const
{
    // The returned function captures this, so it must not be called after this Nelka is gone.
    return [this](const QList<NelkaDoc> &docs, const std::optional<NelkaClassifier> &scorer) {
        return trainingRows(docs, scorer ? &*scorer : nullptr);
    };
}

NelkaRetrainOutcome Nelka::retrain(const QList<NelkaExample> &rows, double tolerance,
                                   const std::optional<QList<NelkaExample>> &validation)
{
    NelkaRetraining::Decision<NelkaRetrainOutcome> decision =
        NelkaRetraining::retrain(snapshot(model()), rows, tolerance, validation);
    if (decision.candidate)
        setModel(std::move(decision.candidate));
    return decision.outcome;
}

NelkaGatedOutcome Nelka::trainGated(const QList<NelkaDoc> &docs,
                                    const std::optional<NelkaClassifier> &incumbent, double tolerance,
                                    const std::optional<NelkaClassifier> &miningModel)
{
    NelkaRetraining::Decision<NelkaGatedOutcome> decision =
        NelkaRetraining::trainGated(docs, incumbent, tolerance, miningModel, rowBuilder());
    if (decision.candidate)
        setModel(std::move(decision.candidate));
    return decision.outcome;
}

void Nelka::train(const QList<NelkaDoc> &docs, const std::optional<NelkaClassifier> &miningModel)
{
    // Unlike the gated variants, this always replaces the current model with the freshly trained
    // one.
    setModel(NelkaRetraining::train(docs, miningModel, rowBuilder()));
}

void Nelka::trainMoneyModel(const QList<std::pair<QString, QMap<QString, double>>> &samples)
{
    setModel(NelkaRetraining::trainMoneyModel(samples, rowBuilder()));
}

void Nelka::exportSeedModels(const QList<NelkaDoc> &docs, const QString &folder) const
{
    NelkaRetraining::exportSeedModels(docs, folder, rowBuilder());
}

void Nelka::exportSeedRows(const QList<NelkaDoc> &docs, const QString &file) const
{
    NelkaRetraining::exportSeedRows(docs, file, rowBuilder());
}

} // namespace nelka
