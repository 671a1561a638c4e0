/*
 * Tests how a Transaction is read from JSON and written back. Each required key must fail with its
 * own error kind when absent or null, and null defaults must be told apart from wrong types. The
 * tests cover the status texts, the companion records, and the out-of-line optional values, which
 * a copy shares until it changes one. Most tests start from a base object holding only the
 * required keys, changed through with and checked through failureOf. The rest use the fixture's
 * fullTransaction, where every optional value is set, to test equality, sharing, record size and
 * byte-identical stored text through JsonWriter and JsonReader.
 */
#include "kestova/model/Transaction.h"
#include "kestova/model/JsonReader.h"
#include "kestova/model/JsonWriter.h"

#include "common/LedgerFixtures.h"

#include "ModelTestSupport.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <vector>

using namespace kestova;

namespace {

// Holds only the eight keys that must be present; every other field comes from defaults.
const QByteArray minimalTransaction = R"({"id":"A","date":"2024-03-05","merchant":"Shop","category":"Office",
    "method":"Visa 4242","amount":-12.5,"status":"Posted","deductible":true})";

// Takes the object by value, so every call starts from an unchanged base and returns a copy with
// one key set.
QJsonObject with(QJsonObject o, const QString &key, const QJsonValue &value)
{
    o.insert(key, value);
    return o;
}

// Catches only JsonError; any other exception leaves this function and fails the test.
JsonError::Kind failureOf(const QJsonObject &o)
{
    try {
        Transaction::fromJson(o);
    } catch (const JsonError &e) {
        return e.kind();
    }
    return JsonError::Kind::InvalidValue; // stands for "did not fail"
}

} // namespace

TEST(Transaction, RequiredKeysOnlyGiveDefaultsAndGainDefaultedKeysWhenWritten)
{
    const Transaction t = Transaction::fromJson(test::jsonObject(minimalTransaction));
    EXPECT_EQ(t.id, QStringLiteral("A"));
    EXPECT_EQ(t.amount, -12.5);
    EXPECT_EQ(t.status, Transaction::Status::Posted);
    EXPECT_TRUE(t.deductible);
    EXPECT_TRUE(t.note.isEmpty());
    EXPECT_TRUE(t.payments.isEmpty());
    EXPECT_TRUE(t.lineItems.isEmpty());
    EXPECT_TRUE(t.taxBreakdown.isEmpty());
    EXPECT_TRUE(t.pinnedFields.isEmpty());
    EXPECT_FALSE(t.currencyReviewed);
    EXPECT_FALSE(t.fmNeedsAttention);
    EXPECT_FALSE(t.receiptNumber || t.subtotal || t.rawOCRTokens || t.parsedConfidence ||
                 t.originalParsedFields);

    // Besides the eight given keys, the written form adds seven defaulted ones (payments, note,
    // lineItems, currencyReviewed, taxBreakdown, pinnedFields, fmNeedsAttention), giving 15.
    // Optional values that were absent are not written.
    QStringList keys = t.toJson().keys();
    keys.sort();
    QStringList expected = {"id",           "date",         "merchant",        "category",
                            "method",       "payments",     "amount",          "status",
                            "deductible",   "note",         "lineItems",       "currencyReviewed",
                            "taxBreakdown", "pinnedFields", "fmNeedsAttention"};
    expected.sort();
    EXPECT_EQ(keys, expected);
}

TEST(Transaction, EachRequiredKeyFailsWhenAbsentOrNull)
{
    const QJsonObject base = test::jsonObject(minimalTransaction);
    for (const char *key :
         {"id", "date", "merchant", "category", "method", "amount", "status", "deductible"}) {
        QJsonObject absent = base;
        absent.remove(QLatin1String(key));
        // An absent key and a key holding null fail with different kinds: KeyNotFound and
        // ValueNotFound.
        EXPECT_EQ(failureOf(absent), JsonError::Kind::KeyNotFound) << key;
        EXPECT_EQ(failureOf(with(base, QLatin1String(key), QJsonValue::Null)), JsonError::Kind::ValueNotFound)
            << key;
    }
}

