// An expense receipt read through to its records: the transaction and the
// invoice made of its items tell one story (one date, one total, one
// currency), the invoice is marked as the purchase it documents, and nothing
// the receipt does not price becomes an invoice line.
#include "ImportSupport.h"

#include "kestova/import/PurchaseInvoice.h"
#include "kestova/import/ReceiptInterpreter.h"
#include "kestova/model/InvoiceAmounts.h"

using namespace kestova;
using namespace Qt::StringLiterals;
using namespace kestova::test;
namespace RI = kestova::ReceiptInterpreter;

namespace {

ParsedLineItem item(const QString &name, double qty, double price)
{
    return ParsedLineItem{std::nullopt, name, qty, price, qty * price, false};
}

RI::RecordInputs inputsOn(const QString &today)
{
    RI::RecordInputs in;
    in.txId = u"t-1"_s;
    in.invoiceId = u"inv-1"_s;
    in.invoiceNumberFallback = u"OCR-1234"_s;
    in.today = today;
    return in;
}

Invoice::LineItem line(const QString &desc, double qty, double rate)
{
    return Invoice::LineItem{u"id"_s, desc, qty, rate};
}

QStringList linesOf(const Invoice &invoice)
{
    QStringList out;
    for (const Invoice::LineItem &l : invoice.items)
        out.append(u"%1 x %2 %3"_s.arg(l.qty).arg(l.rate, 0, 'f', 2).arg(l.desc));
    return out;
}

} // namespace

// A receipt is never dated later than tomorrow: a date further on is a
// misread year. The transaction and its invoice are dated today and the date
// is marked for the user; a date the user confirmed for this receipt stands.
TEST(ReceiptDateTest, ADateLaterThanTomorrowIsLeftForTheUser)
{
    struct Case {
        const char *what;
        std::optional<QString> read;
        bool pinned;
        QString date;
        bool marked;
    };
    const Case cases[] = {
        {"a misread year", u"2078-01-15"_s, false, u"2026-01-15"_s, true},
        {"the day after tomorrow", u"2026-01-17"_s, false, u"2026-01-15"_s, true},
        {"tomorrow (another time zone)", u"2026-01-16"_s, false, u"2026-01-16"_s, false},
        {"last week", u"2026-01-08"_s, false, u"2026-01-08"_s, false},
        {"no date printed", std::nullopt, false, u"2026-01-15"_s, false},
        {"a date the user confirmed", u"2078-01-15"_s, true, u"2078-01-15"_s, false},
    };
    for (const Case &c : cases) {
        ParsedReceipt p;
        p.merchant = u"Timber Yard"_s;
        p.amount = 31.84;
        p.date = c.read;
        p.fieldConfidence.insert(u"date"_s, 0.9);
        p.lineItems = {item(u"Deck screws"_s, 2, 9.92), item(u"Wood stain"_s, 1, 12.00)};
        RI::RecordInputs in = inputsOn(u"2026-01-15"_s);
        if (c.pinned)
            in.pinned.insert(u"date"_s);
        const RI::ReceiptRecords r = RI::buildRecords(p, in);
        EXPECT_EQ(r.txn.date, c.date) << c.what;
        ASSERT_TRUE(r.invoice) << c.what;
        EXPECT_EQ(r.invoice->issueDate, c.date) << c.what;
        EXPECT_EQ(r.invoice->dueDate, c.date) << c.what;
        EXPECT_EQ(r.invoice->paidDate, c.date) << c.what;
        ASSERT_TRUE(r.txn.parsedConfidence) << c.what;
        const double confidence = r.txn.parsedConfidence->value(u"date"_s);
        EXPECT_EQ(confidence < 0.7, c.marked) << c.what << ": the date's attention mark";
        ASSERT_TRUE(r.txn.originalParsedFields) << c.what;
        // The snapshot holds what was taken from the receipt, which a date
        // left for the user is not.
        EXPECT_EQ(r.txn.originalParsedFields->date, c.marked ? std::nullopt : c.read) << c.what;
    }
}

