/*
 * Runs the shared learning engine end to end. It covers corpus rows and miss-ledger entries built
 * from language-model answers and user corrections, and the ledger surviving a restart. It also
 * covers remembered answers gaining document marks, and retraining with its promotion gate. Before
 * and after each test, the fixture waits for any running retrain, resets the engine and deletes
 * its folder. SetUp installs 140 synthetic seed rows in place of the built-in seed. runRetrain
 * starts the background job and checks that a second start is refused. It then spins the event
 * loop until the result comes back on the GUI thread.
 */
#include "kestova/learning/NelkaLearning.h"
#include "kestova/learning/NelkaTraceStore.h"
#include "kestova/model/LedgerSnapshot.h"
#include "kestova/store/GraduationLearning.h"

#include "common/NelkaRows.h"
#include "common/TestSupport.h"

#include "nelka/Nelka.h"
#include "nelka/NelkaRetraining.h"
#include "nelka/NelkaStore.h"
#include "nelka/PairFeatureBuilder.h"
#include "nelka/Tokenizer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

using namespace kestova;
using nelka::NelkaExample;

namespace {

// With inverted set, the rows teach the opposite labelling; tests use them to make a candidate
// that collapses on the held-out seed rows.
QList<NelkaExample> synthetic(int count, bool inverted)
{
    return test::largestAmountRows(count, inverted);
}

class NelkaLearningEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        clean();
        NelkaLearning::setSeedRowsForTesting(synthetic(140, false));
    }
    void TearDown() override
    {
        clean();
        NelkaLearning::setSeedRowsForTesting(std::nullopt);
    }
    // Waits up to 60 seconds for a running retrain before resetting, so a job from an earlier test
    // cannot write into the folder after it has been removed.
    static void clean()
    {
        test::spinUntil([] { return !NelkaLearning::retrainRunningNow(); }, 60000);
        NelkaLearning::resetForTesting();
        QDir(NelkaLearning::folderPath()).removeRecursively();
    }

    // Runs the job on the worker and waits for its queued result.
    static std::optional<nelka::NelkaRealGateOutcome> runRetrain()
    {
        // The callback captures these locals by reference. The spin below keeps this frame alive
        // until the callback has set finished.
        QObject context;
        bool finished = false;
        bool onGuiThread = false;
        std::optional<nelka::NelkaRealGateOutcome> result;
        EXPECT_TRUE(
            NelkaLearning::startRetrain(&context, [&](std::optional<nelka::NelkaRealGateOutcome> outcome) {
                finished = true;
                onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
                result = std::move(outcome);
            }));
        EXPECT_FALSE(NelkaLearning::startRetrain()) << "one retrain at a time";
        EXPECT_TRUE(test::spinUntil([&] { return finished; }, 240000));
        EXPECT_TRUE(onGuiThread);
        return result;
    }
};

// OCR text of one receipt, shared by several tests as the document that answers and labels are
// tied to.
const QString receipt = QStringLiteral("CORNER SHOP\nSUBTOTAL 10.00\nTAX 2.50\nTOTAL 12.50");

} // namespace

// An empty text extracts no values. Two language-model answers for total, one of them empty, must
// leave a non-empty corpus at version 1 and exactly one ledger entry for total, none of it under
// userShapes. The reset then drops memory, and the ledger must come back equal from its file.
TEST_F(NelkaLearningEngine, LanguageModelAnswersBecomeRowsAndTheLedgerSurvivesARestart)
{
    EXPECT_TRUE(NelkaLearning::extract(QString()).values.isEmpty());
    NelkaLearning::learnFromFM(QStringLiteral("total"), QStringLiteral("$12.50"),
                               nelka::NelkaFieldType::money, receipt);
    NelkaLearning::learnFromFM(QStringLiteral("total"), QString(), nelka::NelkaFieldType::money, receipt);

    const nelka::NelkaCorpus corpus = nelka::NelkaStore(NelkaLearning::folderPath()).loadCorpus();
    ASSERT_FALSE(corpus.examples.isEmpty());
    EXPECT_EQ(corpus.version, 1);
    const nelka::NelkaMissLedger ledger = NelkaLearning::engine().missLedger();
    EXPECT_EQ(ledger.entries.value(QStringLiteral("total")).size(), 1);
    EXPECT_TRUE(ledger.userShapes.isEmpty()) << "language-model answers are not the user's";
    ASSERT_TRUE(QFileInfo::exists(NelkaLearning::missLedgerPath()));

    NelkaLearning::resetForTesting();
    EXPECT_EQ(NelkaLearning::engine().missLedger(), ledger);
}

