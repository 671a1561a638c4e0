/*
 * Tests the ledger model's JSON persistence. AppData::empty builds the starting ledger,
 * encode/decode and toJson turn it into text or a JSON object and back, and JsonError reports each
 * failure with a kind and a path. Two helpers build failing inputs: one runs decode and returns
 * the error it throws, the other edits a single top-level key of an encoded document. The tests
 * cover defaults, which changes count as user data, required keys and error paths, round trips,
 * byte-exact stored text, number formatting, front capacity of decoded transaction lists, refusal
 * of non-finite numbers, and purchase marks on invoices in older ledgers.
 */
#include "kestova/model/AppData.h"
#include "kestova/model/JsonReader.h"
#include "kestova/model/JsonWriter.h"

#include "common/LedgerFixtures.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

using namespace kestova;

namespace {

// Returns the JsonError that decode throws for the text. If decode succeeds instead, it records a
// test failure showing the text and returns an InvalidValue error, so a caller that expects
// another kind fails as well.
JsonError decodeFailure(const QByteArray &json)
{
    try {
        AppData::decode(json);
    } catch (const JsonError &e) {
        return e;
    }
    ADD_FAILURE() << "decoded: " << json.toStdString();
    return JsonError(JsonError::Kind::InvalidValue, QString());
}

// Parses the document, removes the key when value is Undefined or sets it otherwise, then
// reserialises compactly. A Null value is written as JSON null, not removed. Input that is not a
// JSON object becomes an empty object, so the result would hold only this key.
QByteArray withKey(const QByteArray &doc, const char *key, const QJsonValue &value)
{
    QJsonObject o = QJsonDocument::fromJson(doc).object();
    if (value.isUndefined())
        o.remove(QLatin1String(key));
    else
        o.insert(QLatin1String(key), value);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace

TEST(AppData, EmptyLedgerHasNineBudgetsAndNoUserData)
{
    const AppData data = AppData::empty();
    QStringList categories;
    // Collecting the categories in order lets one comparison check both the names and their order.
    for (const Budget &b : data.budgets) {
        categories.append(b.category);
        EXPECT_EQ(b.limit, 0);
    }
    EXPECT_EQ(categories, (QStringList{"SaaS & Software", "Cloud & Infra", "Contractors", "Payroll", "Office",
                                       "Marketing", "Hardware", "Travel", "Other"}));
    EXPECT_EQ(data.settings.currency, QStringLiteral("USD"));
    EXPECT_EQ(data.settings.autoLock, QStringLiteral("5 minutes"));
    EXPECT_TRUE(data.settings.name.isEmpty() && data.settings.accounts.isEmpty());
    EXPECT_FALSE(data.lastAnalysisDate);
    EXPECT_TRUE(data.txns.isEmpty() && data.merchantCategories.isEmpty());
    // Nine zero-limit budgets and the default settings do not count as user data.
    EXPECT_FALSE(data.hasUserData());
}

TEST(AppData, HasUserDataCountsOnlyWhatTheUserMade)
{
    // Each case makes one change to a fresh empty ledger and records whether hasUserData must turn
    // true. Records and the settings name count. Budgets, analysis runs, corrections, the company
    // and the merchant category map do not.
    const struct {
        const char *what;
        std::function<void(AppData &)> change;
        bool counts;
    } cases[] = {
        {"transaction", [](AppData &d) { d.txns.append(test::fullTransaction("t")); }, true},
        {"subscription", [](AppData &d) { d.subs.append(Subscription{}); }, true},
        {"invoice", [](AppData &d) { d.invoices.append(Invoice{}); }, true},
        {"vendor", [](AppData &d) { d.vendors.append(Vendor{}); }, true},
        {"product", [](AppData &d) { d.products.append(Product{}); }, true},
        {"import", [](AppData &d) { d.imports.append(ImportRecord{}); }, true},
        {"settings name", [](AppData &d) { d.settings.name = QStringLiteral("Avery"); }, true},
        {"pending duplicate", [](AppData &d) { d.pendingDuplicates.append(PendingDuplicate{}); }, true},
        {"budget",
         [](AppData &d) {
             d.budgets.append(Budget{QStringLiteral("Fun"), 5});
         },
         false},
        {"analysis run", [](AppData &d) { d.analysisHistory.append(AnalysisRun{}); }, false},
        {"correction", [](AppData &d) { d.vendorCorrections.append(VendorCorrection{}); }, false},
        {"company", [](AppData &d) { d.settings.company = QStringLiteral("Quinn"); }, false},
        {"category map", [](AppData &d) { d.merchantCategories.insert("a", "b"); }, false},
    };
    for (const auto &c : cases) {
        // A fresh ledger for each case keeps one change from hiding the effect of another.
        AppData d = AppData::empty();
        c.change(d);
        EXPECT_EQ(d.hasUserData(), c.counts) << c.what;
    }
}

TEST(AppData, FourRequiredKeysAndEmptyDefaultsForTheRest)
{
    // The encoded empty ledger carries every key, including the nine default budgets.
    const QByteArray minimal = AppData::empty().encode();
    // Holds only the four required keys, each with an empty value or default settings.
    const QByteArray onlyRequired = R"({"txns":[],"subs":[],"budgets":[],"settings":)" +
                                    QJsonDocument(AppSettings().toJson()).toJson(QJsonDocument::Compact) +
                                    "}";
    const AppData d = AppData::decode(onlyRequired);
    EXPECT_TRUE(d.budgets.isEmpty()); // the nine defaults exist only in the empty ledger
    EXPECT_TRUE(d.imports.isEmpty() && d.products.isEmpty() && d.invoices.isEmpty() && d.vendors.isEmpty() &&
                d.analysisHistory.isEmpty() && d.vendorCorrections.isEmpty() && d.parserAccuracy.isEmpty() &&
                d.pendingDuplicates.isEmpty() && d.merchantCategories.isEmpty());
    EXPECT_FALSE(d.lastAnalysisDate);
    // A null optional key decodes like an absent one. Because minimal holds the nine budgets, the
    // result equals the empty ledger exactly.
    EXPECT_EQ(AppData::decode(withKey(minimal, "vendors", QJsonValue::Null)), AppData::empty());

    // Removing any one of the four required keys fails with KeyNotFound.
    for (const char *key : {"txns", "subs", "budgets", "settings"})
        EXPECT_EQ(decodeFailure(withKey(minimal, key, QJsonValue::Undefined)).kind(),
                  JsonError::Kind::KeyNotFound)
            << key;
    EXPECT_EQ(decodeFailure("{}").kind(), JsonError::Kind::KeyNotFound);
    // Unparsable text is DataCorrupted. A top-level array, or an object where a list belongs, is
    // TypeMismatch.
    EXPECT_EQ(decodeFailure("not json").kind(), JsonError::Kind::DataCorrupted);
    EXPECT_EQ(decodeFailure("[]").kind(), JsonError::Kind::TypeMismatch);
    EXPECT_EQ(decodeFailure(withKey(minimal, "imports", QJsonObject())).kind(),
              JsonError::Kind::TypeMismatch);
    // An unset lastAnalysisDate is left out of the output, not written as null.
    EXPECT_FALSE(QJsonDocument::fromJson(minimal).object().contains("lastAnalysisDate"));
}

TEST(AppData, OneBadRecordFailsTheWholeLedgerNamingIt)
{
    AppData data = test::generateLedger(50);
    QJsonObject o = data.toJson();
    QJsonArray txns = o.value("txns").toArray();
    QJsonObject t = txns.at(7).toObject();
    // "posted" is a status value decode rejects. The ledger holds 50 generated transactions, and
    // only the eighth is touched.
    t.insert("status", "posted");
    txns.replace(7, t);
    o.insert("txns", txns);
    const JsonError e = decodeFailure(QJsonDocument(o).toJson());
    // The whole decode fails rather than skipping the record, and the error path names the index
    // and the field.
    EXPECT_EQ(e.kind(), JsonError::Kind::DataCorrupted);
    EXPECT_EQ(e.path(), QStringLiteral("txns[7].status"));
}

TEST(AppData, GeneratedLedgerRoundTrips)
{
    AppData data = test::generateLedger(300, 7);
    // Adds a pending duplicate without an invoice, linked to the first transaction, and a merchant
    // category, so these fields also go through the round trip.
    data.pendingDuplicates.append(
        PendingDuplicate{QStringLiteral("r-9"), test::fullTransaction("t-x"), std::nullopt, data.txns[0].id});
    data.merchantCategories.insert(QStringLiteral("blue bottle coffee"), QStringLiteral("Office"));
    ASSERT_TRUE(data.hasUserData());
    const AppData back = AppData::decode(data.encode());

    // Lines of invoices and insight cards get new ids on every read; all
    // else comes back exactly.
    AppData expected = data;
    // Copies the ids that decode regenerated into the expected ledger, so the comparison ignores
    // only those ids.
    for (qsizetype i = 0; i < expected.invoices.size(); ++i)
        for (qsizetype k = 0; k < expected.invoices[i].items.size(); ++k)
            expected.invoices[i].items[k].id = back.invoices[i].items[k].id;
    for (qsizetype i = 0; i < expected.analysisHistory.size(); ++i)
        for (qsizetype k = 0; k < expected.analysisHistory[i].insights.size(); ++k)
            expected.analysisHistory[i].insights[k].id = back.analysisHistory[i].insights[k].id;
    EXPECT_TRUE(back == expected);
    // The category map and the analysis date are also compared on their own.
    EXPECT_EQ(back.merchantCategories, data.merchantCategories);
    EXPECT_EQ(back.lastAnalysisDate, data.lastAnalysisDate);
    // Equal encoded sizes show that the regenerated ids do not change the length of the text.
    EXPECT_EQ(back.encode().size(), data.encode().size());
}

TEST(AppData, EncodedTextMatchesTheObjectForm)
{
    AppData data = test::generateLedger(200, 3);
    // Covers quote, backslash, tab, newline and control-character escapes, two-byte and three-byte
    // characters, and a character outside the basic plane.
    data.settings.name =
        QStringLiteral("Quote \" backslash \\ tab \t nl \n ctl \x01 caf\u00e9 \u20ac \U0001F600");
    data.settings.logoData = QByteArray("\0\xff\x10 bytes", 9);
    data.txns[0].amount = -0.1;
    data.txns[1].amount = 1e-300;
    // 9007199254740993 is 2^53+1, which a double cannot hold, so the value stored is 2^53.
    data.txns[2].amount = 9007199254740993.0;
    data.txns[3].amount = -0.0;
    data.txns[4].amount = 1.7976931348623157e308;
    data.txns[5].note = QString(QChar(0xD800)); // a lone surrogate
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data.encode(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    // Both sides pass through the same parser, so the hand-written encoder must produce the same
    // object that toJson yields.
    EXPECT_EQ(doc.object(), QJsonDocument::fromJson(QJsonDocument(data.toJson()).toJson()).object());
    // The lone surrogate survives encode followed by decode.
    EXPECT_EQ(AppData::decode(data.encode()).txns[5].note, data.txns[5].note);
    EXPECT_EQ(AppData::decode(data.encode()).settings, data.settings);
}

// The stored form is what every ledger file on disk holds: the encoder may
// get faster, never different. Numbers come out as Qt's shortest 'g' form,
// -0 as 0, strings escaped as below (a lone surrogate as its escape).
TEST(AppData, EncodedTextIsTheStoredFormByteForByte)
{
    // Keeps only the first default budget, matching the single budget in the expected text.
    AppData data = AppData::empty();
    data.budgets.resize(1);
    Transaction t = test::fullTransaction(QStringLiteral("t-1"));
    t.pinnedFields = {QStringLiteral("merchant")};
    // 0.1 + 0.2 is 0.30000000000000004. -0.0 is written as 0, 1e-7 as 1e-07, and 1e21 as 1e+21.
    t.amount = 0.1 + 0.2;
    t.subtotal = -0.0;
    t.taxAmount = 1e-7;
    t.cityTax = 1e21;
    t.stateTax = 123456.5;
    t.federalTax = 5e-324;
    t.note = QStringLiteral("\"\\/\t\n\x01 caf\u00e9 \u20ac \U0001F600 ") + QChar(0xD800);
    // Resetting rawOCRTokens leaves its key out. Each removeLast trims its list to what the
    // expected text shows.
    t.rawOCRTokens.reset();
    t.lineItems.removeLast();
    t.payments.removeLast();
    t.taxBreakdown.removeLast();
    data.txns = {t};
    // Logo bytes are stored as base64.
    data.settings.logoData = QByteArray("\0\xff", 2);
    data.merchantCategories.insert(QStringLiteral("blue bottle"), QStringLiteral("Office"));
    // Key order, spacing, number forms and escapes are all fixed, so any change to any of them
    // fails this comparison.
    const QByteArray expected =
        R"json({"txns":[{"id":"t-1","date":"2024-03-05","merchant":"Blue Bottle Coffee","category":"Office","method":"Visa 4242","payments":[{"id":"P-1","method":"Cash","amount":10}],"amount":0.30000000000000004,"status":"Review","deductible":true,"note":"\"\\/\t\n\u0001 café € 😀 \ud800","receiptNumber":"R-889","invoiceNumber":"INV-7","subtotal":0,"taxAmount":1e-07,"taxLabel":"Sales tax","cityTax":1e+21,"stateTax":123456.5,"federalTax":5e-324,"discount":1,"tip":1,"tender":30,"change":6.25,"lineItems":[{"id":"L-1","sku":"SKU1","description":"Latte","quantity":2,"unitPrice":4.5,"amount":9,"isNote":false}],"currencyCode":"USD","taxRegion":"US","originalCurrency":"EUR","originalAmount":-21.9,"conversionRate":1.0844748858447488,"currencyReviewed":true,"merchantTaxId":"12-3456789","taxBreakdown":[{"label":"State","ratePercent":6.25,"amount":1.25}],"originalParsedFields":{"merchant":"Blue Botle","amount":23.75,"date":"2024-03-05","taxBreakdown":[{"label":"Tax","ratePercent":8,"amount":2.25}]},"pinnedFields":["merchant"],"rawOCRText":"BLUE BOTTLE\nLatte 2 x 4.50\nTOTAL 23.75","potentialDuplicateOf":"T-0","parsedConfidence":{"amount":1,"merchant":0.82},"fmNeedsAttention":true}],"subs":[],"budgets":[{"category":"SaaS & Software","limit":0}],"settings":{"name":"","company":"","email":"","address":"","phone":"","title":"","currency":"USD","twoFA":false,"biometric":false,"autoLock":"5 minutes","startBalance":0,"accounts":[],"iCloudSync":false,"logoData":"AP8=","logoName":"","logoNameFont":"System","logoLoginFont":"System","logoInvoiceFont":"System","logoReportFont":"System","logoNameFontSize":17,"logoLoginFontSize":18,"logoInvoiceFontSize":18,"logoReportFontSize":18,"logoDisplayHeight":48,"appStoreSync":false,"appStoreKeyID":"","appStoreIssuerID":"","appStoreVendorNumber":"","appStorePrivateKey":"","defaultTaxRegion":"US"},"imports":[],"products":[],"invoices":[],"vendors":[],"analysisHistory":[],"vendorCorrections":[],"parserAccuracy":[],"pendingDuplicates":[],"merchantCategories":{"blue bottle":"Office"}})json";
    EXPECT_EQ(data.encode(), expected);
}

