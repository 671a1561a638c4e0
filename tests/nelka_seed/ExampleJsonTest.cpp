/*
 * Checks the JSON form of training rows. Lists must round-trip exactly, an absent field is omitted
 * on write and read back from null, and malformed rows or non-finite feature values are refused
 * with JsonError.
 */
#include "nelka/NelkaExample.h"
#include "nelka/NelkaJson.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <limits>

using namespace nelka;

TEST(NelkaExampleJson, RoundTripsAndOmitsAnAbsentField)
{
    // 0.1, -3e-7 and 1/3 have no short exact decimal form, so equality after parsing shows the
    // doubles survive unchanged.
    const NelkaExample withField{{{QStringLiteral("a"), 0.1}, {QStringLiteral("b"), -3e-7}},
                                 QStringLiteral("match"),
                                 QStringLiteral("total")};
    const NelkaExample without{{{QStringLiteral("a"), 1.0 / 3.0}}, QStringLiteral("none"), std::nullopt};
    EXPECT_FALSE(without.toJson().contains(QStringLiteral("field")));
    const QByteArray bytes = NelkaExample::listToJson({withField, without});
    EXPECT_EQ(NelkaExample::listFromJson(bytes), (QList<NelkaExample>{withField, without}));
    // Serialising the parsed rows again must give the very same bytes.
    EXPECT_EQ(NelkaExample::listToJson(NelkaExample::listFromJson(bytes)), bytes);

    // An explicit null field reads the same as an absent one.
    const NelkaExample nullField = NelkaExample::fromJson(
        QJsonDocument::fromJson(R"({"features":{},"label":"none","field":null})").object());
    EXPECT_FALSE(nullField.field.has_value());
}

TEST(NelkaExampleJson, RefusesBadRowsAndNonFiniteValues)
{
    const char *bad[] = {
        R"([{"label":"none"}])",                      // no features
        R"([{"features":{}}])",                       // no label
        R"([{"features":{"a":"1"},"label":"none"}])", // a feature that is not a number
        R"([{"features":{},"label":"none"}, 3])",     // one bad element fails the list
        R"({"features":{},"label":"none"})",          // not an array
        R"([{"features":{},"label":"none"})",         // truncated
    };
    for (const char *b : bad)
        EXPECT_THROW(NelkaExample::listFromJson(QByteArray(b)), JsonError) << b;
    // A NaN feature cannot be written, so toJson throws.
    const NelkaExample nan{
        {{QStringLiteral("a"), std::numeric_limits<double>::quiet_NaN()}}, QStringLiteral("none"), {}};
    EXPECT_THROW(nan.toJson(), JsonError);
}