TEST(Transaction, DefaultsCoverNullButNotWrongTypes)
{
    const QJsonObject base = test::jsonObject(minimalTransaction);
    // Null takes the default for a key that has one, but a value of the wrong type fails instead.
    EXPECT_TRUE(Transaction::fromJson(with(base, "note", QJsonValue::Null)).note.isEmpty());
    EXPECT_FALSE(Transaction::fromJson(with(base, "receiptNumber", QJsonValue::Null)).receiptNumber);

    const struct {
        const char *key;
        QJsonValue value;
        JsonError::Kind kind;
    } cases[] = {
        {"note", 3, JsonError::Kind::TypeMismatch},
        {"amount", "12", JsonError::Kind::TypeMismatch},
        {"deductible", 1, JsonError::Kind::TypeMismatch},
        {"status", "posted", JsonError::Kind::DataCorrupted},
        {"status", "Pending", JsonError::Kind::DataCorrupted},
        {"subtotal", "1.0", JsonError::Kind::TypeMismatch},
        {"pinnedFields", "amount", JsonError::Kind::TypeMismatch},
        {"payments", QJsonObject(), JsonError::Kind::TypeMismatch},
        {"parsedConfidence", QJsonArray(), JsonError::Kind::TypeMismatch},
        {"lineItems", QJsonArray{QJsonObject{{"quantity", 1}, {"unitPrice", 1}, {"amount", 1}}},
         JsonError::Kind::KeyNotFound},
        {"rawOCRTokens", QJsonArray{QJsonObject{{"text", "a"}, {"kind", "word"}, {"lineID", 1.5}}},
         JsonError::Kind::TypeMismatch},
    };
    for (const auto &c : cases)
        EXPECT_EQ(failureOf(with(base, QLatin1String(c.key), c.value)), c.kind) << c.key;
}

TEST(Transaction, EveryStatusReadsFromItsExactText)
{
    // Each of the five statuses reads back from its raw text, both directly and inside a
    // transaction.
    for (const auto status : allCases<Transaction::Status>()) {
        EXPECT_EQ(fromRawValue<Transaction::Status>(rawValue(status)), status);
        const QJsonObject o = with(test::jsonObject(minimalTransaction), "status", rawValue(status));
        EXPECT_EQ(Transaction::fromJson(o).status, status);
    }
    EXPECT_EQ(allCases<Transaction::Status>().size(), 5);
    // Text is matched exactly, so uppercase status text does not read.
    EXPECT_FALSE(fromRawValue<Transaction::Status>(u"POSTED"));
}

TEST(Transaction, TokensAbsentDifferFromTokensEmpty)
{
    const QJsonObject base = test::jsonObject(minimalTransaction);
    const Transaction none = Transaction::fromJson(base);
    EXPECT_FALSE(none.toJson().contains("rawOCRTokens"));

    // An empty token array stays set: it reads as an empty list and is written back as [], and it
    // is unequal to an absent one.
    const Transaction empty = Transaction::fromJson(with(base, "rawOCRTokens", QJsonArray()));
    ASSERT_TRUE(empty.rawOCRTokens.has_value());
    EXPECT_TRUE(empty.rawOCRTokens->isEmpty());
    EXPECT_EQ(empty.toJson().value("rawOCRTokens"), QJsonValue(QJsonArray()));
    EXPECT_NE(none, empty);
}

TEST(Transaction, CompanionRecordsApplyTheirDefaults)
{
    const PaymentTender tender = PaymentTender::fromJson(test::jsonObject(R"({"method":"Cash"})"));
    // A tender read without an id gets a generated one of 36 characters. Its absent amount is not
    // written, which leaves only id and method.
    EXPECT_EQ(tender.id.size(), 36);
    EXPECT_FALSE(tender.amount);
    EXPECT_EQ(tender.toJson().keys(), (QStringList{"id", "method"}));
    // The generated id is not stable between reads of the same old data.
    EXPECT_NE(PaymentTender::fromJson(test::jsonObject(R"({"method":"Cash"})")).id, tender.id);

    const TransactionLineItem item = TransactionLineItem::fromJson(
        test::jsonObject(R"({"description":"Pen","quantity":2,"unitPrice":1.5,"amount":3})"));
    EXPECT_EQ(item.id.size(), 36);
    EXPECT_TRUE(item.sku.isEmpty());
    EXPECT_FALSE(item.isNote);

    const OCRToken token =
        OCRToken::fromJson(test::jsonObject(R"({"text":"12.50","kind":"amount","lineID":4})"));
    EXPECT_EQ(token.lineID, 4);
    EXPECT_FALSE(token.value);
    EXPECT_FALSE(token.box);

    // A tax line or a box with a required key missing throws instead of defaulting.
    EXPECT_THROW(TaxLine::fromJson(test::jsonObject(R"({"label":"VAT"})")), JsonError);
    EXPECT_THROW(OCRBox::fromJson(test::jsonObject(R"({"x":0,"y":0,"w":1})")), JsonError);

    // Every field of this record is optional, so an empty object reads as the default record and
    // writes back as empty.
    const ParsedFieldSnapshot snapshot = ParsedFieldSnapshot::fromJson(QJsonObject());
    EXPECT_EQ(snapshot, ParsedFieldSnapshot());
    EXPECT_TRUE(snapshot.toJson().isEmpty());
}