TEST(AppData, NumbersAreWrittenAsQtWritesTheShortestForm)
{
    // The object text starts with {"x": (5 characters), so the x value runs from index 5 up to the
    // first comma. For 0.5 the text is {"x":0.5,… and mid(5, 8 - 5) gives "0.5".
    const auto written = [](double d) {
        // {"x":…,"y":0,"w":0,"h":0}
        const QByteArray text = JsonWriter::toText(OCRBox{d, 0, 0, 0});
        return text.mid(5, text.indexOf(',') - 5);
    };
    const auto qtForm = [](double d) { return QByteArray::number(d, 'g', QLocale::FloatingPointShortest); };
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.1 + 0.2,
                                  1.0 / 3,
                                  -2.0 / 3,
                                  5e-324,
                                  2.2250738585072014e-308,
                                  1.7976931348623157e308,
                                  -1.7976931348623157e308,
                                  9007199254740993.0,
                                  123456789012345678.0,
                                  1e21,
                                  1e22,
                                  1e23,
                                  1e100,
                                  1e-100,
                                  100000,
                                  123456,
                                  12300000,
                                  123000000,
                                  0.001,
                                  0.0001,
                                  0.000123,
                                  1.5e-5,
                                  -1234.5,
                                  760000000.123456789};
    // Powers of ten from 1e-30 to 1e30, their neighbours one step below and above, and scaled
    // values cover the points where the 'g' form switches between fixed and exponent notation.
    for (int e = -30; e <= 30; ++e) {
        const double p = std::pow(10.0, e);
        values.insert(values.end(),
                      {p, std::nextafter(p, 0.0), std::nextafter(p, 1e300), -1.5 * p, 1.234 * p});
    }
    // A fixed seed makes the sample the same on every run.
    std::mt19937_64 random(75);
    for (int i = 0; i < 20000; ++i) {
        // Random bit patterns read as doubles reach every exponent and subnormals. Non-finite
        // patterns are skipped because the encoder refuses them.
        const std::uint64_t bits = random();
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        if (std::isfinite(d))
            values.push_back(d);
        // Also adds two-decimal amounts: random() % 2000000000 - 1000000000 lies in [-1e9, 1e9),
        // so dividing by 100 gives values in [-1e7, 1e7).
        values.push_back(double(std::int64_t(random() % 2000000000) - 1000000000) / 100.0);
    }
    // ASSERT stops at the first mismatch instead of reporting thousands of them.
    for (const double d : values)
        ASSERT_EQ(written(d), qtForm(d)) << qtForm(d).toStdString();
}