// One vendor-field correction must reach four places: vendor memory, under the vendor's
// lower-cased name; the real labels of that exact receipt text; the corpus; and the ledger's user
// shapes for phone.
TEST_F(NelkaLearningEngine, UserCorrectionsTeachRemembersAndKeepRealLabels)
{
    GraduationLearning learning;
    learning.teachVendorField(QStringLiteral("Corner Shop"), QStringLiteral("phone"),
                              QStringLiteral("555-0100"),
                              QStringLiteral("CORNER SHOP\nTEL 555-0100\nTOTAL 3.00"));
    EXPECT_EQ(
        NelkaLearning::confirmedVendorStrings(QStringLiteral("corner shop")).value(QStringLiteral("phone")),
        QStringLiteral("555-0100"));
    EXPECT_EQ(NelkaLearning::realLabelStrings(QStringLiteral("CORNER SHOP\nTEL 555-0100\nTOTAL 3.00"))
                  .value(QStringLiteral("phone")),
              QStringLiteral("555-0100"));
    EXPECT_FALSE(nelka::NelkaStore(NelkaLearning::folderPath()).loadCorpus().examples.isEmpty());
    EXPECT_EQ(NelkaLearning::engine().missLedger().userShapes.value(QStringLiteral("phone")).size(), 1);
}

