#pragma once

#include "nelka/NelkaCandidate.h"
#include "nelka/NelkaCandidateFamily.h"
#include "nelka/NelkaClassifier.h"
#include "nelka/NelkaCorrection.h"
#include "nelka/NelkaDoc.h"
#include "nelka/NelkaExample.h"
#include "nelka/NelkaFieldValue.h"
#include "nelka/NelkaGatedOutcome.h"
#include "nelka/NelkaInput.h"
#include "nelka/NelkaLabelMatcher.h"
#include "nelka/NelkaMissLedger.h"
#include "nelka/NelkaRealEval.h"
#include "nelka/NelkaRealGateOutcome.h"
#include "nelka/NelkaResult.h"
#include "nelka/NelkaRetrainOutcome.h"
#include "nelka/NelkaRetraining.h"
#include "nelka/NelkaSchema.h"
#include "nelka/NelkaShapeMarks.h"
#include "nelka/NelkaToken.h"
#include "nelka/TextSource.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace nelka {

// The learned receipt parser: a schema, a label matcher, an optional
// classifier, a miss ledger and thresholds that turn one receipt's tokens into
// at most one value per field.
//
// Extraction only reads the engine. The model and the miss ledger are held as
// immutable snapshots behind atomic pointers: a retraining that swaps the
// model, or learning that records into the ledger, never changes what a
// running extraction sees, and extractions may run on several threads at once.
class Nelka {
public:
    // What learning from one correction produced.
    struct NelkaLearnOutcome {
        QList<NelkaExample> rows;
        bool anchoredTruth = false;
    };

    static constexpr double defaultConfidenceThreshold = 0.3;
    static constexpr double defaultHeuristicThreshold = 0.25;
    static constexpr double defaultMissRescueThreshold = 0.85;
    static constexpr double defaultEpisodicRecallThreshold = 0.93;
    static constexpr double defaultUserRecallThreshold = 0.9;
    static constexpr double defaultAnchorLabelThreshold = 0.6;
    // Relative label score a rescued candidate needs to count as label-led.
    static constexpr double rescueLabelRatio = 0.85;
    static constexpr double rescueConfidenceFactor = 0.4;
    // The shipped classifier's resource name.
    static inline const QString coreModelName = QStringLiteral("nelka_core");

    explicit Nelka(NelkaSchema schema, std::shared_ptr<const TextSource> textSource = nullptr);
    Nelka(const Nelka &) = delete;
    Nelka &operator=(const Nelka &) = delete;

    const NelkaSchema &schema() const { return m_schema; }
    const std::shared_ptr<const TextSource> &textSource() const { return m_textSource; }
    const NelkaLabelMatcher &matcher() const { return m_matcher; }
    // The schema's stop labels in comparison form, without empty forms.
    const QSet<QString> &stopSet() const { return m_stopSet; }

    // Thresholds; set them before the engine is shared between threads.
    double confidenceThreshold = defaultConfidenceThreshold;
    double heuristicThreshold = defaultHeuristicThreshold;
    double missRescueThreshold = defaultMissRescueThreshold;
    double episodicRecallThreshold = defaultEpisodicRecallThreshold;
    double userRecallThreshold = defaultUserRecallThreshold;
    double anchorLabelThreshold = defaultAnchorLabelThreshold;

    // The classifier in use (null: none); a snapshot that stays valid however
    // the model is replaced afterwards.
    std::shared_ptr<const NelkaClassifier> model() const;
    // Replaces the classifier atomically; null removes it.
    void setModel(std::shared_ptr<const NelkaClassifier> model);
    void setModel(std::optional<NelkaClassifier> model);
    // A second name for the same classifier.
    std::shared_ptr<const NelkaClassifier> moneyModel() const { return model(); }
    void setMoneyModel(std::shared_ptr<const NelkaClassifier> model) { setModel(std::move(model)); }

    // A snapshot of the miss ledger.
    std::shared_ptr<const NelkaMissLedger> missLedgerSnapshot() const;
    NelkaMissLedger missLedger() const { return *missLedgerSnapshot(); }
    void setMissLedger(NelkaMissLedger ledger);
    // Changes the ledger as one step: writers are serialised, readers keep the
    // snapshot they took.
    void updateMissLedger(const std::function<void(NelkaMissLedger &)> &change);