// The ledger adds transactions at the front: read from its text, the list
// keeps room there, so the additions of a session move none of it.
TEST(AppData, ReadTransactionsKeepRoomForAdditionsAtTheFront)
{
    AppData data = AppData::decode(test::generateLedger(3000, 2).encode());
    // Holds the address of the decoded first element, to detect whether the storage moves.
    const Transaction *first = &data.txns.at(0);
    const Transaction added = data.txns.at(1);
    // Prepends exactly as many copies as decode reserved at the front. If the list had to
    // reallocate, the original first element would have a new address.
    for (qsizetype i = 0; i < jsonListFrontRoom<Transaction>; ++i)
        data.txns.prepend(added);
    EXPECT_EQ(&data.txns.at(jsonListFrontRoom<Transaction>), first);
}

TEST(AppData, EncoderRefusesNonFiniteNumbersAnywhere)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        // Each case poisons one numeric field, at a different depth of the ledger, with NaN or an
        // infinity.
        const char *path;
        std::function<void(AppData &)> poison;
    } cases[] = {
        {"txns[3].amount", [&](AppData &d) { d.txns[3].amount = nan; }},
        {"settings.startBalance", [&](AppData &d) { d.settings.startBalance = inf; }},
        {"settings.logoDisplayHeight", [&](AppData &d) { d.settings.logoDisplayHeight = -inf; }},
        {"invoices[0].items[0].rate", [&](AppData &d) { d.invoices[0].items[0].rate = nan; }},
        {"lastAnalysisDate", [&](AppData &d) { d.lastAnalysisDate = inf; }},
        {"subs[1].amount", [&](AppData &d) { d.subs[1].amount = nan; }},
    };
    for (const auto &c : cases) {
        // The cases index txns[3], subs[1] and invoices[0].items[0], so the 20-transaction
        // generated ledger must contain these.
        AppData d = test::generateLedger(20);
        c.poison(d);
        // Both toJson and encode must refuse the value. Only encode's error is then checked for
        // its kind and its path.
        EXPECT_THROW(d.toJson(), JsonError) << c.path;
        try {
            (void)d.encode();
            ADD_FAILURE() << "encoded " << c.path;
        } catch (const JsonError &e) {
            EXPECT_EQ(e.kind(), JsonError::Kind::InvalidValue);
            EXPECT_EQ(e.path(), QLatin1String(c.path));
        }
    }
}

