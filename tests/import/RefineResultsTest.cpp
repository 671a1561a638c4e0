/*
 * Tests the refine step that merges a parsed receipt reading into a transaction under review,
 * along with the change summary and the attention check used on its results. `reviewed()` builds
 * one fixed transaction and `reading()` one fixed reading. `applied` calls `RR::apply` with a
 * fresh id counter and a fixed today of 2026-03-20, so ids and the date limit repeat from run to
 * run. Each test edits copies of these fixtures and checks which fields the reading replaces and
 * which stay. It also checks what the Applied result reports: row text, vendor link,
 * contradiction, and the compared values.
 */
#include "kestova/import/RefineResults.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace kestova;
using namespace Qt::StringLiterals;
namespace RR = kestova::RefineResults;

namespace {

// A review-status expense with subtotal, tax, one line item and stored OCR text, and no pins, so
// every field can be seen to change or stay.
Transaction reviewed()
{
    Transaction t;
    t.id = u"t-1234ABCD"_s;
    t.merchant = u"Corner Cafe"_s;
    t.amount = -10.80;
    t.category = u"Meals"_s;
    t.method = u"Cash"_s;
    t.date = u"2026-01-10"_s;
    t.status = Transaction::Status::Review;
    t.subtotal = 10.0;
    t.taxAmount = 0.8;
    t.taxLabel = u"Sales Tax"_s;
    t.currencyCode = u"USD"_s;
    t.lineItems = {TransactionLineItem{u"old"_s, {}, u"Coffee"_s, 1, 10, 10, false}};
    t.rawOCRText = u"OLD TEXT"_s;
    // Set to an empty list rather than nullopt, so the nullopt seen after apply shows that the
    // tokens argument replaced it.
    t.rawOCRTokens = QList<OCRToken>{};
    return t;
}

// Differs from `reviewed()` in every field it sets. The amount has three decimals, so the rounding
// to cents is visible after apply.
ParsedReceipt reading()
{
    ParsedReceipt p;
    p.merchant = u"Greenleaf Market"_s;
    p.amount = 23.456;
    p.category = u"Groceries"_s;
    // Apply is expected to give these payments fresh ids and join their methods as "Visa + Cash".
    p.payments = {ParsedPayment{u"Visa"_s, 20.0}, ParsedPayment{u"Cash"_s, 3.46}};
    p.date = u"2026-03-14"_s;
    p.documentNotes = u"Thanks"_s;
    p.receiptNumber = u"R-77"_s;
    p.taxAmount = 1.5;
    p.currencyCode = u"EUR"_s;
    p.taxRegion = u"DE"_s;
    return p;
}

// The count lives in a shared_ptr, so copies of the lambda share one sequence: "id-1", then
// "id-2". Each call to counter() starts a new sequence.
std::function<QString()> counter()
{
    auto n = std::make_shared<int>(0);
    return [n] { return u"id-"_s + QString::number(++*n); };
}

// The defaults fix the OCR text and the day the date limit is counted from. Each call gets its own
// counter, so payment ids start at id-1.
RR::Applied applied(const Transaction &before, const ParsedReceipt &p, const QString &text = u"NEW TEXT"_s,
                    std::optional<QList<OCRToken>> tokens = std::nullopt,
                    const QString &today = u"2026-03-20"_s)
{
    return RR::apply(before, p, text, tokens, counter(), today);
}

} // namespace

// A reading is never dated later than tomorrow: a year read decades ahead
// leaves the date as it was.
TEST(RefineResultsTest, ADateLaterThanTomorrowIsNotTaken)
{
    // Today is 2026-03-20, so tomorrow is 2026-03-21. The 2078 and 2026-03-22 readings leave the
    // stored 2026-01-10, while 2026-03-21 is taken.
    const std::pair<const char *, const char *> dates[] = {
        {"2078-03-14", "2026-01-10"}, {"2026-03-22", "2026-01-10"}, {"2026-03-21", "2026-03-21"}};
    for (const auto &[read, kept] : dates) {
        ParsedReceipt p = reading();
        p.date = QString::fromLatin1(read);
        EXPECT_EQ(applied(reviewed(), p).txn.date, QString::fromLatin1(kept)) << read;
    }
}

