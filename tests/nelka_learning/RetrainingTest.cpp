/*
 * Tests the retraining gates that decide whether a newly trained classifier replaces an incumbent,
 * and the accuracy, permutation-importance, seed-export and evaluation helpers around them. The
 * helpers in the anonymous namespace build synthetic rows whose label depends on a single feature.
 * A forest can learn these rows perfectly, and an inverted copy of them is reliably worse. Most
 * tests first train a cold-start model, then pass it back in as the incumbent. They check the
 * promoted flag, the training and evaluation row counts and the exact reason text. Refusals are
 * checked through codeOf, which turns a thrown TrainingError into its code.
 */
#include "nelka/NelkaForest.h"
#include "nelka/NelkaRetraining.h"
#include "nelka/NelkaTrainer.h"
#include "nelka/PairFeatureBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nelka;
using Code = NelkaTrainer::TrainingError::Code;

namespace {

// These are the two features the synthetic rows vary; every other feature name stays at 0.
const QString isMax = QStringLiteral("isMaxValue");
const QString yPos = QStringLiteral("yPos");

// Sets each feature name from PairFeatureBuilder to 0 and then overwrites isMaxValue and yPos, so
// rows differ only in those two values.
FeatureDictionary features(double max, double y)
{
    FeatureDictionary d;
    for (const QString &name : PairFeatureBuilder::featureNames())
        d.insert(name, 0.0);
    d.insert(isMax, max);
    d.insert(yPos, y);
    return d;
}

// "match" exactly when isMaxValue is set; `flipped` labels by yPos instead.
QList<NelkaExample> separable(int count, bool byY = false, const QString &field = {})
{
    QList<NelkaExample> out;
    for (int i = 0; i < count; ++i) {
        // Every third row (i = 0, 3, 6, …) gets isMaxValue 1, and every even row gets yPos 0.1. So
        // separable(9) gives 3 matches and 6 nones: two labels, but fewer than ten rows.
        const bool max = i % 3 == 0;
        const bool low = i % 2 == 0;
        const bool match = byY ? low : max;
        // An empty field name leaves the field unset, so rowsByField files such rows under the
        // empty key.
        out.append(NelkaExample{features(max ? 1 : 0, low ? 0.1 : 0.9),
                                match ? QStringLiteral("match") : QStringLiteral("none"),
                                field.isEmpty() ? std::nullopt : std::optional<QString>(field)});
    }
    return out;
}

// The list is taken by value, so the caller's rows are untouched. With invert, every match becomes
// none and every none becomes match.
QList<NelkaExample> relabelled(QList<NelkaExample> rows, bool invert)
{
    if (invert)
        for (NelkaExample &row : rows)
            row.label =
                row.label == QStringLiteral("match") ? QStringLiteral("none") : QStringLiteral("match");
    return rows;
}

// Runs fn and returns the code of the TrainingError it throws. If fn returns normally, ADD_FAILURE
// marks the test failed and noFeatures is returned.
Code codeOf(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const NelkaTrainer::TrainingError &error) {
        return error.code();
    }
    ADD_FAILURE() << "no TrainingError";
    return Code::noFeatures;
}

} // namespace