// Ledgers written before receipts' invoices were marked: the invoice a queue
// row or a parked receipt links to, and one numbered as only the import
// numbers invoices and sent to nobody, documents a purchase; the invoices the
// user wrote do not. The mark is stored, so it survives the next write.
TEST(AppData, OlderLedgersReceiptInvoicesAreRecognisedAsPurchases)
{
    // Builds a paid invoice with the given id, number and email, and the same issue, due and paid
    // date.
    const auto invoice = [](const char *id, const char *number, const char *email) {
        Invoice inv;
        inv.id = QString::fromLatin1(id);
        inv.number = QString::fromLatin1(number);
        inv.client = QStringLiteral("Client");
        inv.email = QString::fromLatin1(email);
        inv.issueDate = inv.dueDate = QStringLiteral("2025-06-01");
        inv.status = Invoice::Status::Paid;
        inv.paidDate = inv.issueDate;
        return inv;
    };
    AppData older = AppData::empty();
    // In order: an invoice linked from an import row, one with an import-style number and no
    // email, a user invoice with an email, an import-style number that has an email, and an
    // import-style number one digit longer.
    older.invoices = {invoice("inv-row", "R-100", ""), invoice("inv-orphan", "OCR-4821", ""),
                      invoice("inv-user", "K-7Q2M9X1AB", "ap@northwind.example"),
                      invoice("inv-typed", "OCR-4821", "ap@northwind.example"),
                      invoice("inv-long", "OCR-48210", "")};
    ImportRecord row;
    row.id = QStringLiteral("r-1");
    row.name = QStringLiteral("receipt.pdf");
    row.status = QStringLiteral("Parsed");
    row.linkedTxnId = QStringLiteral("t-1");
    row.linkedInvId = QStringLiteral("inv-row");
    older.imports = {row};
    // The parked receipt's invoice is linked only through the pending duplicate that holds it.
    older.pendingDuplicates = {PendingDuplicate{QStringLiteral("r-2"), test::fullTransaction("t-parked"),
                                                invoice("inv-parked", "OCR-1111", ""),
                                                QStringLiteral("t-1")}};
    // As an older version wrote it: no key for the mark.
    QByteArray stored = older.encode();
    // No invoice has a purchase mark yet, so the text lacks the key, as in older files.
    ASSERT_FALSE(stored.contains("purchaseTxnId"));

    const AppData read = AppData::decode(stored);
    // The row's invoice takes the row's linkedTxnId. The unlinked import-numbered unsent invoice
    // gets an empty mark, which differs from nullopt. The rest stay unmarked.
    const QList<std::optional<QString>> marks = {QStringLiteral("t-1"), QString(), std::nullopt, std::nullopt,
                                                 std::nullopt};
    for (qsizetype i = 0; i < marks.size(); ++i)
        EXPECT_EQ(read.invoices[i].purchaseTxnId, marks[i]) << read.invoices[i].id.toStdString();
    ASSERT_TRUE(read.pendingDuplicates[0].invoice);
    // The parked invoice is marked with the parked transaction's id, not the id in the duplicate's
    // last field.
    EXPECT_EQ(read.pendingDuplicates[0].invoice->purchaseTxnId, QStringLiteral("t-parked"));

    // Once written, the marks come back unchanged from the stored key.
    const AppData again = AppData::decode(read.encode());
    EXPECT_TRUE(read.encode().contains("\"purchaseTxnId\":\"t-1\""));
    for (qsizetype i = 0; i < marks.size(); ++i)
        EXPECT_EQ(again.invoices[i].purchaseTxnId, marks[i]) << again.invoices[i].id.toStdString();
}