TEST(RefineResultsTest, UnpinnedFieldsTakeTheReading)
{
    Transaction before = reviewed();
    before.amount = 10.80; // income under review becomes an expense
    const RR::Applied a = applied(before, reading());
    const Transaction &t = a.txn;
    EXPECT_EQ(t.merchant, u"Greenleaf Market"_s);
    // 23.456 rounds to 23.46 and is stored negative, as an expense, even though the amount before
    // was positive.
    EXPECT_DOUBLE_EQ(t.amount, -23.46);
    EXPECT_EQ(t.category, u"Groceries"_s);
    EXPECT_EQ(t.method, u"Visa + Cash"_s);
    ASSERT_EQ(t.payments.size(), 2);
    EXPECT_EQ(t.payments[0].id, u"id-1"_s);
    EXPECT_EQ(t.payments[1].method, u"Cash"_s);
    EXPECT_EQ(t.date, u"2026-03-14"_s);
    EXPECT_EQ(t.note, u"Thanks"_s);
    EXPECT_EQ(t.receiptNumber, u"R-77"_s);
    EXPECT_EQ(t.subtotal, std::nullopt); // cleared: the reading has none
    EXPECT_EQ(t.taxAmount, 1.5);
    EXPECT_EQ(t.taxLabel, u"Sales Tax"_s); // kept: the reading has none
    // The reading has no line items, so the old "Coffee" item is dropped rather than kept.
    EXPECT_TRUE(t.lineItems.isEmpty());
    EXPECT_EQ(t.currencyCode, u"EUR"_s);
    EXPECT_EQ(t.taxRegion, u"DE"_s);
    EXPECT_EQ(t.status, Transaction::Status::Review);
    EXPECT_EQ(t.rawOCRText, u"NEW TEXT"_s);
    // The tokens argument was nullopt, and that replaces the stored empty list.
    EXPECT_EQ(t.rawOCRTokens, std::nullopt);
    EXPECT_EQ(a.rowMerchant, u"Greenleaf Market"_s);
    EXPECT_EQ(a.rowAmount, u"$23.46"_s); // in the currency held before rule 17
    // Expected where a new, unpinned merchant name is written; the pinned-merchant and placeholder
    // cases below expect false.
    EXPECT_TRUE(a.linkVendor);
    EXPECT_FALSE(a.contradicted);
}

TEST(RefineResultsTest, OneItemPerItemRead)
{
    // The reading decides what is an item: every row it gives is kept, as read.
    ParsedReceipt p = reading();
    // With no tax, the amount of 10 matches the items' 3 + 7. The later steps break that match to
    // show the items are written anyway.
    p.amount = 10.0;
    p.taxAmount.reset();
    p.lineItems = {ParsedLineItem{std::nullopt, u"Tea"_s, 2, 1.5, 3, false},
                   ParsedLineItem{std::nullopt, u"Chicken tender"_s, 1, 7, 7, false}};
    const RR::Applied adds = applied(reviewed(), p);
    ASSERT_EQ(adds.txn.lineItems.size(), 2);
    EXPECT_EQ(adds.txn.lineItems[0].description, u"Tea"_s);
    EXPECT_EQ(adds.txn.lineItems[0].quantity, 2);
    EXPECT_EQ(adds.txn.lineItems[0].unitPrice, 1.5);
    EXPECT_EQ(adds.txn.lineItems[1].description, u"Chicken tender"_s);

    // Items that do not come to the receipt's figures, or a reading without a
    // total, still give their items.
    p.lineItems.removeLast();
    // With the 7.00 item removed, the single 3.00 item no longer comes to the 10.00 amount, yet it
    // is still written.
    EXPECT_EQ(applied(reviewed(), p).txn.lineItems.size(), 1);
    p.amount.reset();
    EXPECT_EQ(applied(reviewed(), p).txn.lineItems.size(), 1);
}