TEST(NelkaGateTest, RealGateVerdictsAndReasons)
{
    // Each case gives whether an incumbent exists and whether real and synthetic rows were
    // measured. It then gives rc, rp, sc and sp, which the reason prints in that order, followed
    // by the expected verdict and reason.
    struct Case {
        bool incumbent, real, synth;
        double rc, rp, sc, sp;
        bool adopt;
        const char *reason;
    };
    // unmeasured stands for an accuracy with no rows behind it, and the reason prints it as n/a.
    const double u = NelkaRetraining::unmeasured;
    // With the tolerance argument 0.0, real 79% vs 80% regresses but 80% vs 80% passes. The
    // synthetic floor accepts 86% vs 95% and rejects 84%. Without real data, 91% vs 92% is adopted
    // but 89% vs 92% is not. With no incumbent, a 10% candidate is still adopted.
    const Case cases[] = {
        {false, true, true, 0.1, u, 0.1, u, true, "cold start (no incumbent) — adopted"},
        {true, false, true, u, u, 0.91, 0.92, true, "no real data yet — synthetic gate (91% vs 92%)"},
        {true, false, true, u, u, 0.89, 0.92, false, "no real data yet — synthetic gate (89% vs 92%)"},
        {true, false, false, u, u, u, u, true, "no real data yet — synthetic gate (n/a vs n/a)"},
        {true, true, true, 0.80, 0.80, 0.86, 0.95, true, "real 80% vs 80% [ok]; synth floor 86% vs 95% [ok]"},
        {true, true, true, 0.79, 0.80, 0.86, 0.95, false,
         "real 79% vs 80% [regressed]; synth floor 86% vs 95% [ok]"},
        {true, true, true, 0.80, 0.80, 0.84, 0.95, false,
         "real 80% vs 80% [ok]; synth floor 84% vs 95% [collapsed]"},
        {true, true, false, 0.90, 0.80, u, u, true, "real 90% vs 80% [ok]; synth floor n/a vs n/a [ok]"},
    };
    for (const Case &c : cases) {
        const NelkaRetraining::GateVerdict verdict =
            NelkaRetraining::realGateVerdict(c.incumbent, c.real, c.synth, c.rc, c.rp, c.sc, c.sp, 0.0, 0.1);
        EXPECT_EQ(verdict.adopt, c.adopt) << c.reason;
        EXPECT_EQ(verdict.reason, QString::fromUtf8(c.reason));
    }
}

TEST(NelkaGateTest, RealGateNeedsTenRowsOfTwoLabels)
{
    // Nine rows with both labels and ten rows with only none are both refused, so the row count
    // and the label count are each checked.
    EXPECT_EQ(codeOf([] { NelkaRetraining::retrainRealGated(std::nullopt, separable(9), {}, {}, 0, 0.1); }),
              Code::notEnoughData);
    QList<NelkaExample> allNone = separable(10);
    for (NelkaExample &row : allNone)
        row.label = QStringLiteral("none");
    EXPECT_EQ(codeOf([&] { NelkaRetraining::retrainRealGated(std::nullopt, allNone, {}, {}, 0, 0.1); }),
              Code::notEnoughData);
}

TEST(NelkaGateTest, RealGateAdoptsKeepsAndReportsOnTrainedModels)
{
    const QList<NelkaExample> good = separable(30);
    // For the cold start, the candidate trains and is evaluated on the same 30 rows with no
    // synthetic rows. It therefore scores 1.0 on the real rows, and both previous scores read 0.0.
    const auto cold = NelkaRetraining::retrainRealGated(std::nullopt, good, good, {}, 0, 0.1);
    EXPECT_TRUE(cold.outcome.promoted);
    ASSERT_TRUE(cold.candidate.has_value());
    EXPECT_EQ(cold.outcome.reason, QStringLiteral("cold start (no incumbent) — adopted"));
    EXPECT_EQ(cold.outcome.realPrevious, 0.0);
    EXPECT_EQ(cold.outcome.synthPrevious, 0.0);
    EXPECT_EQ(cold.outcome.realCandidate, 1.0);
    EXPECT_EQ(cold.outcome.trainedOn, 30);
    EXPECT_EQ(cold.outcome.realEvaluatedOn, 30);

    // A candidate trained on the wrong labels regresses on the real rows: kept.
    const auto worse =
        NelkaRetraining::retrainRealGated(cold.candidate, relabelled(good, true), good, separable(7), 0, 0.1);
    EXPECT_FALSE(worse.outcome.promoted);
    // A kept (rejected) candidate is not handed back.
    EXPECT_FALSE(worse.candidate.has_value());
    EXPECT_TRUE(worse.outcome.reason.startsWith(QStringLiteral("real 0% vs 100% [regressed]")))
        << worse.outcome.reason.toStdString();
    // synthEvaluatedOn counts the synthetic rows passed in, here the 7 from separable(7).
    EXPECT_EQ(worse.outcome.synthEvaluatedOn, 7);

    // The same quality is enough (tolerance 0).
    const auto same = NelkaRetraining::retrainRealGated(cold.candidate, good, good, good, 0, 0.1);
    EXPECT_TRUE(same.outcome.promoted);
    EXPECT_EQ(same.outcome.reason, QStringLiteral("real 100% vs 100% [ok]; synth floor 100% vs 100% [ok]"));
}

