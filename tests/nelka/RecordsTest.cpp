/*
 * Checks the record types. NelkaToken round-trips through JSON, omits absent parts, reads null as
 * absent, reports the kind of each decoding error and refuses to write non-finite numbers.
 * NelkaBox::sameLine compares vertical centres. NelkaResult reads values by exact name and
 * averages confidences. NelkaValue compares exactly. NelkaInput reports the kind it was made with.
 */
#include "NelkaTestTokens.h"

#include "nelka/NelkaJson.h"
#include "nelka/NelkaToken.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <limits>

using nelka::JsonError;
using nelka::NelkaBox;
using nelka::NelkaToken;
using nelka::test::jsonObject;

namespace {

TEST(NelkaToken, JsonRoundTripsAndOmitsAbsentParts)
{
    // Token arguments are text, kind, value, box and lineID. Absent value and box must be left out
    // of the JSON entirely, not written as null.
    const NelkaToken bare{QStringLiteral("Total"), NelkaToken::Kind::word, std::nullopt, std::nullopt, 3};
    const QJsonObject o = bare.toJson();
    EXPECT_FALSE(o.contains(QStringLiteral("value")));
    EXPECT_FALSE(o.contains(QStringLiteral("box")));
    EXPECT_EQ(NelkaToken::fromJson(o), bare);

    const NelkaToken full{QStringLiteral("$1.5"), NelkaToken::Kind::money, 1.5, NelkaBox{0.1, 0.2, 0.3, 0.4},
                          1};
    EXPECT_EQ(NelkaToken::fromJson(full.toJson()), full);

    // Explicit nulls decode the same as missing keys.
    const auto nulls =
        NelkaToken::fromJson(jsonObject(R"({"text":"a","kind":"id","value":null,"box":null,"lineID":2})"));
    EXPECT_FALSE(nulls.value);
    EXPECT_FALSE(nulls.box);
    EXPECT_EQ(nulls.kind, NelkaToken::Kind::id);
}

TEST(NelkaToken, RefusesBadJson)
{
    // Returns the thrown error kind. If nothing throws, it records a failure and returns a
    // placeholder so the remaining cases still run.
    const auto kindOf = [](const char *json) {
        try {
            NelkaToken::fromJson(jsonObject(json));
        } catch (const JsonError &e) {
            return e.kind();
        }
        ADD_FAILURE() << json;
        return JsonError::Kind::invalidValue;
    };
    // An unknown kind string is invalidValue. A missing lineID or a box without "h" is missingKey.
    // A fractional lineID or a numeric text is wrongType.
    EXPECT_EQ(kindOf(R"({"text":"a","kind":"currency","lineID":0})"), JsonError::Kind::invalidValue);
    EXPECT_EQ(kindOf(R"({"text":"a","kind":"word"})"), JsonError::Kind::missingKey);
    EXPECT_EQ(kindOf(R"({"text":"a","kind":"word","lineID":1.5})"), JsonError::Kind::wrongType);
    EXPECT_EQ(kindOf(R"({"text":"a","kind":"word","lineID":0,"box":{"x":1,"y":1,"w":1}})"),
              JsonError::Kind::missingKey);
    EXPECT_EQ(kindOf(R"({"text":7,"kind":"word","lineID":0})"), JsonError::Kind::wrongType);
}

TEST(NelkaToken, NeverWritesNonFiniteNumbers)
{
    NelkaToken t{QStringLiteral("x"), NelkaToken::Kind::money, std::numeric_limits<double>::infinity(),
                 std::nullopt, 0};
    // Writing refuses an infinite value, and below a NaN box coordinate, by throwing rather than
    // emitting a non-finite number.
    EXPECT_THROW(t.toJson(), JsonError);
    t.value = 1;
    t.box = NelkaBox{std::numeric_limits<double>::quiet_NaN(), 0, 0, 0};
    EXPECT_THROW(t.toJson(), JsonError);
}

TEST(NelkaBox, SameLineComparesCentres)
{
    // The centre of a is 0.51. A centre of 0.515 is within 0.01 and counts as the same line; a
    // centre of 0.52 is not.
    const NelkaBox a{0, 0.50, 0.1, 0.02};
    EXPECT_TRUE(a.sameLine(NelkaBox{0.5, 0.505, 0.1, 0.02}, 0.01));
    EXPECT_FALSE(a.sameLine(NelkaBox{0.5, 0.51, 0.1, 0.02}, 0.01));
}

} // namespace

#include "nelka/NelkaError.h"
#include "nelka/NelkaInput.h"
#include "nelka/NelkaResult.h"

#include <cmath>

namespace {

using nelka::NelkaResult;
using nelka::NelkaValue;

TEST(NelkaResult, ReadsByExactNameAndAveragesConfidence)
{
    NelkaResult empty;
    // An empty result finds nothing, lists nothing and has confidence 0.
    EXPECT_FALSE(empty[QStringLiteral("total")]);
    EXPECT_TRUE(empty.fieldsFilled().isEmpty());
    EXPECT_EQ(empty.documentConfidence({}), 0.0);

    NelkaResult r;
    r.values.insert(QStringLiteral("total"), NelkaValue{QStringLiteral("total"), QStringLiteral("12.50"),
                                                        12.5, 0.8, std::nullopt, false});
    // Lookup is case-sensitive.
    EXPECT_FALSE(r[QStringLiteral("Total")]);
    ASSERT_TRUE(r[QStringLiteral("total")]);
    EXPECT_EQ(r[QStringLiteral("total")]->number, 12.5);
    // Listed fields that are missing count as 0: (0.8 + 0) / 2 = 0.4. An empty list averages the
    // filled values only, giving 0.8.
    EXPECT_DOUBLE_EQ(r.documentConfidence({QStringLiteral("total"), QStringLiteral("date")}), 0.4);
    EXPECT_DOUBLE_EQ(r.documentConfidence({}), 0.8);
    EXPECT_EQ(r.fieldsFilled(), QStringList{QStringLiteral("total")});
}

TEST(NelkaValue, ComparesNumbersExactly)
{
    const NelkaValue a{QStringLiteral("f"), QStringLiteral("t"), std::nullopt, 0.7, std::nullopt, false};
    NelkaValue b = a;
    EXPECT_EQ(a, b);
    // A one-ulp change in confidence makes the values unequal, so no tolerance is applied.
    b.confidence = std::nextafter(0.7, 1.0);
    EXPECT_NE(a, b);
    b = a;
    b.number = 0;
    EXPECT_NE(a, b);
}

TEST(NelkaInput, HoldsOneKind)
{
    const auto text = nelka::NelkaInput::text(QStringLiteral("Total 1.00"));
    EXPECT_EQ(text.kind(), nelka::NelkaInput::Kind::text);
    EXPECT_EQ(text.textValue(), QStringLiteral("Total 1.00"));
    EXPECT_EQ(nelka::NelkaInput::tokens({}).kind(), nelka::NelkaInput::Kind::tokens);
    EXPECT_EQ(nelka::NelkaInput::image(QImage()).kind(), nelka::NelkaInput::Kind::image);
    // The named factory equals an error built from the same code.
    EXPECT_EQ(nelka::NelkaError::noTextSource(), nelka::NelkaError(nelka::NelkaError::Code::noTextSource));
}

} // namespace
