/*
 * Checks how NelkaTrainingRows turns documents with known field values into labelled candidate
 * rows. It covers at most two matches per field, a capped set of ranked negatives, other-field
 * rows outside the money family, a wrong earlier pick placed first, a second box-free pass for
 * mostly boxed documents, and mining with a scorer. The helpers build small schemas and number
 * truths, filter rows by field and list their labels, so each test can compare exact label
 * sequences.
 */
#include "nelka/NelkaTrainer.h"
#include "nelka/NelkaTrainingRows.h"
#include "nelka/PairFeatureBuilder.h"
#include "nelka/Tokenizer.h"

#include <gtest/gtest.h>

using namespace nelka;

namespace {

NelkaField field(const QString &name, NelkaFieldType type, const QStringList &hints)
{
    NelkaField f;
    f.name = name;
    f.type = type;
    f.hints = hints;
    return f;
}

NelkaSchema schemaOf(std::initializer_list<NelkaField> fields)
{
    NelkaSchema s;
    s.fields = fields;
    return s;
}

// Turns name/number pairs into number truths for a document.
QHash<QString, NelkaFieldValue> numbers(std::initializer_list<std::pair<const char *, double>> list)
{
    QHash<QString, NelkaFieldValue> out;
    for (const auto &[k, v] : list)
        out.insert(QString::fromUtf8(k), NelkaFieldValue::fromNumber(v));
    return out;
}

// Keeps only rows tagged with the given field; rows without a field are never kept.
QList<NelkaExample> rowsOf(const QList<NelkaExample> &rows, const QString &field)
{
    QList<NelkaExample> out;
    for (const NelkaExample &r : rows) {
        if (r.field == field)
            out.append(r);
    }
    return out;
}

QStringList labels(const QList<NelkaExample> &rows)
{
    QStringList out;
    for (const NelkaExample &r : rows)
        out.append(r.label);
    return out;
}

const QString kMatch = QStringLiteral("match");
const QString kNone = QStringLiteral("none");

// Two money fields whose hints are their own names.
NelkaSchema moneySchema()
{
    return schemaOf({field(QStringLiteral("total"), NelkaFieldType::money, {QStringLiteral("total")}),
                     field(QStringLiteral("subtotal"), NelkaFieldType::money, {QStringLiteral("subtotal")})});
}

} // namespace

TEST(NelkaTrainingRows, MoneyRowsMatchTheTruthAndRankHardNegatives)
{
    const NelkaTrainingRows builder(moneySchema());
    // There are five amounts, and the total's truth 10.80 appears only as -10.80.
    const QString text = QStringLiteral("Subtotal 10.00\nTax 0.80\nTotal -10.80\nCash 20.00\nChange 9.20");
    const QList<NelkaExample> rows =
        builder.fromDocuments({NelkaDoc::fromText(text, numbers({{"total", 10.80}}))});

    // Every row carries its field and the 57 features.
    for (const NelkaExample &r : rows) {
        ASSERT_TRUE(r.field.has_value());
        EXPECT_EQ(r.features.size(), PairFeatureBuilder::featureNames().size());
    }
    // total: the signed -10.80 is its one match, then 4 of the 4 negatives
    // (the subtotal is just a negative here).
    EXPECT_EQ(labels(rowsOf(rows, QStringLiteral("total"))),
              (QStringList{kMatch, kNone, kNone, kNone, kNone}));
    // subtotal has no truth: only the 2 best-ranked negatives.
    EXPECT_EQ(labels(rowsOf(rows, QStringLiteral("subtotal"))), (QStringList{kNone, kNone}));
    // That is 5 total rows plus 2 subtotal rows, so no row lacks a field.
    EXPECT_EQ(rows.size(), 7);
}

TEST(NelkaTrainingRows, AtMostTwoMatchesPerFieldAndPass)
{
    const NelkaTrainingRows builder(moneySchema());
    // Three equal total lines all match the truth.
    const QString text = QStringLiteral("Total 5.00\nTotal 5.00\nTotal 5.00");
    const QList<NelkaExample> rows =
        builder.fromDocuments({NelkaDoc::fromText(text, numbers({{"total", 5.0}}))});
    // Only two are kept as matches, and no other amount is left to serve as a negative.
    EXPECT_EQ(labels(rowsOf(rows, QStringLiteral("total"))), (QStringList{kMatch, kMatch}));
}