TEST(NelkaGateTest, RowSplitGate)
{
    const QList<NelkaExample> rows = separable(12);
    // Without validation rows, the 12 rows are split into 9 for training and 3 for evaluation.
    const auto first = NelkaRetraining::retrain(std::nullopt, rows, 0, std::nullopt);
    EXPECT_TRUE(first.outcome.promoted);
    EXPECT_EQ(first.outcome.evaluatedOn, 3);
    EXPECT_EQ(first.outcome.trainedOn, 9);
    EXPECT_EQ(first.outcome.previousAccuracy, 0.0);

    // With validation rows, all 12 rows train and the 6 validation rows evaluate.
    const auto withValidation = NelkaRetraining::retrain(first.candidate, rows, 0, separable(6));
    EXPECT_EQ(withValidation.outcome.trainedOn, 12);
    EXPECT_EQ(withValidation.outcome.evaluatedOn, 6);

    const auto worse = NelkaRetraining::retrain(first.candidate, relabelled(rows, true), 0, rows);
    EXPECT_FALSE(worse.outcome.promoted);
    // previousAccuracy is the incumbent's score on the evaluation rows. It is 1.0 because the
    // incumbent learnt the uninverted labels.
    EXPECT_EQ(worse.outcome.previousAccuracy, 1.0);
    // Nine rows are refused, as they are for the real gate.
    EXPECT_EQ(codeOf([&] { NelkaRetraining::retrain(std::nullopt, separable(9), 0, std::nullopt); }),
              Code::notEnoughData);
}

TEST(NelkaGateTest, DocumentGateSplitsFromTwentyFiveDocuments)
{
    // Each document stands for 2 rows; the builder records what it was given.
    QList<qsizetype> builtFrom;
    QList<bool> scored;
    const NelkaRetraining::RowBuilder builder = [&](const QList<NelkaDoc> &docs,
                                                    const std::optional<NelkaClassifier> &scorer) {
        builtFrom.append(docs.size());
        scored.append(scorer.has_value());
        QList<NelkaExample> out;
        for (const NelkaDoc &doc : docs)
            out.append(separable(3, false, doc.text).mid(0, 2));
        return out;
    };
    QList<NelkaDoc> docs;
    for (int i = 0; i < 25; ++i)
        docs.append(NelkaDoc::fromText(i % 2 ? QStringLiteral("total") : QStringLiteral("tax"), {}));
    const NelkaClassifier incumbent = NelkaRetraining::trainCandidate(separable(30));

    // 24 documents are not split. All 48 rows train, nothing is evaluated, no per-field deltas are
    // reported, and the candidate is promoted.
    const auto small = NelkaRetraining::trainGated(docs.mid(0, 24), incumbent, 0, std::nullopt, builder);
    EXPECT_TRUE(small.outcome.promoted);
    EXPECT_EQ(small.outcome.evaluatedOn, 0);
    EXPECT_EQ(small.outcome.trainedOn, 48);
    EXPECT_TRUE(small.outcome.perFieldDelta.isEmpty());

    builtFrom.clear();
    scored.clear();
    // With 25 documents, the builder is called once for 20 training documents with a scorer and
    // once for 5 evaluation documents without one. That gives 40 training rows and 10 evaluation
    // rows.
    const auto split = NelkaRetraining::trainGated(docs, incumbent, 0, incumbent, builder);
    EXPECT_EQ(builtFrom, (QList<qsizetype>{20, 5}));
    EXPECT_EQ(scored, (QList<bool>{true, false})) << "evaluation rows are built without a scorer";
    EXPECT_EQ(split.outcome.trainedOn, 40);
    EXPECT_EQ(split.outcome.evaluatedOn, 10);
    EXPECT_EQ(split.outcome.perFieldDelta.keys(),
              (QStringList{QStringLiteral("tax"), QStringLiteral("total")}));

    // Three documents give only 6 rows, which is too few to train.
    EXPECT_EQ(
        codeOf([&] { NelkaRetraining::trainGated(docs.mid(0, 3), std::nullopt, 0, std::nullopt, builder); }),
        Code::notEnoughData);
}