TEST(Transaction, FullRecordRoundTripsThroughText)
{
    const Transaction original = test::fullTransaction(QStringLiteral("T-1"));
    // The round trip goes through compact text, not just through the object.
    const QByteArray text = QJsonDocument(original.toJson()).toJson(QJsonDocument::Compact);
    const Transaction back = Transaction::fromJson(test::jsonObject(text));
    EXPECT_EQ(back, original);

    Transaction changed = back;
    changed.pinnedFields.insert(QStringLiteral("tip"));
    EXPECT_NE(changed, original);
    changed = back;
    (*changed.rawOCRTokens)[0].box->h += 0.01;
    EXPECT_NE(changed, original);
}

// The out-of-line optionals behave as std::optional does, step for step;
// copies share a value until one of them changes it.
TEST(Transaction, OutOfLineOptionalsActAsOptionalsAndCopiesChangeAlone)
{
    SharedOptional<QString> shared;
    std::optional<QString> plain;
    // Compares the two optionals four ways after each step: presence, equality, conversion to
    // std::optional, and value_or.
    const auto same = [&](const char *step) {
        EXPECT_EQ(shared.has_value(), plain.has_value()) << step;
        EXPECT_EQ(shared == plain, true) << step;
        EXPECT_EQ(std::optional<QString>(shared), plain) << step;
        EXPECT_EQ(shared.value_or(QStringLiteral("none")), plain.value_or(QStringLiteral("none"))) << step;
    };
    const std::pair<const char *, std::function<void()>> steps[] = {
        {"absent", [] {}},
        {"a text",
         [&] {
             shared = QStringLiteral("R-17");
             plain = QStringLiteral("R-17");
         }},
        {"an empty text",
         [&] {
             // An empty string is a set value, distinct from absent.
             shared = QString();
             plain = QString();
         }},
        {"written through",
         [&] {
             *shared += QStringLiteral("x");
             *plain += QStringLiteral("x");
         }},
        {"from an optional",
         [&] {
             shared = std::optional<QString>(QStringLiteral("USD"));
             plain = QStringLiteral("USD");
         }},
        {"reset",
         [&] {
             shared.reset();
             plain.reset();
         }},
        {"emplaced",
         [&] {
             shared.emplace(3, QLatin1Char('z'));
             plain.emplace(3, QLatin1Char('z'));
         }},
        {"set absent",
         [&] {
             shared = std::nullopt;
             plain = std::nullopt;
         }},
    };
    for (const auto &[step, apply] : steps) {
        apply();
        same(step);
    }
    // The last step left the value absent, so value() must throw just as std::optional would.
    EXPECT_THROW(static_cast<void>(shared.value()), std::bad_optional_access);

    // A copy shares the value and changes alone, however it is changed.
    Transaction original = test::fullTransaction(QStringLiteral("T-1"));
    const Transaction before = original;
    Transaction copy = original;
    // Changes five out-of-line values in different ways: a member through ->, an element through
    // *, plain assignment, an insert, and a reset.
    copy.originalParsedFields->merchant = QStringLiteral("Other");
    (*copy.rawOCRTokens)[0].text = QStringLiteral("Other");
    copy.rawOCRText = QStringLiteral("other text");
    copy.parsedConfidence->insert(QStringLiteral("merchant"), 0.1);
    copy.currencyCode.reset();
    EXPECT_EQ(original, before);
    EXPECT_NE(copy.originalParsedFields, original.originalParsedFields);
    EXPECT_NE(copy.rawOCRTokens, original.rawOCRTokens);
    EXPECT_NE(copy.rawOCRText, original.rawOCRText);
    EXPECT_NE(copy.parsedConfidence, original.parsedConfidence);
    EXPECT_NE(copy.currencyCode, original.currencyCode);
    // Reading through a copy changes nothing.
    const Transaction &reader = original;
    // Reading through a const reference must not change the shared values.
    EXPECT_EQ(*reader.rawOCRText, *before.rawOCRText);
    EXPECT_EQ(Transaction(original).toJson(), before.toJson());
}

