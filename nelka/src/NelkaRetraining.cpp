/*
 * Trains candidate classifiers and decides whether each one replaces an incumbent, using accuracy
 * on held-out or supplied rows. Every training path first passes requireRows, then trains through
 * trainCandidate, measures both models with accuracy(), and returns a Decision that carries the
 * candidate only when it is promoted. Caller-supplied RowBuilder, Extractor and TruthMatcher
 * callbacks turn documents into rows and score extraction against truth. The file also provides
 * field-level evaluation, permutation importance, and the loading and export of seed rows and
 * models.
 */
#include "nelka/NelkaRetraining.h"

#include "nelka/NelkaFiles.h"
#include "nelka/NelkaForest.h"
#include "nelka/NelkaJson.h"
#include "nelka/NelkaTrainer.h"
#include "nelka/PairFeatureBuilder.h"
#include "nelka/PrivateFiles.h"
#include "nelka/Tokenizer.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

namespace nelka {

namespace {

const QString noneClass = QStringLiteral("none");

// Counts each label once, however many rows carry it.
qsizetype distinctLabels(const QList<NelkaExample> &rows)
{
    QSet<QString> labels;
    for (const NelkaExample &row : rows)
        labels.insert(row.label);
    return labels.size();
}

// Throws notEnoughData when there are too few rows or when every row carries the same label,
// because a classifier cannot be trained on a single class.
void requireRows(const QList<NelkaExample> &rows, qsizetype minimum)
{
    if (rows.size() < minimum || distinctLabels(rows) < 2)
        throw NelkaTrainer::TrainingError(NelkaTrainer::TrainingError::Code::notEnoughData);
}

// Clamps negative accuracies, such as a value that was never measured, to 0 before they are stored
// in an outcome.
double reported(double accuracy)
{
    return std::max(accuracy, 0.0);
}

// Picks the most probable label. A tie goes to the label met first during iteration, because only
// a strictly greater probability replaces the current best. An empty probability map yields the
// none class.
QString predictedLabel(const NelkaClassifier &classifier, const FeatureDictionary &features)
{
    const NelkaForest::Probabilities probabilities = classifier.probabilities(features);
    if (probabilities.isEmpty())
        return noneClass;
    auto best = probabilities.cbegin();
    for (auto it = probabilities.cbegin(); it != probabilities.cend(); ++it)
        if (it.value() > best.value())
            best = it;
    return best.key();
}

// Used as the check handed to NelkaFiles::replace, so it only reports whether the bytes parse as a
// row list.
bool decodesAsRows(const QByteArray &bytes)
{
    try {
        NelkaExample::listFromJson(bytes);
        return true;
    } catch (const JsonError &) {
        return false;
    }
}

} // namespace

// Rounds to whole percent, so 0.874 gives "87%". Any negative value prints as n/a.
QString NelkaRetraining::percent(double accuracy)
{
    if (accuracy < 0)
        return QStringLiteral("n/a");
    return QString::asprintf("%.0f%%", accuracy * 100);
}

// An empty row list gives 0.0 instead of dividing by zero.
double NelkaRetraining::accuracy(const NelkaClassifier &classifier, const QList<NelkaExample> &rows)
{
    if (rows.isEmpty())
        return 0.0;
    qsizetype correct = 0;
    for (const NelkaExample &row : rows)
        if (predictedLabel(classifier, row.features) == row.label)
            ++correct;
    return static_cast<double>(correct) / static_cast<double>(rows.size());
}

// Rows with no field end up together under the empty-string key.
QMap<QString, QList<NelkaExample>> NelkaRetraining::rowsByField(const QList<NelkaExample> &rows)
{
    QMap<QString, QList<NelkaExample>> groups;
    for (const NelkaExample &row : rows)
        groups[row.field.value_or(QString())].append(row);
    return groups;
}

NelkaClassifier NelkaRetraining::trainCandidate(const QList<NelkaExample> &rows)
{
    return NelkaClassifier(NelkaTrainer::train(rows, PairFeatureBuilder::featureNames()));
}

// The cases are checked in this order: with no incumbent the candidate is always adopted, and with
// no real rows only the synthetic gate applies. Otherwise both gates must pass. For example, with
// realPrevious 0.90 and realTolerance 0.02, a candidate at 0.88 passes and one at 0.879 regresses.
// The synthetic floor is skipped when there are no synthetic rows.
NelkaRetraining::GateVerdict NelkaRetraining::realGateVerdict(bool hasIncumbent, bool hasRealRows,
                                                              bool hasSynthRows, double realCandidate,
                                                              double realPrevious, double synthCandidate,
                                                              double synthPrevious, double realTolerance,
                                                              double synthFloorTolerance)
{
    if (!hasIncumbent)
        return {true, QStringLiteral("cold start (no incumbent) — adopted")};
    if (!hasRealRows) {
        // Before any confirmed receipt only the held-out seed rows can judge,
        // with a small fixed slack.
        const bool adopt = synthCandidate >= synthPrevious - syntheticGateSlack;
        return {adopt, QStringLiteral("no real data yet — synthetic gate (") + percent(synthCandidate) +
                           QStringLiteral(" vs ") + percent(synthPrevious) + QStringLiteral(")")};
    }
    const bool realOk = realCandidate >= realPrevious - realTolerance;
    const bool synthOk = !hasSynthRows || synthCandidate >= synthPrevious - synthFloorTolerance;
    const QString reason =
        QStringLiteral("real ") + percent(realCandidate) + QStringLiteral(" vs ") + percent(realPrevious) +
        QStringLiteral(" [") + (realOk ? QStringLiteral("ok") : QStringLiteral("regressed")) +
        QStringLiteral("]; synth floor ") + percent(synthCandidate) + QStringLiteral(" vs ") +
        percent(synthPrevious) + QStringLiteral(" [") +
        (synthOk ? QStringLiteral("ok") : QStringLiteral("collapsed")) + QStringLiteral("]");
    // The reason string still prints both comparisons when only one gate fails, so a rejected
    // candidate shows which side caused it.
    return {realOk && synthOk, reason};
}

// The candidate is always trained on the full training list. Each validation set is measured only
// when it is non-empty, and the incumbent is measured only when it exists. Anything not measured
// keeps the unmeasured value, which is what realGateVerdict compares.
NelkaRetraining::Decision<NelkaRealGateOutcome> NelkaRetraining::retrainRealGated(
    const std::optional<NelkaClassifier> &incumbent, const QList<NelkaExample> &training,
    const QList<NelkaExample> &realValidation, const QList<NelkaExample> &synthValidation,
    double realTolerance, double synthFloorTolerance)
{
    requireRows(training, minimumRowGateRows);
    NelkaClassifier candidate = trainCandidate(training);

    double realCandidate = unmeasured;
    double realPrevious = unmeasured;
    double synthCandidate = unmeasured;
    double synthPrevious = unmeasured;
    if (!realValidation.isEmpty()) {
        realCandidate = accuracy(candidate, realValidation);
        if (incumbent)
            realPrevious = accuracy(*incumbent, realValidation);
    }
    if (!synthValidation.isEmpty()) {
        synthCandidate = accuracy(candidate, synthValidation);
        if (incumbent)
            synthPrevious = accuracy(*incumbent, synthValidation);
    }
    const GateVerdict verdict = realGateVerdict(
        incumbent.has_value(), !realValidation.isEmpty(), !synthValidation.isEmpty(), realCandidate,
        realPrevious, synthCandidate, synthPrevious, realTolerance, synthFloorTolerance);

    Decision<NelkaRealGateOutcome> decision;
    NelkaRealGateOutcome &outcome = decision.outcome;
    // The outcome is filled even when the candidate is rejected, so callers can report why. Only
    // an adopted candidate is moved into the decision.
    outcome.promoted = verdict.adopt;
    outcome.realCandidate = reported(realCandidate);
    outcome.realPrevious = reported(realPrevious);
    outcome.synthCandidate = reported(synthCandidate);
    outcome.synthPrevious = reported(synthPrevious);
    outcome.trainedOn = training.size();
    outcome.realEvaluatedOn = realValidation.size();
    outcome.synthEvaluatedOn = synthValidation.size();
    outcome.reason = verdict.reason;
    if (verdict.adopt)
        decision.candidate = std::move(candidate);
    return decision;
}

// Uses the supplied validation rows when they are non-empty. Otherwise it splits the input rows,
// so the candidate is trained on fewer rows than were passed in.
NelkaRetraining::Decision<NelkaRetrainOutcome>
NelkaRetraining::retrain(const std::optional<NelkaClassifier> &incumbent, const QList<NelkaExample> &rows,
                         double tolerance, const std::optional<QList<NelkaExample>> &validation)
{
    requireRows(rows, minimumRowGateRows);
    QList<NelkaExample> trainRows = rows;
    QList<NelkaExample> evaluateRows;
    if (validation && !validation->isEmpty())
        evaluateRows = *validation;
    else
        std::tie(trainRows, evaluateRows) = holdOutSplit(rows);

    NelkaClassifier candidate = trainCandidate(trainRows);
    const double candidateAccuracy = accuracy(candidate, evaluateRows);
    // Without an incumbent, previous accuracy stays at unmeasured, and that value, less the
    // tolerance, is what the candidate must meet.
    const double previousAccuracy = incumbent ? accuracy(*incumbent, evaluateRows) : unmeasured;

    Decision<NelkaRetrainOutcome> decision;
    decision.outcome.promoted = previousAccuracy - tolerance <= candidateAccuracy;
    decision.outcome.candidateAccuracy = candidateAccuracy;
    decision.outcome.previousAccuracy = reported(previousAccuracy);
    decision.outcome.trainedOn = trainRows.size();
    decision.outcome.evaluatedOn = evaluateRows.size();
    if (decision.outcome.promoted)
        decision.candidate = std::move(candidate);
    return decision;
}

// Documents are split for evaluation only when an incumbent exists and there are at least
// minimumSplitDocuments documents. Otherwise every document trains the candidate and it is
// promoted without comparison.
NelkaRetraining::Decision<NelkaGatedOutcome>
NelkaRetraining::trainGated(const QList<NelkaDoc> &docs, const std::optional<NelkaClassifier> &incumbent,
                            double tolerance, const std::optional<NelkaClassifier> &miningModel,
                            const RowBuilder &rowsFrom)
{
    QList<NelkaDoc> trainDocs = docs;
    QList<NelkaDoc> evaluateDocs;
    if (incumbent && docs.size() >= minimumSplitDocuments)
        std::tie(trainDocs, evaluateDocs) = holdOutSplit(docs);

    const QList<NelkaExample> trainRows = rowsFrom(trainDocs, miningModel);
    requireRows(trainRows, minimumDocumentRows);
    NelkaClassifier candidate = trainCandidate(trainRows);
    // Evaluation rows are built without the mining model, so rows from the held-out documents do
    // not depend on any model's mining choices.
    const QList<NelkaExample> evaluateRows =
        evaluateDocs.isEmpty() ? QList<NelkaExample>{} : rowsFrom(evaluateDocs, std::nullopt);

    Decision<NelkaGatedOutcome> decision;
    NelkaGatedOutcome &outcome = decision.outcome;
    outcome.trainedOn = trainRows.size();
    // The incumbent and candidate are compared only when both an incumbent and evaluation rows
    // exist. In the other case the accuracy and per-field fields keep their defaults.
    if (incumbent && !evaluateRows.isEmpty()) {
        const double candidateAccuracy = accuracy(candidate, evaluateRows);
        const double previousAccuracy = accuracy(*incumbent, evaluateRows);
        outcome.promoted = previousAccuracy - tolerance <= candidateAccuracy;
        outcome.candidateAccuracy = candidateAccuracy;
        outcome.previousAccuracy = previousAccuracy;
        outcome.evaluatedOn = evaluateRows.size();
        // The per-field delta is the candidate's accuracy minus the incumbent's, per named field.
        // Rows with no field, which are grouped under the empty key, are left out of these deltas
        // but still count in the overall accuracy.
        const QMap<QString, QList<NelkaExample>> groups = rowsByField(evaluateRows);
        for (auto it = groups.cbegin(); it != groups.cend(); ++it)
            if (!it.key().isEmpty())
                outcome.perFieldDelta.insert(it.key(), accuracy(candidate, it.value()) -
                                                           accuracy(*incumbent, it.value()));
    } else {
        outcome.promoted = true;
    }
    if (outcome.promoted)
        decision.candidate = std::move(candidate);
    return decision;
}

// Trains on every row built from the documents, with no split and no gate.
NelkaClassifier NelkaRetraining::train(const QList<NelkaDoc> &docs,
                                       const std::optional<NelkaClassifier> &miningModel,
                                       const RowBuilder &rowsFrom)
{
    const QList<NelkaExample> rows = rowsFrom(docs, miningModel);
    requireRows(rows, minimumDocumentRows);
    return trainCandidate(rows);
}

// Each sample becomes a document from its text, with every named number stored as a numeric field
// value, and is then trained like any other document set with no mining model.
NelkaClassifier
NelkaRetraining::trainMoneyModel(const QList<std::pair<QString, QMap<QString, double>>> &samples,
                                 const RowBuilder &rowsFrom)
{
    QList<NelkaDoc> docs;
    docs.reserve(samples.size());
    for (const auto &[text, numbers] : samples) {
        QHash<QString, NelkaFieldValue> fields;
        for (auto it = numbers.cbegin(); it != numbers.cend(); ++it)
            fields.insert(it.key(), NelkaFieldValue::fromNumber(it.value()));
        docs.append(NelkaDoc::fromText(text, fields));
    }
    return train(docs, std::nullopt, rowsFrom);
}

// Uses the document's stored tokens when present and tokenizes the raw text otherwise. Only truth
// fields that the schema knows are scored. A field counts as correct only when the result has a
// value and the matcher accepts it. For example, 3 scored fields with 2 matches give an overall
// score of 2/3. docCount includes documents that scored no field at all.
NelkaRealEval NelkaRetraining::evaluate(const QList<NelkaDoc> &docs, const NelkaSchema &schema,
                                        const Extractor &extract, const TruthMatcher &matches)
{
    NelkaRealEval eval;
    qint64 correct = 0;
    for (const NelkaDoc &doc : docs) {
        const NelkaResult result = extract(doc.tokens ? *doc.tokens : Tokenizer::tokenize(doc.text));
        for (auto it = doc.fields.cbegin(); it != doc.fields.cend(); ++it) {
            const std::optional<NelkaField> field = schema.field(it.key());
            if (!field)
                continue;
            ++eval.fieldsScored;
            ++eval.perFieldTotal[it.key()];
            const std::optional<NelkaValue> value = result[it.key()];
            if (value && matches(*field, *value, it.value())) {
                ++correct;
                ++eval.perFieldCorrect[it.key()];
            }
        }
    }
    eval.docCount = docs.size();
    eval.overall =
        eval.fieldsScored == 0 ? 0.0 : static_cast<double>(correct) / static_cast<double>(eval.fieldsScored);
    return eval;
}

// Measures how much accuracy falls when one feature's column is displaced, one feature at a time.
// With fewer than 4 rows it returns nothing. The result is sorted by largest drop first.
QList<NelkaRetraining::FeatureDrop> NelkaRetraining::permutationImportance(const NelkaClassifier &classifier,
                                                                           const QList<NelkaExample> &rows,
                                                                           const QStringList &features)
{
    if (rows.size() < 4)
        return {};
    const double base = accuracy(classifier, rows);
    const qsizetype n = rows.size();
    QList<FeatureDrop> drops;
    drops.reserve(features.size());
    for (const QString &feature : features) {
        QList<NelkaExample> shuffled = rows;
        // This is a fixed rotation by half the row count, not a random shuffle. With n = 5, row 0
        // takes row 2's value and row 4 takes row 1's. A row missing the feature contributes 0.0.
        for (qsizetype i = 0; i < n; ++i)
            shuffled[i].features.insert(feature, rows.at((i + n / 2) % n).features.value(feature, 0.0));
        drops.append({feature, base - accuracy(classifier, shuffled)});
    }
    std::stable_sort(drops.begin(), drops.end(),
                     [](const FeatureDrop &a, const FeatureDrop &b) { return a.drop > b.drop; });
    return drops;
}

// A missing file or rows that fail to parse both give an empty list, so a caller cannot tell the
// two cases apart.
QList<NelkaExample> NelkaRetraining::seedExamples(const QString &resourceFolder)
{
    const std::optional<QByteArray> bytes =
        NelkaFiles::read(QDir(resourceFolder).filePath(seedRowsFileName()));
    if (!bytes)
        return {};
    try {
        return NelkaExample::listFromJson(*bytes);
    } catch (const JsonError &) {
        return {};
    }
}

// The folder is created before any rows are built. A failure is thrown as a FileError that carries
// the reason from makeFolder.
void NelkaRetraining::exportSeedModels(const QList<NelkaDoc> &docs, const QString &folder,
                                       const RowBuilder &rowsFrom)
{
    if (const QString why = PrivateFiles::makeFolder(folder); !why.isEmpty())
        throw NelkaForest::FileError(QStringLiteral("cannot create the folder %1 (%2)").arg(folder, why));
    const QList<NelkaExample> rows = rowsFrom(docs, std::nullopt);
    requireRows(rows, minimumDocumentRows);
    NelkaTrainer::writeModel(rows, PairFeatureBuilder::featureNames(),
                             QDir(folder).filePath(NelkaForest::coreModelFileName));
}

// Rows are built without a mining model and must pass the same minimum as training. They are then
// written through NelkaFiles::replace with decodesAsRows as the check, and any error text it
// returns is thrown.
void NelkaRetraining::exportSeedRows(const QList<NelkaDoc> &docs, const QString &file,
                                     const RowBuilder &rowsFrom)
{
    const QList<NelkaExample> rows = rowsFrom(docs, std::nullopt);
    requireRows(rows, minimumDocumentRows);
    const QByteArray bytes = NelkaExample::listToJson(rows);
    const QString error = NelkaFiles::replace(file, bytes, decodesAsRows);
    if (!error.isEmpty())
        throw NelkaForest::FileError(error);
}

} // namespace nelka
