/*
 * Checks NelkaSchema and NelkaField JSON handling. Decoding fills defaults for omitted keys and
 * rejects a broken schema as a whole with JsonError, and sumOf is encoded only when present.
 * Schemas round-trip through JSON. It also pins the contents of the built-in receipts schema and
 * checks that field types, roles and candidate families convert to and from their raw string
 * values.
 */
#include "NelkaTestTokens.h"

#include "nelka/NelkaCandidateFamily.h"
#include "nelka/NelkaJson.h"
#include "nelka/NelkaSchema.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace nelka;
using nelka::test::jsonObject;

namespace {

TEST(NelkaSchema, DecodesMinimalFieldWithDefaults)
{
    // Only name and type are given. Every other part takes its default, and id() equals the name.
    const auto schema = NelkaSchema::fromJson(jsonObject(R"({"fields":[{"name":"total","type":"money"}]})"));
    ASSERT_EQ(schema.fields.size(), 1);
    const NelkaField &f = schema.fields[0];
    EXPECT_EQ(f.name, QStringLiteral("total"));
    EXPECT_EQ(f.type, NelkaFieldType::money);
    EXPECT_TRUE(f.hints.isEmpty());
    EXPECT_EQ(f.role, NelkaFieldRole::any);
    EXPECT_FALSE(f.required);
    EXPECT_FALSE(f.sumOf);
    EXPECT_FALSE(f.requireLabel);
    EXPECT_TRUE(schema.stopLabels.isEmpty());
    EXPECT_EQ(f.id(), QStringLiteral("total"));
}

TEST(NelkaSchema, RefusesBrokenSchemasAsAWhole)
{
    // Each fails differently: unknown type or role, missing name, null type, missing or null
    // fields, hints not an array or holding a number, required not a bool, a field that is not an
    // object, and stopLabels not an array.
    const char *broken[] = {
        R"({"fields":[{"name":"total","type":"currency"}]})",
        R"({"fields":[{"name":"total","type":"money","role":"middle"}]})",
        R"({"fields":[{"type":"money"}]})",
        R"({"fields":[{"name":"total","type":null}]})",
        R"({"stopLabels":[]})",
        R"({"fields":null})",
        R"({"fields":[{"name":"total","type":"money","hints":"total"}]})",
        R"({"fields":[{"name":"total","type":"money","hints":[1]}]})",
        R"({"fields":[{"name":"total","type":"money","required":"yes"}]})",
        R"({"fields":[7]})",
        R"({"fields":[],"stopLabels":"x"})",
    };
    for (const char *json : broken)
        EXPECT_THROW(NelkaSchema::fromJson(jsonObject(json)), JsonError) << json;
    // Null optional keys fall back; unknown keys are ignored.
    const auto ok = NelkaSchema::fromJson(jsonObject(
        R"({"fields":[{"name":"a","type":"date","role":null,"hints":null,"sumOf":null,"extra":1}],"stopLabels":null})"));
    EXPECT_EQ(ok.fields[0].role, NelkaFieldRole::any);
}

TEST(NelkaSchema, EncodesSumOfOnlyWhenPresentAndRoundTrips)
{
    NelkaField f{QStringLiteral("tax"),
                 NelkaFieldType::money,
                 {QStringLiteral("vat")},
                 NelkaFieldRole::totals,
                 true,
                 std::nullopt,
                 true};
    // An absent sumOf is omitted, but an empty list is still written as an array, so absent and
    // empty stay distinct after a round trip.
    EXPECT_FALSE(f.toJson().contains(QStringLiteral("sumOf")));
    f.sumOf = QStringList{};
    EXPECT_TRUE(f.toJson().value(QStringLiteral("sumOf")).isArray());
    EXPECT_EQ(NelkaField::fromJson(f.toJson()), f);

    NelkaSchema schema = NelkaSchema::receipts();
    schema.stopLabels = {QStringLiteral("Thank you")};
    EXPECT_EQ(NelkaSchema::fromJson(schema.toJson()), schema);
}

TEST(NelkaSchema, BuiltInReceiptSchema)
{
    const NelkaSchema s = NelkaSchema::receipts();
    // 21 fields: the first ten are money, in schema order. Only "tax" has sumOf, naming three
    // component fields.
    ASSERT_EQ(s.fields.size(), 21);
    EXPECT_TRUE(s.stopLabels.isEmpty());
    const QStringList names = s.fieldNames();
    EXPECT_EQ(names.mid(0, 3), (QStringList{"total", "subtotal", "tax"}));
    EXPECT_EQ(names.last(), QStringLiteral("paymentMethod"));
    EXPECT_FALSE(s.field(QStringLiteral("Total")));
    ASSERT_TRUE(s.field(QStringLiteral("total")));
    EXPECT_EQ(*s.field(QStringLiteral("total")), s.fields[0]);

    const auto money = s.fieldsOfType(NelkaFieldType::money);
    ASSERT_EQ(money.size(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(money[i].name, names[i]);
    EXPECT_TRUE(s.fieldsOfType(NelkaFieldType::quantity).isEmpty());

    EXPECT_EQ(s.field(QStringLiteral("tax"))->sumOf, (QStringList{"stateTax", "cityTax", "federalTax"}));
    const auto pm = *s.field(QStringLiteral("paymentMethod"));
    EXPECT_EQ(pm.hints.size(), 15);
    EXPECT_EQ(pm.role, NelkaFieldRole::footer);
    EXPECT_EQ(s.field(QStringLiteral("website"))->type, NelkaFieldType::url);
    EXPECT_EQ(s.field(QStringLiteral("dueDate"))->role, NelkaFieldRole::any);
    for (const auto &f : s.fields) {
        EXPECT_FALSE(f.required);
        EXPECT_FALSE(f.requireLabel);
        EXPECT_EQ(f.sumOf.has_value(), f.name == QStringLiteral("tax"));
    }
    // Each call builds an equal schema.
    EXPECT_EQ(NelkaSchema::receipts(), s);
}

TEST(NelkaSchema, RawValues)
{
    // Every field type and role survives rawValue then fromRawValue.
    for (const auto t : allFieldTypes)
        EXPECT_EQ(fromRawValue<NelkaFieldType>(rawValue(t)), t);
    for (const auto r : allFieldRoles)
        EXPECT_EQ(fromRawValue<NelkaFieldRole>(rawValue(r)), r);
    EXPECT_EQ(rawValue(allCandidateFamilies[4]), QStringLiteral("block"));
    EXPECT_EQ(fromRawValue<NelkaCandidateFamily>(QStringLiteral("line")), NelkaCandidateFamily::line);
    // Raw values are case-sensitive: "Money" converts to an empty optional.
    EXPECT_FALSE(fromRawValue<NelkaFieldType>(QStringLiteral("Money")));
    EXPECT_EQ(rawValue(NelkaFieldType::url), QStringLiteral("url"));
}

} // namespace