// What a receipt adds lives out of line: the ledger's list moves a small
// record when a transaction in its middle goes (a 200,000-transaction list
// moved over a kilobyte per transaction).
TEST(Transaction, ARecordIsSmallEnoughToMoveCheaply)
{
    // A small record that is relocatable lets QList move records as raw memory when one is taken
    // from the middle.
    EXPECT_LE(sizeof(Transaction), 450u);
    EXPECT_TRUE(QTypeInfo<Transaction>::isRelocatable);
}

// Every optional value counts in equality, set or absent, and a copy holds
// the value itself, not a link to the first record's: a change through the
// copy leaves that value of the original as it was and the other values
// shared, whichever value changes.
TEST(Transaction, EachOptionalValueCountsInEqualityAndIsSharedUntilChanged)
{
    using Change = std::function<void(Transaction &)>;
    // Lists each of the 23 optional values in the same order as places, with a change that differs
    // in kind: assignment, emplace, value() as a reference, appending, adding, or removing an
    // element.
    const std::pair<const char *, Change> changes[] = {
        {"receiptNumber", [](Transaction &t) { t.receiptNumber = QStringLiteral("R-890"); }},
        {"invoiceNumber", [](Transaction &t) { t.invoiceNumber->append(u'8'); }},
        {"subtotal", [](Transaction &t) { *t.subtotal += 0.01; }},
        {"taxAmount", [](Transaction &t) { t.taxAmount = 0.0; }},
        {"taxLabel", [](Transaction &t) { t.taxLabel = QString(); }},
        {"cityTax", [](Transaction &t) { t.cityTax = 0.25; }},
        {"stateTax", [](Transaction &t) { t.stateTax.emplace(2.0); }},
        {"federalTax", [](Transaction &t) { t.federalTax = std::optional<double>(0.75); }},
        {"discount", [](Transaction &t) { t.discount = 2.0; }},
        {"tip", [](Transaction &t) { t.tip.value() = 3.0; }},
        {"tender", [](Transaction &t) { t.tender = 40.0; }},
        {"change", [](Transaction &t) { t.change = 16.25; }},
        {"currencyCode", [](Transaction &t) { t.currencyCode = QStringLiteral("CAD"); }},
        {"taxRegion", [](Transaction &t) { t.taxRegion = QStringLiteral("CA"); }},
        {"originalCurrency", [](Transaction &t) { t.originalCurrency = QStringLiteral("GBP"); }},
        {"originalAmount", [](Transaction &t) { t.originalAmount = -19.0; }},
        {"conversionRate", [](Transaction &t) { t.conversionRate = 1.25; }},
        {"merchantTaxId", [](Transaction &t) { t.merchantTaxId = QStringLiteral("98-7654321"); }},
        {"originalParsedFields", [](Transaction &t) { t.originalParsedFields->amount = 1.0; }},
        {"rawOCRText", [](Transaction &t) { t.rawOCRText->append(u'!'); }},
        {"rawOCRTokens", [](Transaction &t) { t.rawOCRTokens->removeLast(); }},
        {"potentialDuplicateOf", [](Transaction &t) { t.potentialDuplicateOf = QStringLiteral("T-9"); }},
        {"parsedConfidence", [](Transaction &t) { (*t.parsedConfidence)[QStringLiteral("amount")] = 0.5; }},
    };
    const Transaction full = test::fullTransaction(QStringLiteral("T-1"));
    // Where each value lives, read without changing anything.
    const auto places = [](const Transaction &t) {
        // Each address is read through const operator*, so taking it cannot separate a shared
        // value.
        return std::vector<const void *>{&*t.receiptNumber,
                                         &*t.invoiceNumber,
                                         &*t.subtotal,
                                         &*t.taxAmount,
                                         &*t.taxLabel,
                                         &*t.cityTax,
                                         &*t.stateTax,
                                         &*t.federalTax,
                                         &*t.discount,
                                         &*t.tip,
                                         &*t.tender,
                                         &*t.change,
                                         &*t.currencyCode,
                                         &*t.taxRegion,
                                         &*t.originalCurrency,
                                         &*t.originalAmount,
                                         &*t.conversionRate,
                                         &*t.merchantTaxId,
                                         &*t.originalParsedFields,
                                         &*t.rawOCRText,
                                         &*t.rawOCRTokens,
                                         &*t.potentialDuplicateOf,
                                         &*t.parsedConfidence};
    };
    // The two lists must have the same length, so that index i names the same value in both.
    ASSERT_EQ(places(full).size(), std::size(changes));
    const Transaction untouched = full;
    // A copy that has not been changed must point at the very same storage for every value.
    ASSERT_EQ(places(untouched), places(full)) << "a copy shares every value";

    for (std::size_t i = 0; i < std::size(changes); ++i) {
        const auto &[field, change] = changes[i];
        Transaction changed = full;
        change(changed);
        EXPECT_NE(changed, full) << field;
        EXPECT_NE(changed.toJson(), full.toJson()) << field;
        EXPECT_EQ(full, untouched) << field << ": the original kept its value";
        std::vector<const void *> expected = places(full);
        const std::vector<const void *> now = places(changed);
        // Only the changed value moves to new storage; the check after this one requires the other
        // 22 addresses to be unchanged.
        EXPECT_NE(now[i], expected[i]) << field;
        expected[i] = now[i];
        EXPECT_EQ(now, expected) << field << ": the other values are still shared";

        // The same value built apart is equal; absent is not.
        Transaction again = test::fullTransaction(QStringLiteral("T-1"));
        // The same change applied to a separately built record must be equal, so equality compares
        // values, not addresses.
        change(again);
        EXPECT_EQ(again, changed) << field;
        const QString key = QLatin1String(field);
        // Removing the key from the written object and reading it back gives that value absent,
        // which must be unequal and not written.
        Transaction absent = Transaction::fromJson([&] {
            QJsonObject o = full.toJson();
            o.remove(key);
            return o;
        }());
        EXPECT_NE(absent, full) << field;
        EXPECT_FALSE(absent.toJson().contains(key)) << field;
    }
}

