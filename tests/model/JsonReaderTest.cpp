/*
 * Checks JsonReader's typed reads and JsonWriter's output. The reads must report the right
 * JsonError kind and key path for absent keys, nulls, wrong types, bad Base64, out-of-range
 * numbers and non-object documents. errorOf runs a callable and returns the JsonError it throws,
 * so each case can compare kind and path. Transaction serves as a real nested record for the path
 * and round-trip checks.
 */
#include "kestova/model/JsonReader.h"
#include "kestova/model/JsonWriter.h"
#include "kestova/model/Transaction.h"

#include "ModelTestSupport.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

#include <limits>

using namespace kestova;

namespace {

// If nothing is thrown, it records a test failure and returns a DataCorrupted error with an empty
// message, so the caller's kind() check still runs.
template <class F> JsonError errorOf(F &&f)
{
    try {
        f();
    } catch (const JsonError &e) {
        return e;
    }
    ADD_FAILURE() << "no JsonError thrown";
    return JsonError(JsonError::Kind::DataCorrupted, QString());
}

} // namespace

TEST(JsonReader, TellsAbsentNullAndWrongTypeApart)
{
    const QJsonObject o = test::jsonObject(R"({"s":"x","n":null,"d":1.5,"i":3,"b":true,"f":3.5})");
    const JsonReader in(o);
    EXPECT_EQ(in.require<QString>(u"s"), QStringLiteral("x"));
    EXPECT_EQ(in.require<qint64>(u"i"), 3);
    // An integer may be read as double. The rows below show the reverse is refused: 3.5 is not a
    // qint64 and 3 is not a bool.
    EXPECT_EQ(in.require<double>(u"i"), 3.0);
    EXPECT_EQ(errorOf([&] { in.require<QString>(u"missing"); }).kind(), JsonError::Kind::KeyNotFound);
    EXPECT_EQ(errorOf([&] { in.require<QString>(u"n"); }).kind(), JsonError::Kind::ValueNotFound);
    EXPECT_EQ(errorOf([&] { in.require<QString>(u"d"); }).kind(), JsonError::Kind::TypeMismatch);
    EXPECT_EQ(errorOf([&] { in.require<qint64>(u"f"); }).kind(), JsonError::Kind::TypeMismatch);
    EXPECT_EQ(errorOf([&] { in.require<bool>(u"i"); }).kind(), JsonError::Kind::TypeMismatch);

    // Defaults and optionals cover absence and null only, never a wrong type.
    EXPECT_EQ(in.valueOr<QString>(u"missing", QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(in.valueOr<QString>(u"n", QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_FALSE(in.optional<double>(u"n").has_value());
    EXPECT_FALSE(in.optional<double>(u"missing").has_value());
    EXPECT_EQ(errorOf([&] { in.valueOr<QString>(u"b", {}); }).kind(), JsonError::Kind::TypeMismatch);
    EXPECT_EQ(errorOf([&] { in.optional<double>(u"s"); }).kind(), JsonError::Kind::TypeMismatch);
}

TEST(JsonReader, NamesTheFailingKeyPath)
{
    const QJsonObject o =
        test::jsonObject(R"({"id":"a","date":"2024-01-01","merchant":"m","category":"c","method":"Card",
        "amount":-1,"status":"Posted","deductible":false,"payments":[{"method":"Cash"},{"id":"p","method":7}]})");
    const JsonError e = errorOf([&] { Transaction::fromJson(o); });
    EXPECT_EQ(e.kind(), JsonError::Kind::TypeMismatch);
    // The path grows while descending. The first payment is valid and the second has a number for
    // method, so the error names index 1 and the key under it.
    EXPECT_EQ(e.path(), QStringLiteral("payments[1].method"));
    EXPECT_TRUE(e.message().contains(QStringLiteral("payments[1].method")));
}

TEST(JsonReader, NullInsideAnArrayIsAMissingValue)
{
    const QJsonObject o = test::jsonObject(R"({"a":["x",null]})");
    // Every list element is required, so the null second element fails with its index in the path.
    const JsonError e = errorOf([&] { JsonReader(o).require<QList<QString>>(u"a"); });
    EXPECT_EQ(e.kind(), JsonError::Kind::ValueNotFound);
    EXPECT_EQ(e.path(), QStringLiteral("a[1]"));
}

TEST(JsonReader, Base64IsStrict)
{
    const QJsonObject o = test::jsonObject(R"({"ok":"AAEC","bad":"**not base64**"})");
    const JsonReader in(o);
    EXPECT_EQ(in.require<QByteArray>(u"ok"), QByteArray("\x00\x01\x02", 3));
    EXPECT_EQ(errorOf([&] { in.require<QByteArray>(u"bad"); }).kind(), JsonError::Kind::DataCorrupted);
}

TEST(JsonReader, LargeIntegersStayExact)
{
    // A double cannot hold this value exactly, because near 2^63 doubles are 1024 apart. The read
    // must therefore keep integers out of double.
    const qint64 big = std::numeric_limits<qint64>::max() - 7;
    JsonWriter out;
    out.put("n", big);
    const QJsonObject o = out.take();
    EXPECT_EQ(JsonReader(o).require<qint64>(u"n"), big);
}

TEST(JsonWriter, RefusesNonFiniteNumbersNamingTheKey)
{
    for (const double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        Transaction t;
        // Writing stops at the first non-finite number and names where it sits in the record.
        t.lineItems.append(
            TransactionLineItem{QStringLiteral("L"), {}, QStringLiteral("x"), 1, bad, 1, false});
        const JsonError e = errorOf([&] { (void)t.toJson(); });
        EXPECT_EQ(e.kind(), JsonError::Kind::InvalidValue);
        EXPECT_EQ(e.path(), QStringLiteral("lineItems[0].unitPrice"));
    }
    JsonWriter out;
    // The optional overload throws on a present infinite value just as a plain double does.
    EXPECT_THROW(out.put("x", std::optional<double>(std::numeric_limits<double>::infinity())), JsonError);
}

TEST(JsonReader, NumbersOutOfRangeAreRefused)
{
    // Text parsing refuses a number beyond the double range as corrupt. An object built in code
    // can hold infinity, and require<double> refuses it there instead.
    EXPECT_EQ(errorOf([] { JsonReader::parseObject(R"({"big":1e400})"); }).kind(),
              JsonError::Kind::DataCorrupted);
    // An object built in code can still hold one.
    const QJsonObject o{{"big", std::numeric_limits<double>::infinity()}, {"ok", 1e300}};
    const JsonReader in(o);
    EXPECT_EQ(in.require<double>(u"ok"), 1e300);
    EXPECT_THROW(in.require<double>(u"big"), JsonError);
}

TEST(JsonReader, ParseObjectTellsBadTextFromOtherDocuments)
{
    EXPECT_EQ(errorOf([] { JsonReader::parseObject("{\"a\":"); }).kind(), JsonError::Kind::DataCorrupted);
    // Text that does not parse is DataCorrupted, while valid JSON whose top level is not an object
    // is a TypeMismatch.
    EXPECT_EQ(errorOf([] { JsonReader::parseObject("[1]"); }).kind(), JsonError::Kind::TypeMismatch);
    EXPECT_EQ(JsonReader::parseObject(R"({"a":1})").value("a").toInt(), 1);
}

TEST(JsonWriter, TextAndObjectFormsAgree)
{
    const Transaction t =
        Transaction::fromJson(test::jsonObject(R"({"id":"a","date":"2024-01-01","merchant":"M \"Q\"",
        "category":"c","method":"Card","amount":-0.1,"status":"Review","deductible":false,"pinnedFields":["x"],
        "parsedConfidence":{"amount":0.25}})"));
    // The escaped quotes and the nested confidence map exercise escaping and sub-objects. Parsing
    // the direct text must match the tree form exactly.
    EXPECT_EQ(JsonReader::parseObject(JsonWriter::toText(t)), t.toJson());
}
