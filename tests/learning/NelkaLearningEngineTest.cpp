#include "kestova/learning/NelkaLearning.h"
#include "kestova/learning/NelkaTraceStore.h"
#include "kestova/store/GraduationLearning.h"

#include "common/TestSupport.h"

#include "nelka/Nelka.h"
#include "nelka/NelkaStore.h"
#include "nelka/PairFeatureBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

using namespace kestova;
using nelka::NelkaExample;

namespace {

class NelkaLearningEngine : public ::testing::Test {
protected:
    void SetUp() override { clean(); }
    void TearDown() override { clean(); }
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

QList<NelkaExample> corpusRows(bool inverted)
{
    // Seed rows, relabelled upside down for a model that must not win.
    QList<NelkaExample> rows = NelkaLearning::seedExamples();
    if (inverted)
        for (NelkaExample &row : rows)
            row.label =
                row.label == QStringLiteral("match") ? QStringLiteral("none") : QStringLiteral("match");
    return rows;
}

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

TEST_F(NelkaLearningEngine, RetrainAfterTwentyFourRowsKeepsAWorseModel)
{
    const QList<NelkaExample> rows = corpusRows(true);
    ASSERT_GE(rows.size(), 24) << "the shipped seed rows";
    const std::shared_ptr<const nelka::NelkaClassifier> before = NelkaLearning::engine().model();
    EXPECT_FALSE(NelkaLearning::recordLearnedRows(rows.mid(0, 23)));
    ASSERT_TRUE(NelkaLearning::recordLearnedRows(rows.mid(23)));

    const std::optional<nelka::NelkaRealGateOutcome> outcome = runRetrain();
    ASSERT_TRUE(outcome.has_value());
    if (before) {
        EXPECT_FALSE(outcome->promoted) << outcome->reason.toStdString();
        EXPECT_TRUE(outcome->reason.startsWith(QStringLiteral("no real data yet — synthetic gate (")));
        EXPECT_EQ(NelkaLearning::engine().model(), before);
        EXPECT_FALSE(QFileInfo::exists(NelkaLearning::learnedModelPath()));
    }
    EXPECT_FALSE(NelkaLearning::retrainPending());
    test::spinUntil([] { return !NelkaTraceStore::shared().records().isEmpty(); });
    ASSERT_FALSE(NelkaTraceStore::shared().records().isEmpty());
    const NelkaTraceRecord &trace = NelkaTraceStore::shared().records().last();
    EXPECT_EQ(trace.id, QStringLiteral("nelka learned"));
    EXPECT_EQ(trace.flags.first(),
              outcome->promoted ? QStringLiteral("gate:promoted") : QStringLiteral("gate:rolled-back"));
    EXPECT_TRUE(trace.merchantNelka->startsWith(QStringLiteral("real: no labeled docs yet · ")));
}

TEST_F(NelkaLearningEngine, PromotedModelIsWrittenAndLoadedAfterARestart)
{
    NelkaLearning::recordLearnedRows(corpusRows(false));
    const std::optional<nelka::NelkaRealGateOutcome> outcome = runRetrain();
    ASSERT_TRUE(outcome.has_value());
    ASSERT_TRUE(outcome->promoted) << outcome->reason.toStdString();
    ASSERT_TRUE(QFileInfo::exists(NelkaLearning::learnedModelPath()));
    const std::shared_ptr<const nelka::NelkaClassifier> promoted = NelkaLearning::engine().model();

    NelkaLearning::resetForTesting();
    const std::shared_ptr<const nelka::NelkaClassifier> reloaded = NelkaLearning::engine().model();
    ASSERT_TRUE(reloaded);
    const QList<NelkaExample> probe = corpusRows(false).mid(0, 20);
    for (const NelkaExample &row : probe)
        EXPECT_EQ(reloaded->probabilities(row.features), promoted->probabilities(row.features));
}

TEST_F(NelkaLearningEngine, RetrainWithoutCorpusOnlyEndsThePendingRetrain)
{
    EXPECT_EQ(NelkaLearning::retrain(), std::nullopt);
    EXPECT_FALSE(NelkaLearning::retrainPending());
}