// The text a ledger holds for a transaction with every value set: each
// optional value under its key, read back as the same record and written
// again as the same bytes, and the text and the object forms agree, so a
// save rewrites nothing it did not change.
TEST(Transaction, EveryValueSetKeepsItsStoredText)
{
    const Transaction full = test::fullTransaction(QStringLiteral("T-1"));
    // JsonWriter::toText gives the stored bytes, and JsonReader parses them back into an object.
    const QByteArray stored = JsonWriter::toText(full);
    const QJsonObject object = JsonReader::parseObject(stored);
    for (const char *key : {"receiptNumber",
                            "invoiceNumber",
                            "subtotal",
                            "taxAmount",
                            "taxLabel",
                            "cityTax",
                            "stateTax",
                            "federalTax",
                            "discount",
                            "tip",
                            "tender",
                            "change",
                            "currencyCode",
                            "taxRegion",
                            "originalCurrency",
                            "originalAmount",
                            "conversionRate",
                            "merchantTaxId",
                            "originalParsedFields",
                            "rawOCRText",
                            "rawOCRTokens",
                            "potentialDuplicateOf",
                            "parsedConfidence"})
        EXPECT_TRUE(object.contains(QLatin1String(key))) << key;
    // The parsed text and toJson must agree, so both paths write the same form.
    EXPECT_EQ(object, full.toJson());
    EXPECT_EQ(object.value("rawOCRText").toString(), *full.rawOCRText);
    EXPECT_EQ(object.value("subtotal").toDouble(), 21.5);
    const Transaction read = Transaction::fromJson(object);
    EXPECT_EQ(read, full);
    // Compared as std::string so that a failure prints both texts.
    EXPECT_EQ(JsonWriter::toText(read).toStdString(), stored.toStdString());
}
