#pragma once

#include "kestova/learning/NelkaModelIdentity.h"
#include "nelka/NelkaClassifier.h"
#include "nelka/NelkaDoc.h"
#include "nelka/NelkaExample.h"
#include "nelka/NelkaFieldType.h"
#include "nelka/NelkaFieldValue.h"
#include "nelka/NelkaRealEval.h"
#include "nelka/NelkaRealGateOutcome.h"
#include "nelka/NelkaResult.h"
#include "nelka/NelkaShapeMarks.h"
#include "nelka/NelkaToken.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace nelka {
class Nelka;
struct NelkaMissLedger;
} // namespace nelka

namespace kestova {

// The application's single door to the learned parser: the shared engine,
// the learned-parser folder and its files (corpus, miss ledger, learned model,
// confirmed receipts, vendor memory), teaching, and the retrain job.
// Static only. Callable from any thread: each file has its own lock and no
// operation holds two of them.
class NelkaLearning {
public:
    NelkaLearning() = delete;

    // One confirmed value; a label written here holds at most one of the two.
    struct RealLabel {
        std::optional<QString> text;
        std::optional<double> number;

        bool operator==(const RealLabel &) const = default;
        QJsonObject toJson() const;
        // Throws nelka::JsonError.
        static RealLabel fromJson(const QJsonObject &object, const QString &path = {});
    };

    // One confirmed receipt, identified by its OCR text.
    struct RealDoc {
        QString rawOCRText;
        QHash<QString, RealLabel> fields;

        bool operator==(const RealDoc &) const = default;
    };

    using LabelMap = QHash<QString, RealLabel>;
    using FieldValues = QHash<QString, nelka::NelkaFieldValue>;

    static constexpr qsizetype maxRealDocs = 500;
    static constexpr qint64 retrainDueRows = 24;
    static const QStringList moneyFieldKeys;
    static const QStringList textFieldKeys;
    static const QSet<QString> vendorFieldKeys;

    static QString folderPath();
    static QString corpusPath();
    static QString missLedgerPath();
    static QString learnedModelPath();
    static QString realDocsPath();
    static QString vendorMemoryPath();

    // --- the shared engine ----------------------------------------------------
    // Made on first use: the shipped engine with the learned model and the
    // saved miss ledger swapped in. Lives until the application ends.
    static nelka::Nelka &engine();
    static std::shared_ptr<nelka::Nelka> sharedEngine();
    // The learned model file, when it exists and loads.
    static std::optional<nelka::NelkaClassifier> loadLearnedModel();
    // Which model the shared engine runs and how it scores on the confirmed
    // receipts. Hashes a file and evaluates the engine: call it off the GUI
    // thread.
    static NelkaModelIdentity modelIdentity();
    // Extraction of an OCR text, reusing the OCR service's positioned tokens.
    static nelka::NelkaResult extract(const QString &text);
    // Teaches one value the language model gave (not user-sourced).
    static void learnFromFM(const QString &field, const QString &value, nelka::NelkaFieldType type,
                            const QString &ocrText);
    // Teaches one value the user corrected or confirmed on a receipt; starts
    // a retrain when one became due. Whether rows were learned.
    static bool teach(const QString &field, const QString &text, std::optional<double> number,
                      const QString &ocrText);
    static void saveMissLedger(const nelka::NelkaMissLedger &ledger);
    // The remembered answers saved before receipts were marked, with the
    // marks of the receipts they came from as a search found them.
    struct RememberedAnswerMarks {
        std::shared_ptr<nelka::Nelka> engine;
        nelka::NelkaShapeMarks marks;
    };
    // Looks for the receipt each such answer came from among `receipts` (the
    // tokens of the ledger's receipts, asked for only when some answer lacks
    // a mark). Reads the saved files and the engine and changes nothing:
    // call it off the GUI thread. None when every answer has its mark.
    static std::optional<RememberedAnswerMarks>
    findRememberedAnswerMarks(const std::function<QList<QList<nelka::NelkaToken>>()> &receipts);
    // Gives the answers the marks found and saves the ledger; nothing when
    // the engine searched is no longer the shared one. Answers of receipts no
    // longer there stay of unknown kind, recalled on every receipt. Done once:
    // afterwards every answer has its mark.
    static void applyRememberedAnswerMarks(const RememberedAnswerMarks &found);
    // The shipped seed rows; empty when missing.
    static QList<nelka::NelkaExample> seedExamples();