// After an upgrade the remembered answers saved without marks take the mark
// of their receipt from the ledger's receipts, and the ledger file keeps it.
TEST_F(NelkaLearningEngine, RememberedAnswersSavedWithoutMarksAreMarkedFromTheLedgersReceipts)
{
    // Removes both mark keys from the saved ledger to rebuild a file written without marks; the
    // reload must then report unmarked shapes.
    GraduationLearning learning;
    learning.teachCorrection(QStringLiteral("total"), QStringLiteral("12.50"), 12.5, receipt);
    QFile file(NelkaLearning::missLedgerPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    ASSERT_TRUE(saved.contains(QStringLiteral("userMarks")));
    saved.remove(QStringLiteral("entryMarks"));
    saved.remove(QStringLiteral("userMarks"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(saved).toJson(QJsonDocument::Compact));
    file.close();
    NelkaLearning::resetForTesting();
    ASSERT_TRUE(NelkaLearning::engine().missLedger().hasUnmarkedShapes());
    NelkaLearning::resetForTesting();

    // Two transactions with OCR text, only the second of which carries the taught receipt.
    Transaction other;
    other.rawOCRText.emplace(QStringLiteral("SUNRISE BAKERY\nTOTAL 3.00"));
    Transaction taught;
    taught.rawOCRText.emplace(receipt);
    // Found off the GUI thread, changing nothing there; applied and kept
    // when handed back. A search whose engine was replaced meanwhile keeps
    // nothing.
    AppData data;
    data.txns = {other, taught};
    const LedgerSnapshot ledger(data);
    // The search runs on a pool thread and returns a closure to run later. This closure goes stale
    // because the engine is reset before it runs, so running it must leave the shapes unmarked.
    std::function<void()> stale =
        QtConcurrent::run([&] { return learning.findRememberedAnswerMarks(ledger); }).result();
    ASSERT_TRUE(stale);
    NelkaLearning::resetForTesting();
    stale();
    EXPECT_TRUE(NelkaLearning::engine().missLedger().hasUnmarkedShapes());
    // A fresh search yields a closure that changes nothing until it runs on this thread.
    // Afterwards a further search returns an empty function. The reloaded ledger holds one mark
    // for total, equal to the mark of the tokenized and normalised receipt.
    std::function<void()> apply =
        QtConcurrent::run([&] { return learning.findRememberedAnswerMarks(ledger); }).result();
    ASSERT_TRUE(apply);
    EXPECT_TRUE(NelkaLearning::engine().missLedger().hasUnmarkedShapes()) << "the search changes nothing";
    apply();
    EXPECT_FALSE(learning.findRememberedAnswerMarks(ledger)) << "nothing left to mark";
    NelkaLearning::resetForTesting();
    const nelka::NelkaMissLedger reloaded = NelkaLearning::engine().missLedger();
    EXPECT_FALSE(reloaded.hasUnmarkedShapes());
    const QList<nelka::NelkaDocumentMark> marks = reloaded.userMarks.value(QStringLiteral("total"));
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks.first(),
              nelka::NelkaDocumentMark::of(nelka::Nelka::normalise(nelka::Tokenizer::tokenize(receipt))));
}

// recordLearnedRows returns true on the 24th row, when a retrain falls due. The first retrain is
// promoted and writes the model file. An inverted corpus then yields a candidate that the
// synthetic gate refuses. The model pointer and the file bytes stay unchanged, a trace records the
// roll-back, and a restart loads a model with the same probabilities.
TEST_F(NelkaLearningEngine, RetrainAfterTwentyFourRowsReplacesTheModelOnlyThroughTheGate)
{
    // Good rows: the candidate wins on the held-out seed rows and is adopted.
    EXPECT_FALSE(NelkaLearning::recordLearnedRows(synthetic(23, false)));
    ASSERT_TRUE(NelkaLearning::recordLearnedRows(synthetic(1, false)));
    const std::optional<nelka::NelkaRealGateOutcome> first = runRetrain();
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(first->promoted) << first->reason.toStdString();
    EXPECT_FALSE(NelkaLearning::retrainPending());
    ASSERT_TRUE(QFileInfo::exists(NelkaLearning::learnedModelPath()));
    const QByteArray promotedFile = [] {
        QFile file(NelkaLearning::learnedModelPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const std::shared_ptr<const nelka::NelkaClassifier> promoted = NelkaLearning::engine().model();
    ASSERT_TRUE(promoted);
    // The 140 seed rows split into 20 held out and 120 sampled. The 24 corpus rows count four
    // times each, so trainedOn is 120 + 96 = 216.
    EXPECT_EQ(first->synthEvaluatedOn, 20);
    EXPECT_EQ(first->trainedOn, 120 + 4 * 24);

    // A corpus that teaches the opposite: the candidate collapses on the
    // held-out rows and the model in use stays, its file untouched.
    QFile::remove(NelkaLearning::corpusPath());
    ASSERT_TRUE(NelkaLearning::recordLearnedRows(synthetic(300, true)));
    const std::optional<nelka::NelkaRealGateOutcome> second = runRetrain();
    ASSERT_TRUE(second.has_value());
    EXPECT_FALSE(second->promoted);
    EXPECT_EQ(second->reason, QStringLiteral("no real data yet — synthetic gate (") +
                                  nelka::NelkaRetraining::percent(second->synthCandidate) +
                                  QStringLiteral(" vs 100%)"));
    EXPECT_EQ(NelkaLearning::engine().model(), promoted);
    QFile file(NelkaLearning::learnedModelPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), promotedFile);

    // The records are polled rather than read at once. Two records must exist, one per retrain,
    // before the last one is inspected.
    ASSERT_TRUE(test::spinUntil([] { return NelkaTraceStore::shared().records().size() >= 2; }));
    const NelkaTraceRecord &trace = NelkaTraceStore::shared().records().last();
    EXPECT_EQ(trace.id, QStringLiteral("nelka learned"));
    EXPECT_EQ(trace.flags, QStringList{QStringLiteral("gate:rolled-back")});
    EXPECT_EQ(trace.merchantNelka, QStringLiteral("real: no labeled docs yet · ") + second->reason);
    EXPECT_EQ(trace.moneyProposed, second->trainedOn);

    // A new start loads the promoted model from its file.
    NelkaLearning::resetForTesting();
    const std::shared_ptr<const nelka::NelkaClassifier> reloaded = NelkaLearning::engine().model();
    ASSERT_TRUE(reloaded);
    for (const NelkaExample &row : synthetic(12, false))
        EXPECT_EQ(reloaded->probabilities(row.features), promoted->probabilities(row.features));
}

// The first retrain supplies a model in use. One real label for total on the receipt then lets the
// second retrain judge on real rows. Its reason must start with "real " and its trace status with
// "REAL ".
TEST_F(NelkaLearningEngine, ConfirmedReceiptsJudgeTheCandidateOnRealRows)
{
    NelkaLearning::recordLearnedRows(synthetic(24, false));
    ASSERT_TRUE(runRetrain().has_value()) << "a model in use to compare with";
    NelkaLearning::recordRealLabel(QStringLiteral("total"), std::nullopt, 12.5, receipt);
    ASSERT_TRUE(NelkaLearning::recordLearnedRows(synthetic(24, false)));
    const std::optional<nelka::NelkaRealGateOutcome> outcome = runRetrain();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_GT(outcome->realEvaluatedOn, 0);
    EXPECT_TRUE(outcome->reason.startsWith(QStringLiteral("real "))) << outcome->reason.toStdString();
    ASSERT_TRUE(test::spinUntil([] {
        return !NelkaTraceStore::shared().records().isEmpty() &&
               NelkaTraceStore::shared().records().last().merchantNelka->startsWith(QStringLiteral("REAL "));
    }));
    EXPECT_TRUE(NelkaTraceStore::shared().records().last().merchantNelka->contains(
        QStringLiteral(" fields / 1 docs · ")));
}

// Each case starts clean. Receipts without corrections leave no corpus, so retrain() returns
// nothing. With 24 corpus rows, trainedOn is the sampled seed plus four copies of each corpus row,
// and no rows come from receipts. The real gate evaluates exactly the confirmedRows of the
// receipts; these are only of merchant and total, and there are none when there are no receipts.
TEST_F(NelkaLearningEngine, RetrainTrainsOnCorpusAndSeedAndIsJudgedOnEveryReceiptsConfirmedFields)
{
    struct Case {
        const char *name;
        int corpus;
        int receipts;
    };
    for (const Case &c : {
             Case{"receipts but no corrections: nothing to train on, skipped", 0, 6},
             Case{"corrections and receipts: the real gate", 24, 6},
             Case{"corrections only: the synthetic gate", 24, 0},
         }) {
        SCOPED_TRACE(c.name);
        clean();
        const QList<NelkaExample> seed = synthetic(140, false);
        if (c.corpus > 0)
            NelkaLearning::recordLearnedRows(synthetic(c.corpus, false));
        for (int i = 0; i < c.receipts; ++i) {
            // Each receipt differs by a letter in its name and by a total of 12.50 plus its index,
            // which keeps the documents distinct. The first line becomes the merchant label.
            const QString text = QStringLiteral("HARBOR SUPPLY %1\nSUBTOTAL 10.00\nTAX 2.50\nTOTAL %2")
                                     .arg(QChar(u'A' + i))
                                     .arg(12.5 + i, 0, 'f', 2);
            NelkaLearning::recordRealLabel(QStringLiteral("merchant"), text.section(u'\n', 0, 0),
                                           std::nullopt, text);
            NelkaLearning::recordRealLabel(QStringLiteral("total"), std::nullopt, 12.5 + i, text);
        }
        const QList<nelka::NelkaDoc> docs = NelkaLearning::realDocuments();
        ASSERT_EQ(docs.size(), c.receipts);

        // retrain() returns its outcome directly, unlike the queued runRetrain. It must clear the
        // pending flag even when it returns nothing.
        const std::optional<nelka::NelkaRealGateOutcome> outcome = NelkaLearning::retrain();
        EXPECT_FALSE(NelkaLearning::retrainPending());
        if (c.corpus == 0) {
            EXPECT_EQ(outcome, std::nullopt);
            continue;
        }
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(outcome->trainedOn,
                  NelkaLearning::splitSeedRows(seed, c.corpus).sampled.size() + 4 * c.corpus)
            << "the seed sample and the corpus four times, no receipt's rows";
        const QList<NelkaExample> judging = NelkaLearning::confirmedRows(NelkaLearning::engine(), docs);
        EXPECT_EQ(outcome->realEvaluatedOn, judging.size()) << "rows of every receipt's confirmed fields";
        EXPECT_EQ(judging.isEmpty(), c.receipts == 0);
        for (const NelkaExample &row : judging)
            EXPECT_TRUE(row.field == QStringLiteral("merchant") || row.field == QStringLiteral("total"));
    }
}

// A confirmed receipt holds the user's values of some fields; its other
// fields are unknown. Rows of those fields would label the receipt's own true
// values "none": judged on them, a model that calls everything "none" beats
// one that reads the confirmed totals right.
TEST_F(NelkaLearningEngine, RealGateJudgesOnRowsOfTheConfirmedFieldsOnly)
{
    // Three receipts each confirm only total, computed as subtotal plus tax, so every other field
    // of them is unknown.
    QList<nelka::NelkaDoc> docs;
    for (const auto &[subtotal, tax] : {std::pair{10.0, 2.5}, {40.0, 3.2}, {7.0, 0.7}}) {
        const double total = subtotal + tax;
        const QString text = QStringLiteral("SUBTOTAL %1\nTAX %2\nTOTAL %3")
                                 .arg(subtotal, 0, 'f', 2)
                                 .arg(tax, 0, 'f', 2)
                                 .arg(total, 0, 'f', 2);
        docs.append(nelka::NelkaDoc::fromText(
            text, {{QStringLiteral("total"), nelka::NelkaFieldValue::fromNumber(total)}}));
    }
    const QList<NelkaExample> noSynth;
    const QList<NelkaExample> reads = synthetic(60, false);
    const QList<NelkaExample> misreads = synthetic(60, true);

    // blind is the model in use. Judged on rows of every field, the candidate trained on reads
    // must not win, as the assertion demands of the fixture. Judged only on the confirmed rows, it
    // scores 1.0 and replaces blind.
    nelka::Nelka engine(nelka::NelkaSchema::receipts());
    const std::shared_ptr<const nelka::NelkaClassifier> blind = test::maxValueStump(0.0, 0.0);
    engine.setModel(blind);
    ASSERT_FALSE(
        nelka::NelkaRetraining::retrainRealGated(*blind, reads, engine.trainingRows(docs), noSynth, 0.0, 0.1)
            .outcome.promoted)
        << "the fixture must show the fault of rows of every field";
    const QList<NelkaExample> confirmed = NelkaLearning::confirmedRows(engine, docs);
    const nelka::NelkaRealGateOutcome adopted = engine.retrainRealGated(reads, confirmed, noSynth, 0.0, 0.1);
    EXPECT_TRUE(adopted.promoted) << adopted.reason.toStdString();
    EXPECT_EQ(adopted.realCandidate, 1.0);
    EXPECT_EQ(adopted.realEvaluatedOn, confirmed.size());
    EXPECT_NE(engine.model(), blind);

    // With reader in use, the candidate trained on misreads must be refused with a [regressed]
    // reason, and the engine keeps reader.
    const std::shared_ptr<const nelka::NelkaClassifier> reader = test::maxValueStump(0.9, 0.1);
    engine.setModel(reader);
    const nelka::NelkaRealGateOutcome refused =
        engine.retrainRealGated(misreads, confirmed, noSynth, 0.0, 0.1);
    EXPECT_FALSE(refused.promoted);
    EXPECT_TRUE(refused.reason.contains(QStringLiteral("[regressed]"))) << refused.reason.toStdString();
    EXPECT_EQ(engine.model(), reader);
}

// With no corpus, retrain() returns nothing but still clears the pending flag.
TEST_F(NelkaLearningEngine, RetrainWithoutCorpusOnlyEndsThePendingRetrain)
{
    EXPECT_EQ(NelkaLearning::retrain(), std::nullopt);
    EXPECT_FALSE(NelkaLearning::retrainPending());
}