// The invoice of an itemised receipt documents the purchase that the
// receipt's transaction books, and says which.
TEST(ReceiptInvoiceTest, IsMarkedAsThePurchaseOfItsTransaction)
{
    ParsedReceipt p;
    p.merchant = u"Timber Yard"_s;
    p.amount = 31.84;
    p.lineItems = {item(u"Deck screws"_s, 2, 9.92), item(u"Wood stain"_s, 1, 12.00)};
    const RI::ReceiptRecords r = RI::buildRecords(p, inputsOn(u"2026-01-15"_s));
    ASSERT_TRUE(r.invoice);
    EXPECT_EQ(r.invoice->status, Invoice::Status::Paid);
    EXPECT_EQ(r.invoice->purchaseTxnId, u"t-1"_s);
    EXPECT_TRUE(r.invoice->documentsPurchase());
    EXPECT_EQ(r.txn.amount, -31.84);
    EXPECT_DOUBLE_EQ(r.invoice->total(), 31.84);
}

// A note kept under an item, or a header read as a row, prices nothing: the
// transaction keeps it among its items, the invoice has no 0 × 0.00 line for
// it.
TEST(ReceiptInvoiceTest, LinesWithoutAnAmountMakeNoInvoiceLine)
{
    const ParsedLineItem note{std::nullopt, u"Keep this receipt for returns"_s, 0, 0, 0, true};
    const ParsedLineItem header{std::nullopt, u"ITEM QTY PRICE"_s, 0, 0, 0, false};
    const ParsedLineItem freeBag{std::nullopt, u"Paper bag"_s, 1, 0, 0, false};
    struct Case {
        const char *what;
        QList<ParsedLineItem> rows;
        QStringList lines;
    };
    const Case cases[] = {
        {"a note under an item", {item(u"Wall plugs"_s, 1, 4.50), note}, {u"1 x 4.50 Wall plugs"_s}},
        {"a column header read as a row",
         {header, item(u"Wall plugs"_s, 1, 4.50)},
         {u"1 x 4.50 Wall plugs"_s}},
        {"a row at no charge", {item(u"Wall plugs"_s, 1, 4.50), freeBag}, {u"1 x 4.50 Wall plugs"_s}},
        {"a refund's row keeps its minus",
         {item(u"Wall plugs"_s, 1, -4.50), note},
         {u"1 x -4.50 Wall plugs"_s}},
    };
    for (const Case &c : cases) {
        ParsedReceipt p;
        p.lineItems = c.rows;
        Invoice invoice;
        invoice.items = RI::invoiceLines(p, 0).items;
        EXPECT_EQ(linesOf(invoice).join(u" | "_s).toStdString(), c.lines.join(u" | "_s).toStdString())
            << c.what;
        p.merchant = u"Hardware Hub"_s;
        const RI::ReceiptRecords r = RI::buildRecords(p, inputsOn(u"2026-01-15"_s));
        EXPECT_EQ(r.txn.lineItems.size(), c.rows.size()) << c.what << ": the transaction keeps every row";
    }
}

