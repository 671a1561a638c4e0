#pragma once

#include "nelka/NelkaClassifier.h"
#include "nelka/NelkaDoc.h"
#include "nelka/NelkaExample.h"
#include "nelka/NelkaField.h"
#include "nelka/NelkaGatedOutcome.h"
#include "nelka/NelkaRealEval.h"
#include "nelka/NelkaRealGateOutcome.h"
#include "nelka/NelkaResult.h"
#include "nelka/NelkaRetrainOutcome.h"
#include "nelka/NelkaSchema.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace nelka {

// Retraining under promotion gates, and the measurements the gates and the
// training summary use. The engine owns the model in use; these operations
// get the incumbent, train a candidate on the 57 pair features and say
// whether it should replace the incumbent. Training errors
// (NelkaTrainer::TrainingError and file errors) propagate unchanged.
class NelkaRetraining {
public:
    NelkaRetraining() = delete;

    // Labelled documents to training rows, with an optional scorer for hard
    // negatives (the engine's row builder).
    using RowBuilder =
        std::function<QList<NelkaExample>(const QList<NelkaDoc> &, const std::optional<NelkaClassifier> &)>;
    // Extraction of a document's tokens (its own, or its tokenised text); the
    // extractor runs the normalisation passes.
    using Extractor = std::function<NelkaResult(const QList<NelkaToken> &)>;
    // Whether an extracted value matches a document's truth for a field.
    using TruthMatcher = std::function<bool(const NelkaField &, const NelkaValue &, const NelkaFieldValue &)>;

    template <class Outcome> struct Decision {
        Outcome outcome;
        // Set exactly when the outcome is promoted: the model to adopt.
        std::optional<NelkaClassifier> candidate;
    };

    struct FeatureDrop {
        QString feature;
        double drop = 0;

        bool operator==(const FeatureDrop &) const = default;
    };

    // A verdict on measured accuracies; -1 stands for "not measured".
    struct GateVerdict {
        bool adopt = false;
        QString reason;
    };

    static constexpr double unmeasured = -1;
    static constexpr qsizetype minimumRowGateRows = 10;
    static constexpr qsizetype minimumDocumentRows = 8;
    static constexpr qsizetype minimumSplitDocuments = 25;
    static constexpr double syntheticGateSlack = 0.02;

    // "%.0f%%" of x * 100, "n/a" when x is unmeasured (negative).
    static QString percent(double accuracy);

    // Share of rows whose most probable label (first of equal ones, "none"
    // without probabilities) equals the row's label; 0 for no rows.
    static double accuracy(const NelkaClassifier &classifier, const QList<NelkaExample> &rows);
    static QMap<QString, QList<NelkaExample>> rowsByField(const QList<NelkaExample> &rows);

    // The real-data gate's decision on its measurements.
    static GateVerdict realGateVerdict(bool hasIncumbent, bool hasRealRows, bool hasSynthRows,
                                       double realCandidate, double realPrevious, double synthCandidate,
                                       double synthPrevious, double realTolerance,
                                       double synthFloorTolerance);

    static Decision<NelkaRealGateOutcome> retrainRealGated(const std::optional<NelkaClassifier> &incumbent,
                                                           const QList<NelkaExample> &training,
                                                           const QList<NelkaExample> &realValidation,
                                                           const QList<NelkaExample> &synthValidation,
                                                           double realTolerance, double synthFloorTolerance);

    static Decision<NelkaRetrainOutcome> retrain(const std::optional<NelkaClassifier> &incumbent,
                                                 const QList<NelkaExample> &rows, double tolerance,
                                                 const std::optional<QList<NelkaExample>> &validation);

    static Decision<NelkaGatedOutcome>
    trainGated(const QList<NelkaDoc> &docs, const std::optional<NelkaClassifier> &incumbent, double tolerance,
               const std::optional<NelkaClassifier> &miningModel, const RowBuilder &rowsFrom);

    // Trains on every document and returns the model to adopt unconditionally.
    static NelkaClassifier train(const QList<NelkaDoc> &docs,
                                 const std::optional<NelkaClassifier> &miningModel,
                                 const RowBuilder &rowsFrom);
    static NelkaClassifier trainMoneyModel(const QList<std::pair<QString, QMap<QString, double>>> &samples,
                                           const RowBuilder &rowsFrom);

    static NelkaRealEval evaluate(const QList<NelkaDoc> &docs, const NelkaSchema &schema,
                                  const Extractor &extract, const TruthMatcher &matches);

    static QList<FeatureDrop> permutationImportance(const NelkaClassifier &classifier,
                                                    const QList<NelkaExample> &rows,
                                                    const QStringList &features);

    static QString seedRowsFileName() { return QStringLiteral("nelka_seed_rows.json"); }
    // The seed rows "nelka_seed_rows.json" of a resource folder; empty when
    // missing or undecodable.
    static QList<NelkaExample> seedExamples(const QString &resourceFolder);

    // Writes "nelka_core.mlmodel" into `folder`; throws.
    static void exportSeedModels(const QList<NelkaDoc> &docs, const QString &folder,
                                 const RowBuilder &rowsFrom);
    // Writes the rows as a JSON array to `file`; throws.
    static void exportSeedRows(const QList<NelkaDoc> &docs, const QString &file, const RowBuilder &rowsFrom);

    // Positions 0, 5, 10, ... evaluate; the rest train; both keep list order.
    template <class T> static std::pair<QList<T>, QList<T>> holdOutSplit(const QList<T> &items)
    {
        QList<T> train;
        QList<T> evaluate;
        for (qsizetype i = 0; i < items.size(); ++i)
            (i % 5 == 0 ? evaluate : train).append(items.at(i));
        return {train, evaluate};
    }

    // The candidate trained on the 57 pair features.
    static NelkaClassifier trainCandidate(const QList<NelkaExample> &rows);
};

} // namespace nelka
