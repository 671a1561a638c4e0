/*
 * Tests how the Nelka engine learns from one corrected field and how it trains whole models.
 * learnDetailed turns a correction into labelled rows and records entries, wrong shapes and user
 * shapes in the miss ledger, depending on where the truth lies and how confident the model's pick
 * was. Recall of a user's correction is tied to a mark made from the receipt it was taught on, and
 * markUnmarkedShapes fills in marks that are missing. trainGated, evaluate, exportSeedRows and
 * train are then driven through the engine.
 */
#include "common/NelkaRows.h"

#include "nelka/Nelka.h"
#include "nelka/NelkaForest.h"
#include "nelka/NelkaTrainer.h"
#include "nelka/PairFeatureBuilder.h"
#include "nelka/Tokenizer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nelka;

namespace {

// Passes both scores to the shared test helper, so each test sets a fixed model rather than a
// trained one.
std::shared_ptr<const NelkaClassifier> stump(double onMax, double otherwise)
{
    return kestova::test::maxValueStump(onMax, otherwise);
}

// The largest amount on this receipt, 12.50, is also its total.
const QString receipt = QStringLiteral("SUBTOTAL 10.00\nTAX 2.50\nTOTAL 12.50");

NelkaCorrection money(const char *field, double value, const QString &text = receipt)
{
    // The correction's text is the value with two decimals, as in "12.50", alongside the number
    // and the receipt's tokens.
    return NelkaCorrection{QString::fromLatin1(field), QString::number(value, 'f', 2), value,
                           Tokenizer::tokenize(text)};
}

QStringList labels(const QList<NelkaExample> &rows)
{
    QStringList out;
    for (const NelkaExample &row : rows)
        out.append(row.label);
    return out;
}

qsizetype count(const NelkaMissLedger::ShapeLists &lists, const char *field)
{
    // A field with no list counts as 0.
    return lists.value(QString::fromLatin1(field)).size();
}

// Two shops' headers, and two receipts' figures laid out alike (the cash
// handed over is the largest amount on each).
const QString harborHeader =
    QStringLiteral("HARBOR STATIONERS SDN BHD\nLOT 3 JALAN PELABUR 23/1\n40300 SHAH ALAM SELANGOR\n");
const QString bakeryHeader =
    QStringLiteral("SUNRISE BAKERY TRADING\nNO 18 JALAN MERANTI 5\n47100 PUCHONG SELANGOR\n");
const QString firstFigures = QStringLiteral("SUBTOTAL 7.74\nTAX 0.46\nTOTAL 8.20\nCASH 10.00\nCHANGE 1.80");
const QString laterFigures = QStringLiteral("SUBTOTAL 14.53\nTAX 0.87\nTOTAL 15.40\nCASH 20.00\nCHANGE 4.60");

} // namespace

TEST(NelkaLearnTest, RowsAndLedgerByOutcome)
{
    struct Case {
        const char *name;
        double onMax;
        double truth;
        bool fromUser;
        QStringList rows;
        bool anchored;
        qsizetype entries, wrong, users;
    };
    const QString m = QStringLiteral("match");
    const QString n = QStringLiteral("none");
    // The stump scores each case's pick as given and every other candidate at 0.05. When the truth
    // is the pick, one "match" row is made. When the truth lies elsewhere and the pick scores
    // above 0.2, a "none" row for the pick and a wrong shape are added. At exactly 0.2 the pick is
    // not recorded. A truth absent from the receipt anchors nothing and adds no entry. Only
    // corrections from the user add a user shape.
    const Case cases[] = {
        {"truth is the model's pick", 0.9, 12.50, true, {m}, true, 1, 0, 1},
        {"truth elsewhere, confident pick", 0.6, 10.00, false, {m, n}, true, 1, 1, 0},
        {"truth elsewhere, pick at exactly 0.2", 0.2, 10.00, false, {m}, true, 1, 0, 0},
        {"truth not on the receipt", 0.7, 99.99, false, {n}, false, 0, 1, 0},
        {"truth not on the receipt, weak pick", 0.2, 99.99, false, {}, false, 0, 0, 0},
    };
    for (const Case &c : cases) {
        Nelka engine(NelkaSchema::receipts());
        engine.setModel(stump(c.onMax, 0.05));
        const Nelka::NelkaLearnOutcome outcome = engine.learnDetailed(money("total", c.truth), c.fromUser);
        EXPECT_EQ(labels(outcome.rows), c.rows) << c.name;
        EXPECT_EQ(outcome.anchoredTruth, c.anchored) << c.name;
        const NelkaMissLedger ledger = engine.missLedger();
        EXPECT_EQ(count(ledger.entries, "total"), c.entries) << c.name;
        EXPECT_EQ(count(ledger.wrongShapes, "total"), c.wrong) << c.name;
        EXPECT_EQ(count(ledger.userShapes, "total"), c.users) << c.name;
        for (const NelkaExample &row : outcome.rows) {
            // Rows carry no field name and always hold the full feature set.
            EXPECT_EQ(row.field, std::nullopt);
            EXPECT_EQ(row.features.size(), PairFeatureBuilder::featureNames().size());
        }
    }
}