TEST(NelkaGateTest, AccuracyCountsUnpredictableRowsAsNone)
{
    const NelkaClassifier model = NelkaRetraining::trainCandidate(separable(30));
    // Rows with no features are predicted as none, so two none-labelled rows score 1.0. An empty
    // list scores 0.0.
    const QList<NelkaExample> unpredictable{NelkaExample{{}, QStringLiteral("none"), std::nullopt},
                                            NelkaExample{{}, QStringLiteral("none"), std::nullopt}};
    EXPECT_EQ(NelkaRetraining::accuracy(model, unpredictable), 1.0);
    EXPECT_EQ(NelkaRetraining::accuracy(model, {}), 0.0);
    EXPECT_EQ(NelkaRetraining::accuracy(model, separable(30)), 1.0);

    // Rows without a field are grouped under the empty string key.
    const auto groups =
        NelkaRetraining::rowsByField(separable(3, false, QStringLiteral("total")) + separable(2));
    EXPECT_EQ(groups.value(QStringLiteral("total")).size(), 3);
    EXPECT_EQ(groups.value(QString()).size(), 2);
}

TEST(NelkaGateTest, PermutationImportanceFindsTheDecidingFeature)
{
    const NelkaClassifier model = NelkaRetraining::trainCandidate(separable(30));
    // Three rows give no importances at all.
    EXPECT_TRUE(NelkaRetraining::permutationImportance(model, separable(3), {isMax}).isEmpty());

    // isMaxValue alone decides the labels, so scrambling it costs accuracy. yPos and nChars drop
    // equally and keep their given order behind it.
    const QList<NelkaRetraining::FeatureDrop> drops =
        NelkaRetraining::permutationImportance(model, separable(10), {yPos, isMax, QStringLiteral("nChars")});
    ASSERT_EQ(drops.size(), 3);
    EXPECT_EQ(drops.at(0).feature, isMax);
    EXPECT_GT(drops.at(0).drop, 0.0);
    EXPECT_EQ(drops.at(1).feature, yPos) << "equal drops keep the given order";
    EXPECT_EQ(drops.at(2).feature, QStringLiteral("nChars"));
}

