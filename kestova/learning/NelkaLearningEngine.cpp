/*
 * Holds the one shared parser engine and the routes that feed and retrain it. sharedEngine builds
 * the engine lazily under the holder's lock from the shipped seed engine, the learned model file
 * and the saved miss ledger; extract, learnFromFM and teach all run through it. Teaching turns a
 * correction into rows, and recordLearnedRows appends them to the corpus and may flag a retrain,
 * which startRetrain runs on the thread pool behind one atomic flag. The remembered-answer marks
 * are found and applied in two steps: the search runs off the GUI thread, and the apply step first
 * checks that the engine searched is still the shared one.
 */
#include "kestova/learning/NelkaLearning.h"

#include "kestova/learning/NelkaGraduation.h"
#include "kestova/learning/NelkaLearningState.h"
#include "kestova/ocr/VisionOCRService.h"
#include "kestova/services/BoundedFile.h"

#include "nelka/Nelka.h"
#include "nelka/NelkaFiles.h"
#include "nelka/NelkaJson.h"
#include "nelka/NelkaResources.h"
#include "nelka/NelkaRetraining.h"
#include "nelka/NelkaStore.h"
#include "nelka/NelkaTrainer.h"
#include "nelka/PairFeatureBuilder.h"
#include "nelka/Tokenizer.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QMetaObject>
#include <QMutex>
#include <QPointer>
#include <QThreadPool>

#include <atomic>