TEST(NelkaLearnTest, NothingToLearn)
{
    Nelka engine(NelkaSchema::receipts());
    engine.setModel(stump(0.9, 0.05));
    // An unknown field and an empty receipt both produce nothing and leave the ledger at its
    // default.
    const Nelka::NelkaLearnOutcome unknown = engine.learnDetailed(money("noSuchField", 12.5), true);
    EXPECT_TRUE(unknown.rows.isEmpty());
    EXPECT_FALSE(unknown.anchoredTruth);
    EXPECT_TRUE(engine.learnDetailed(money("total", 12.5, QString()), true).rows.isEmpty());
    EXPECT_EQ(engine.missLedger(), NelkaMissLedger{});

    // A money field taught with a text only: nothing matches; the confident
    // pick still becomes a "none" row.
    NelkaCorrection text{QStringLiteral("total"), QStringLiteral("12.50"), std::nullopt,
                         Tokenizer::tokenize(receipt)};
    const Nelka::NelkaLearnOutcome outcome = engine.learnDetailed(text, true);
    EXPECT_EQ(labels(outcome.rows), QStringList{QStringLiteral("none")});
    EXPECT_FALSE(outcome.anchoredTruth);
    // learn returns the same rows as learnDetailed: here one "match" row, since 12.50 is the pick.
    EXPECT_EQ(engine.learn(money("total", 12.5)).size(), 1);
}

TEST(NelkaLearnTest, WithoutModelHeuristicScoresDecide)
{
    Nelka engine(NelkaSchema::receipts());
    // With no model, the heuristic scores still find the truth on the receipt and label it
    // "match".
    engine.setModel(std::shared_ptr<const NelkaClassifier>());
    const Nelka::NelkaLearnOutcome outcome = engine.learnDetailed(money("total", 12.50), true);
    EXPECT_TRUE(outcome.anchoredTruth);
    ASSERT_FALSE(outcome.rows.isEmpty());
    EXPECT_EQ(outcome.rows.first().label, QStringLiteral("match"));
}

// A shop's correction is remembered for that shop's receipts: on an
// unrelated shop's receipt laid out the same way (its total line alike in
// every feature) the model's own pick stands and nothing is marked as the
// user's.
TEST(NelkaLearnTest, RecallStaysWithReceiptsOfTheShopItWasTaughtOn)
{
    Nelka engine(NelkaSchema::receipts());
    // The model takes the largest amount, the cash handed over.
    engine.setModel(stump(0.6, 0.05));
    // The truth, 8.20, is not the model's pick, the cash 10.00. The correction anchors and is
    // remembered for this shop's receipts.
    ASSERT_TRUE(engine.learnDetailed(money("total", 8.20, harborHeader + firstFigures), true).anchoredTruth);

    const auto total = [&](const QString &text) { return engine.extract(text)[QStringLiteral("total")]; };
    const std::optional<NelkaValue> sameShop = total(harborHeader + laterFigures);
    ASSERT_TRUE(sameShop);
    // On the same shop's later receipt, the total line, 15.40, is recalled and marked as the
    // user's.
    EXPECT_EQ(sameShop->number, 15.40);
    EXPECT_TRUE(sameShop->userRecalled);

    const std::optional<NelkaValue> otherShop = total(bakeryHeader + laterFigures);
    ASSERT_TRUE(otherShop);
    // On another shop's receipt with the same figures, the model's pick, the cash 20.00, stands.
    EXPECT_EQ(otherShop->number, 20.00);
    EXPECT_FALSE(otherShop->userRecalled);
}

