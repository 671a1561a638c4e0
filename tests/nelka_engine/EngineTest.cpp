/*
 * Tests of the Nelka engine: its default thresholds, how schema stop labels reach candidate
 * features, and whole extraction of a receipt from text or tokens. Further tests cover image input
 * through a TextSource coroutine and completion of a tax total from its parts by composeSums. The
 * rest load models and schemas from a bundle directory: files are written into a temporary
 * directory before calling receiptsWithSeed, loadClassifier and schemaFromBundle, so each result
 * depends on which files exist at that moment. Coroutine results come through test::run as an
 * Outcome holding the value or the thrown exception.
 */
#include "EngineTestSupport.h"

#include "nelka/Nelka.h"
#include "nelka/NelkaError.h"
#include "nelka/NelkaResources.h"
#include "nelka/NelkaTrainer.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace nelka;

namespace {

// Subtotal, tax and total appear as separate labelled amounts, and the total is repeated on the
// card line.
const char *const groceryReceipt = "MAPLE LANE HARDWARE\n"
                                   "123 Main Street\n"
                                   "Springfield, IL 62704\n"
                                   "Date: 01/15/2024\n"
                                   "Receipt # 48213\n"
                                   "Hammer 12.99\n"
                                   "Nails 4.50\n"
                                   "Subtotal 17.49\n"
                                   "Sales Tax 1.40\n"
                                   "Total 18.89\n"
                                   "Visa 18.89\n"
                                   "Thank you\n";

TEST(NelkaEngine, StartsWithItsThresholdsAndNoModel)
{
    Nelka engine(NelkaSchema::receipts());
    EXPECT_EQ(engine.confidenceThreshold, 0.3);
    EXPECT_EQ(engine.heuristicThreshold, 0.25);
    EXPECT_EQ(engine.missRescueThreshold, 0.85);
    EXPECT_EQ(engine.episodicRecallThreshold, 0.93);
    EXPECT_EQ(engine.userRecallThreshold, 0.9);
    EXPECT_EQ(engine.anchorLabelThreshold, 0.6);
    EXPECT_FALSE(engine.model());
    EXPECT_TRUE(engine.missLedger().isEmpty());
    // An empty ledger still has the default cap of 24 shapes per field.
    EXPECT_EQ(engine.missLedger().perFieldCap, 24);
    EXPECT_TRUE(engine.stopSet().isEmpty());
}

TEST(NelkaEngine, StopLabelsMarkCandidateTextsNotLabels)
{
    NelkaSchema schema = NelkaSchema::receipts();
    // A stop label is lower-cased with the hyphen dropped, and a blank one is discarded, so the
    // set holds only subtotal.
    schema.stopLabels = {QStringLiteral("Sub-Total"), QStringLiteral("  ")};
    Nelka engine(schema);
    EXPECT_EQ(engine.stopSet(), QSet<QString>{QStringLiteral("subtotal")});
    // SUBTOTAL alone is a whole line equal to a stop label, while Subtotal 12.00 is a labelled
    // amount.
    const auto tokens = Nelka::normalise(Nelka::tokensFromText(QStringLiteral("SUBTOTAL\nSubtotal 12.00")));
    const auto lines = engine.candidates(NelkaCandidateFamily::line, tokens);
    const auto money = engine.candidates(NelkaCandidateFamily::money, tokens);
    bool sawStopLine = false;
    for (const auto &c : lines) {
        if (c.text == QStringLiteral("SUBTOTAL")) {
            sawStopLine = true;
            EXPECT_EQ(c.features.value(QStringLiteral("stopHit")), 1.0);
        }
    }
    EXPECT_TRUE(sawStopLine);
    ASSERT_EQ(money.size(), 1);
    EXPECT_EQ(money[0].labelText.trimmed(), QStringLiteral("Subtotal"));
    // The money candidate's label is the stop word, yet its stopHit stays 0: only a candidate's
    // own text is checked against the stop set.
    EXPECT_EQ(money[0].feature(QStringLiteral("stopHit")), 0.0);
}

TEST(NelkaEngine, ExtractsASyntheticReceiptWithoutAModel)
{
    Nelka engine(NelkaSchema::receipts());
    // Empty text and an empty token list both give a result with no values.
    EXPECT_TRUE(engine.extract(QString()).values.isEmpty());
    EXPECT_TRUE(engine.extract(QList<NelkaToken>{}).values.isEmpty());

    const NelkaResult r = engine.extract(QString::fromUtf8(groceryReceipt));
    // Every returned confidence lies in the range (0, 1].
    for (const NelkaValue &v : r.values) {
        EXPECT_GT(v.confidence, 0.0) << qPrintable(v.field);
        EXPECT_LE(v.confidence, 1.0) << qPrintable(v.field);
    }
    ASSERT_TRUE(r[QStringLiteral("total")]);
    EXPECT_EQ(r[QStringLiteral("total")]->number, 18.89);
    ASSERT_TRUE(r[QStringLiteral("subtotal")]);
    EXPECT_EQ(r[QStringLiteral("subtotal")]->number, 17.49);
    ASSERT_TRUE(r[QStringLiteral("tax")]);
    EXPECT_EQ(r[QStringLiteral("tax")]->number, 1.40);
    ASSERT_TRUE(r[QStringLiteral("date")]);
    EXPECT_TRUE(r[QStringLiteral("date")]->text.contains(QStringLiteral("01/15/2024")));
    // Tokens give the same result as the text they were read from.
    EXPECT_EQ(engine.extract(Nelka::tokensFromText(QString::fromUtf8(groceryReceipt))), r);
}

// A text source whose tokens coroutine either throws or returns the tokens of a one-line receipt,
// ignoring the image. The throw happens inside the coroutine body, so it reaches the caller only
// when the task is awaited.
class FakeSource : public TextSource {
public:
    explicit FakeSource(bool fail) : m_fail(fail) {}
    QCoro::Task<QList<NelkaToken>> tokens(QImage) const override
    {
        if (m_fail)
            throw std::runtime_error("camera on fire");
        co_return Nelka::tokensFromText(QStringLiteral("Total 9.99"));
    }

private:
    bool m_fail;
};

TEST(NelkaEngine, ImagesNeedATextSourceWhoseErrorsPassThrough)
{
    const QImage image(8, 8, QImage::Format_RGB32);
    Nelka bare(NelkaSchema::receipts());
    // With no text source an image cannot be read, so the task ends with a NelkaError instead of a
    // value.
    const auto noSource = test::run(bare.extractFrom(NelkaInput::image(image)));
    ASSERT_TRUE(noSource.done && noSource.error);
    EXPECT_THROW(std::rethrow_exception(noSource.error), NelkaError);
    // The same engine reads text and tokens.
    const auto text = test::run(bare.extractFrom(NelkaInput::text(QStringLiteral("Total 9.99"))));
    ASSERT_TRUE(text.value);
    EXPECT_EQ((*text.value)[QStringLiteral("total")]->number, 9.99);
    const auto toks =
        test::run(bare.tokens(NelkaInput::tokens(Nelka::tokensFromText(QStringLiteral("a b")))));
    ASSERT_TRUE(toks.value);
    EXPECT_EQ(toks.value->size(), 2);

    // With a source, the image is turned into tokens and extracted as if it were text.
    Nelka reading(NelkaSchema::receipts(), std::make_shared<FakeSource>(false));
    const auto read = test::run(reading.extractFrom(NelkaInput::image(image)));
    ASSERT_TRUE(read.value);
    EXPECT_EQ((*read.value)[QStringLiteral("total")]->number, 9.99);

    Nelka failing(NelkaSchema::receipts(), std::make_shared<FakeSource>(true));
    const auto failed = test::run(failing.extractFrom(NelkaInput::image(image)));
    ASSERT_TRUE(failed.error);
    // The source's own exception type reaches the caller unchanged.
    EXPECT_THROW(std::rethrow_exception(failed.error), std::runtime_error);
}

// Sum composition: parts and an existing total as (field, number, confidence).
struct SumCase {
    // name becomes the generated test's name.
    const char *name;
    // Each tuple is field, number, confidence; a nullopt number is a part with no reading.
    QList<std::tuple<const char *, std::optional<double>, double>> values;
    std::optional<double> expectedTax;
    QString expectedText;
    double expectedConfidence;
};

class SumComposition : public ::testing::TestWithParam<SumCase> {};

TEST_P(SumComposition, FillsOrMendsTheTotal)
{
    const SumCase &c = GetParam();
    Nelka engine(NelkaSchema::receipts());
    NelkaResult r;
    for (const auto &[field, number, confidence] : c.values) {
        const QString name = QString::fromUtf8(field);
        // Every seeded value has text x, so a tax whose text is still x was left as it was found.
        r.values.insert(name, NelkaValue{name, QStringLiteral("x"), number, confidence, NelkaBox{}, false});
    }
    engine.composeSums(r);
    const auto tax = r[QStringLiteral("tax")];
    if (!c.expectedTax) {
        // Without an expected tax, a tax may exist only if it is one of the seeded values.
        EXPECT_FALSE(tax && tax->text != QStringLiteral("x"));
        return;
    }
    ASSERT_TRUE(tax);
    EXPECT_EQ(tax->number, c.expectedTax);
    EXPECT_EQ(tax->text, c.expectedText);
    EXPECT_EQ(tax->confidence, c.expectedConfidence);
    if (tax->text != QStringLiteral("x")) {
        // A composed tax has no box and is not user-recalled.
        EXPECT_FALSE(tax->box);
        EXPECT_FALSE(tax->userRecalled);
    }
}

// Worked cases: 1.25 + 0.50 gives 1.75 with the lowest part confidence, 0.6. A tax of 1.25 equal
// to one of its parts is replaced by the sum, with confidence min(0.8, 0.7), while 2.00 stays.
// 0.125 rounds to 0.13. A part without a number adds nothing to the sum but its 0.2 still caps the
// confidence. 1e308 + 1e308 exceeds the largest double, so no total is made.
INSTANTIATE_TEST_SUITE_P(
    Nelka, SumComposition,
    ::testing::Values(
        SumCase{"TwoPartsMakeTheTotal", {{"stateTax", 1.25, 0.8}, {"cityTax", 0.50, 0.6}}, 1.75, "1.75", 0.6},
        SumCase{"MisreadPartIsReplaced",
                {{"tax", 1.25, 0.9}, {"stateTax", 1.25, 0.8}, {"cityTax", 0.50, 0.7}},
                1.75,
                "1.75",
                0.7},
        SumCase{"ATotalUnlikeItsPartsStays",
                {{"tax", 2.00, 0.9}, {"stateTax", 1.25, 0.8}, {"cityTax", 0.50, 0.7}},
                2.00,
                "x",
                0.9},
        SumCase{"OnePartIsNoSum", {{"stateTax", 1.25, 0.8}}, std::nullopt, {}, 0},
        SumCase{
            "HalvesRoundAwayFromZero", {{"stateTax", 0.125, 0.8}, {"cityTax", 0.0, 0.5}}, 0.13, "0.13", 0.5},
        SumCase{"ConfidenceCountsAPartWithoutANumber",
                {{"stateTax", 1.0, 0.8}, {"cityTax", 2.0, 0.7}, {"federalTax", std::nullopt, 0.2}},
                3.0,
                "3.00",
                0.2},
        SumCase{"PartsTooLargeToAddGiveNoTotal",
                {{"stateTax", 1e308, 0.8}, {"cityTax", 1e308, 0.7}},
                std::nullopt,
                {},
                0}),
    [](const ::testing::TestParamInfo<SumCase> &info) { return std::string(info.param.name); });

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // An ASSERT inside a void helper returns only from the helper, so the calling test goes on
    // after a failed open.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray schemaJson(const NelkaSchema &schema)
{
    return QJsonDocument(schema.toJson()).toJson();
}

// A small model file with the 57 inputs, trained on two rows.
void writeModel(const QString &path)
{
    // Only labelSim is set in the two rows, while the model still declares every pair feature name
    // as an input.
    FeatureDictionary match, none;
    match.insert(QStringLiteral("labelSim"), 1.0);
    none.insert(QStringLiteral("labelSim"), 0.0);
    NelkaTrainer::writeModel({NelkaExample{match, QStringLiteral("match"), std::nullopt},
                              NelkaExample{none, QStringLiteral("none"), std::nullopt}},
                             PairFeatureBuilder::featureNames(), path);
}

TEST(NelkaEngine, ModelLoadOrderLearnedThenShippedThenNone)
{
    QTemporaryDir dir;
    const QString bundle = dir.path();
    // The temporary directory serves as the bundle, and learned is the path for a user-trained
    // model inside it.
    const QString learned = dir.filePath(QStringLiteral("learned.mlmodel"));

    // The bundle holds no nelka_core.mlmodel yet, so loading fails. The engine then starts with no
    // model and the built-in schema, and still finds a total.
    EXPECT_FALSE(Nelka::loadClassifier(bundle, QStringLiteral("nelka_core")));
    auto none = Nelka::receiptsWithSeed(bundle, learned);
    EXPECT_FALSE(none->model());
    EXPECT_EQ(none->schema(), NelkaSchema::receipts());
    EXPECT_TRUE(none->extract(QStringLiteral("Total 5.00"))[QStringLiteral("total")]);

    writeModel(dir.filePath(QStringLiteral("nelka_core.mlmodel")));
    auto shipped = Nelka::receiptsWithSeed(bundle, learned);
    ASSERT_TRUE(shipped->model());

    writeModel(learned);
    auto withLearned = Nelka::receiptsWithSeed(bundle, learned);
    ASSERT_TRUE(withLearned->model());
    // The learned file is preferred to the shipped one, so the two engines hold different
    // underlying models.
    EXPECT_NE(withLearned->model()->model(), shipped->model()->model());

    // A damaged learned file falls back to the shipped model, a damaged
    // shipped one to none.
    writeFile(learned, "{\"format\":\"nelka-forest\"");
    EXPECT_TRUE(Nelka::receiptsWithSeed(bundle, learned)->model());
    writeFile(dir.filePath(QStringLiteral("nelka_core.mlmodel")), "not a model");
    EXPECT_FALSE(Nelka::receiptsWithSeed(bundle, learned)->model());

    // loadSeedModels keeps a model already present.
    writeModel(dir.filePath(QStringLiteral("nelka_core.mlmodel")));
    Nelka engine(NelkaSchema::receipts());
    engine.loadSeedModels(bundle);
    const auto first = engine.model();
    ASSERT_TRUE(first);
    // A second loadSeedModels leaves the same shared pointer in place.
    engine.loadSeedModels(bundle);
    EXPECT_EQ(engine.model(), first);
    // Setting an empty optional classifier clears the model, and the money model is then absent
    // too.
    engine.setModel(std::optional<NelkaClassifier>());
    EXPECT_FALSE(engine.moneyModel());
}

TEST(NelkaEngine, ShippedSchemaAndStopLabels)
{
    QTemporaryDir dir;
    const QString schemaPath = dir.filePath(QStringLiteral("nelka_stuct.json"));
    const QString negativePath = dir.filePath(QStringLiteral("nelka_negative_stuct.json"));
    // With neither file present, schemaFromBundle gives nothing.
    EXPECT_FALSE(Nelka::schemaFromBundle(dir.path()));

    NelkaSchema alpha = NelkaSchema::receipts();
    alpha.stopLabels = {QStringLiteral("alpha")};
    writeFile(schemaPath, schemaJson(alpha));
    EXPECT_EQ(Nelka::schemaFromBundle(dir.path())->stopLabels, alpha.stopLabels);

    struct Negative {
        QByteArray json;
        QStringList expected;
    };
    // Only an object whose stopLabels is an array of strings adds its labels after the schema's
    // own. Any other shape, including a non-string element or unparsable text, is ignored without
    // error.
    const QList<Negative> cases{
        {R"({"stopLabels":["beta"]})", {QStringLiteral("alpha"), QStringLiteral("beta")}},
        {R"({"stopLabels":[],"other":1})", {QStringLiteral("alpha")}},
        {R"({"stopLabels":"beta"})", {QStringLiteral("alpha")}},
        {R"({"stopLabels":["beta",3]})", {QStringLiteral("alpha")}},
        {R"(["beta"])", {QStringLiteral("alpha")}},
        {"not json", {QStringLiteral("alpha")}},
    };
    for (const Negative &c : cases) {
        writeFile(negativePath, c.json);
        EXPECT_EQ(Nelka::schemaFromBundle(dir.path())->stopLabels, c.expected) << c.json.constData();
    }
    // No de-duplication.
    NelkaSchema beta = NelkaSchema::receipts();
    beta.stopLabels = {QStringLiteral("beta")};
    writeFile(schemaPath, schemaJson(beta));
    writeFile(negativePath, R"({"stopLabels":["beta"]})");
    // Duplicates stay in the list, while the engine's stop set holds beta once.
    EXPECT_EQ(Nelka::schemaFromBundle(dir.path())->stopLabels,
              QStringList({QStringLiteral("beta"), QStringLiteral("beta")}));
    EXPECT_EQ(Nelka::receiptsWithSeed(dir.path())->stopSet(), QSet<QString>{QStringLiteral("beta")});

    // A field type that is none of the raw values: no shipped schema, and the
    // factory falls back to the built-in one.
    QByteArray bad = schemaJson(beta);
    // Renaming the money field type makes the whole schema file unreadable.
    bad.replace("\"money\"", "\"moolah\"");
    writeFile(schemaPath, bad);
    EXPECT_FALSE(Nelka::schemaFromBundle(dir.path()));
    EXPECT_EQ(Nelka::receiptsWithSeed(dir.path())->schema(), NelkaSchema::receipts());
}

TEST(NelkaEngine, ShippedStopLabelsAreFoundAndUsed)
{
    // This test needs the real resource files from a search directory, and its failure message
    // lists the directories searched.
    const QString path = NelkaResources::path(NelkaResources::negativeFile);
    ASSERT_FALSE(path.isEmpty()) << "searched " << qPrintable(NelkaResources::searchDirectories().join(u' '));
    EXPECT_TRUE(NelkaResources::path(QStringLiteral("no-such-resource.json")).isEmpty());
    const auto engine = Nelka::receiptsWithSeed();
    EXPECT_TRUE(engine->stopSet().contains(QStringLiteral("subtotal")));
    EXPECT_TRUE(engine->stopSet().contains(QStringLiteral("pleasecomeagain"))); // from the negative list
    // Whatever the shipped model, the default engine reads a receipt.
    const NelkaResult r = engine->extract(QString::fromUtf8(groceryReceipt));
    ASSERT_TRUE(r[QStringLiteral("total")]);
}

} // namespace