// When a later reading or the user changes the receipt's total or date, its
// invoice follows: its lines stay, the difference stands on one Adjustment
// line (replaced, not piled up), and the dates that were the receipt's move.
TEST(PurchaseInvoiceTest, FollowsItsTransactionsTotalAndDate)
{
    Invoice made;
    made.purchaseTxnId = u"t-1"_s;
    made.issueDate = made.dueDate = u"2026-01-10"_s;
    made.paidDate = u"2026-01-10"_s;
    made.status = Invoice::Status::Paid;
    made.items = {line(u"Deck screws"_s, 2, 9.92), line(u"Wood stain"_s, 1, 12.00)};
    Transaction before;
    before.id = u"t-1"_s;
    before.date = u"2026-01-10"_s;
    before.amount = -31.84;

    struct Case {
        const char *what;
        std::function<void(Transaction &)> change;
        QStringList lines;
        QString issueDate;
        bool changed;
    };
    const Case cases[] = {
        {"a new total",
         [](Transaction &t) { t.amount = -30.00; },
         {u"2 x 9.92 Deck screws"_s, u"1 x 12.00 Wood stain"_s, u"1 x -1.84 Adjustment"_s},
         u"2026-01-10"_s,
         true},
        {"a new date",
         [](Transaction &t) { t.date = u"2026-01-09"_s; },
         {u"2 x 9.92 Deck screws"_s, u"1 x 12.00 Wood stain"_s},
         u"2026-01-09"_s,
         true},
        {"a conversion keeps the printed total",
         [](Transaction &t) {
             t.originalAmount = t.amount;
             t.amount = -39.80;
             t.currencyReviewed = true;
         },
         {u"2 x 9.92 Deck screws"_s, u"1 x 12.00 Wood stain"_s},
         u"2026-01-10"_s,
         false},
        {"a total no longer known",
         [](Transaction &t) { t.amount = 0; },
         {u"2 x 9.92 Deck screws"_s, u"1 x 12.00 Wood stain"_s},
         u"2026-01-10"_s,
         false},
    };
    for (const Case &c : cases) {
        Invoice invoice = made;
        Transaction after = before;
        c.change(after);
        EXPECT_EQ(PurchaseInvoice::follow(invoice, before, after), c.changed) << c.what;
        EXPECT_EQ(linesOf(invoice).join(u" | "_s).toStdString(), c.lines.join(u" | "_s).toStdString())
            << c.what;
        EXPECT_EQ(invoice.issueDate, c.issueDate) << c.what;
        EXPECT_EQ(invoice.paidDate, c.issueDate) << c.what;
        if (const std::optional<double> total = PurchaseInvoice::totalOf(after)) {
            EXPECT_EQ(InvoiceAmounts::totalCents(invoice), std::round(*total * 100)) << c.what;
        }
    }

    // A second change replaces the Adjustment, and a rate on top is kept to
    // the cent; a due date the user set stays.
    Invoice taxed = made;
    taxed.taxRate = 8;
    taxed.dueDate = u"2026-02-10"_s;
    taxed.items = {line(u"Deck screws"_s, 2, 9.92), line(u"Wood stain"_s, 1, 12.00)};
    Transaction first = before;
    first.amount = -34.39; // 31.84 × 1.08
    Transaction second = first;
    second.amount = -40.00;
    second.date = u"2026-01-11"_s;
    PurchaseInvoice::follow(taxed, before, first);
    PurchaseInvoice::follow(taxed, first, second);
    EXPECT_EQ(InvoiceAmounts::totalCents(taxed), 4000);
    EXPECT_EQ(taxed.items.size(), 3) << linesOf(taxed).join(u" | "_s).toStdString();
    EXPECT_EQ(taxed.dueDate, u"2026-02-10"_s);
    EXPECT_EQ(taxed.issueDate, u"2026-01-11"_s);
}

namespace {

class PurchaseReceiptTest : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        ocr = std::make_shared<ScriptedOCR>();
        openStore(ocr);
    }

    // Imports one receipt whose text is `text`, read in the workspace's
    // region "US"; the receipt's transaction.
    const Transaction *importReceipt(const QString &name, const QString &text)
    {
        ocr->texts.insert(name, text);
        importPaths({writeFile(name, receiptBytes("receipt"))});
        EXPECT_TRUE(spinUntil([&] { return noneParsing(); }));
        const ImportRecord *r = row(name);
        return r ? txn(r->linkedTxnId) : nullptr;
    }

    const Invoice *invoiceOf(const QString &txnId) const
    {
        for (const Invoice &i : store->data().invoices) {
            if (i.purchaseTxnId == txnId)
                return &i;
        }
        return nullptr;
    }

    std::shared_ptr<ScriptedOCR> ocr;
};

const QString poundReceipt = u"HARBOUR HARDWARE\n14 Quay Street\nDate: 2026-01-12\n"
                             "DESCRIPTION   QTY   PRICE   AMOUNT\n"
                             "Hinge set   2   £6.40   £12.80\nWood filler   1   £12.03   £12.03\n"
                             "TOTAL   £24.83\nCARD   £24.83\n"_s;

} // namespace