namespace kestova {

using nelka::Nelka;
using nelka::NelkaExample;
using nelka::NelkaRetraining;

namespace {

// Every learned-parser file (models, corpus, memories) is outside input: a
// swapped-in pipe, device or huge file must neither hang nor exhaust the
// application. Installed before any of them is read.
[[maybe_unused]] const bool boundedLearningReads = [] {
    // Runs during static initialisation of this file, so every NelkaFiles::read in this file,
    // including makeEngine's ledger read, goes through the bounded reader.
    nelka::NelkaFiles::setReader(
        [](const QString &path) { return BoundedFile::readOrLog(path, BoundedFile::Kind::Model); });
    return true;
}();

// The engine pointer and the lock that guards it. Callers copy the shared_ptr under the lock and
// use the engine after releasing it, so no engine work holds this lock.
struct EngineHolder {
    QMutex lock;
    std::shared_ptr<Nelka> engine;
};

// A function-local static, so the holder is built on first call whatever the order of static
// initialisation.
EngineHolder &engineHolder()
{
    static EngineHolder holder;
    return holder;
}

// One retrain job at a time in the whole application.
std::atomic<bool> &retrainRunning()
{
    // Set by startRetrain's exchange and cleared by the worker when retrain returns. The blocking
    // retrain() called directly does not touch it.
    static std::atomic<bool> running{false};
    return running;
}

// Both a JSON parse error and a ledger the nelka reader rejects give none. Callers then treat the
// saved ledger as absent.
std::optional<nelka::NelkaMissLedger> decodeMissLedger(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    try {
        return nelka::NelkaMissLedger::fromJson(document.object());
    } catch (const nelka::JsonError &) {
        return std::nullopt;
    }
}

// Starts from the shipped seed engine. A learned model replaces its model only when the file
// exists and loads, and a saved ledger replaces its ledger only when it decodes. Either failure
// leaves the shipped part in place.
std::shared_ptr<Nelka> makeEngine()
{
    std::shared_ptr<Nelka> engine = Nelka::receiptsWithSeed();
    if (const std::optional<nelka::NelkaClassifier> learned = NelkaLearning::loadLearnedModel())
        engine->setModel(learned);
    if (const std::optional<QByteArray> bytes = nelka::NelkaFiles::read(NelkaLearning::missLedgerPath()))
        if (std::optional<nelka::NelkaMissLedger> ledger = decodeMissLedger(*bytes))
            engine->setMissLedger(std::move(*ledger));
    return engine;
}

// Dereferencing the shared_ptr copies the classifier into the optional, so the caller's copy does
// not change if the engine later swaps models.
std::optional<nelka::NelkaClassifier> currentModel(const Nelka &engine)
{
    if (const std::shared_ptr<const nelka::NelkaClassifier> model = engine.model())
        return *model;
    return std::nullopt;
}

// Converts the retraining library's permutation drops into this class's FeatureImportance, keeping
// the order in which permutationImportance returns them.
QList<NelkaLearning::FeatureImportance> importances(const nelka::NelkaClassifier &model,
                                                    const QList<NelkaExample> &rows)
{
    QList<NelkaLearning::FeatureImportance> out;
    for (const NelkaRetraining::FeatureDrop &drop :
         NelkaRetraining::permutationImportance(model, rows, nelka::PairFeatureBuilder::featureNames()))
        out.append({drop.feature, drop.drop});
    return out;
}

} // namespace

QList<NelkaExample> NelkaLearning::confirmedRows(const Nelka &engine, const QList<nelka::NelkaDoc> &docs)
{
    // A confirmed receipt holds only what the user confirmed: every other field
    // of it is unknown, not absent. Rows of those fields would label the
    // receipt's own true values (a total the user left as read) "none" and
    // refuse a model for reading them.
    QList<NelkaExample> out;
    // Rows are built one document at a time so each row can be checked against the fields of its
    // own receipt. A row with no field is dropped as well.
    for (const nelka::NelkaDoc &doc : docs) {
        for (const NelkaExample &row : engine.trainingRows({doc}))
            if (row.field && (doc.fields.contains(*row.field) || doc.wrongPicks.contains(*row.field)))
                out.append(row);
    }
    return out;
}

Nelka &NelkaLearning::engine()
{
    // The reference points at the engine the holder owns. The shared_ptr returned by sharedEngine
    // is released at the end of this statement.
    return *sharedEngine();
}

std::shared_ptr<Nelka> NelkaLearning::sharedEngine()
{
    EngineHolder &holder = engineHolder();
    QMutexLocker lock(&holder.lock);
    // The graduation schema source is installed only when the engine is made. It captures a weak
    // pointer so it never keeps the engine alive. After resetForTesting drops the engine, the
    // source falls back to the receipts schema until a new engine is made.
    if (!holder.engine) {
        holder.engine = makeEngine();
        std::weak_ptr<Nelka> weak = holder.engine;
        NelkaGraduation::setSchemaSource([weak] {
            const std::shared_ptr<Nelka> engine = weak.lock();
            return engine ? engine->schema() : nelka::NelkaSchema::receipts();
        });
    }
    return holder.engine;
}

std::optional<nelka::NelkaClassifier> NelkaLearning::loadLearnedModel()
{
    const QString path = learnedModelPath();
    // A missing file gives none without trying to load. Any exception from loading, of whatever
    // type, also gives none, so a broken model file leaves the shipped model in use.
    if (!QFileInfo::exists(path))
        return std::nullopt;
    try {
        return nelka::NelkaClassifier::fromFile(path);
    } catch (...) {
        return std::nullopt;
    }
}

nelka::NelkaResult NelkaLearning::extract(const QString &text)
{
    // An empty text gives an empty result without making the engine.
    if (text.isEmpty())
        return {};
    const std::optional<QList<nelka::NelkaToken>> cached = VisionOCRService::cachedTokens(text);
    Nelka &shared = engine();
    // Positioned tokens from the OCR service are used only when cached and non-empty. Otherwise
    // the engine tokenizes the plain text.
    if (cached && !cached->isEmpty())
        return shared.extract(*cached);
    return shared.extract(text);
}

void NelkaLearning::learnFromFM(const QString &field, const QString &value, nelka::NelkaFieldType type,
                                const QString &ocrText)
{
    // An empty answer or an empty receipt teaches nothing and counts no rows.
    if (ocrText.isEmpty() || value.isEmpty())
        return;
    const std::optional<QList<nelka::NelkaToken>> cached = VisionOCRService::cachedTokens(ocrText);
    nelka::NelkaCorrection correction;
    correction.field = field;
    correction.correctedText = value;
    // Only numeric field types get a number. For example "$12.50" gives 12.5, and an answer with
    // no readable number leaves correctedNumber empty while the text is still taught.
    if (type == nelka::NelkaFieldType::money || type == nelka::NelkaFieldType::quantity ||
        type == nelka::NelkaFieldType::percent)
        correction.correctedNumber = numberFromValue(value);
    correction.input = cached ? *cached : nelka::Tokenizer::tokenize(ocrText);
    // Passes false where teach passes true. Rows still go to the corpus and count towards a
    // retrain.
    const QList<NelkaExample> rows = engine().learnDetailed(correction, false).rows;
    if (rows.isEmpty())
        return;
    if (recordLearnedRows(rows))
        startRetrain();
}

bool NelkaLearning::teach(const QString &field, const QString &text, std::optional<double> number,
                          const QString &ocrText)
{
    if (ocrText.isEmpty())
        return false;
    nelka::NelkaCorrection correction;
    correction.field = field;
    correction.correctedText = text;
    correction.correctedNumber = number;
    // Unlike learnFromFM, always tokenizes the text afresh rather than using the OCR service's
    // cached tokens.
    correction.input = nelka::Tokenizer::tokenize(ocrText);
    const QList<NelkaExample> rows = engine().learnDetailed(correction, true).rows;
    if (rows.isEmpty())
        return false;
    if (recordLearnedRows(rows))
        startRetrain();
    return true;
}

std::optional<NelkaLearning::RememberedAnswerMarks>
NelkaLearning::findRememberedAnswerMarks(const std::function<QList<QList<nelka::NelkaToken>>()> &receipts)
{
    std::shared_ptr<Nelka> shared;
    {
        // Copies the pointer under the lock without making the engine, so the check below can
        // avoid building one.
        QMutexLocker lock(&engineHolder().lock);
        shared = engineHolder().engine;
    }
    // Before the engine is made its ledger is the saved one: nothing to do
    // (and no engine to make) when that has every shape marked.
    if (!shared) {
        const std::optional<QByteArray> bytes = nelka::NelkaFiles::read(missLedgerPath());
        const std::optional<nelka::NelkaMissLedger> saved = bytes ? decodeMissLedger(*bytes) : std::nullopt;
        // The saved ledger decides here: with no file, an undecodable file or every shape already
        // marked, the engine is not made.
        if (!saved || !saved->hasUnmarkedShapes())
            return std::nullopt;
        shared = sharedEngine();
    }
    if (!shared->missLedgerSnapshot()->hasUnmarkedShapes())
        return std::nullopt;
    // The receipts callback is invoked only here, after both ledger checks say some answer lacks a
    // mark.
    std::optional<nelka::NelkaShapeMarks> marks = shared->findShapeMarks(receipts());
    if (!marks)
        return std::nullopt;
    return RememberedAnswerMarks{std::move(shared), std::move(*marks)};
}

void NelkaLearning::applyRememberedAnswerMarks(const RememberedAnswerMarks &found)
{
    {
        QMutexLocker lock(&engineHolder().lock);
        // Compares pointers: after resetForTesting or a rebuild, marks found on the old engine are
        // discarded.
        if (engineHolder().engine != found.engine)
            return;
    }
    if (found.engine->applyShapeMarks(found.marks)) {
        // Saved under the corpus lock, the same lock recordRowsInCorpus holds while it saves the
        // ledger, so the two ledger writes never interleave.
        QMutexLocker lock(&nelkalearning::state().corpusLock);
        saveMissLedger(found.engine->missLedger());
    }
}

bool NelkaLearning::recordLearnedRows(const QList<NelkaExample> &rows)
{
    const std::shared_ptr<Nelka> shared = sharedEngine();
    // The engine is fetched before the corpus lock is taken, so the engine lock and the corpus
    // lock are never held together.
    return recordRowsInCorpus(rows, [&shared] { saveMissLedger(shared->missLedger()); });
}

void NelkaLearning::saveMissLedger(const nelka::NelkaMissLedger &ledger)
{
    QByteArray bytes;
    try {
        // A ledger that fails to serialize is not written, and the old file stays.
        bytes = QJsonDocument(ledger.toJson()).toJson(QJsonDocument::Compact);
    } catch (const nelka::JsonError &) {
        return;
    }
    // The decoder passed to replace checks the old file's bytes with the same decoder makeEngine
    // uses to load the ledger.
    nelka::NelkaFiles::replace(missLedgerPath(), bytes,
                               [](const QByteArray &old) { return decodeMissLedger(old).has_value(); });
}

static std::optional<QList<NelkaExample>> &seedRowsOverride()
{
    static std::optional<QList<NelkaExample>> rows;
    return rows;
}

QList<NelkaExample> NelkaLearning::seedExamples()
{
    // An override set by setSeedRowsForTesting wins even when it holds an empty list; only none
    // falls back to the shipped bundle.
    if (const std::optional<QList<NelkaExample>> &rows = seedRowsOverride())
        return *rows;
    return NelkaRetraining::seedExamples(nelka::NelkaResources::bundleDirectory());
}

void NelkaLearning::setSeedRowsForTesting(std::optional<QList<NelkaExample>> rows)
{
    seedRowsOverride() = std::move(rows);
}

std::optional<nelka::NelkaRealGateOutcome> NelkaLearning::retrain()
{
    std::optional<nelka::NelkaRealGateOutcome> result;
    const std::shared_ptr<Nelka> shared = sharedEngine();
    nelka::NelkaCorpus corpus;
    {
        QMutexLocker lock(&nelkalearning::state().corpusLock);
        // The corpus is read under the lock and the lock is released before training, so new rows
        // can be recorded while the job runs.
        corpus = nelka::NelkaStore(folderPath()).loadCorpus();
    }
    const QList<NelkaExample> seed = seedExamples();
    // With an empty corpus or no seed rows, nothing is trained and the result stays none. The
    // pending flag is still cleared below.
    if (!corpus.examples.isEmpty() && !seed.isEmpty()) {
        const SeedSplit split = splitSeedRows(seed, corpus.examples.size());
        const QList<NelkaExample> training = trainingRows(split, corpus.examples);
        const QList<nelka::NelkaDoc> realDocs = realDocuments();
        const QList<NelkaExample> realRows = confirmedRows(*shared, realDocs);
        try {
            // Training, the gate and the report all run on the shared engine. Whatever model it
            // holds afterwards is what reportTraining measures.
            const nelka::NelkaRealGateOutcome outcome =
                shared->retrainRealGated(training, realRows, split.holdout, 0.0, 0.1);
            reportTraining(realDocs, realRows, split.holdout, outcome);
            if (outcome.promoted) {
                try {
                    // The promoted model is retrained from the same rows and written to disk, so
                    // the next start loads it through loadLearnedModel.
                    nelka::NelkaTrainer::writeModel(training, nelka::PairFeatureBuilder::featureNames(),
                                                    learnedModelPath());
                } catch (const std::exception &) {
                    // The promoted model stays in use until the application ends.
                }
            }
            result = outcome;
        } catch (const std::exception &) {
            // Too few rows or a training failure: nothing changes.
        }
    }
    // Runs on every path, including a skipped or failed job, so a due retrain never stays pending
    // forever.
    clearRetrainPending();
    return result;
}

bool NelkaLearning::startRetrain(QObject *context,
                                 std::function<void(std::optional<nelka::NelkaRealGateOutcome>)> done)
{
    // exchange returns the old value: a second caller sees true and leaves without queueing, and
    // the flag stays set for the job already queued.
    if (retrainRunning().exchange(true)) {
        // The running job clears the pending flag when it ends.
        return false;
    }
    QPointer<QObject> receiver(context);
    // The result is delivered only when both a context and a callback were given.
    const bool wantsResult = context != nullptr && done;
    QThreadPool::globalInstance()->start(
        [receiver, wantsResult, done = std::move(done)]() mutable {
            const std::optional<nelka::NelkaRealGateOutcome> outcome = retrain();
            // Cleared before the result is posted, so a done callback may start another retrain.
            retrainRunning() = false;
            // The QPointer is null once the context object is destroyed; the outcome is then
            // dropped. The queued call runs done on the receiver's thread.
            if (wantsResult && receiver)
                QMetaObject::invokeMethod(
                    receiver.data(), [done = std::move(done), outcome] { done(outcome); },
                    Qt::QueuedConnection);
        },
        QThread::LowPriority);
    return true;
}

bool NelkaLearning::retrainRunningNow()
{
    return retrainRunning();
}

void NelkaLearning::reportTraining(const QList<nelka::NelkaDoc> &realDocs,
                                   const QList<NelkaExample> &realRows, const QList<NelkaExample> &holdout,
                                   const nelka::NelkaRealGateOutcome &outcome)
{
    const std::shared_ptr<Nelka> shared = sharedEngine();
    std::optional<nelka::NelkaRealEval> eval;
    // Real-receipt evaluation is done only when confirmed receipts exist. Importances also need a
    // current model and real rows. Holdout importance is computed only under that same condition.
    if (!realDocs.isEmpty())
        eval = shared->evaluate(realDocs);
    QList<FeatureImportance> holdoutImportance;
    QHash<QString, double> realImportance;
    const std::optional<nelka::NelkaClassifier> model = currentModel(*shared);
    if (model && !realRows.isEmpty()) {
        holdoutImportance = importances(*model, holdout);
        for (const FeatureImportance &entry : importances(*model, realRows))
            realImportance.insert(entry.feature, entry.drop);
    }
    const TrainingSummary summary = summaryText(eval, holdoutImportance, realImportance, outcome);
    recordTrainingTrace(summary.status, summary.lines, outcome);
}

void NelkaLearning::resetForTesting()
{
    // Each lock is taken in its own block and released before the next, keeping the
    // one-lock-at-a-time rule. The retrain-running flag and the seed override are left as they
    // are.
    nelkalearning::State &s = nelkalearning::state();
    {
        QMutexLocker lock(&s.corpusLock);
        s.pendingRows = 0;
        s.retrainPending = false;
    }
    {
        QMutexLocker lock(&s.realDocsLock);
        s.realDocs.reset();
    }
    {
        QMutexLocker lock(&s.vendorLock);
        s.vendorMemory.reset();
    }
    {
        QMutexLocker lock(&engineHolder().lock);
        engineHolder().engine.reset();
    }
    NelkaGraduation::close();
}

} // namespace kestova