TEST(RefineResultsTest, EmptyPlaceholderAndUnusableValuesWriteNothing)
{
    // Only a placeholder merchant is read. Each case adds an amount that apply must reject:
    // absent, zero, negative, NaN or infinite.
    ParsedReceipt p;
    p.merchant = u"Unknown Merchant"_s;
    struct Case {
        const char *name;
        std::optional<double> amount;
    } cases[] = {{"none", std::nullopt},
                 {"zero", 0.0},
                 {"negative", -4.0},
                 {"nan", std::numeric_limits<double>::quiet_NaN()},
                 {"infinite", std::numeric_limits<double>::infinity()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        p.amount = c.amount;
        p.date = u"14/03/2026"_s; // not a day key
        // An empty OCR text is passed on purpose.
        const RR::Applied a = applied(reviewed(), p, QString());
        EXPECT_EQ(a.txn.merchant, u"Corner Cafe"_s);
        // The stored -10.80 survives every case, so only a finite amount above zero counts as
        // read.
        EXPECT_DOUBLE_EQ(a.txn.amount, -10.80);
        EXPECT_EQ(a.txn.category, u"Meals"_s);
        EXPECT_EQ(a.txn.date, u"2026-01-10"_s);
        EXPECT_EQ(a.txn.rawOCRText, u"OLD TEXT"_s); // an empty text keeps the stored one
        // With nothing written there is no row text to show and no vendor link.
        EXPECT_FALSE(a.rowMerchant || a.rowAmount || a.linkVendor);
    }
}

TEST(RefineResultsTest, PinsGuardTheirFieldsAndReportContradictions)
{
    struct Case {
        const char *name;
        QSet<QString> pins;
        std::optional<double> readAmount;
        bool settledCurrency;
        bool contradicted;
    } cases[] = {
        {"pinned amount read differently", {u"amount"_s}, 23.0, false, true},
        {"pinned amount read alike", {u"amount"_s}, 10.80, false, false},
        {"pinned merchant, reading names another", {u"merchant"_s}, 10.80, false, true},
        {"converted amount is not contradicted", {u"amount"_s}, 99.0, true, false},
        {"nothing pinned", {}, 23.0, false, false},
    };
    // The fourth case pins the amount and also marks the currency reviewed. A differing 99 then
    // reports no contradiction, as its name says.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Transaction before = reviewed();
        before.pinnedFields = c.pins;
        before.currencyReviewed = c.settledCurrency;
        ParsedReceipt p = reading();
        p.amount = c.readAmount;
        // Unless merchant is the pinned field, the reading repeats the stored merchant, so only a
        // pinned field can disagree.
        if (!c.pins.contains(u"merchant"_s))
            p.merchant = before.merchant;
        const RR::Applied a = applied(before, p);
        EXPECT_EQ(a.contradicted, c.contradicted);
        // A pinned amount or a reviewed currency keeps the stored -10.80, whatever was read.
        if (c.pins.contains(u"amount"_s) || c.settledCurrency) {
            EXPECT_DOUBLE_EQ(a.txn.amount, -10.80);
        }
        if (c.pins.contains(u"merchant"_s)) {
            EXPECT_EQ(a.txn.merchant, u"Corner Cafe"_s);
            EXPECT_FALSE(a.linkVendor);
            // fromReading and fromBefore hold the read and stored values of each pinned field that
            // was compared.
            EXPECT_EQ(a.fromReading.merchant, u"Greenleaf Market"_s);
            EXPECT_EQ(a.fromBefore.merchant, u"Corner Cafe"_s);
        }
        // Only pinned fields take part in the comparison.
        EXPECT_EQ(a.fromReading.category, std::nullopt);
        // The reading's EUR does not replace a currency already marked reviewed.
        if (c.settledCurrency) {
            EXPECT_EQ(a.txn.currencyCode, u"USD"_s);
        }
    }
}

