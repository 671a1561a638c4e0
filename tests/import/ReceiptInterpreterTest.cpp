/*
 * Checks the receipt-interpretation functions, one table of cases at a time. Covered are: currency
 * detection from printed text against a home region, completion of a missing total, subtotal or
 * tax, settling a parse with its region's tax and currency, payment and billed-to texts, merging
 * labels with remembered vendor fields, and building the transaction, invoice and invoice lines.
 * Each case fills a ParsedReceipt or raw text by hand, calls one interpreter function and compares
 * fields, so no state is shared between cases. The last tests feed printed text through the rule
 * parser and settleParse first, as an import would.
 */
#include "kestova/import/ReceiptInterpreter.h"
#include "common/ReceiptParsing.h"

#include <gtest/gtest.h>

using namespace kestova;
using namespace Qt::StringLiterals;
namespace RI = kestova::ReceiptInterpreter;

namespace {

using Labels = QHash<QString, nelka::NelkaFieldValue>;

// Each case gives OCR text and a home region, with the foreign currency expected or nullopt. A
// home symbol beside the total wins over any foreign one, as with the dollar in the US case. A
// foreign mark counts only beside an amount and never inside a word. Between two foreign marks the
// detector's table order decides, not their order in the text.
TEST(PrintedCurrencyTest, HomeSymbolWinsThenTableOrder)
{
    // region is a country code read as Latin-1; code is the expected ISO currency, nullopt when
    // none is reported.
    struct Case {
        const char *text;
        const char *region;
        std::optional<QString> code;
    };
    const Case cases[] = {
        {"Total \u20AC 12,00", "US", u"EUR"_s},
        {"Total \u20AC 12,00 ($13.10)", "US", std::nullopt},
        {"Total R$ 40,00", "US", u"BRL"_s}, // the "$" of "R$" is no dollar
        {"Total \u00A5 400", "GB", u"JPY"_s},
        {"Total \u00A5 400 / \u20AC 3", "GB", u"EUR"_s}, // table order, not text order
        {"Rand 40 \u20AC", "ZA", std::nullopt},          // one mark off the total's line decides nothing
        {"Total R 40,00 \u20AC", "ZA", std::nullopt},    // beside the same amount: home keeps the tie
        {"CHF 12.00", "CH", std::nullopt},
        {"Total \u20AC 12.00", "CH", u"EUR"_s},
        {"Total \u20AC 12.00", "BR", u"EUR"_s}, // not in the table: a dollar region
        {"TOTAL 12.00", "US", std::nullopt},
        {"Razem 12,00 z\u0142", "US", u"PLN"_s},
        {"Razem 12,00 z\u0142", "PL", std::nullopt},
        // A symbol counts beside an amount, before or after it, with or without a blank.
        {"Total \u00A51,234", "US", u"JPY"_s},
        {"Total \u20AC 5,00", "MY", u"EUR"_s},
        {"Total 5,00 \u20AC", "MY", u"EUR"_s},
        {"Total CHF 12.50", "US", u"CHF"_s},
        {"Total \u20AC-3,00", "US", u"EUR"_s},
        // Not inside a word or a name: initials "A.B.Y." read as "A.B.\u00A5.", a code "CHFX".
        {"A.B.\u00A5. TRADING SDN BHD\nTOTAL RM 12.40", "MY", std::nullopt},
        {"Ref CHFX 12.50", "US", std::nullopt},
        {"NO EXCHANGE.\u00A5 40", "MY", std::nullopt},
        {"\u20AC\nTOTAL 12.00", "US", std::nullopt},
    };
    // Streaming the text and region into the failure message names the failing case, since the
    // table has no other label.
    for (const Case &c : cases)
        EXPECT_EQ(RI::detectPrintedCurrency(QString::fromUtf8(c.text), QString::fromLatin1(c.region)), c.code)
            << c.text << " in " << c.region;
}

// One missing figure is filled from the other two only when the tax it implies is at most half its
// base. Amount 110 with subtotal 100 gives tax 10, but 160 with 100 would need tax 60, over half
// of 100, so tax stays empty. Amount 108 with tax 8 gives subtotal 100, while 10 with tax 8 leaves
// 2, and 8 is over half of that. Amount equal to subtotal leaves tax empty rather than zero.
TEST(ParsedTotalsTest, CompletesOnePlausibleMissingFigure)
{
    struct Case {
        std::optional<double> amount, subtotal, tax;
        std::optional<double> wantAmount, wantSubtotal, wantTax;
    };
    const Case cases[] = {
        {110.0, 100.0, std::nullopt, 110.0, 100.0, 10.0},
        {160.0, 100.0, std::nullopt, 160.0, 100.0, std::nullopt}, // 60 is over half the subtotal
        {std::nullopt, 100.0, 8.0, 108.0, 100.0, 8.0},
        {std::nullopt, 100.0, 60.0, std::nullopt, 100.0, 60.0},
        {108.0, std::nullopt, 8.0, 108.0, 100.0, 8.0},
        {10.0, std::nullopt, 8.0, 10.0, std::nullopt, 8.0}, // tax over half of what is left
        {10.0, 10.0, std::nullopt, 10.0, 10.0, std::nullopt},
    };
    for (const Case &c : cases) {
        // A fresh parse per row, so no figure from an earlier case carries over.
        ParsedReceipt p;
        p.amount = c.amount;
        p.subtotal = c.subtotal;
        p.taxAmount = c.tax;
        RI::reconcileParsedTotals(p);
        EXPECT_EQ(p.amount, c.wantAmount);
        EXPECT_EQ(p.subtotal, c.wantSubtotal);
        EXPECT_EQ(p.taxAmount, c.wantTax);
    }
}

// DE's rate is 19 %. With no tax read, 119 is split as 119 / 1.19 = 100 subtotal and 19 tax, and
// one breakdown line records the rate. When the 19 was already read, the subtotal comes from 119 −
// 19 and no breakdown line is added, so the rate is applied only once.
TEST(SettleParseTest, TaxInclusiveRegionBackCalculatesOnce)
{
    struct Case {
        std::optional<double> tax;
        double wantSubtotal, wantTax;
        qsizetype wantLines;
    };
    const Case cases[] = {
        {std::nullopt, 100.0, 19.0, 1},
        {19.0, 100.0, 19.0, 0},
    };
    for (const Case &c : cases) {
        ParsedReceipt p;
        p.merchant = u"Markt"_s;
        p.amount = 119.0;
        p.taxAmount = c.tax;
        // settleParse returns only a foreign printed currency; EUR is DE's own, so the result is
        // nullopt while currencyCode is still set to EUR.
        const auto printed = RI::settleParse(p, u"SUMME 119,00 EUR"_s, u"DE"_s);
        EXPECT_EQ(printed, std::nullopt);
        EXPECT_EQ(p.taxRegion, u"DE"_s);
        EXPECT_EQ(p.currencyCode, u"EUR"_s);
        EXPECT_DOUBLE_EQ(p.subtotal.value_or(-1), c.wantSubtotal);
        EXPECT_DOUBLE_EQ(p.taxAmount.value_or(-1), c.wantTax);
        ASSERT_EQ(p.taxBreakdown.size(), c.wantLines);
        // The single breakdown line carries the rate and the same label as the receipt's tax
        // label, or an empty one when there is none.
        if (c.wantLines == 1) {
            EXPECT_EQ(p.taxBreakdown[0].ratePercent, 19.0);
            EXPECT_EQ(p.taxBreakdown[0].label, p.taxLabel.value_or(QString()));
        }
    }
}

// With US as home, a euro beside the total is returned and the parsed FR region is kept. When the
// home dollar also stands beside the total, no foreign currency is reported, the region falls back
// to US and currencyCode stays empty.
TEST(SettleParseTest, PrintedForeignCurrencyKeepsParsedRegion)
{
    ParsedReceipt p;
    p.amount = 12.0;
    // Emplaced: GCC 12 at -O3 takes the move-assignment of an empty optional
    // for a read of its unset value.
    p.taxRegion.emplace(u"FR"_s);
    // The region is home US while the parse says FR; the printed euro decides the currency without
    // touching the region.
    EXPECT_EQ(RI::settleParse(p, u"Total 12,00 \u20AC"_s, u"US"_s), u"EUR"_s);
    EXPECT_EQ(p.currencyCode, u"EUR"_s);
    EXPECT_EQ(p.taxRegion, u"FR"_s);

    ParsedReceipt home;
    home.amount = 12.0;
    home.taxRegion = u"FR"_s;
    EXPECT_EQ(RI::settleParse(home, u"Total $12.00 \u20AC"_s, u"US"_s), std::nullopt);
    EXPECT_EQ(home.taxRegion, u"US"_s);
    EXPECT_EQ(home.currencyCode, std::nullopt);
}

// Several payments join their methods with " + " and take precedence over card details. Otherwise
// the card type and last four, with masking dots before the digits, take precedence over
// paymentMethod. With nothing set the text is empty.
TEST(ReceiptTextsTest, MethodAndNoteTexts)
{
    ParsedReceipt split;
    split.payments = {ParsedPayment{u"X"_s, 1.0}, ParsedPayment{u"Y"_s, 2.0}};
    split.cardType = u"VISA"_s;
    split.cardLastFour = u"1234"_s;
    EXPECT_EQ(RI::paymentMethodText(split), u"X + Y"_s);
    ParsedReceipt card;
    card.cardType = u"V"_s;
    card.cardLastFour = u"1234"_s;
    card.paymentMethod = u"Card"_s;
    EXPECT_EQ(RI::paymentMethodText(card), u"V \u00B7\u00B7\u00B7\u00B71234"_s);
    ParsedReceipt plain;
    EXPECT_EQ(RI::paymentMethodText(plain), QString());
    plain.paymentMethod = u"Cash"_s;
    EXPECT_EQ(RI::paymentMethodText(plain), u"Cash"_s);

    struct Case {
        std::optional<QString> notes, name, org;
        QString want;
    };
    // Notes come first, joined to the billed-to part by a middle dot. Name and organisation are
    // joined by a comma, and an organisation equal to the name is dropped. An empty note with no
    // names gives an empty string.
    const Case notes[] = {
        {u"N"_s, u"X"_s, u"Y"_s, u"N \u00B7 Billed To: X, Y"_s},
        {std::nullopt, u"X"_s, u"X"_s, u"Billed To: X"_s},
        {std::nullopt, std::nullopt, u"Y"_s, u"Billed To: Y"_s},
        {u""_s, std::nullopt, std::nullopt, QString()},
    };
    for (const Case &c : notes) {
        ParsedReceipt p;
        p.documentNotes = c.notes;
        p.billedToName = c.name;
        p.billedToOrg = c.org;
        EXPECT_EQ(RI::billedToNote(p), c.want);
    }
}

// applyRealLabels returns the parse-side keys it pinned: total maps to amount and paymentMethod to
// method. A value of the wrong kind is skipped, but an empty text still pins and is stored.
// applyConfirmedVendorFields then fills only fields that are unpinned and non-empty in memory,
// returning their keys. The phone keeps 555, the email is set, and the empty website is ignored.
// The unknown merchant gets nothing.
TEST(ConfirmedValuesTest, RealLabelsPinAndVendorMemoryFillsTheRest)
{
    ParsedReceipt p;
    p.amount = 10.0;
    const Labels labels{{u"total"_s, nelka::NelkaFieldValue::fromNumber(42)},
                        {u"phone"_s, nelka::NelkaFieldValue::fromText(u"555"_s)},
                        {u"merchant"_s, nelka::NelkaFieldValue::fromNumber(3)}, // wrong kind: ignored
                        {u"paymentMethod"_s, nelka::NelkaFieldValue::fromText(u""_s)}};
    const QSet<QString> pinned = RI::applyRealLabels(p, labels);
    EXPECT_EQ(pinned, (QSet<QString>{u"amount"_s, u"phone"_s, u"method"_s}));
    EXPECT_EQ(p.amount, 42.0);
    EXPECT_EQ(p.paymentMethod, u""_s);

    const Labels memory{{u"phone"_s, nelka::NelkaFieldValue::fromText(u"999"_s)},
                        {u"email"_s, nelka::NelkaFieldValue::fromText(u"a@b.c"_s)},
                        {u"website"_s, nelka::NelkaFieldValue::fromText(u""_s)}};
    EXPECT_EQ(RI::applyConfirmedVendorFields(p, u"Shop"_s, memory, pinned), QSet<QString>{u"email"_s});
    EXPECT_EQ(p.merchantPhone, u"555"_s);
    EXPECT_EQ(p.merchantEmail, u"a@b.c"_s);
    EXPECT_TRUE(RI::applyConfirmedVendorFields(p, RI::unknownMerchant, memory, {}).isEmpty());
}

// The transaction amount is rounded to cents and negated as an expense: 10.125 becomes -10.13.
// With no printed date it takes the given today, while originalParsedFields keeps the parse as
// read. The invoice takes the fallback number, a generic client and Paid status on today's date.
TEST(BuildRecordsTest, ItemisedReceiptMakesPaidInvoiceAndSnapshot)
{
    ParsedReceipt p;
    p.merchant = u"Shop"_s;
    p.amount = 10.125;
    p.lineItems = {ParsedLineItem{std::nullopt, u"Tea"_s, 1, 4.13, 4.13, false},
                   ParsedLineItem{u"S1"_s, u"Cake"_s, 2, 3, 6, false}};
    RI::RecordInputs in;
    in.txId = u"t-1"_s;
    in.invoiceId = u"inv-1"_s;
    in.invoiceNumberFallback = u"OCR-1234"_s;
    in.today = u"2026-01-15"_s;
    const RI::ReceiptRecords r = RI::buildRecords(p, in);
    EXPECT_EQ(r.txn.amount, -10.13);
    EXPECT_EQ(r.txn.date, u"2026-01-15"_s);
    EXPECT_EQ(r.txn.status, Transaction::Status::Processing);
    EXPECT_EQ(r.txn.lineItems.size(), 2);
    EXPECT_EQ(r.txn.lineItems[1].sku, u"S1"_s);
    EXPECT_EQ(r.txn.invoiceNumber, std::nullopt);
    ASSERT_TRUE(r.txn.originalParsedFields);
    EXPECT_EQ(r.txn.originalParsedFields->date, std::nullopt); // the receipt printed none
    EXPECT_EQ(r.txn.originalParsedFields->amount, 10.125);
    ASSERT_TRUE(r.invoice);
    EXPECT_EQ(r.invoice->number, u"OCR-1234"_s);
    EXPECT_EQ(r.invoice->client, u"Client"_s);
    EXPECT_EQ(r.invoice->status, Invoice::Status::Paid);
    EXPECT_EQ(r.invoice->paidDate, u"2026-01-15"_s);
    EXPECT_EQ(r.invoice->items.size(), 2);

    // Without an amount the transaction is zero. The merchant falls back to unknownMerchant while
    // the snapshot keeps it unset. The invoice stays Sent with no paid date.
    p.amount.reset();
    p.merchant.clear();
    const RI::ReceiptRecords zero = RI::buildRecords(p, in);
    EXPECT_EQ(zero.txn.amount, 0.0);
    EXPECT_EQ(zero.txn.merchant, RI::unknownMerchant);
    EXPECT_EQ(zero.txn.originalParsedFields->merchant, std::nullopt);
    EXPECT_EQ(zero.invoice->status, Invoice::Status::Sent);
    EXPECT_EQ(zero.invoice->paidDate, std::nullopt);
}

// invoiceLines must give items and a rate whose Invoice::total equals the receipt amount to the
// cent. A rate is chosen so the printed tax comes out exact: 9.07 × 5.8 % = 0.526, which rounds to
// 0.53. Prices that already hold the tax get rate 0. Any gap left becomes one Rounding, Discount
// or Adjustment line; items 10 + 5 against 12 add -3.00.
TEST(InvoiceLinesTest, ItemsAsReadAtTheReceiptsRateTotalTheReceipt)
{
    using O = std::optional<double>;
    // Defaults let rows omit extra, discount and region; an empty region leaves taxRegion unset.
    struct Case {
        const char *what;
        double amount;
        O subtotal, tax, taxRate;
        QList<double> items;
        double rate;        // the invoice's tax rate
        QStringList extras; // lines added after the items
        double extra = 0;   // the amount of the one added line
        O discount = O{};
        QString region = QString();
    };
    const QList<Case> cases = {
        {"prices with tax in them, no tax read", 9.60, O{}, O{}, O{}, {4.50, 5.10}, 0, {}},
        // 0.53 / 9.07 is 5.84 %: 5.8 % gives the printed tax to the cent.
        {"tax over the subtotal", 9.60, 9.07, 0.53, O{}, {4.50, 2.20, 2.37}, 5.8, {}},
        {"a whole rate", 108.00, 100.00, 8.00, O{}, {60.00, 40.00}, 8, {}},
        // 0.80 / 13.30 is 6.015 %, which is 6 % to the cent.
        {"a rate of more decimals", 14.10, 13.30, 0.80, O{}, {5.20, 8.10}, 6, {}, 0, O{}, u"MY"_s},
        // The items are priced with the tax in them: the tax is not added again.
        {"prices that hold the tax", 14.10, 13.30, 0.80, O{}, {5.20, 8.90}, 0, {}},
        {"the region's rate", 13.35, 12.35, 1.00, O{}, {12.35}, 8.1, {}, 0, O{}, u"CH"_s},
        // A rate the reading carries is the rate, even when it misses the tax by a cent.
        {"the reading's own rate", 9.60, 9.07, 0.53, 6, {9.07}, 6, {u"Rounding"_s}, -0.01},
        {"cash rounding", 9.60, O{}, O{}, O{}, {4.51, 5.11}, 0, {u"Rounding"_s}, -0.02},
        {"a discount the items are priced before",
         12.00,
         O{},
         O{},
         O{},
         {10.00, 5.00},
         0,
         {u"Adjustment"_s},
         -3.00},
        {"the bill's discount, printed",
         12.00,
         O{},
         O{},
         O{},
         {10.00, 5.00},
         0,
         {u"Discount"_s},
         -3.00,
         3.00},
        {"items that miss most of the bill",
         593.10,
         O{},
         O{},
         O{},
         {12.50, 215.35},
         0,
         {u"Adjustment"_s},
         365.25},
    };
    // Every item is one unit at its amount, so the lines past the item count are exactly the added
    // ones.
    for (const Case &c : cases) {
        ParsedReceipt p;
        p.amount = c.amount;
        p.subtotal = c.subtotal;
        p.taxAmount = c.tax;
        p.taxRate = c.taxRate;
        p.discount = c.discount;
        if (!c.region.isEmpty())
            p.taxRegion = c.region;
        for (const double a : c.items)
            p.lineItems.append(ParsedLineItem{std::nullopt, u"Item"_s, 1, a, a, false});
        const RI::InvoiceLines lines = RI::invoiceLines(p, c.amount);
        Invoice invoice;
        invoice.items = lines.items;
        invoice.taxRate = lines.taxRate;
        // Totals are compared in whole cents via llround, because the double sums can differ below
        // a cent.
        EXPECT_EQ(std::llround(invoice.total() * 100), std::llround(c.amount * 100)) << c.what;
        EXPECT_DOUBLE_EQ(lines.taxRate, c.rate) << c.what;
        QStringList extras;
        // Each added line must be a single unit priced at the case's one extra amount.
        for (qsizetype i = c.items.size(); i < lines.items.size(); ++i) {
            extras.append(lines.items[i].desc);
            EXPECT_EQ(lines.items[i].qty, 1) << c.what;
            EXPECT_NEAR(lines.items[i].rate, c.extra, 1e-9) << c.what;
        }
        EXPECT_EQ(extras, c.extras) << c.what;
    }

    // Quantities and unit prices as printed: a row whose amount is not its
    // quantity times its price, a weighed item; a note prices nothing and
    // makes no line.
    ParsedReceipt rows;
    // The invoice keeps quantity and unit price as printed. So 2 × 12.50 = 25.00 and 0.535 × 8.99
    // ≈ 4.81 reach 29.81, and an Adjustment of -1.00 brings it to 28.81.
    rows.amount = 28.81;
    rows.lineItems = {ParsedLineItem{u"A1-77"_s, u"Desk lamp"_s, 2, 12.50, 24.00, false},
                      ParsedLineItem{std::nullopt, u"Apples"_s, 0.535, 8.99, 4.81, false},
                      ParsedLineItem{std::nullopt, u"Engraving: J.D."_s, 0, 0, 0, true}};
    const RI::InvoiceLines lines = RI::invoiceLines(rows, 28.81);
    ASSERT_EQ(lines.items.size(), 3);
    EXPECT_EQ(lines.items[0].qty, 2);
    EXPECT_EQ(lines.items[0].rate, 12.50);
    EXPECT_EQ(lines.items[1].qty, 0.535);
    EXPECT_EQ(lines.items[1].rate, 8.99);
    EXPECT_EQ(lines.items[2].desc, u"Adjustment"_s);
    EXPECT_EQ(lines.items[2].rate, -1.00);

    // Figures that do not add up (100.00 and 6.00 tax, 105.20 charged) leave
    // no whole-cent subtotal that 6 % takes to the amount: the rate stays
    // what the receipt shows and the invoice comes within a cent.
    ParsedReceipt odd;
    odd.amount = 105.20;
    odd.subtotal = 100.00;
    odd.taxAmount = 6.00;
    odd.lineItems = {ParsedLineItem{std::nullopt, u"Item"_s, 1, 100.00, 100.00, false}};
    const RI::InvoiceLines oddLines = RI::invoiceLines(odd, 105.20);
    Invoice oddInvoice;
    oddInvoice.items = oddLines.items;
    oddInvoice.taxRate = oddLines.taxRate;
    // A tolerance of 0.011 allows the one-cent gap plus floating-point slack.
    EXPECT_NEAR(oddInvoice.total(), 105.20, 0.011);
    EXPECT_EQ(oddLines.taxRate, 6);

    // Without an amount the items alone.
    EXPECT_EQ(RI::invoiceLines(rows, 0).items.size(), 2);
}

// Whole printed receipts go through test::invoiceOfText, giving "qty x rate desc" lines, the rate
// and the total in cents. Headers, totals, tenders and tax summaries must make no line. A row's
// amount is divided by its quantity: 17.00 for 2 gives 2 x 8.50. With a misread item, 104 at 6 %
// would exceed 106, so an Adjustment of -4.00 gives (104 − 4) × 1.06 = 106.00.
TEST(InvoiceLinesTest, PrintedReceiptsMakeInvoicesOfTheirItemsAlone)
{
    struct Case {
        const char *what;
        QString text;
        QStringList lines;
        double rate;
        qint64 totalCents;
    };
    const QList<Case> cases = {
        {"prices that hold the tax, a column header, tenders",
         u"KEDAI RUNCIT MAJU\nTAX INVOICE\nDESCRIPTION   QTY   PRICE   AMOUNT\n"
         "GULA PASIR 1KG   2   2.90   5.80 SR\nMINYAK MASAK 2KG   1   11.50   11.50 SR\n"
         "TOTAL QTY: 3\nTOTAL SALES (EXCLUDING GST) : 16.32\nTOTAL GST : 0.98\n"
         "TOTAL SALES (INCLUSIVE OF GST) : 17.30\nCASH : 20.00\nCHANGE : 2.70\n"
         "GST SUMMARY   AMOUNT   TAX\nSR @ 6%   16.32   0.98\nTHANK YOU"_s,
         {u"2 x 2.90 GULA PASIR 1KG"_s, u"1 x 11.50 MINYAK MASAK 2KG"_s},
         0,
         1730},
        {"prices without the tax, a rate of 6 % read as 6.0041 %",
         u"RESTORAN SRI MELATI\nQTY   ITEM   AMOUNT\n2   NASI LEMAK AYAM   17.00\n1   TEH TARIK   2.40\n"
         "3 SUB TOTAL   19.40\nGST 6%   1.16\nNET TOTAL   20.56\nCASH   50.00\nCHANGE   29.44"_s,
         {u"2 x 8.50 NASI LEMAK AYAM"_s, u"1 x 2.40 TEH TARIK"_s},
         6,
         2056},
        // The charge is a line of its own, never the bill's tax.
        {"a service charge of 10 %",
         u"CAFE HARUM\nQTY ITEM   AMOUNT\n1   MEE GORENG   12.00\n1   KOPI O   3.00\n2 SUB TOTAL   15.00\n"
         "SERVICE CHARGE 10%   1.50\nNET TOTAL   16.50\nCASH   20.00\nCHANGE   3.50"_s,
         {u"1 x 12.00 MEE GORENG"_s, u"1 x 3.00 KOPI O"_s, u"1 x 1.50 Service charge"_s},
         0,
         1650},
        {"a service charge and the printed tax on both",
         u"BISTRO LAMAN\nQTY ITEM   AMOUNT\n1   CHICKEN CHOP   24.00\n1   LEMONADE   6.00\n2 SUB TOTAL   "
         u"30.00\n"
         "SERVICE CHARGE 10%   3.00\nGST 6%   1.98\nROUNDING ADJ   0.02\nNET TOTAL   35.00\nCASH   50.00"_s,
         {u"1 x 24.00 CHICKEN CHOP"_s, u"1 x 6.00 LEMONADE"_s, u"1 x 3.00 Service charge"_s,
          u"1 x 0.02 Rounding"_s},
         6,
         3500},
        // One item misread (44.00 for 40.00): the printed rate stands and the
        // difference shows, though the items alone come nearer the total.
        {"a misread item under a tax added on top",
         u"HARDWARE JAYA\nDESCRIPTION   QTY   PRICE   AMOUNT\nPAINT BRUSH 2IN   1   44.00   44.00\n"
         "ROLLER TRAY   2   30.00   60.00\nSUBTOTAL   100.00\nGST 6%   6.00\nTOTAL   106.00\nCASH   110.00"_s,
         {u"1 x 44.00 PAINT BRUSH 2IN"_s, u"2 x 30.00 ROLLER TRAY"_s, u"1 x -4.00 Adjustment"_s},
         6,
         10600},
        {"a discount row that the items need to add up",
         u"PASARAYA CERIA\n1X 9551234500017   6.00SR\nKICAP MANIS 500ML\nDISC 20% @4.80   -1.20\n"
         "SUB-TOTAL   4.80\nTOTAL SALES INCL GST   4.80\nCASH   5.00\nCHANGE   0.20"_s,
         {u"1 x 6.00 KICAP MANIS 500ML"_s, u"1 x -1.20 DISC 20%"_s},
         0,
         480},
    };
    for (const Case &c : cases) {
        // Joined lines compared as std::string print both lists readably when they differ.
        const test::ReadInvoice got = test::invoiceOfText(c.text);
        EXPECT_EQ(got.lines.join(u" | "_s).toStdString(), c.lines.join(u" | "_s).toStdString()) << c.what;
        EXPECT_DOUBLE_EQ(got.rate, c.rate) << c.what;
        EXPECT_EQ(got.totalCents, c.totalCents) << c.what;
    }
}

} // namespace

