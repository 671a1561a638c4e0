/*
 * Tests of NelkaMissLedger, which keeps, per field, a sliding list of remembered feature shapes, a
 * list of those recorded from the user, and a list of wrongly picked shapes, each trimmed to
 * perFieldCap. The tests cover trimming, the similarity score between two shapes, a JSON round
 * trip and rejection of malformed JSON. They also check how document marks limit recall to
 * receipts with a similar heading, while unmarked shapes are recalled on every receipt.
 */
#include "nelka/NelkaJson.h"
#include "nelka/NelkaMissLedger.h"
#include "nelka/Tokenizer.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace nelka;

namespace {

// Builds a shape, a map from feature name to number, from literal pairs; a repeated name keeps its
// last value.
NelkaMissLedger::Shape shapeOf(std::initializer_list<std::pair<const char *, double>> values)
{
    NelkaMissLedger::Shape s;
    for (const auto &[k, v] : values)
        s.insert(QString::fromUtf8(k), v);
    return s;
}

const QString totalKey = QStringLiteral("total");

TEST(NelkaMissLedger, ListsSlideAtTheCap)
{
    NelkaMissLedger ledger;
    // Records i = 0 to 24 with even i marked as user records, so 13 of the 25 are user records.
    for (int i = 0; i < 25; ++i)
        ledger.record(totalKey, shapeOf({{"i", double(i)}}), i % 2 == 0);
    const auto &entries = ledger.entries[totalKey];
    ASSERT_EQ(entries.size(), 24);
    EXPECT_EQ(entries.first().value(QStringLiteral("i")), 1.0); // the first is gone
    EXPECT_EQ(entries.last().value(QStringLiteral("i")), 24.0);
    // 13 user-sourced records, trimmed on their own list.
    ASSERT_EQ(ledger.userShapes[totalKey].size(), 13);
    EXPECT_EQ(ledger.userShapes[totalKey].first().value(QStringLiteral("i")), 0.0);
    // totalCount counts the entries kept after trimming, not the 25 records.
    EXPECT_EQ(ledger.totalCount(), 24);
    EXPECT_EQ(ledger.totalWrongCount(), 0);
    EXPECT_FALSE(ledger.isEmpty());

    NelkaMissLedger notUser;
    notUser.record(totalKey, shapeOf({{"a", 1}}), false);
    EXPECT_TRUE(notUser.userShapes.isEmpty());
    // Wrong picks are kept per field, and totalWrongCount sums across fields.
    notUser.recordWrongPick(totalKey, shapeOf({{"a", 2}}));
    notUser.recordWrongPick(QStringLiteral("date"), shapeOf({{"a", 2}}));
    EXPECT_EQ(notUser.totalWrongCount(), 2);

    // A cap of zero or below keeps no shape, yet entries still gets an empty list for the field.
    for (const qint64 cap : {qint64(0), qint64(-3)}) {
        NelkaMissLedger capped;
        capped.perFieldCap = cap;
        capped.record(totalKey, shapeOf({{"a", 1}}), true);
        capped.recordWrongPick(totalKey, shapeOf({{"a", 1}}));
        EXPECT_TRUE(capped.entries.contains(totalKey));
        EXPECT_TRUE(capped.entries[totalKey].isEmpty());
        EXPECT_TRUE(capped.userShapes[totalKey].isEmpty());
        EXPECT_TRUE(capped.wrongShapes[totalKey].isEmpty());
    }
}

TEST(NelkaMissLedger, ShapeSimilarity)
{
    struct Case {
        NelkaMissLedger::Shape a, b;
        double expected;
    };
    // Checked both ways round: empty shapes score 0, equal shapes 1, and 1 against -1 scores -1. A
    // key present in only one shape halves the score ({p, q} against {p} gives 0.5). 100 against
    // 200 and 0.2 against 0.7 both score 0.5, and an infinite value against 1 scores -1.
    const QList<Case> cases{
        {{}, {}, 0.0},
        {shapeOf({{"x", 3}, {"y", 0.5}}), shapeOf({{"x", 3}, {"y", 0.5}}), 1.0},
        {shapeOf({{"x", 1}}), shapeOf({{"x", -1}}), -1.0},
        {shapeOf({{"p", 0.5}, {"q", 1}}), shapeOf({{"p", 0.5}}), 0.5},
        {shapeOf({{"v", 100}}), shapeOf({{"v", 200}}), 0.5},
        {shapeOf({{"v", 0.2}}), shapeOf({{"v", 0.7}}), 0.5},
        {shapeOf({{"v", std::numeric_limits<double>::infinity()}}), shapeOf({{"v", 1}}), -1.0},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(NelkaMissLedger::shapeSimilarity(c.a, c.b), c.expected);
        EXPECT_DOUBLE_EQ(NelkaMissLedger::shapeSimilarity(c.b, c.a), c.expected);
    }
    // bestSimilarity takes the highest score over a list, here max(-1, 0.5), and gives 0 for an
    // empty list.
    EXPECT_EQ(NelkaMissLedger::bestSimilarity(shapeOf({{"x", 1}}), {}), 0.0);
    EXPECT_EQ(
        NelkaMissLedger::bestSimilarity(shapeOf({{"x", 1}}), {shapeOf({{"x", -1}}), shapeOf({{"x", 0.5}})}),
        0.5);
}

TEST(NelkaMissLedger, JsonRoundTripDefaultsAndFailures)
{
    NelkaMissLedger ledger;
    ledger.record(totalKey, shapeOf({{"a", 1.5}, {"b", -2}}), true);
    ledger.recordWrongPick(totalKey, shapeOf({{"c", 0}}));
    ledger.perFieldCap = 7;
    // This record carries a document mark; 3000000000 lies beyond the 32-bit signed range, and the
    // round trip must keep it exact.
    ledger.record(totalKey, shapeOf({{"a", 1}}), true, NelkaDocumentMark{{7, 3000000000u}});
    const QJsonObject json = ledger.toJson();
    // QJsonObject keeps its keys sorted, so the expected list is alphabetical.
    EXPECT_EQ(json.keys(), QStringList({QStringLiteral("entries"), QStringLiteral("entryMarks"),
                                        QStringLiteral("perFieldCap"), QStringLiteral("userMarks"),
                                        QStringLiteral("userShapes"), QStringLiteral("wrongShapes")}));
    EXPECT_EQ(NelkaMissLedger::fromJson(json), ledger);

    const auto read = [](const char *text) {
        return NelkaMissLedger::fromJson(QJsonDocument::fromJson(QByteArray(text)).object());
    };
    // Unknown keys are ignored and missing ones take their defaults, such as the cap of 24.
    const NelkaMissLedger onlyEntries = read(R"({"entries":{"total":[{"a":1}]},"extra":true})");
    EXPECT_EQ(onlyEntries.entries[totalKey].size(), 1);
    EXPECT_TRUE(onlyEntries.wrongShapes.isEmpty());
    EXPECT_TRUE(onlyEntries.userShapes.isEmpty());
    EXPECT_EQ(onlyEntries.perFieldCap, 24);

    // Each input has a wrong JSON type at some level. Examples are entries that are not an object
    // of arrays of objects of numbers, a cap that is a string or a fraction, and a mark holding a
    // fraction, a negative number or an object.
    for (const char *bad :
         {R"({"entries":[]})", R"({"entries":{"total":{"a":1}}})", R"({"entries":{"total":[{"a":"1"}]}})",
          R"({"entries":{"total":[3]}})", R"({"perFieldCap":"24"})", R"({"perFieldCap":2.5})",
          R"({"userShapes":1})", R"({"entryMarks":{"total":[[1.5]]}})", R"({"userMarks":{"total":[[-1]]}})",
          R"({"entryMarks":{"total":[{"a":1}]}})"}) {
        EXPECT_THROW(read(bad), JsonError) << bad;
    }

    NelkaMissLedger nonFinite;
    // NaN has no JSON number form, so toJson throws instead of writing it.
    nonFinite.record(totalKey, shapeOf({{"a", std::nan("")}}), false);
    EXPECT_THROW(nonFinite.toJson(), JsonError);
}

// Remembered shapes are recalled only on receipts headed like the one they
// were recorded on; shapes from a file written before marks were kept, on
// none. Without a document (a caller choosing among candidates directly)
// every shape counts.
TEST(NelkaMissLedger, ShapesStayWithReceiptsOfTheSameKind)
{
    const auto mark = [](const char *text) {
        // A mark is built from the tokens of a text.
        return NelkaDocumentMark::of(Tokenizer::tokenize(QString::fromUtf8(text)));
    };
    const NelkaDocumentMark harbor =
        mark("HARBOR STATIONERS SDN BHD\nLOT 3 JALAN PELABUR 23/1\n40300 SHAH ALAM SELANGOR\nTOTAL 8.20");
    const NelkaDocumentMark harborAgain = mark("HARBOR STATIONERS SDN BHD\nLOT 3 JALAN PELABUR 23/1\n"
                                               "40300 SHAH ALAM SELANGOR\nTAX INVOICE\nTOTAL 15.40");
    const NelkaDocumentMark bakery =
        mark("SUNRISE BAKERY SDN BHD\nNO 18 JALAN MERANTI 5\n47100 PUCHONG SELANGOR\nTOTAL 8.20");
    // Words of the ninth line on are not the heading.
    const NelkaDocumentMark longer = mark("HARBOR STATIONERS SDN BHD\n1\n2\n3\n4\n5\n6\n7\nSUNRISE BAKERY "
                                          "TRADING PUCHONG MERANTI");
    EXPECT_EQ(harbor.similarity(harbor), 1.0);
    EXPECT_TRUE(harbor.sameKind(harborAgain));
    EXPECT_FALSE(harbor.sameKind(bakery)) << harbor.similarity(bakery);
    // The heading line gives 4 words, and the one-digit lines add none.
    EXPECT_EQ(longer.words.size(), 4);
    // Two empty marks score 0, not 1.
    EXPECT_EQ(NelkaDocumentMark{}.similarity(NelkaDocumentMark{}), 0.0);
    // Neither 12.50, 3/4 nor ab is kept as a heading word.
    EXPECT_EQ(mark("12.50 3/4 ab").words.size(), 0);

    NelkaMissLedger ledger;
    ledger.record(totalKey, shapeOf({{"harbor", 1}}), true, harbor);
    ledger.record(totalKey, shapeOf({{"bakery", 1}}), false, bakery);
    // Against a mark of the same kind only the shape recorded under that heading is recalled,
    // while a null document recalls both shapes.
    const QList<NelkaMissLedger::Shape> forHarbor = ledger.entriesFor(totalKey, &harborAgain);
    ASSERT_EQ(forHarbor.size(), 1);
    EXPECT_TRUE(forHarbor.first().contains(QStringLiteral("harbor")));
    // The bakery record was not a user record, so no user shape is recalled for the bakery mark,
    // and the one recorded with the harbor mark is recalled for it.
    EXPECT_EQ(ledger.userShapesFor(totalKey, &bakery).size(), 0);
    EXPECT_EQ(ledger.userShapesFor(totalKey, &harbor).size(), 1);
    EXPECT_EQ(ledger.entriesFor(totalKey, nullptr).size(), 2);

    const NelkaMissLedger older = NelkaMissLedger::fromJson(
        QJsonDocument::fromJson(R"({"entries":{"total":[{"a":1},{"b":1}]},"entryMarks":{"total":[[]]}})")
            .object());
    // Shapes saved before receipts were marked (no mark, or an empty one)
    // are of unknown kind and recalled on every receipt, as they were.
    EXPECT_EQ(older.entriesFor(totalKey, &harbor).size(), 2);
    EXPECT_EQ(older.entriesFor(totalKey, &bakery).size(), 2);
    EXPECT_EQ(older.entriesFor(totalKey, nullptr).size(), 2);
    // Only one of the two entries is counted as unmarked, though both are recalled on every
    // receipt.
    EXPECT_EQ(older.unmarkedEntries(totalKey), 1);
    EXPECT_TRUE(older.hasUnmarkedShapes());
    EXPECT_FALSE(ledger.hasUnmarkedShapes());
}

} // namespace
