// The one-pass text reader behind AppData::decode: it must refuse and
// accept exactly what the tree reader does, naming the same key paths.
#include "kestova/model/AppData.h"
#include "kestova/model/JsonReader.h"

#include "common/LedgerFixtures.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace kestova;

namespace {

std::optional<JsonError> decodeError(const QByteArray &json)
{
    try {
        AppData::decode(json);
    } catch (const JsonError &e) {
        return e;
    }
    return std::nullopt;
}

// Ids that are never stored come back fresh on every read.
void takeGeneratedIds(AppData &expected, const AppData &back)
{
    for (qsizetype i = 0; i < expected.invoices.size() && i < back.invoices.size(); ++i)
        for (qsizetype k = 0; k < expected.invoices[i].items.size() && k < back.invoices[i].items.size(); ++k)
            expected.invoices[i].items[k].id = back.invoices[i].items[k].id;
    for (qsizetype i = 0; i < expected.analysisHistory.size() && i < back.analysisHistory.size(); ++i)
        for (qsizetype k = 0;
             k < expected.analysisHistory[i].insights.size() && k < back.analysisHistory[i].insights.size();
             ++k)
            expected.analysisHistory[i].insights[k].id = back.analysisHistory[i].insights[k].id;
}

// A small valid ledger with one transaction, as compact text: the tails
// are added at the end of the transaction, the settings and the root.
QByteArray ledgerWith(const QByteArray &transactionTail, const QByteArray &rootTail = {},
                      const QByteArray &settingsTail = {})
{
    QByteArray settings = QJsonDocument(AppSettings().toJson()).toJson(QJsonDocument::Compact);
    settings.insert(settings.size() - 1, settingsTail);
    return R"({"txns":[{"id":"A","date":"2024-03-05","merchant":"Shop","category":"Office",)"
           R"("method":"Cash","amount":-12.5,"status":"Posted","deductible":true)" +
           transactionTail + R"(}],"subs":[],"budgets":[],"settings":)" + settings + rootTail + "}";
}

} // namespace

TEST(JsonText, DamagedTextIsRefusedNamingWhereItCan)
{
    const QByteArray full = test::generateLedger(40).encode();
    const struct {
        const char *what;
        QByteArray text;
        JsonError::Kind kind;
        const char *path;
    } cases[] = {
        {"truncated", full.left(full.size() / 2), JsonError::Kind::DataCorrupted, ""},
        {"last brace missing", full.chopped(1), JsonError::Kind::DataCorrupted, ""},
        {"text after the document", full + " {}", JsonError::Kind::DataCorrupted, ""},
        {"empty", "", JsonError::Kind::DataCorrupted, ""},
        {"a lone string", R"("ledger")", JsonError::Kind::TypeMismatch, ""},
        {"an array with a bad item", "[1,]", JsonError::Kind::DataCorrupted, ""},
        {"bad UTF-8", ledgerWith(",\"note\":\"caf\xe9\""), JsonError::Kind::DataCorrupted, ""},
        {"cut escape", ledgerWith(R"(,"note":"a\u12")"), JsonError::Kind::DataCorrupted, ""},
        {"malformed value under an unknown key", ledgerWith(R"(,"junk":[1 2])"),
         JsonError::Kind::DataCorrupted, ""},
        {"malformed number under an unknown key", ledgerWith(R"(,"junk":-)"), JsonError::Kind::DataCorrupted,
         ""},
        {"number beyond a double", ledgerWith(R"(,"tip":1e400)"), JsonError::Kind::DataCorrupted,
         "txns[0].tip"},
        {"wrong type deep down",
         ledgerWith(R"(,"lineItems":[{"description":"x","quantity":"2","unitPrice":1,"amount":1}])"),
         JsonError::Kind::TypeMismatch, "txns[0].lineItems[0].quantity"},
        {"required key null", ledgerWith(R"(,"payments":[{"method":null}])"), JsonError::Kind::ValueNotFound,
         "txns[0].payments[0].method"},
        {"required key absent", ledgerWith(R"(,"taxBreakdown":[{"label":"VAT"}])"),
         JsonError::Kind::KeyNotFound, "txns[0].taxBreakdown[0].amount"},
        {"null inside a list", ledgerWith(R"(,"pinnedFields":["a",null])"), JsonError::Kind::ValueNotFound,
         "txns[0].pinnedFields[1]"},
        {"null inside a map", ledgerWith(R"(,"parsedConfidence":{"amount":null})"),
         JsonError::Kind::ValueNotFound, "txns[0].parsedConfidence.amount"},
        {"fraction where an integer belongs",
         ledgerWith({}, R"(,"parserAccuracy":[{"date":1,"fieldsPresented":2.5,"fieldsCorrected":0}])"),
         JsonError::Kind::TypeMismatch, "parserAccuracy[0].fieldsPresented"},
        {"unknown enumeration text", ledgerWith({}, R"(,"vendors":[{"id":"v","name":"n","type":"vendor"}])"),
         JsonError::Kind::DataCorrupted, "vendors[0].type"},
        {"bad Base64", ledgerWith({}, {}, R"(,"logoData":"***")"), JsonError::Kind::DataCorrupted,
         "settings.logoData"},
    };
    for (const auto &c : cases) {
        const auto error = decodeError(c.text);
        ASSERT_TRUE(error) << c.what;
        EXPECT_EQ(error->kind(), c.kind) << c.what << ": " << error->message().toStdString();
        if (*c.path) {
            EXPECT_EQ(error->path(), QLatin1String(c.path)) << c.what;
        }
        // The tree reader refuses the same text too.
        EXPECT_ANY_THROW(AppData::fromJson(JsonReader::parseObject(c.text))) << c.what;
    }
    // Stricter than the tree reader: a raw control character inside a
    // string is not JSON, and none of our writers leaves one.
    EXPECT_EQ(decodeError(ledgerWith(",\"note\":\"a\x01\""))->kind(), JsonError::Kind::DataCorrupted);
}

