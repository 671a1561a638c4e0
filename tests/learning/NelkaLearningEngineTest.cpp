#include "kestova/learning/NelkaLearning.h"
#include "kestova/learning/NelkaTraceStore.h"
#include "kestova/store/GraduationLearning.h"

#include "common/NelkaRows.h"
#include "common/TestSupport.h"

#include "nelka/Nelka.h"
#include "nelka/NelkaRetraining.h"
#include "nelka/NelkaStore.h"
#include "nelka/PairFeatureBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

using namespace kestova;
using nelka::NelkaExample;

namespace {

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
    static void clean()
    {
        test::spinUntil([] { return !NelkaLearning::retrainRunningNow(); }, 60000);
        NelkaLearning::resetForTesting();
        QDir(NelkaLearning::folderPath()).removeRecursively();
    }

    // Runs the job on the worker and waits for its queued result.
    static std::optional<nelka::NelkaRealGateOutcome> runRetrain()
    {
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

const QString receipt = QStringLiteral("CORNER SHOP\nSUBTOTAL 10.00\nTAX 2.50\nTOTAL 12.50");

} // namespace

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

TEST_F(NelkaLearningEngine, ConfirmedReceiptsTrainTheRetrainOnTheValuesKeptAndHeldOutOnesJudgeIt)
{
    // Six receipts saved as read: nothing corrected, so the corpus stays
    // empty, yet each is a fully labelled receipt.
    GraduationLearning learning;
    for (int i = 0; i < 6; ++i) {
        const QString text = QStringLiteral("HARBOR SUPPLY %1\nSUBTOTAL 10.00\nTAX 2.50\nTOTAL %2")
                                 .arg(QChar(u'A' + i))
                                 .arg(12.5 + i, 0, 'f', 2);
        learning.confirmKeptValues({{QStringLiteral("merchant"), {text.section(u'\n', 0, 0), std::nullopt}},
                                    {QStringLiteral("total"), {std::nullopt, 12.5 + i}}},
                                   text);
    }
    ASSERT_TRUE(nelka::NelkaStore(NelkaLearning::folderPath()).loadCorpus().examples.isEmpty());
    const QList<nelka::NelkaDoc> docs = NelkaLearning::realDocuments();
    ASSERT_EQ(docs.size(), 6);

    const QList<NelkaExample> seed = synthetic(140, false);
    const NelkaLearning::RetrainSets sets =
        NelkaLearning::retrainSets(NelkaLearning::engine(), {}, seed, docs);
    EXPECT_EQ(sets.judging, (QList<nelka::NelkaDoc>{docs.at(0), docs.at(5)}));
    EXPECT_EQ(sets.confirmedTraining, NelkaLearning::confirmedRows(NelkaLearning::engine(), docs.mid(1, 4)))
        << "no row of a receipt that judges the candidate";
    QSet<QString> matched;
    for (const NelkaExample &row : sets.confirmedTraining)
        if (row.label == QStringLiteral("match"))
            matched.insert(row.field.value_or(QString()));
    EXPECT_EQ(matched, (QSet<QString>{QStringLiteral("merchant"), QStringLiteral("total")}));
    const QList<NelkaExample> sampled =
        NelkaLearning::splitSeedRows(seed, sets.confirmedTraining.size()).sampled;
    QList<NelkaExample> expected = sampled;
    for (int copy = 0; copy < NelkaLearning::confirmedRowCopies; ++copy)
        expected.append(sets.confirmedTraining);
    EXPECT_EQ(sets.training, expected) << "the seed sample, then the receipts' rows";

    // The job no longer waits for a correction to learn from them.
    const std::optional<nelka::NelkaRealGateOutcome> outcome = runRetrain();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->trainedOn, sets.training.size());
    EXPECT_EQ(outcome->realEvaluatedOn, 4) << "two held-out receipts of two fields";
}

TEST_F(NelkaLearningEngine, RetrainWithoutCorpusOnlyEndsThePendingRetrain)
{
    EXPECT_EQ(NelkaLearning::retrain(), std::nullopt);
    EXPECT_FALSE(NelkaLearning::retrainPending());
}
