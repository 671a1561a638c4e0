/*
 * Tests how AppSettings is read from and written to JSON. The tests cover which keys are required,
 * the defaults for absent or null optional keys, the error kinds and paths for bad input, and
 * round trips of the optional byte fields and connected accounts. requiredOnly holds only the
 * required keys, and each test edits a parsed copy of it.
 */
#include "kestova/model/AppSettings.h"
#include "kestova/model/JsonReader.h"

#include "ModelTestSupport.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace kestova;

namespace {

// The nine required keys. Every other key is absent, so its default applies.
const QByteArray requiredOnly = R"({"name":"Avery","company":"Quinn Studio","email":"a@example.com",
    "currency":"EUR","twoFA":false,"biometric":true,"autoLock":"custom:2:30","startBalance":1500.5,"accounts":[]})";

} // namespace

TEST(AppSettings, RequiredKeysOnlyGiveTheDocumentedDefaults)
{
    // Apart from the fields set below, the result must equal a default-constructed AppSettings.
    const AppSettings s = AppSettings::fromJson(test::jsonObject(requiredOnly));
    AppSettings expected;
    expected.name = QStringLiteral("Avery");
    expected.company = QStringLiteral("Quinn Studio");
    expected.email = QStringLiteral("a@example.com");
    expected.currency = QStringLiteral("EUR");
    expected.biometric = true;
    expected.autoLock = QStringLiteral("custom:2:30");
    expected.startBalance = 1500.5;
    EXPECT_EQ(s, expected);
    EXPECT_EQ(s.logoNameFont, QStringLiteral("System"));
    EXPECT_EQ(s.logoNameFontSize, 17);
    EXPECT_EQ(s.logoReportFontSize, 18);
    EXPECT_EQ(s.logoDisplayHeight, 48);
    EXPECT_EQ(s.defaultTaxRegion, QStringLiteral("US"));
    // Absent optional bytes and sync time stay unset, not empty.
    EXPECT_FALSE(s.logoData || s.avatarData || s.appStoreLastSync);

    // Null defaults like absence; a present empty text stays empty.
    QJsonObject nulls = test::jsonObject(requiredOnly);
    nulls.insert("address", QJsonValue::Null);
    nulls.insert("logoNameFontSize", QJsonValue::Null);
    nulls.insert("defaultTaxRegion", QJsonValue::Null);
    // Null for an optional key gives the same settings as leaving it out.
    EXPECT_EQ(AppSettings::fromJson(nulls), s);
    QJsonObject empties = test::jsonObject(requiredOnly);
    empties.insert("logoNameFont", "");
    empties.insert("defaultTaxRegion", "");
    // A present empty string is kept rather than replaced by the default.
    const AppSettings kept = AppSettings::fromJson(empties);
    EXPECT_TRUE(kept.logoNameFont.isEmpty());
    EXPECT_TRUE(kept.defaultTaxRegion.isEmpty());
}

TEST(AppSettings, FailsOnMissingRequiredKeysAndWrongTypes)
{
    // For a required key, null gives ValueNotFound while absence gives KeyNotFound. "Bank" is
    // rejected as DataCorrupted even with every key present, and the lowercase case fails only for
    // its missing detail.
    const struct {
        const char *key;
        QJsonValue value; // Undefined: remove the key
        JsonError::Kind kind;
    } cases[] = {
        {"name", QJsonValue::Undefined, JsonError::Kind::KeyNotFound},
        {"currency", QJsonValue::Undefined, JsonError::Kind::KeyNotFound},
        {"accounts", QJsonValue::Undefined, JsonError::Kind::KeyNotFound},
        {"twoFA", QJsonValue::Null, JsonError::Kind::ValueNotFound},
        {"logoNameFontSize", "17", JsonError::Kind::TypeMismatch},
        {"logoData", "%%%", JsonError::Kind::DataCorrupted},
        {"accounts",
         QJsonArray{QJsonObject{{"name", "Chase"}, {"detail", "x"}, {"connected", true}, {"type", "Bank"}}},
         JsonError::Kind::DataCorrupted},
        {"accounts", QJsonArray{QJsonObject{{"name", "Chase"}, {"connected", true}, {"type", "bank"}}},
         JsonError::Kind::KeyNotFound},
    };
    for (const auto &c : cases) {
        QJsonObject o = test::jsonObject(requiredOnly);
        if (c.value.isUndefined())
            o.remove(QLatin1String(c.key));
        else
            o.insert(QLatin1String(c.key), c.value);
        try {
            AppSettings::fromJson(o);
            ADD_FAILURE() << "decoded despite " << c.key;
        } catch (const JsonError &e) {
            EXPECT_EQ(e.kind(), c.kind) << c.key;
            // The error path starts with the key, so errors inside accounts name that list first.
            EXPECT_TRUE(e.path().startsWith(QLatin1String(c.key))) << e.path().toStdString();
        }
    }
}

TEST(AppSettings, RoundTripsWithAndWithoutOptionalBytes)
{
    AppSettings s = AppSettings::fromJson(test::jsonObject(requiredOnly));
    QJsonObject written = s.toJson();
    // Unset optional fields are left out, leaving 29 written keys.
    EXPECT_FALSE(written.contains("logoData") || written.contains("avatarData") ||
                 written.contains("appStoreLastSync"));
    EXPECT_EQ(written.size(), 29);

    s.logoData = QByteArray("\x89PNG\r\n\x1a\n\0\xff", 10);
    s.avatarData = QByteArray("jpeg");
    s.appStoreLastSync = QStringLiteral("2025-05-01 10:00");
    s.accounts = {ConnectedAccount{QStringLiteral("Chase"), QStringLiteral("Checking"), true,
                                   ConnectedAccount::Kind::Bank},
                  ConnectedAccount{QStringLiteral("Gmail"), QString(), false, ConnectedAccount::Kind::Mail}};
    written = s.toJson();
    EXPECT_EQ(written.value("logoData").toString(), QString::fromLatin1(s.logoData->toBase64()));
    EXPECT_EQ(AppSettings::fromJson(test::jsonObject(QJsonDocument(written).toJson())), s);

    // Equality compares the content of the byte fields and the order of the accounts.
    AppSettings other = s;
    (*other.avatarData)[0] = 'J';
    EXPECT_NE(other, s);
    other = s;
    std::swap(other.accounts[0], other.accounts[1]);
    EXPECT_NE(other, s);
    // Same identity, not equal.
    ConnectedAccount renamed = s.accounts[0];
    renamed.detail = QStringLiteral("Savings");
    // id() stays the same when detail changes, while equality compares every field.
    EXPECT_EQ(renamed.id(), s.accounts[0].id());
    EXPECT_NE(renamed, s.accounts[0]);
}