TEST(JsonText, ReadsWhatTheTreeReaderReads)
{
    AppData data = test::generateLedger(60, 5);
    data.settings.name = QStringLiteral("Quote \" slash / tab \t caf\u00e9 \U0001F600");
    data.settings.logoData = QByteArray("\0\xff logo", 7);
    data.txns[0].note = QString(QChar(0xDC00)); // a lone surrogate
    data.txns[1].note = QStringLiteral("\u20ac \\u0041 \b\f\r");
    data.subs[0].customIntervalMonths = 7;

    // Indented text with keys in sorted order: white space everywhere and
    // keys out of the order the writer puts them.
    const QByteArray indented = QJsonDocument(data.toJson()).toJson(QJsonDocument::Indented);
    for (const QByteArray &text : {data.encode(), indented}) {
        const AppData fromText = AppData::decode(text);
        AppData fromTree = AppData::fromJson(JsonReader::parseObject(text));
        takeGeneratedIds(fromTree, fromText);
        EXPECT_TRUE(fromText == fromTree);
        AppData expected = data;
        takeGeneratedIds(expected, fromText);
        EXPECT_TRUE(fromText == expected);
        EXPECT_EQ(fromText.txns[0].note, data.txns[0].note);
    }

    // Escaped keys, integers written as whole doubles, null optional values
    // and unknown keys of every kind.
    const QByteArray odd = ledgerWith(
        R"(,"\u006eote":"n","taxLabel":"V\qAT","receiptNumber":null,"extra":{"a":[true,null,"\ud800"]})",
        R"(,"parserAccuracy":[{"date":1,"fieldsPresented":3.0,"fieldsCorrected":1e1}])");
    const AppData fromText = AppData::decode(odd);
    EXPECT_EQ(fromText.txns[0].note, QStringLiteral("n"));
    EXPECT_EQ(fromText.txns[0].taxLabel, QStringLiteral("VqAT"));
    EXPECT_FALSE(fromText.txns[0].receiptNumber);
    EXPECT_EQ(fromText.parserAccuracy[0].fieldsPresented, 3);
    EXPECT_EQ(fromText.parserAccuracy[0].fieldsCorrected, 10);
    EXPECT_TRUE(fromText == AppData::fromJson(JsonReader::parseObject(odd)));
}

TEST(JsonText, ADamagedChangeListCostsOnlyTheList)
{
    // The damaged list comes first, so the keys after it must still be read.
    const QByteArray run = R"({"receiptChanges":[{"id":"c","merchant":"m","fieldChanges":[{"field":1}]}],)"
                           R"("id":"R","date":5,"insights":[],"receiptsEnriched":2})";
    const QByteArray text = ledgerWith({}, ",\"analysisHistory\":[" + run + "]");
    const AppData data = AppData::decode(text);
    ASSERT_EQ(data.analysisHistory.size(), 1);
    EXPECT_EQ(data.analysisHistory[0].id, QStringLiteral("R"));
    EXPECT_EQ(data.analysisHistory[0].receiptsEnriched, 2);
    EXPECT_TRUE(data.analysisHistory[0].receiptChanges.isEmpty());

    // Text that is not JSON is never absorbed.
    QByteArray broken = text;
    broken.replace(R"("field":1)", R"("field":1 2)");
    EXPECT_EQ(decodeError(broken)->kind(), JsonError::Kind::DataCorrupted);
}