// A receipt printed in pounds, read in a dollar workspace: its transaction,
// the foreign-currency card and its invoice show one total in one currency,
// through a correction of the total by the user, a conversion and a
// rejection of it.
TEST_F(PurchaseReceiptTest, AReceiptAndItsInvoiceKeepOneTotalAndOneCurrency)
{
    const Transaction *t = importReceipt(u"pounds.pdf"_s, poundReceipt);
    ASSERT_TRUE(t);
    const QString id = t->id;
    EXPECT_EQ(t->amount, -24.83);
    EXPECT_EQ(t->printedCurrency(), u"GBP"_s);
    const Invoice *invoice = invoiceOf(id);
    ASSERT_TRUE(invoice) << "the itemised receipt's invoice is marked as its purchase";
    EXPECT_DOUBLE_EQ(invoice->total(), 24.83);
    EXPECT_EQ(store->invoiceCurrency(*invoice), u"GBP"_s);

    // The user reads the total again and corrects it.
    Transaction corrected = *t;
    corrected.amount = -15.26;
    store->saveTransaction(corrected, false);
    t = txn(id);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->printedAmount(), -15.26) << "the card offers what the list shows";
    invoice = invoiceOf(id);
    ASSERT_TRUE(invoice);
    EXPECT_DOUBLE_EQ(invoice->total(), 15.26);

    // Converted at 1.25: the transaction is in dollars, converted from the
    // corrected amount; the invoice keeps the receipt's pounds.
    store->convertForeignReceipt(id, 1.25);
    t = txn(id);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->amount, -19.08);
    EXPECT_EQ(t->originalAmount, -15.26);
    EXPECT_EQ(t->currencyCode, std::nullopt);
    invoice = invoiceOf(id);
    ASSERT_TRUE(invoice);
    EXPECT_DOUBLE_EQ(invoice->total(), 15.26);
    EXPECT_EQ(store->invoiceCurrency(*invoice), u"GBP"_s);
}

TEST_F(PurchaseReceiptTest, KeepingThePrintedAmountPutsTheInvoiceInTheHomeCurrency)
{
    const Transaction *t = importReceipt(u"pounds.pdf"_s, poundReceipt);
    ASSERT_TRUE(t);
    const QString id = t->id;
    store->keepOriginalCurrency(id);
    const Invoice *invoice = invoiceOf(id);
    ASSERT_TRUE(invoice);
    EXPECT_EQ(store->invoiceCurrency(*invoice), std::nullopt) << "dollars, as the transaction now";
    EXPECT_DOUBLE_EQ(invoice->total(), 24.83);
    EXPECT_EQ(txn(id)->amount, -24.83);
}

// A receipt whose year was misread decades ahead: dated today, its date
// marked, and its invoice neither issued nor paid in that year.
TEST_F(PurchaseReceiptTest, AReceiptDatedDecadesAheadIsDatedTodayAndMarked)
{
    const Transaction *t =
        importReceipt(u"ahead.pdf"_s, u"TIMBER YARD\nDate: 2078-01-12\nDeck screws   2   9.92   19.84\n"
                                      "Wood stain   1   12.00   12.00\nTOTAL   31.84\nVISA\n"_s);
    ASSERT_TRUE(t);
    const QString today = dayKey(manualClock.now());
    EXPECT_EQ(t->date, today);
    ASSERT_TRUE(t->parsedConfidence);
    EXPECT_LT(t->parsedConfidence->value(u"date"_s, 1.0), 0.7);
    const Invoice *invoice = invoiceOf(t->id);
    ASSERT_TRUE(invoice);
    EXPECT_EQ(invoice->issueDate, today);
    EXPECT_EQ(invoice->paidDate, today);
}

// Marking a receipt's invoice paid books no revenue: it was never a client's.
// A client's invoice still books its payment.
TEST_F(PurchaseReceiptTest, MarkingAPurchasePaidBooksNoRevenue)
{
    Invoice purchase;
    purchase.id = u"inv-p"_s;
    purchase.number = u"OCR-4321"_s;
    purchase.client = u"Client"_s;
    purchase.issueDate = purchase.dueDate = u"2026-01-12"_s;
    purchase.status = Invoice::Status::Sent;
    purchase.items = {line(u"Deck screws"_s, 2, 9.92)};
    purchase.purchaseTxnId = u"t-gone"_s;
    Invoice client = purchase;
    client.id = u"inv-c"_s;
    client.number = u"K-ABCDEFGHI"_s;
    client.client = u"Northwind Studio"_s;
    client.purchaseTxnId.reset();
    DataStoreTestAccess::mutate(*store, [&](AppData &d) { d.invoices = {purchase, client}; });

    store->markInvoicePaid(purchase);
    EXPECT_TRUE(store->data().txns.isEmpty());
    EXPECT_EQ(store->data().invoices[0].status, Invoice::Status::Sent);
    store->markInvoicePaid(client);
    ASSERT_EQ(store->data().txns.size(), 1);
    EXPECT_DOUBLE_EQ(store->data().txns[0].amount, 19.84);
    EXPECT_EQ(store->data().invoices[1].status, Invoice::Status::Paid);
}