TEST(NelkaTrainingRows, OtherFieldCandidatesOutsideMoneyOnly)
{
    // Five values each belonging to one of five fields, and a sixth field
    // without a truth: in the id family the five are other-field rows (up to
    // 4), in the money family they are plain negatives (2 without a positive).
    QList<NelkaField> ids;
    QList<NelkaField> amounts;
    QHash<QString, NelkaFieldValue> idTruth;
    QHash<QString, NelkaFieldValue> amountTruth;
    QStringList idLines;
    QStringList amountLines;
    for (int i = 1; i <= 6; ++i) {
        ids.append(field(QStringLiteral("id%1").arg(i), NelkaFieldType::id, {QStringLiteral("ref")}));
        amounts.append(
            field(QStringLiteral("m%1").arg(i), NelkaFieldType::money, {QStringLiteral("amount")}));
        if (i == 6)
            continue;
        // Every %1 is replaced, so field id1 gets the text R1111.
        const QString id = QStringLiteral("R%1%1%1%1").arg(i);
        idTruth.insert(QStringLiteral("id%1").arg(i), NelkaFieldValue::fromText(id));
        idLines.append(QStringLiteral("Ref ") + id);
        amountTruth.insert(QStringLiteral("m%1").arg(i), NelkaFieldValue::fromNumber(i * 1.25));
        // The amounts run from 1.25 to 6.25, printed with two decimals.
        amountLines.append(QStringLiteral("Amount %1").arg(i * 1.25, 0, 'f', 2));
    }
    NelkaSchema idSchema;
    idSchema.fields = ids;
    NelkaSchema amountSchema;
    amountSchema.fields = amounts;

    const QList<NelkaExample> idRows =
        NelkaTrainingRows(idSchema).fromDocuments({NelkaDoc::fromText(idLines.join(u'\n'), idTruth)});
    // id6 has no truth, so it gets four of the five other ids as negatives. id1 gets its match
    // plus the other four.
    EXPECT_EQ(labels(rowsOf(idRows, QStringLiteral("id6"))), (QStringList{kNone, kNone, kNone, kNone}));
    EXPECT_EQ(labels(rowsOf(idRows, QStringLiteral("id1"))),
              (QStringList{kMatch, kNone, kNone, kNone, kNone}));

    const QList<NelkaExample> amountRows =
        NelkaTrainingRows(amountSchema)
            .fromDocuments({NelkaDoc::fromText(amountLines.join(u'\n'), amountTruth)});
    // In the money family, the unmatched m6 gets only the two best negatives. m1 still gets its
    // match and four negatives.
    EXPECT_EQ(labels(rowsOf(amountRows, QStringLiteral("m6"))), (QStringList{kNone, kNone}));
    EXPECT_EQ(labels(rowsOf(amountRows, QStringLiteral("m1"))),
              (QStringList{kMatch, kNone, kNone, kNone, kNone}));
}

TEST(NelkaTrainingRows, WrongPickIsTheFirstCandidateWithItsText)
{
    const NelkaTrainingRows builder(moneySchema());
    const QString text = QStringLiteral("Subtotal 10.00\nTotal 10.80\nCash 10.00");
    auto totalRows = [&](const QString &wrong) {
        const NelkaDoc doc =
            NelkaDoc::fromText(text, numbers({{"total", 10.80}}), {{QStringLiteral("total"), wrong}});
        return rowsOf(builder.fromDocuments({doc}), QStringLiteral("total"));
    };
    const QList<NelkaExample> picked = totalRows(QStringLiteral("$10.00"));
    // The wrong pick's row comes first, ahead of the match, and the row count stays at three.
    ASSERT_EQ(labels(picked), (QStringList{kNone, kMatch, kNone}));
    // The wrong pick is the subtotal line, not the cash line.
    const NelkaExample &wrongRow = picked[0];
    EXPECT_EQ(wrongRow.features.value(QStringLiteral("relpos")), 0.0) << "first line";

    // A wrong pick of one comparison character is ignored.
    EXPECT_EQ(labels(totalRows(QStringLiteral("$1"))), (QStringList{kMatch, kNone, kNone}));
}