    // The retrain job, blocking: trains on the corpus and a seed sample, lets
    // the real-data gate judge on the rows of the confirmed receipts'
    // confirmed fields, writes a promoted model, posts the summary, and ends
    // the pending retrain. The gate's outcome, none when skipped (no corpus
    // or no seed rows).
    static std::optional<nelka::NelkaRealGateOutcome> retrain();
    // Runs the job on a worker thread unless one is already running (false
    // then). `done` is called on `context`'s thread with the outcome.
    static bool startRetrain(QObject *context = nullptr,
                             std::function<void(std::optional<nelka::NelkaRealGateOutcome>)> done = {});
    static bool retrainRunningNow();
    static void reportTraining(const QList<nelka::NelkaDoc> &realDocs,
                               const QList<nelka::NelkaExample> &realRows,
                               const QList<nelka::NelkaExample> &holdout,
                               const nelka::NelkaRealGateOutcome &outcome);

    // --- extraction results --------------------------------------------------
    static QMap<QString, QString> valueStrings(const nelka::NelkaResult &result);
    static QSet<QString> userRecalledFields(const nelka::NelkaResult &result);
    // The number a language-model answer for a money, quantity or percent
    // field stands for: its digits and points read as one decimal number.
    static std::optional<double> numberFromValue(const QString &value);

    // --- learned rows ----------------------------------------------------------
    // Adds the rows to the corpus (version + 1), saves the miss ledger, and
    // says whether a retrain is now due (every 24 rows, never while one is
    // pending).
    static bool recordLearnedRows(const QList<nelka::NelkaExample> &rows);

    // --- confirmed receipts and vendor memory ---------------------------------
    // Whether the label was written; a failed write keeps the old labels.
    static bool recordRealLabel(const QString &field, const std::optional<QString> &text,
                                const std::optional<double> &number, const QString &ocrText);
    // Several labels of one receipt in one write; nothing is written when the
    // receipt already holds every one of them.
    static bool recordRealLabels(const LabelMap &labels, const QString &ocrText);
    // The label stored for a value: its amount when it has a finite one, else its text.
    static RealLabel realLabel(const std::optional<QString> &text, const std::optional<double> &number);
    static FieldValues realLabels(const QString &ocrText);
    static QMap<QString, QString> realLabelStrings(const QString &ocrText);
    static QList<nelka::NelkaDoc> realDocuments();
    static QList<RealDoc> storedRealDocs();
    static void confirmVendorField(const QString &merchant, const QString &field, const QString &value);
    static FieldValues confirmedVendorFields(const QString &merchant);
    static QMap<QString, QString> confirmedVendorStrings(const QString &merchant);
    static FieldValues fieldValues(const LabelMap &labels);

    // --- retraining ------------------------------------------------------------
    struct TrainingSummary {
        QString status;
        QStringList lines;
    };

    // The seed rows the job trains on: holdout (positions divisible by 7) and
    // the regular sample of the rest, sized against the corpus.
    struct SeedSplit {
        QList<nelka::NelkaExample> holdout;
        QList<nelka::NelkaExample> sampled;
    };
    static SeedSplit splitSeedRows(const QList<nelka::NelkaExample> &seedRows, qsizetype corpusSize);
    // The sampled seed rows, then the corpus rows four times over.
    static QList<nelka::NelkaExample> trainingRows(const SeedSplit &split,
                                                   const QList<nelka::NelkaExample> &corpus);

    // The rows that judge a model on the user's confirmed receipts: only of the
    // fields the user confirmed (or marked a wrong pick of) on each receipt.
    static QList<nelka::NelkaExample> confirmedRows(const nelka::Nelka &engine,
                                                    const QList<nelka::NelkaDoc> &docs);

    struct FeatureImportance {
        QString feature;
        double drop = 0;
    };
    // The summary text from its measurements: `eval` only with real documents,
    // the importances only with a model and real rows.
    static TrainingSummary summaryText(const std::optional<nelka::NelkaRealEval> &eval,
                                       const QList<FeatureImportance> &holdoutImportance,
                                       const QHash<QString, double> &realImportance,
                                       const nelka::NelkaRealGateOutcome &outcome);
    // Records the summary in the shared trace store (queued onto its thread).
    static void recordTrainingTrace(const QString &status, const QStringList &lines,
                                    const nelka::NelkaRealGateOutcome &outcome);

    // Whether a retrain is pending, and the rows counted towards the next.
    static bool retrainPending();
    static qint64 pendingRows();
    // Ends a pending retrain (the job's last step).
    static void clearRetrainPending();

    // Seed rows to use instead of the shipped ones; none restores them.
    static void setSeedRowsForTesting(std::optional<QList<nelka::NelkaExample>> rows);
    // Forgets every cache (field graduation's too, once written), counter
    // and the engine, as at a new start; the files stay.
    static void resetForTesting();

private:
    static bool recordRowsInCorpus(const QList<nelka::NelkaExample> &rows,
                                   const std::function<void()> &whileLocked);
};

} // namespace kestova