// A correction saved before receipts were marked by kind finds the mark of
// the receipt it was learned on when that receipt is still at hand; without
// it the correction stays of unknown kind and is recalled on every receipt.
TEST(NelkaLearnTest, CorrectionsSavedBeforeMarksTakeTheirReceiptsMark)
{
    const QString cafe = QStringLiteral("CORNER CAFE\n12 MAIN STREET\nTOTAL 3.00");
    const NelkaDocumentMark harborMark =
        NelkaDocumentMark::of(Nelka::normalise(Tokenizer::tokenize(harborHeader + firstFigures)));
    struct Case {
        const char *name;
        QStringList receipts;
        bool found;
    };
    for (const Case &c : {
             Case{"its receipt among others", {cafe, harborHeader + firstFigures}, true},
             Case{"its receipt gone", {cafe}, false},
             Case{"no receipts", {}, false},
         }) {
        SCOPED_TRACE(c.name);
        Nelka engine(NelkaSchema::receipts());
        engine.setModel(stump(0.6, 0.05));
        ASSERT_TRUE(
            engine.learnDetailed(money("total", 8.20, harborHeader + firstFigures), true).anchoredTruth);
        NelkaMissLedger older = engine.missLedger();
        // Clearing both mark lists leaves every shape in the ledger without a mark.
        older.entryMarks.clear();
        older.userMarks.clear();
        engine.setMissLedger(older);

        QList<QList<NelkaToken>> receipts;
        for (const QString &text : c.receipts)
            receipts.append(Tokenizer::tokenize(text));
        // markUnmarkedShapes reports true when it gave marks out and false when nothing was left
        // unmarked.
        EXPECT_TRUE(engine.markUnmarkedShapes(receipts));
        EXPECT_FALSE(engine.markUnmarkedShapes(receipts)) << "once every shape has a mark";
        // A shape whose receipt is not among those given gets an empty mark. Such a shape is
        // recalled on any receipt, so the other shop also gets 15.40.
        const NelkaDocumentMark expected = c.found ? harborMark : NelkaDocumentMark{};
        EXPECT_EQ(engine.missLedger().userMarks.value(QStringLiteral("total")), QList{expected});
        EXPECT_EQ(engine.missLedger().entryMarks.value(QStringLiteral("total")), QList{expected});

        const auto total = [&](const QString &text) { return engine.extract(text)[QStringLiteral("total")]; };
        const std::optional<NelkaValue> sameShop = total(harborHeader + laterFigures);
        ASSERT_TRUE(sameShop);
        EXPECT_TRUE(sameShop->userRecalled);
        EXPECT_EQ(sameShop->number, 15.40);
        const std::optional<NelkaValue> otherShop = total(bakeryHeader + laterFigures);
        ASSERT_TRUE(otherShop);
        EXPECT_EQ(otherShop->userRecalled, !c.found);
        EXPECT_EQ(otherShop->number, c.found ? 20.00 : 15.40);
    }
}

TEST(NelkaEngineTrainingTest, DocumentTrainingAdoptsThroughTheEngine)
{
    QList<NelkaDoc> docs;
    for (int i = 0; i < 6; ++i) {
        const double total = 10.0 + i;
        // Each document has a total and a tax of 1.00 on the receipt, both given as known values,
        // so every document scores two fields.
        docs.append(NelkaDoc::fromText(QStringLiteral("SHOP %1\nSUBTOTAL %2\nTAX 1.00\nTOTAL %3")
                                           .arg(i)
                                           .arg(total - 1, 0, 'f', 2)
                                           .arg(total, 0, 'f', 2),
                                       {{QStringLiteral("total"), NelkaFieldValue::fromNumber(total)},
                                        {QStringLiteral("tax"), NelkaFieldValue::fromNumber(1.0)}}));
    }
    Nelka engine(NelkaSchema::receipts());
    engine.setModel(std::shared_ptr<const NelkaClassifier>());
    // No incumbent and a threshold of 0, so the new model is promoted and becomes the engine's
    // model.
    const NelkaGatedOutcome first = engine.trainGated(docs, std::nullopt, 0);
    EXPECT_TRUE(first.promoted);
    EXPECT_GE(first.trainedOn, 8);
    ASSERT_TRUE(engine.model());

    // An incumbent and 25 documents: five are held out and both models are
    // scored on them, with a delta for the fields that have rows.
    QList<NelkaDoc> many;
    // The 25 documents repeat the six above in turn.
    for (int i = 0; i < 25; ++i)
        many.append(docs.at(i % docs.size()));
    const NelkaGatedOutcome gated = engine.trainGated(many, *engine.model(), 0.0);
    EXPECT_GT(gated.evaluatedOn, 0);
    EXPECT_TRUE(gated.perFieldDelta.contains(QStringLiteral("total")));

    const NelkaRealEval eval = engine.evaluate(docs);
    EXPECT_EQ(eval.docCount, 6);
    // Six documents with two fields each give 12 scored fields.
    EXPECT_EQ(eval.fieldsScored, 12);

    QTemporaryDir temp;
    const std::shared_ptr<const NelkaClassifier> before = engine.model();
    engine.exportSeedRows(docs, temp.filePath(QStringLiteral("nelka_seed_rows.json")));
    // seedExamples reads the exported rows back from the folder they were written to.
    EXPECT_FALSE(NelkaRetraining::seedExamples(temp.path()).isEmpty());
    EXPECT_EQ(engine.model(), before) << "exports leave the model in use alone";
    // Training on no documents throws, and the model in use is kept.
    EXPECT_THROW(engine.train(docs.mid(0, 0)), NelkaTrainer::TrainingError);
    EXPECT_EQ(engine.model(), before);
}