// After quickRuleParse and settleParse, the 10 % charge stays in serviceCharge, the subtotal stays
// 15.00 and no tax is read. Without a total, reconcileParsedTotals sums all three: 30.00 + 3.00 +
// 1.98 = 34.98.
TEST(InvoiceLinesTest, AServiceChargeIsNeitherTaxNorSubtotal)
{
    const QString text = u"CAFE HARUM\nQTY ITEM   AMOUNT\n1   MEE GORENG   12.00\n1   KOPI O   3.00\n"
                         "2 SUB TOTAL   15.00\nSERVICE CHARGE 10%   1.50\nNET TOTAL   16.50\nCASH   20.00"_s;
    std::optional<ParsedReceipt> parse = RI::quickRuleParse(text, u"MY"_s);
    ASSERT_TRUE(parse);
    RI::settleParse(*parse, text, u"MY"_s);
    EXPECT_EQ(parse->serviceCharge, 1.50);
    EXPECT_EQ(parse->subtotal, 15.00);
    // The message is built only when the check fails, that is when a tax was read, so the
    // dereference prints the wrong value.
    EXPECT_FALSE(parse->taxAmount) << *parse->taxAmount;
    // Without its total the charge is still no tax: the total is made of all three.
    ParsedReceipt figures;
    figures.subtotal = 30.00;
    figures.serviceCharge = 3.00;
    figures.taxAmount = 1.98;
    RI::reconcileParsedTotals(figures);
    EXPECT_EQ(figures.amount, 34.98);
}