TEST(NelkaTrainingRows, BoxedDocumentsRunASecondPassWithoutPositions)
{
    const NelkaSchema schema = moneySchema();
    const NelkaTrainingRows builder(schema);
    QList<NelkaToken> tokens = Tokenizer::tokenize(QStringLiteral("Subtotal 10.00\nTotal 10.80"));
    auto boxFirst = [&](qsizetype count) {
        QList<NelkaToken> out = tokens;
        for (qsizetype i = 0; i < count; ++i)
            out[i].box = NelkaBox{0.1 + 0.2 * double(i % 2), 0.8 - 0.1 * double(out[i].lineID), 0.15, 0.04};
        return out;
    };
    const QHash<QString, NelkaFieldValue> truth = numbers({{"total", 10.80}});

    for (qsizetype boxed : {qsizetype(2), qsizetype(1)}) {
        const QList<NelkaToken> toks = boxFirst(boxed);
        // documentTokens and append rebuild the builder's passes by hand for comparison.
        const QList<NelkaToken> normal = NelkaTrainingRows::documentTokens(NelkaDoc::fromTokens(toks, truth));
        QList<NelkaExample> expected;
        builder.append(truth, {}, normal, expected);
        // The expected rows follow the rule that a second pass, with every box removed, runs only
        // when at least half the tokens are boxed.
        if (boxed * 2 >= toks.size()) {
            QList<NelkaToken> bare = normal;
            for (NelkaToken &t : bare)
                t.box.reset();
            builder.append(truth, {}, bare, expected);
        }
        EXPECT_EQ(builder.fromDocuments({NelkaDoc::fromTokens(toks, truth)}), expected) << boxed;
    }
    // Text alone: one pass.
    QList<NelkaExample> once;
    // An empty document has no candidates, so it gives no rows.
    builder.append(truth, {}, NelkaTrainingRows::documentTokens(NelkaDoc::fromText(QString(), {})), once);
    EXPECT_TRUE(once.isEmpty());
    // Text alone gives the total's rows plus the subtotal's 2 negatives once, not twice.
    EXPECT_EQ(
        builder.fromDocuments({NelkaDoc::fromText(QStringLiteral("Subtotal 10.00\nTotal 10.80"), truth)})
            .size(),
        rowsOf(
            builder.fromDocuments({NelkaDoc::fromText(QStringLiteral("Subtotal 10.00\nTotal 10.80"), truth)}),
            QStringLiteral("total"))
                .size() +
            2);
}

TEST(NelkaTrainingRows, LineCandidateGoesToTheFieldWithTheClosestTruth)
{
    const NelkaSchema schema =
        schemaOf({field(QStringLiteral("paymentMethod"), NelkaFieldType::text, {QStringLiteral("paid")}),
                  field(QStringLiteral("merchant"), NelkaFieldType::text, {QStringLiteral("store")})});
    const QHash<QString, NelkaFieldValue> truth{
        {QStringLiteral("paymentMethod"), NelkaFieldValue::fromText(QStringLiteral("Visa"))},
        {QStringLiteral("merchant"), NelkaFieldValue::fromText(QStringLiteral("Visa Outlet"))}};
    const QList<NelkaExample> rows =
        NelkaTrainingRows(schema).fromDocuments({NelkaDoc::fromText(QStringLiteral("VISA OUTLET"), truth)});
    // VISA OUTLET goes to merchant, whose truth Visa Outlet is closer than paymentMethod's Visa.
    EXPECT_EQ(labels(rowsOf(rows, QStringLiteral("merchant"))).count(kMatch), 1);
    EXPECT_EQ(labels(rowsOf(rows, QStringLiteral("paymentMethod"))).count(kMatch), 0);
}

TEST(NelkaTrainingRows, MiningModelRanksNegativesAndEmptyInputGivesNothing)
{
    const NelkaTrainingRows builder(moneySchema());
    const QString text =
        QStringLiteral("Subtotal 10.00\nTax 0.80\nTotal 10.80\nCash 20.00\nChange 9.20\nTip 1.00");
    const QList<NelkaDoc> docs{NelkaDoc::fromText(text, numbers({{"total", 10.80}, {"subtotal", 10.00}}))};
    const QList<NelkaExample> plain = builder.fromDocuments(docs);
    // A model fitted on the plain rows then ranks which negatives get mined.
    const NelkaClassifier scorer(NelkaTrainer::fit(plain, PairFeatureBuilder::featureNames()));
    const QList<NelkaExample> mined = builder.fromDocuments(docs, &scorer);
    // Same shape of rows; only which negatives are chosen may differ.
    EXPECT_EQ(labels(mined), labels(plain));
    // No documents give no rows.
    EXPECT_TRUE(builder.fromDocuments({}).isEmpty());
    // fromNumberTruths, given the same text and number truths, builds the same rows as
    // fromDocuments.
    EXPECT_EQ(builder.fromNumberTruths(
                  {{text, {{QStringLiteral("total"), 10.80}, {QStringLiteral("subtotal"), 10.0}}}}),
              plain);
}