TEST(NelkaGateTest, SeedRowsAndExports)
{
    QTemporaryDir temp;
    // A directory without a seed rows file yields no examples.
    EXPECT_TRUE(NelkaRetraining::seedExamples(temp.path()).isEmpty());
    const NelkaRetraining::RowBuilder builder = [](const QList<NelkaDoc> &docs,
                                                   const std::optional<NelkaClassifier> &) {
        // The builder returns four rows per document, all for field total, so 3 documents give 12
        // rows.
        return separable(static_cast<int>(docs.size()) * 4, false, QStringLiteral("total"));
    };
    const QList<NelkaDoc> docs(3, NelkaDoc::fromText(QStringLiteral("x"), {}));

    // The rows file goes into a res subfolder that the fresh temporary directory does not yet
    // have.
    const QString rowsFile = temp.filePath(QStringLiteral("res/") + NelkaRetraining::seedRowsFileName());
    NelkaRetraining::exportSeedRows(docs, rowsFile, builder);
    EXPECT_EQ(NelkaRetraining::seedExamples(temp.filePath(QStringLiteral("res"))),
              separable(12, false, QStringLiteral("total")));

    NelkaRetraining::exportSeedModels(docs, temp.filePath(QStringLiteral("models")), builder);
    // The models folder must then hold a core model that loads.
    EXPECT_NO_THROW(NelkaClassifier::fromFile(temp.filePath(QStringLiteral("models/nelka_core.mlmodel"))));

    // One document gives only 4 rows, which is refused.
    EXPECT_EQ(codeOf([&] { NelkaRetraining::exportSeedRows(docs.mid(0, 1), rowsFile, builder); }),
              Code::notEnoughData);

    // Overwriting the file with a row that lacks features makes seedExamples return nothing, and
    // the test expects no exception.
    QFile broken(rowsFile);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("[{\"label\":\"none\"}]");
    broken.close();
    EXPECT_TRUE(NelkaRetraining::seedExamples(temp.filePath(QStringLiteral("res"))).isEmpty());
}

TEST(NelkaGateTest, EvaluateScoresOnlySchemaFields)
{
    const NelkaSchema schema = NelkaSchema::receipts();
    // The extractor ignores its tokens and always reports total 12.50 and merchant Acme.
    const NelkaRetraining::Extractor extract = [](const QList<NelkaToken> &) {
        NelkaResult result;
        NelkaValue total;
        total.field = QStringLiteral("total");
        total.text = QStringLiteral("12.50");
        total.number = 12.5;
        NelkaValue merchant;
        merchant.field = QStringLiteral("merchant");
        merchant.text = QStringLiteral("Acme");
        result.values.insert(total.field, total);
        result.values.insert(merchant.field, merchant);
        return result;
    };
    // Numbers match when their absolute values differ by less than 0.005, so a sign is ignored.
    // Other truths compare as text.
    const NelkaRetraining::TruthMatcher matches = [](const NelkaField &, const NelkaValue &value,
                                                     const NelkaFieldValue &truth) {
        if (truth.number())
            return value.number && std::abs(std::abs(*value.number) - std::abs(*truth.number())) < 0.005;
        return truth.string() == value.text;
    };
    // Document one gets total right, gets merchant wrong, and skips noSuchField because it is not
    // in the schema. Document two's tax is never extracted. That makes 1 correct out of 3 scored.
    const QList<NelkaDoc> docs{
        NelkaDoc::fromText(QStringLiteral("ACME\nTOTAL 12.50"),
                           {{QStringLiteral("total"), NelkaFieldValue::fromNumber(12.5)},
                            {QStringLiteral("merchant"), NelkaFieldValue::fromText(QStringLiteral("Other"))},
                            {QStringLiteral("noSuchField"), NelkaFieldValue::fromText(QStringLiteral("x"))}}),
        NelkaDoc::fromText(QStringLiteral("TAX 1.00"),
                           {{QStringLiteral("tax"), NelkaFieldValue::fromNumber(1)}}),
    };
    const NelkaRealEval eval = NelkaRetraining::evaluate(docs, schema, extract, matches);
    EXPECT_EQ(eval.docCount, 2);
    EXPECT_EQ(eval.fieldsScored, 3);
    EXPECT_DOUBLE_EQ(eval.overall, 1.0 / 3.0);
    // perFieldCorrect holds only the fields that have at least one correct value.
    EXPECT_EQ(eval.perFieldCorrect, (QMap<QString, qint64>{{QStringLiteral("total"), 1}}));
    EXPECT_EQ(eval.perFieldTotal.value(QStringLiteral("tax")), 1);
    EXPECT_FALSE(eval.perFieldTotal.contains(QStringLiteral("noSuchField")));
    // With no documents, the overall score is 0.0.
    EXPECT_EQ(NelkaRetraining::evaluate({}, schema, extract, matches).overall, 0.0);
}
