/*
 * Checks the helpers that turn a reading of a receipt into a Transaction's fields: which money and
 * dates count as usable, the value strings and families sent to a model, the retry and regional
 * sentences, the pruning of inconsistent money subfields, and fillFromNelka's merge of a learned
 * parser's reading. Small builders make a reading value, a reading keyed by field and a dated
 * expense transaction. Each test walks a table of cases and tags every failure with the case's
 * name or text. Every case starts from its own copy of a transaction, so no state passes between
 * cases.
 */
#include "kestova/import/ModelAnswer.h"
#include "kestova/metrics/MoneyFormat.h"
#include "kestova/reading/RegionalTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kestova;
using namespace Qt::StringLiterals;
namespace MA = kestova::ModelAnswer;

namespace {

// Non-finite values feed the cases where money must be rejected rather than stored.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// One value of a learned reading. Passing recalled sets userRecalled, which the fill cases below
// treat as strong enough to replace what the rules read and to pin the field, whatever its
// confidence.
nelka::NelkaValue nv(const QString &field, const QString &text, std::optional<double> number,
                     double confidence, bool recalled = false)
{
    nelka::NelkaValue v;
    v.field = field;
    v.text = text;
    v.number = number;
    v.confidence = confidence;
    v.userRecalled = recalled;
    return v;
}

// Builds a reading whose values are keyed by their own field names, the way fillFromNelka looks
// them up.
nelka::NelkaResult result(std::initializer_list<nelka::NelkaValue> values)
{
    nelka::NelkaResult r;
    for (const nelka::NelkaValue &v : values)
        r.values.insert(v.field, v);
    return r;
}

// An expense is stored with a negative amount, so -20 is a 20 purchase. originalParsedFields
// starts as an empty snapshot so the fill test can read the amount fillFromNelka records there.
Transaction txn(const QString &merchant, double amount)
{
    Transaction t;
    t.id = u"t-1"_s;
    t.merchant = merchant;
    t.amount = amount;
    t.date = u"2026-01-10"_s;
    t.originalParsedFields = ParsedFieldSnapshot{};
    t.rawOCRText = u"text"_s;
    return t;
}

// Money is usable only when finite and strictly above zero: 12.5 passes, while zero, negatives,
// NaN, ±infinity and absent values fail. The failure message prints -1 for an absent value.
TEST(ModelAnswerTest, OnlyFiniteAmountsAboveZeroAndRealDaysAreUsable)
{
    for (const auto &[value, usable] : {std::pair{std::optional<double>(12.5), true},
                                        {0.0, false},
                                        {-3.0, false},
                                        {nan, false},
                                        {inf, false},
                                        {-inf, false},
                                        {std::nullopt, false}})
        EXPECT_EQ(MA::usableMoney(value).has_value(), usable) << (value ? *value : -1);
    // Only a real calendar day written as four-digit year, two-digit month and two-digit day is
    // valid. The leap day 2024-02-29 passes; 2026-02-30, month 13, unpadded parts, other orders
    // and a time suffix all fail.
    for (const auto &[text, valid] : {std::pair{"2026-03-04", true},
                                      {"2024-02-29", true},
                                      {"2026-02-30", false},
                                      {"2026-13-01", false},
                                      {"03/04/2026", false},
                                      {"2026-3-4", false},
                                      {"", false},
                                      {"2026-03-04T10:00", false}})
        EXPECT_EQ(MA::validDay(QString::fromUtf8(text)).has_value(), valid) << text;
    // With region US a slashed date is read month first, so 01/10/2026 becomes 2026-01-10.
    // Surrounding blanks are trimmed, and words give no day.
    EXPECT_EQ(MA::dayFromPrintedDate(u"01/10/2026"_s, u"US"_s), u"2026-01-10"_s);
    EXPECT_EQ(MA::dayFromPrintedDate(u" 2026-01-10 "_s, u"US"_s), u"2026-01-10"_s);
    EXPECT_EQ(MA::dayFromPrintedDate(u"tomorrow"_s, u"US"_s), std::nullopt);
}

// The blank merchant, NaN subtotal, zero tax and infinite state tax are all dropped. The amount
// appears under "total" with two decimals (12.5 becomes "12.50"), the date and payment method are
// trimmed, and merchantPhone appears as "phone".
TEST(ModelAnswerTest, ModelValueStringsDropBlankAndUnusableValues)
{
    ParsedReceipt answer;
    answer.merchant = u"  \t "_s;
    answer.amount = 12.5;
    answer.subtotal = nan;
    answer.taxAmount = 0.0;
    answer.stateTax = inf;
    answer.date = u" 2026-01-10\n"_s;
    answer.merchantPhone = u"555-010-0000"_s;
    const QMap<QString, QString> values = MA::fmValueStrings(answer, u" Visa "_s);
    const QMap<QString, QString> expected{{u"total"_s, u"12.50"_s},
                                          {u"date"_s, u"2026-01-10"_s},
                                          {u"paymentMethod"_s, u"Visa"_s},
                                          {u"phone"_s, u"555-010-0000"_s}};
    EXPECT_EQ(values, expected);
}

// With nothing known, all four families are requested. Knowing total, merchant and subtotal still
// requests documentMeta and payment; adding date and paymentMethod empties the request. Vendor
// descriptors map to identity, and "tip" belongs to no family.
TEST(ModelAnswerTest, FamiliesFollowTheirLeadFields)
{
    EXPECT_EQ(MA::familiesToRequest({}).size(), 4);
    EXPECT_EQ(MA::familiesToRequest({u"total"_s, u"merchant"_s, u"subtotal"_s}),
              (FMFamilies{FMFamily::documentMeta, FMFamily::payment}));
    EXPECT_TRUE(MA::familiesToRequest({u"total"_s, u"merchant"_s, u"date"_s, u"paymentMethod"_s}).isEmpty());
    EXPECT_EQ(MA::familyOfValueKey(MA::valueKeyOfDescriptor(u"vendor.name"_s, true)), FMFamily::identity);
    EXPECT_EQ(MA::familyOfValueKey(MA::valueKeyOfDescriptor(u"vendor.phone"_s, true)), FMFamily::identity);
    EXPECT_EQ(MA::familyOfValueKey(u"tip"_s), std::nullopt);
}

// The quote character wraps file names in the expected texts.
TEST(ModelAnswerTest, RetrySummaries)
{
    const QString q = u"\""_s;
    struct Case {
        int recovered;
        QStringList gaveUp;
        QStringList notReceipts;
        QString text;
    };
    for (
        const Case &c : {
            // Nothing recovered, nothing given up and nothing rejected yields an empty summary.
            // The other cases show singular and plural forms, a single file named in quotes,
            // several files given as a count, and clauses joined by a semicolon.
            Case{0, {}, {}, {}},
            Case{1, {}, {}, u"Recovered 1 receipt automatically"_s},
            Case{2,
                 {u"scan1.pdf"_s},
                 {},
                 u"Recovered 2 receipts automatically; couldn't scan "_s + q + u"scan1.pdf"_s + q +
                     u" after 5 tries \u2014 likely a temporary issue, try re-importing it"_s},
            Case{
                0,
                {u"a"_s, u"b"_s, u"c"_s},
                {},
                u"3 receipts couldn't be scanned after 5 tries \u2014 likely temporary, try re-importing them"_s},
            Case{
                0,
                {},
                {u"x.png"_s},
                q + u"x.png"_s + q +
                    u" doesn't look like a receipt \u2014 delete and re-import a clearer copy if that's wrong"_s},
            Case{1,
                 {},
                 {u"a"_s, u"b"_s},
                 u"Recovered 1 receipt automatically; 2 receipts didn't look like valid receipts \u2014 "
                 u"delete "
                 "and re-import clearer copies if that's wrong"_s},
        })
        EXPECT_EQ(MA::retrySummary(c.recovered, c.gaveUp, c.notReceipts), c.text);
}

// US gets its sales-tax label and no currency clause. DE ends its label with the EUR clause and
// then the instruction. An unknown code such as XQ stands as its own label and is followed
// directly by the instruction.
TEST(ModelAnswerTest, RegionalContextShapes)
{
    const QString instruction = u" Apply the same rules above"_s;
    const QString us = MA::regionalContextSentence(u"US"_s);
    EXPECT_TRUE(us.startsWith(u"Regional context: this user's tax region is "_s +
                              ReceiptFieldMapper::regionLabel(u"US"_s) +
                              u" \u2014 sales tax is usually labeled \""_s));
    EXPECT_FALSE(us.contains(u"amounts are typically in"_s));
    const QString de = MA::regionalContextSentence(u"DE"_s);
    EXPECT_TRUE(de.contains(u"\" and amounts are typically in EUR."_s + instruction)) << de.toStdString();
    EXPECT_TRUE(MA::regionalContextSentence(u"XQ"_s).startsWith(
        u"Regional context: this user's tax region is XQ."_s + instruction));
}

// The amount -10 is a 10 expense. Over the cases, a subtotal above the total is dropped, a tax
// equal to the subtotal is dropped, pinned fields stay even when inconsistent, negative and NaN
// values are removed, and a zero tax is kept.
TEST(ModelAnswerTest, MoneySubfieldCheck)
{
    struct Case {
        const char *name;
        double amount;
        std::optional<double> subtotal, tax, cityTax;
        QSet<QString> pinned;
        std::optional<double> wantSubtotal, wantTax, wantCityTax;
    };
    for (const Case &c : {
             Case{"subtotal above total", -10, 12, 10, 0.5, {}, std::nullopt, std::nullopt, 0.5},
             Case{"tax reaches subtotal", -10, 9, 9, std::nullopt, {}, 9, std::nullopt, std::nullopt},
             Case{"both pinned",
                  -10,
                  12,
                  10,
                  std::nullopt,
                  {u"subtotal"_s, u"taxAmount"_s},
                  12,
                  10,
                  std::nullopt},
             Case{"negative subtotal", -10, -5, 1, std::nullopt, {}, std::nullopt, 1, std::nullopt},
             Case{"NaN tax", -10, 9, nan, std::nullopt, {}, 9, std::nullopt, std::nullopt},
             Case{"negative city tax", -10, 9, 1, -0.5, {}, 9, 1, std::nullopt},
             Case{"zero tax stays", -10, 10, 0, std::nullopt, {}, 10, 0, std::nullopt},
         }) {
        Transaction t = txn(u"Cafe"_s, c.amount);
        t.subtotal = c.subtotal;
        t.taxAmount = c.tax;
        t.cityTax = c.cityTax;
        t.pinnedFields = c.pinned;
        MA::checkMoneySubfields(t);
        EXPECT_EQ(t.subtotal, c.wantSubtotal) << c.name;
        EXPECT_EQ(t.taxAmount.has_value(), c.wantTax.has_value()) << c.name;
        if (t.taxAmount && c.wantTax) {
            EXPECT_EQ(*t.taxAmount, *c.wantTax) << c.name;
        }
        EXPECT_EQ(t.cityTax, c.wantCityTax) << c.name;
    }
}

// The cases show that a merchant fills the placeholder at confidence 0.45 but not at 0.39, and is
// trimmed. A recalled merchant replaces and pins at any confidence. A recalled placeholder pins
// without writing. A missing amount, zero or 0.004, is filled with its sign kept, so zero becomes
// -20 from 19.999 and 0.004 becomes 5. A present amount changes only on recall. Non-finite or
// negative totals change and pin nothing. Dates are read for region US even at low confidence.
TEST(ModelAnswerTest, NelkaFillTakesGapsAndRecalledValues)
{
    struct Case {
        const char *name;
        Transaction before;
        nelka::NelkaResult reading;
        QString merchant;
        double amount;
        QString date;
        bool pinsMerchant = false;
        bool pinsAmount = false;
    };
    const Transaction unknown = txn(u"Unknown Merchant"_s, -20);
    const Transaction harbor = txn(u"Harbor Stationers"_s, -10);
    Transaction undated = harbor;
    undated.date.clear();
    Transaction zero = harbor;
    zero.amount = 0;
    Transaction tiny = harbor;
    tiny.amount = 0.004;
    const QString m = u"merchant"_s;
    const QString total = u"total"_s;
    for (const Case &c : {
             Case{"confident merchant fills the placeholder", unknown,
                  result({nv(m, u" Harbor Stationers "_s, {}, 0.45)}), u"Harbor Stationers"_s, -20,
                  u"2026-01-10"_s},
             Case{"unsure merchant does not", unknown, result({nv(m, u"Harbor Stationers"_s, {}, 0.39)}),
                  u"Unknown Merchant"_s, -20, u"2026-01-10"_s},
             Case{"recalled merchant replaces and pins", harbor,
                  result({nv(m, u"Harbor Stationery Co"_s, {}, 0.2, true)}), u"Harbor Stationery Co"_s, -10,
                  u"2026-01-10"_s, true},
             Case{"recalled placeholder is pinned, not written", harbor,
                  result({nv(m, u"Unknown Merchant"_s, {}, 0.9, true)}), u"Harbor Stationers"_s, -10,
                  u"2026-01-10"_s, true},
             Case{"zero amount becomes an expense", zero, result({nv(total, u"19.999"_s, 19.999, 0.6)}),
                  u"Harbor Stationers"_s, -20, u"2026-01-10"_s},
             Case{"present amount stays", harbor, result({nv(total, u"12.00"_s, 12, 0.9)}),
                  u"Harbor Stationers"_s, -10, u"2026-01-10"_s},
             Case{"recalled amount replaces and pins", harbor, result({nv(total, u"12.00"_s, 12, 0.9, true)}),
                  u"Harbor Stationers"_s, -12, u"2026-01-10"_s, false, true},
             Case{"tiny positive amount stays positive", tiny, result({nv(total, u"5.00"_s, 5, 0.9)}),
                  u"Harbor Stationers"_s, 5, u"2026-01-10"_s},
             Case{"NaN total changes nothing, pins nothing", zero,
                  result({nv(total, u"?"_s, nan, 0.9, true)}), u"Harbor Stationers"_s, 0, u"2026-01-10"_s},
             Case{"infinite total changes nothing", zero, result({nv(total, u"?"_s, inf, 0.9)}),
                  u"Harbor Stationers"_s, 0, u"2026-01-10"_s},
             Case{"negative total changes nothing", zero, result({nv(total, u"-4"_s, -4, 0.9)}),
                  u"Harbor Stationers"_s, 0, u"2026-01-10"_s},
             Case{"printed date becomes a day", undated, result({nv(u"date"_s, u"03/04/2026"_s, {}, 0.1)}),
                  u"Harbor Stationers"_s, -10, u"2026-03-04"_s},
             Case{"impossible date is not written", undated,
                  result({nv(u"date"_s, u"2026-02-30"_s, {}, 0.9)}), u"Harbor Stationers"_s, -10, QString()},
         }) {
        // A fresh copy per case, so one case's fill cannot reach the next.
        Transaction t = c.before;
        const MA::NelkaFill fill = MA::fillFromNelka(t, c.reading, u"US"_s);
        EXPECT_EQ(t.merchant, c.merchant) << c.name;
        EXPECT_EQ(t.amount, c.amount) << c.name;
        EXPECT_EQ(t.date, c.date) << c.name;
        EXPECT_EQ(t.pinnedFields.contains(u"merchant"_s), c.pinsMerchant) << c.name;
        EXPECT_EQ(t.pinnedFields.contains(u"amount"_s), c.pinsAmount) << c.name;
        // renamedFrom is set exactly when the merchant text changed.
        EXPECT_EQ(fill.renamedFrom.has_value(), t.merchant != c.before.merchant) << c.name;
        // When the amount changes, both the row text and the recorded original use its magnitude.
        // For example, -20 gives a formatted 20 and originalParsedFields->amount == 20.
        if (t.amount != c.before.amount) {
            EXPECT_EQ(fill.rowAmount, formatMoney(std::abs(c.amount), std::nullopt)) << c.name;
            EXPECT_EQ(t.originalParsedFields->amount, std::abs(c.amount)) << c.name;
        }
    }
}

// The cases show that a merchant fits unless it is shaped like an address, phone, date or bare
// number; digit brands such as "7-11" and "3M" fit. A total needs a number and two decimals unless
// the region, currency or a printed symbol calls for whole units, so "12" fails in MY but fits
// with JPY, and "Rp 45.000" fits even under US. A blank or "KEEP" receipt number fails, as do a
// registration number or a date given as an invoice number.
TEST(ModelAnswerTest, RecalledValuesFitTheirFieldsShape)
{
    struct Case {
        const char *key;
        const char *text;
        std::optional<double> number;
        const char *region;
        const char *currency;
        bool fits;
    };
    for (const Case &c : {
             Case{"merchant", "Harbor Stationers", {}, "MY", nullptr, true},
             Case{"merchant", "SYARIKAT PERNIAGAAN GIN KEE", {}, "MY", nullptr, true},
             Case{"merchant", "7-11", {}, "US", nullptr, true},
             Case{"merchant", "76", {}, "US", nullptr, true},
             Case{"merchant", "3M", {}, "US", nullptr, true},
             Case{"merchant", "7-ELEVEN #33712", {}, "US", nullptr, true},
             Case{"merchant", "LOT 3, JALAN PELABUR 23/1,", {}, "MY", nullptr, false},
             Case{"merchant", "40300 SHAH ALAM, SELANGOR", {}, "MY", nullptr, false},
             Case{"merchant", "TEL: 03-5510 2233", {}, "MY", nullptr, false},
             Case{"merchant", "12/03/2018", {}, "MY", nullptr, false},
             Case{"merchant", "8.20", {}, "MY", nullptr, false},
             Case{"total", "8.20", 8.2, "MY", nullptr, true},
             Case{"total", "RM 1,208.50", 1208.5, "MY", nullptr, true},
             Case{"total", "¥1,234", 1234, "US", "JPY", true},
             Case{"total", "1,234", 1234, "JP", nullptr, true},
             Case{"total", "¥1,234", 1234, "US", nullptr, true},
             Case{"total", "₩15000", 15000, "KR", "KRW", true},
             Case{"total", "Rp 45.000", 45000, "ID", "IDR", true},
             Case{"total", "45.000", 45000, "ID", nullptr, true},
             Case{"total", "Rp. 45.000", 45000, "ID", "IDR", true},
             Case{"total", "Rp. 45.000", 45000, "US", nullptr, true},
             Case{"total", "45.000,-", 45000, "ID", "IDR", true},
             Case{"total", "45.000,-", 45000, "US", "USD", false},
             Case{"total", "12", 12, "MY", nullptr, false},
             Case{"total", "15000", 15000, "US", "USD", false},
             Case{"total", "1.5", 1.5, "MY", nullptr, false},
             Case{"total", "12", 12, "JP", "JPY", true},
             Case{"total", "8.20", {}, "MY", nullptr, false},
             Case{"tax", "0,46", 0.46, "MY", nullptr, true},
             Case{"date", "12/03/2018", {}, "MY", nullptr, true},
             Case{"date", "03-5510 2233", {}, "MY", nullptr, false},
             Case{"receiptNumber", "R-77", {}, "MY", nullptr, true},
             Case{"receiptNumber", " ", {}, "MY", nullptr, false},
             Case{"receiptNumber", "KEEP", {}, "MY", nullptr, false},
             Case{"invoiceNumber", "654321-K", {}, "MY", nullptr, false},
             Case{"invoiceNumber", "20.11.2019", {}, "DE", nullptr, false},
             Case{"phone", "03-7788 9900", {}, "MY", nullptr, true},
             Case{"phone", "20- 11- 2019", {}, "MY", nullptr, false},
         }) {
        // An absent currency in the table becomes nullopt, so only the region and the text's own
        // symbol decide the units.
        const std::optional<QString> currency =
            c.currency ? std::optional<QString>(QString::fromLatin1(c.currency)) : std::nullopt;
        EXPECT_EQ(
            MA::recallFitsField(QString::fromUtf8(c.key),
                                nv(QString::fromUtf8(c.key), QString::fromUtf8(c.text), c.number, 0.9, true),
                                QString::fromLatin1(c.region), currency),
            c.fits)
            << c.key << " " << c.text << " " << c.region;
    }
}

// A recall that landed on another line of a receipt laid out alike (the
// address for the name, a quantity for the total) neither replaces what the
// rules read nor guards the field; one of the field's shape still does.
TEST(ModelAnswerTest, OnlyRecallsOfTheFieldsShapeReplaceWhatTheRulesRead)
{
    // A recall from another shop laid out alike lands on the address and on a figure without
    // decimals. Neither fits its field, so the rules' name and -8.20 stay and nothing is pinned.
    Transaction t = txn(u"Sunrise Bakery"_s, -8.20);
    MA::fillFromNelka(t,
                      result({nv(u"merchant"_s, u"LOT 3, JALAN PELABUR 23/1,"_s, {}, 0.95, true),
                              nv(u"total"_s, u"12"_s, 12, 0.95, true)}),
                      u"MY"_s);
    EXPECT_EQ(t.merchant, u"Sunrise Bakery"_s);
    EXPECT_EQ(t.amount, -8.20);
    EXPECT_TRUE(t.pinnedFields.isEmpty());

    // The fit test guards recalls only: a confident reading fills a missing
    // name, recalled or not, and an unfitting recall pins nothing.
    for (const bool recalled : {false, true}) {
        Transaction unknown = txn(u"Unknown Merchant"_s, -8.20);
        MA::fillFromNelka(unknown,
                          result({nv(u"merchant"_s, u"LOT 3, JALAN PELABUR 23/1,"_s, {}, 0.95, recalled)}),
                          u"MY"_s);
        EXPECT_EQ(unknown.merchant, u"LOT 3, JALAN PELABUR 23/1,"_s) << recalled;
        EXPECT_TRUE(unknown.pinnedFields.isEmpty()) << recalled;
    }

    // Recalls that fit both fields replace what the rules read and pin the two fields.
    Transaction same = txn(u"Harbor"_s, -20);
    MA::fillFromNelka(same,
                      result({nv(u"merchant"_s, u"HARBOR STATIONERS SDN BHD"_s, {}, 0.95, true),
                              nv(u"total"_s, u"15.40"_s, 15.4, 0.95, true)}),
                      u"MY"_s);
    EXPECT_EQ(same.merchant, u"HARBOR STATIONERS SDN BHD"_s);
    EXPECT_EQ(same.amount, -15.40);
    EXPECT_EQ(same.pinnedFields, (QSet<QString>{u"merchant"_s, u"amount"_s}));

    // The recalled line is written as the rules write a name: its
    // registration number and a company form damaged by recognition would
    // otherwise replace, and pin, the right name read by the rules.
    for (const auto &[name, line] :
         {std::pair{u"GARDENIA BAKERIES (KL) SDN BHD"_s, u"GARDENIA BAKERIES (KL) SDN BHD (139386 X)"_s},
          std::pair{u"99 SPEED MART S/B"_s, u"99 SPEED MART S/B (519537-X)"_s},
          std::pair{u"BOOK TA .K(TAMAN DAYA) SDN BHD"_s, u"BOOK TA .K(TAMAN DAYA) SDN BND"_s}}) {
        // After cleaning, the recalled line equals the name the rules read. For example,
        // "(519537-X)" is stripped and "SDN BND" is read as "SDN BHD", so nothing is renamed, but
        // the field is still pinned.
        Transaction registered = txn(name, -20.21);
        const MA::NelkaFill fill =
            MA::fillFromNelka(registered, result({nv(u"merchant"_s, line, {}, 0.95, true)}), u"MY"_s);
        EXPECT_EQ(registered.merchant, name);
        EXPECT_FALSE(fill.renamedFrom) << line.toStdString();
        EXPECT_TRUE(registered.pinnedFields.contains(u"merchant"_s));
    }
}

// The learned parser's numbers and phone are taken only in their own
// shape: it may read the shop's registration number or a date as the
// document's number, and a date, an item code or a tax number as the phone.
TEST(ModelAnswerTest, LearnedNumbersAndPhonesKeepTheirShape)
{
    struct Number {
        const char *text;
        bool written;
    };
    // Each text is offered as both invoice and receipt number, and both must get the same verdict.
    // Mixed letter and digit codes are written. Registration numbers, in any bracketing or with a
    // prefix or a trailing dot, are not, and neither are a slashed date or "KEEP".
    for (const Number &n :
         {Number{"OR-20191120-0042", true}, Number{"88/1024/T07", true}, Number{"654321-K", false},
          Number{"(654321 K)", false}, Number{"JM0654321-T", false}, Number{"654321-K.", false},
          Number{"20/11/2019", false}, Number{"KEEP", false}}) {
        Transaction t = txn(u"Harbor Stationers"_s, -10);
        const QString text = QString::fromUtf8(n.text);
        MA::fillFromNelka(
            t, result({nv(u"invoiceNumber"_s, text, {}, 0.9), nv(u"receiptNumber"_s, text, {}, 0.9)}),
            u"MY"_s);
        EXPECT_EQ(t.invoiceNumber.has_value(), n.written) << n.text;
        EXPECT_EQ(t.receiptNumber.has_value(), n.written) << n.text;
    }

    struct Phone {
        const char *text;
        bool taken;
    };
    for (const Phone &p : {
             Phone{"03-7788 9900", true},
             Phone{"+60 12-345 6789", true},
             Phone{"(555) 010-4242", true},
             Phone{"Tel: 04-555 0142", true},
             Phone{"20- 11- 2019", false},          // a date written with blanks
             Phone{"2019-11-20", false},            // a date, year first
             Phone{"880100200300- 7", false},       // an item code
             Phone{"8801002003007", false},         // a barcode
             Phone{"000777888999", false},          // a tax number in one run
             Phone{"GST ID: 010-7788-9900", false}, // labelled as a tax number
             Phone{"Co. Reg. No: 654321-K", false}, // a registration number
             Phone{"ABN 51 824 753 556", false},    // a region's tax identifier
             Phone{"123-45-67890", false},          // another region's
             Phone{"Tel :", false},
             Phone{"47301", false},
             Phone{"1001000001 70-", false},
             Phone{"1 8.90 8.90", false}, // a row of figures
             Phone{"+60 (0)3-1234 5678", true},
             Phone{"(+91) 80 2345 6789", true},
             Phone{"BILL NO: 0123 4567", false}, // a document's number
         }) {
        // nelkaContactText returns text only when the reading is phone-shaped. Local,
        // international, bracketed and "Tel:"-labelled numbers pass; a label alone or a short
        // postcode-like run does not.
        EXPECT_EQ(
            MA::nelkaContactText(u"phone"_s, result({nv(u"phone"_s, QString::fromUtf8(p.text), {}, 0.9)}))
                .has_value(),
            p.taken)
            << p.text;
    }
}

// A pinned date stays empty even against a confident recall. A subtotal at confidence 0.49 is not
// written. With an amount of -0.004 the transaction is flagged for attention.
TEST(ModelAnswerTest, NelkaFillGuardsPinnedFieldsAndFlagsAttention)
{
    Transaction t = txn(u"Harbor Stationers"_s, -0.004);
    t.pinnedFields = {u"date"_s};
    t.date.clear();
    MA::fillFromNelka(t,
                      result({nv(u"date"_s, u"2026-03-04"_s, {}, 0.9, true),
                              nv(u"subtotal"_s, u"8.50"_s, 8.5, 0.49), nv(u"tax"_s, u"0.50"_s, 0.5, 0.5)}),
                      u"US"_s);
    EXPECT_EQ(t.date, QString());
    EXPECT_TRUE(t.pinnedFields.contains(u"date"_s));
    EXPECT_FALSE(t.subtotal);
    EXPECT_TRUE(t.fmNeedsAttention);

    // At -0.005 with an empty reading, no attention flag is raised.
    Transaction ok = txn(u"Harbor Stationers"_s, -0.005);
    MA::fillFromNelka(ok, {}, u"US"_s);
    EXPECT_FALSE(ok.fmNeedsAttention);
}

} // namespace