    // Tokenizes, re-lines and merges split dates, then extracts. Never fails.
    NelkaResult extract(const QString &text) const;
    // Re-lines and merges split dates on the given tokens, then extracts.
    NelkaResult extract(const QList<NelkaToken> &tokens) const;
    // Any input; an image needs a text source (NelkaError::noTextSource
    // otherwise) whose errors pass through unchanged.
    QCoro::Task<NelkaResult> extractFrom(NelkaInput input) const;
    // The normalised tokens of an input.
    QCoro::Task<QList<NelkaToken>> tokens(NelkaInput input) const;
    // Plain tokenization, without the normalisation passes.
    static QList<NelkaToken> tokensFromText(const QString &text);
    // The two normalisation passes: re-lining, then merging split dates.
    static QList<NelkaToken> normalise(const QList<NelkaToken> &tokens);

    // The candidates of one family of normalised tokens, `stopHit` set on
    // those whose text is a stop label.
    QList<NelkaCandidate> candidates(NelkaCandidateFamily family, const QList<NelkaToken> &tokens) const;
    // Chooses at most one candidate per field (fields of one family, in
    // schema order) and adds the values to `result`. With a `document`, the
    // miss ledger recalls only shapes recorded on receipts of the same kind;
    // without one, every shape.
    void select(const QList<NelkaCandidate> &candidates, const QList<NelkaField> &fields, NelkaResult &result,
                const NelkaDocumentMark *document = nullptr) const;
    // The chosen candidate resembles the user's earlier picks for the field
    // (on receipts of the same kind as `document`, when given).
    bool isUserRecalled(const QString &field, const NelkaCandidate &candidate,
                        const NelkaDocumentMark *document = nullptr) const;
    // Fills or mends fields made of parts (sumOf) from the parts found.
    void composeSums(NelkaResult &result) const;

    static NelkaCandidateFamily family(NelkaFieldType type);

    // The classifier stored as `name`.mlmodel in `directory`; null when it is
    // missing or damaged (nothing is reported).
    static std::shared_ptr<const NelkaClassifier> loadClassifier(const QString &directory,
                                                                 const QString &name);
    // A classifier from one model file; null when missing or damaged.
    static std::shared_ptr<const NelkaClassifier> loadClassifierFile(const QString &path);
    // Loads the shipped classifier when the engine has none.
    void loadSeedModels(const QString &directory);

    // The shipped schema with the shipped extra stop labels appended; none when
    // the schema file is missing or does not decode.
    static std::optional<NelkaSchema> schemaFromBundle(const QString &directory);
    // The engine built from the shipped resources: shipped schema (built-in
    // one as fallback), no text source, and as model the learned model file
    // when it loads, else the shipped "nelka_core", else none (heuristics only).
    static std::unique_ptr<Nelka> receiptsWithSeed(const QString &directory,
                                                   const QString &learnedModelPath = {});
    static std::unique_ptr<Nelka> receiptsWithSeed();

    // Truth matching: does the span found on a receipt say the true text?
    static bool dateMatch(const QString &span, const QString &truth);
    static bool addressMatch(const QString &span, const QString &truth);
    static bool textMatch(const QString &span, const QString &truth);
    static bool idMatch(const QString &span, const QString &truth);
    // The candidate of the receipt that holds the true value of a field.
    std::optional<NelkaCandidate> truthCandidate(const QString &field, const NelkaFieldValue &truth,
                                                 const QList<NelkaToken> &tokens) const;
    // The own features of the candidate whose text is the true text.
    std::optional<FeatureDictionary> candidateShape(const QString &field, const QString &text,
                                                    const QList<NelkaToken> &tokens) const;
    // Whether a candidate holds the truth under the rule of the field type.
    static bool candidateMatchesTruth(const NelkaCandidate &candidate, NelkaFieldType type,
                                      const NelkaFieldValue &truth);

    // Learning from one correction: a "match" row for the first candidate
    // holding the truth and a "none" row for a confident wrong pick of the
    // model, their shapes recorded in the miss ledger (the true one also as
    // the user's pick when `userSourced`). Never fails.
    NelkaLearnOutcome learnDetailed(const NelkaCorrection &correction, bool userSourced);
    // The same, not user-sourced; the rows only.
    QList<NelkaExample> learn(const NelkaCorrection &correction);
    // Gives the miss ledger's shapes recorded before receipts were marked the
    // mark of the receipt they were learned on, when that receipt is among
    // `receipts` (each a receipt's tokens): a candidate of it has exactly the
    // shape. Shapes found on no receipt keep an empty mark, of unknown kind.
    // Whether the ledger changed; nothing happens when every shape is marked.
    bool markUnmarkedShapes(const QList<QList<NelkaToken>> &receipts);
    // The same in two steps. The search reads a snapshot of the ledger and
    // may run on any thread (none when every shape is marked); applying it
    // gives the marks to the shapes still unmarked as they were searched, so
    // learning in between loses nothing. Whether the ledger changed.
    std::optional<NelkaShapeMarks> findShapeMarks(const QList<QList<NelkaToken>> &receipts) const;
    bool applyShapeMarks(const NelkaShapeMarks &marks);