TEST(RefineResultsTest, PinnedMethodKeepsPaymentsAndPinnedItemsStay)
{
    Transaction before = reviewed();
    // Three pins; the reading has payments, one item and no subtotal, so each pin has something to
    // guard against.
    before.pinnedFields = {u"method"_s, u"lineItems"_s, u"subtotal"_s};
    ParsedReceipt p = reading();
    p.lineItems = {ParsedLineItem{std::nullopt, u"Tea"_s, 1, 3, 3, false}};
    const RR::Applied a = applied(before, p);
    // With method pinned, the stored "Cash" stays and the reading's two payments are not written,
    // which leaves payments empty.
    EXPECT_EQ(a.txn.method, u"Cash"_s);
    EXPECT_TRUE(a.txn.payments.isEmpty());
    ASSERT_EQ(a.txn.lineItems.size(), 1);
    EXPECT_EQ(a.txn.lineItems[0].description, u"Coffee"_s);
    EXPECT_EQ(a.txn.subtotal, 10.0);
    // Pinned subtotal read as none, method read as "Visa + Cash": both contradict.
    EXPECT_EQ(a.fromReading.subtotal, std::nullopt);
    EXPECT_EQ(a.fromBefore.subtotal, 10.0);
    EXPECT_EQ(a.fromReading.method, u"Visa + Cash"_s);
    EXPECT_TRUE(a.contradicted);
}

TEST(RefineResultsTest, ChangesListWhatTheUserSees)
{
    const Transaction before = reviewed();
    // Each case edits a copy of the fixture. `expected` lists a label with old and new display
    // text for each visible field, and `shownAs` is the name the change is listed under.
    struct Case {
        const char *name;
        std::function<void(Transaction &)> edit;
        QList<ReceiptChange::FieldChange> expected;
        QString shownAs;
    } cases[] = {
        {"nothing visible", [](Transaction &t) { t.note = u"x"_s; }, {}, {}},
        {"subtotal gone",
         [](Transaction &t) { t.subtotal.reset(); },
         {{u"Subtotal"_s, u"$10.00"_s, u"\u2014"_s}},
         u"Corner Cafe"_s},
        {"letter case counts",
         [](Transaction &t) { t.merchant = u"CORNER CAFE"_s; },
         {{u"Merchant"_s, u"Corner Cafe"_s, u"CORNER CAFE"_s}},
         u"CORNER CAFE"_s},
        {"same amount text", [](Transaction &t) { t.amount = -10.801; }, {}, {}},
        {"placeholder merchant, no number",
         [](Transaction &t) {
             t.merchant = u"Unknown Merchant"_s;
             t.amount = -12.5;
             t.category.clear();
         },
         {{u"Merchant"_s, u"Corner Cafe"_s, u"Unknown Merchant"_s},
          {u"Amount"_s, u"$10.80"_s, u"$12.50"_s},
          {u"Category"_s, u"Meals"_s, u"\u2014"_s}},
         u"Receipt t-1234AB"_s},
        {"placeholder merchant with a number",
         [](Transaction &t) {
             t.merchant.clear();
             t.receiptNumber = u"R-9"_s;
             t.cityTax = 0.25;
         },
         {{u"Merchant"_s, u"Corner Cafe"_s, u"\u2014"_s}, {u"City Tax"_s, u"\u2014"_s, u"$0.25"_s}},
         u"Receipt R-9"_s},
    };
    // An empty expected list means changeOf must return nullopt. A note edit is not shown, and
    // neither is an amount of -10.801, which still prints as $10.80.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Transaction after = before;
        c.edit(after);
        // Amounts print unsigned in dollars, so -12.5 shows as $12.50, and an empty or absent
        // value prints as a dash.
        const std::optional<ReceiptChange> change = RR::changeOf(before, after);
        if (c.expected.isEmpty()) {
            EXPECT_EQ(change, std::nullopt);
            continue;
        }
        ASSERT_TRUE(change);
        EXPECT_EQ(change->id, before.id);
        // The new merchant is the listed name. With a placeholder or empty merchant, the receipt
        // number is used if present; otherwise "Receipt " plus the first eight characters of the
        // id, so "t-1234ABCD" becomes "t-1234AB".
        EXPECT_EQ(change->merchant, c.shownAs);
        EXPECT_EQ(change->fieldChanges, c.expected);
    }
}

TEST(RefineResultsTest, AttentionWhileMerchantOrAmountIsMissing)
{
    Transaction t = reviewed();
    EXPECT_FALSE(RR::needsAttention(t));
    // An amount that rounds to zero cents counts as missing, just like the placeholder merchant
    // checked below.
    t.amount = -0.004;
    EXPECT_TRUE(RR::needsAttention(t));
    t = reviewed();
    t.merchant = u"Unknown Merchant"_s;
    EXPECT_TRUE(RR::needsAttention(t));
}