    // Trains a candidate on `training` and makes it the model only when it
    // passes the real-data gate; throws NelkaTrainer::TrainingError.
    NelkaRealGateOutcome retrainRealGated(const QList<NelkaExample> &training,
                                          const QList<NelkaExample> &realValidation,
                                          const QList<NelkaExample> &synthValidation, double realTolerance,
                                          double synthFloorTolerance);
    // The model in use scored through the whole extraction on labelled
    // documents.
    NelkaRealEval evaluate(const QList<NelkaDoc> &docs) const;
    // The other gates and trainings, adopting through the model swap; all
    // throw NelkaTrainer::TrainingError (and file errors for the exports).
    NelkaRetrainOutcome retrain(const QList<NelkaExample> &rows, double tolerance,
                                const std::optional<QList<NelkaExample>> &validation = std::nullopt);
    NelkaGatedOutcome trainGated(const QList<NelkaDoc> &docs, const std::optional<NelkaClassifier> &incumbent,
                                 double tolerance,
                                 const std::optional<NelkaClassifier> &miningModel = std::nullopt);
    void train(const QList<NelkaDoc> &docs, const std::optional<NelkaClassifier> &miningModel = std::nullopt);
    void trainMoneyModel(const QList<std::pair<QString, QMap<QString, double>>> &samples);
    // Writes "nelka_core.mlmodel" into `folder` / the rows as JSON to `file`;
    // the model in use is not touched.
    void exportSeedModels(const QList<NelkaDoc> &docs, const QString &folder) const;
    void exportSeedRows(const QList<NelkaDoc> &docs, const QString &file) const;

    // Training rows of labelled documents (the row builder over this engine's
    // schema, matcher and stop set); `miningModel` ranks the hard negatives.
    QList<NelkaExample> trainingRows(const QList<NelkaDoc> &documents,
                                     const NelkaClassifier *miningModel = nullptr) const;
    void appendTrainingRows(const QHash<QString, NelkaFieldValue> &truth,
                            const QHash<QString, QString> &wrongPicks, const QList<NelkaToken> &tokens,
                            QList<NelkaExample> &rows, const NelkaClassifier *miningModel = nullptr) const;
    QList<NelkaExample>
    trainingExamples(const QList<std::pair<QString, QHash<QString, double>>> &texts) const;

private:
    // This engine's training-row builder in the form the gates take.
    NelkaRetraining::RowBuilder rowBuilder() const;
    struct State {
        std::shared_ptr<const NelkaClassifier> model;
        std::shared_ptr<const NelkaMissLedger> ledger;
    };
    State state() const;
    NelkaResult extractCore(const QList<NelkaToken> &tokens) const;
    NelkaResult extractCore(const QList<NelkaToken> &tokens, const State &state) const;
    // Label text to its lexical scores per field, kept for one extraction.
    using LabelScoreCache = QHash<QString, QHash<QString, double>>;
    void select(const State &state, const QList<NelkaCandidate> &candidates, const QList<NelkaField> &fields,
                NelkaResult &result, LabelScoreCache &labels, const NelkaDocumentMark *document) const;
    bool isUserRecalled(const QList<NelkaMissLedger::Shape> &userShapes,
                        const QList<NelkaMissLedger::Shape> &wrongShapes,
                        const NelkaCandidate &candidate) const;

    NelkaSchema m_schema;
    std::shared_ptr<const TextSource> m_textSource;
    NelkaLabelMatcher m_matcher;
    QSet<QString> m_stopSet;
    std::atomic<std::shared_ptr<const NelkaClassifier>> m_model;
    std::atomic<std::shared_ptr<const NelkaMissLedger>> m_ledger;
    // Serialises ledger writers (readers never wait).
    std::mutex m_ledgerWriteMutex;
};

} // namespace nelka
