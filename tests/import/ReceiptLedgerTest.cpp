/*
 * Exercises the store's receipt-import ledger: duplicate search, finalizing an import row, parking
 * a possible duplicate with its invoice, applying a parsed or missing receipt, and refusing
 * invalid writes whole. A fixture opens a store over a ScriptedOCR, and cases overwrite its
 * transactions, import rows and invoices through DataStoreTestAccess. Each case then calls one
 * store method and reads back the data, toast, failures and pending-commit state. The later tests
 * chain applyParsedReceipt, finalizeImport and parkPossibleDuplicate in an import's order,
 * checking that duplicate search follows each write.
 */
#include "ImportSupport.h"

#include "kestova/import/ReceiptInterpreter.h"

using namespace kestova;
using namespace Qt::StringLiterals;
using namespace kestova::test;

namespace {

// Builds a minimal transaction for seeding: only id, merchant, signed amount, date and an optional
// receipt number are set.
Transaction tx(const QString &id, const QString &merchant, double amount, const QString &date,
               std::optional<QString> number = std::nullopt)
{
    Transaction t;
    t.id = id;
    t.merchant = merchant;
    t.amount = amount;
    t.date = date;
    t.receiptNumber = std::move(number);
    return t;
}

class ReceiptLedgerTest : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        // Each test starts from a freshly opened store over a ScriptedOCR.
        openStore(std::make_shared<ScriptedOCR>());
    }
    // Replaces transactions, import rows and invoices in one write and keeps the rest of the
    // current data, pendingDuplicates included. Loops call it again per case to restart from a
    // known state.
    void seed(QList<Transaction> txns, QList<ImportRecord> rows = {}, QList<Invoice> invoices = {})
    {
        AppData data = store->data();
        data.txns = std::move(txns);
        data.imports = std::move(rows);
        data.invoices = std::move(invoices);
        DataStoreTestAccess::setData(*store, data);
    }
};

// A receipt number equal after ignoring case and blanks matches even across day and amount.
// Otherwise the first three merchant words must match, ignoring case and whitespace runs,
// including non-ASCII letters, with the same day and amounts within half a cent. A zero amount or
// the unknown merchant never match.
TEST_F(ReceiptLedgerTest, DuplicateSearchMatchesNumberOrDayAndAmount)
{
    struct Case {
        const char *what;
        Transaction existing;
        Transaction fresh;
        bool match;
    };
    const Case cases[] = {
        {"number ignoring case and blanks", tx("e", "Shop", -1, "2026-01-01", u" A-17\t"_s),
         tx("n", "shop", -99, "2026-02-02", u"a-17"_s), true},
        {"same day, amounts within half a cent", tx("e", "Shop", -20.0, "2026-01-01"),
         tx("n", "Shop", -20.004, "2026-01-01"), true},
        {"same day, a cent apart", tx("e", "Shop", -20.0, "2026-01-01"),
         tx("n", "Shop", -20.01, "2026-01-01"), false},
        {"other day", tx("e", "Shop", -20.0, "2026-01-01"), tx("n", "Shop", -20.0, "2026-01-02"), false},
        {"no amount to compare", tx("e", "Shop", 0, "2026-01-01"), tx("n", "Shop", 0, "2026-01-01"), false},
        {"different number, same day and amount", tx("e", "Shop", -5, "2026-01-01", u"1"_s),
         tx("n", "Shop", -5, "2026-01-01", u"2"_s), true},
        {"first three words decide", tx("e", "Big Corner Cafe Ltd", -5, "2026-01-01"),
         tx("n", "BIG  corner\tCAFE", -5, "2026-01-01"), true},
        {"other merchant", tx("e", "Shop A", -5, "2026-01-01"), tx("n", "Shop B", -5, "2026-01-01"), false},
        {"non-ASCII names compare by key", tx("e", "Caf\u00C9 \u00D6st", -5, "2026-01-01"),
         tx("n", "caf\u00E9 \u00F6st", -5, "2026-01-01"), true},
        {"unknown merchant never matches", tx("e", "Unknown Merchant", -5, "2026-01-01"),
         tx("n", "Unknown Merchant", -5, "2026-01-01"), false},
    };
    for (const Case &c : cases) {
        seed({c.existing});
        EXPECT_EQ(store->findPossibleDuplicate(c.fresh).has_value(), c.match) << c.what;
    }
    // A transaction with "duplicate" pinned is not searched for at all.
    Transaction pinned = tx("n", "Shop", -5, "2026-01-01");
    pinned.pinnedFields.insert(u"duplicate"_s);
    seed({tx("e", "Shop", -5, "2026-01-01")});
    EXPECT_FALSE(store->findPossibleDuplicate(pinned));
    seed({tx("n", "Shop", -5, "2026-01-01")});
    // A stored transaction with the same id must be skipped, not reported as its own twin.
    EXPECT_FALSE(store->findPossibleDuplicate(tx("n", "Shop", -5, "2026-01-01"))) << "never itself";
}

// finalizeImport copies the merchant and a dollar-formatted amount onto the row and marks it
// Parsed. A Processing transaction moves to Review, while a Posted one stays. An amount under half
// a cent, like -0.004, shows "Review" instead of $0.00.
TEST_F(ReceiptLedgerTest, FinalizeShowsAmountOrReview)
{
    struct Case {
        double amount;
        std::optional<QString> currency;
        Transaction::Status status;
        QString rowAmount;
        Transaction::Status wantStatus;
    };
    const Case cases[] = {
        {-12.35, std::nullopt, Transaction::Status::Processing, u"$12.35"_s, Transaction::Status::Review},
        {-12.35, u"USD"_s, Transaction::Status::Processing, u"$12.35"_s, Transaction::Status::Review},
        {0, std::nullopt, Transaction::Status::Processing, u"Review"_s, Transaction::Status::Review},
        {-0.004, std::nullopt, Transaction::Status::Processing, u"Review"_s, Transaction::Status::Review},
        {-3, std::nullopt, Transaction::Status::Posted, u"$3.00"_s, Transaction::Status::Posted},
    };
    for (const Case &c : cases) {
        Transaction t = tx("t-1", "Shop", c.amount, "2026-01-01");
        t.currencyCode = c.currency;
        t.status = c.status;
        ImportRecord r;
        r.id = u"r-1"_s;
        r.status = u"Processing\u2026"_s;
        seed({t}, {r});
        store->finalizeImport(u"t-1"_s, u"r-1"_s);
        EXPECT_EQ(store->data().imports[0].amount, c.rowAmount);
        EXPECT_EQ(store->data().imports[0].status, u"Parsed"_s);
        EXPECT_EQ(store->data().imports[0].merchant, u"Shop"_s);
        EXPECT_EQ(store->data().txns[0].status, c.wantStatus);
    }
    ImportRecord r;
    r.id = u"r-2"_s;
    r.status = u"Processing\u2026"_s;
    seed({}, {r});
    manualClock.advance(DataStore::commitDelay);
    // With no transaction under that id the row keeps its status and no commit is left pending.
    store->finalizeImport(u"t-missing"_s, u"r-2"_s);
    EXPECT_EQ(store->data().imports[0].status, u"Processing\u2026"_s);
    EXPECT_FALSE(store->hasPendingCommit());
}

// Parking moves a transaction with potentialDuplicateOf out of the ledger into pendingDuplicates.
// It takes the row's linked invoice along and marks the row Possible Duplicate, but only while the
// row still links this transaction. Otherwise it parks without the invoice and leaves the invoice
// and row alone. A transaction with no duplicate link is not parked.
TEST_F(ReceiptLedgerTest, ParkingTakesRowAndInvoiceOnlyWhileTheRowLinksThere)
{
    Invoice invoice;
    invoice.id = u"inv-1"_s;
    Transaction dup = tx("t-new", "Shop", -5, "2026-01-01");
    dup.potentialDuplicateOf = u"t-old"_s;
    ImportRecord linked;
    linked.id = u"r-1"_s;
    linked.status = u"Parsed"_s;
    linked.linkedTxnId = u"t-new"_s;
    linked.linkedInvId = u"inv-1"_s;
    seed({dup, tx("t-old", "Shop", -5, "2026-01-01")}, {linked}, {invoice});
    store->parkPossibleDuplicate(u"t-new"_s, u"r-1"_s);
    ASSERT_EQ(store->data().pendingDuplicates.size(), 1);
    EXPECT_EQ(store->data().pendingDuplicates[0].invoice, invoice);
    EXPECT_EQ(store->data().pendingDuplicates[0].duplicateOfTxnId, u"t-old"_s);
    EXPECT_TRUE(store->data().invoices.isEmpty());
    EXPECT_EQ(store->data().imports[0].status, u"Possible Duplicate"_s);
    EXPECT_EQ(store->data().txns.size(), 1);

    // A re-scan moved the row on to another transaction meanwhile.
    ImportRecord movedOn = linked;
    movedOn.linkedTxnId = u"t-newer"_s;
    seed({dup, tx("t-old", "Shop", -5, "2026-01-01")}, {movedOn}, {invoice});
    // seed keeps pendingDuplicates from the first park, so they are cleared here to count only the
    // second.
    AppData data = store->data();
    data.pendingDuplicates.clear();
    DataStoreTestAccess::setData(*store, data);
    store->parkPossibleDuplicate(u"t-new"_s, u"r-1"_s);
    ASSERT_EQ(store->data().pendingDuplicates.size(), 1);
    EXPECT_FALSE(store->data().pendingDuplicates[0].invoice);
    EXPECT_EQ(store->data().invoices.size(), 1);
    EXPECT_EQ(store->data().imports[0].status, u"Parsed"_s);

    // Without a duplicate link nothing happens.
    seed({tx("t-x", "Shop", -5, "2026-01-01")}, {linked});
    store->parkPossibleDuplicate(u"t-x"_s, u"r-1"_s);
    EXPECT_EQ(store->data().txns.size(), 1);
}

// With no parse, no transaction is made and no invoice id is returned. Empty text means the scan
// failed whatever the reason given; text that gives no parse means unreadable. The reason goes to
// importFailures, not the row, the amount shows a dash, a toast tells the user and a commit is
// scheduled.
TEST_F(ReceiptLedgerTest, MissingParseMarksTheRowWithItsReason)
{
    struct Case {
        QString text;
        QString failure;
        QString status;
        QString merchant;
        QString toast;
    };
    const Case cases[] = {
        {QString(), u"no text found"_s, u"Scan Failed"_s, u"Scan Failed"_s,
         u"Scan didn't complete \u2014 will retry automatically."_s},
        {QString(), QString(), u"Scan Failed"_s, u"Scan Failed"_s,
         u"Scan didn't complete \u2014 will retry automatically."_s},
        {u"###"_s, QString(), u"Unreadable"_s, u"Unreadable"_s,
         u"Couldn't read that receipt \u2014 try a clearer image."_s},
    };
    for (const Case &c : cases) {
        ImportRecord r;
        r.id = u"r-1"_s;
        r.status = u"Parsing\u2026"_s;
        seed({}, {r});
        EXPECT_FALSE(
            store->applyParsedReceipt(std::nullopt, u"r-1"_s, u"t-1"_s, c.text, std::nullopt, c.failure));
        const ImportRecord &after = store->data().imports[0];
        EXPECT_EQ(after.status, c.status);
        EXPECT_EQ(after.merchant, c.merchant);
        // The reason is kept apart, for the row's own line.
        EXPECT_EQ(store->importFailures().value(u"r-1"_s), c.failure);
        EXPECT_EQ(after.amount, u"\u2014"_s);
        EXPECT_EQ(store->toast(), c.toast);
        EXPECT_TRUE(store->data().txns.isEmpty());
        EXPECT_TRUE(store->hasPendingCommit());
    }
}

// The parse becomes a Processing expense of -12.00, linked from the row, whose status is left for
// finalizeImport. The stored category for the merchant overrides the parsed Shopping. The euro
// beside the total sets currencyCode and originalCurrency, and originalAmount equals the signed
// amount.
TEST_F(ReceiptLedgerTest, RuleParseBecomesATransactionWithPrintedCurrency)
{
    ImportRecord r;
    r.id = u"r-1"_s;
    seed({}, {r});
    AppData data = store->data();
    // Categories are keyed by lower-cased merchant name, so "Corner Cafe" finds this entry.
    data.merchantCategories.insert(u"corner cafe"_s, u"Meals"_s);
    DataStoreTestAccess::setData(*store, data);
    ParsedReceipt p;
    p.merchant = u"Corner Cafe"_s;
    p.amount = 12.0;
    p.category = u"Shopping"_s;
    const QString text = u"CORNER CAFE\nTOTAL 12,00 \u20AC"_s;
    EXPECT_FALSE(store->applyParsedReceipt(p, u"r-1"_s, u"t-1"_s, text, std::nullopt));
    ASSERT_EQ(store->data().txns.size(), 1);
    const Transaction &t = store->data().txns[0];
    EXPECT_EQ(t.status, Transaction::Status::Processing);
    EXPECT_EQ(t.amount, -12.0);
    EXPECT_EQ(t.category, u"Meals"_s);
    EXPECT_EQ(t.currencyCode, u"EUR"_s);
    EXPECT_EQ(t.originalCurrency, u"EUR"_s);
    EXPECT_EQ(t.originalAmount, -12.0);
    EXPECT_EQ(t.rawOCRText, text);
    EXPECT_EQ(store->data().imports[0].linkedTxnId, u"t-1"_s);
    EXPECT_EQ(store->data().imports[0].status, u"Processing\u2026"_s);
}

// Applying the rule parse returns the id of a Paid invoice whose lines are the items as printed,
// quantity included. The rate is the whole percent giving 5.48 on 68.48, so the total is 73.96. A
// second import with items but no total makes a Sent invoice, placed first in the list, with rows
// in their printed order.
TEST_F(ReceiptLedgerTest, ReceiptItemsBecomeInvoiceLinesAsPrinted)
{
    ImportRecord r;
    r.id = u"r-1"_s;
    ImportRecord second;
    second.id = u"r-2"_s;
    seed({}, {r, second});
    const QString text = u"QUICK LUBE AUTO SERVICE\n"
                         "Oil change   2 x 19.99\n"
                         "Wheel balance   20.00\n"
                         "Chicken tender   8.50\n"
                         "Subtotal   68.48\n"
                         "Sales tax   5.48\n"
                         "Total   73.96\n"
                         "Cash tendered   80.00\n"
                         "Change   6.04\n"
                         "Thank you, come again"_s;
    const std::optional<ParsedReceipt> parsed = ReceiptInterpreter::quickRuleParse(text, u"US"_s);
    ASSERT_TRUE(parsed);
    const std::optional<QString> invoiceId = store->applyParsedReceipt(parsed, u"r-1"_s, u"t-1"_s, text, {});
    ASSERT_TRUE(invoiceId);
    const Invoice &invoice = store->data().invoices[0];
    EXPECT_EQ(invoice.id, *invoiceId);
    EXPECT_EQ(invoice.status, Invoice::Status::Paid);
    QStringList lines;
    for (const Invoice::LineItem &line : invoice.items)
        lines.append(u"%1 x %2 %3"_s.arg(line.qty).arg(line.rate, 0, 'f', 2).arg(line.desc));
    EXPECT_EQ(lines, (QStringList{u"2 x 19.99 Oil change"_s, u"1 x 20.00 Wheel balance"_s,
                                  u"1 x 8.50 Chicken tender"_s}));
    // 5.48 over 68.48 is 8.0023 %: 8 % gives the tax to the cent.
    EXPECT_EQ(invoice.taxRate, 8);
    EXPECT_EQ(std::llround(invoice.total() * 100), 7396);
    EXPECT_EQ(store->data().txns[0].lineItems.size(), 3);

    // Items and no total: the invoice waits for its payment. The rows are the
    // reader's: the import takes none out.
    ParsedReceipt untotalled;
    untotalled.merchant = u"Corner Cafe"_s;
    untotalled.lineItems = {ParsedLineItem{std::nullopt, u"Paid parking"_s, 1, 5, 5, false},
                            ParsedLineItem{std::nullopt, u"Car wash"_s, 1, 5, 5, false}};
    ASSERT_TRUE(store->applyParsedReceipt(untotalled, u"r-2"_s, u"t-2"_s, u"CORNER CAFE"_s, {}));
    const Invoice &sent = store->data().invoices[0];
    EXPECT_EQ(sent.status, Invoice::Status::Sent);
    ASSERT_EQ(sent.items.size(), 2);
    EXPECT_EQ(sent.items[0].desc, u"Paid parking"_s);
    EXPECT_EQ(sent.items[1].desc, u"Car wash"_s);
}

} // namespace

namespace {

// A totalled receipt from Shop dated to match the seeded transactions below.
ParsedReceipt shopReceipt(double total)
{
    ParsedReceipt p;
    p.merchant = u"Shop"_s;
    p.amount = total;
    p.date = u"2026-01-01"_s;
    return p;
}

} // namespace

// The search returns the first match in ledger order and must see every write. An applied import
// goes to the front, flagged against the previous first twin, and finalizing keeps it there.
// Parking removes it. Edits through mutate count too: renaming t-a leaves t-b, and removing t-b
// leaves no twin.
TEST_F(ReceiptLedgerTest, DuplicateSearchFollowsEveryWriteOfTheLedger)
{
    ImportRecord r;
    r.id = u"r-1"_s;
    seed({tx("t-a", "Shop", -5, "2026-01-01"), tx("t-b", "Shop", -5, "2026-01-01")}, {r});
    const Transaction fresh = tx("n", "Shop", -5, "2026-01-01");
    EXPECT_EQ(store->findPossibleDuplicate(fresh), u"t-a"_s) << "the first twin in the ledger";

    // An import puts its transaction first, so it becomes the first twin.
    store->applyParsedReceipt(shopReceipt(5), u"r-1"_s, u"t-new"_s, u"SHOP\nTOTAL 5.00"_s, std::nullopt);
    ASSERT_EQ(store->data().txns[0].id, u"t-new"_s);
    EXPECT_EQ(store->data().txns[0].potentialDuplicateOf, u"t-a"_s);
    EXPECT_EQ(store->findPossibleDuplicate(fresh), u"t-new"_s);
    store->finalizeImport(u"t-new"_s, u"r-1"_s);
    EXPECT_EQ(store->findPossibleDuplicate(fresh), u"t-new"_s);

    // Parked, it leaves the ledger and the search.
    store->parkPossibleDuplicate(u"t-new"_s, u"r-1"_s);
    ASSERT_EQ(store->data().pendingDuplicates.size(), 1);
    EXPECT_EQ(store->findPossibleDuplicate(fresh), u"t-a"_s);

    // Edits through the store's other operations are seen as well.
    DataStoreTestAccess::mutate(*store, [](AppData &data) { data.txns[0].merchant = u"Other"_s; });
    EXPECT_EQ(store->findPossibleDuplicate(fresh), u"t-b"_s);
    DataStoreTestAccess::mutate(*store, [](AppData &data) { data.txns.removeLast(); });
    EXPECT_FALSE(store->findPossibleDuplicate(fresh));
}

// A write breaking ledger validation is refused whole: no transaction, no invoice, no row link,
// and a "Not saved" toast naming the problem. The reused id or the amount out of range are such
// breaches. The itemised parse shows its invoice is dropped as well. Parking a duplicate whose
// original is gone is refused the same way.
TEST_F(ReceiptLedgerTest, AnImportWriteIsValidatedAndRefusedWhole)
{
    ImportRecord r;
    r.id = u"r-1"_s;
    ParsedReceipt itemised = shopReceipt(5);
    itemised.lineItems = {ParsedLineItem{std::nullopt, u"Tea"_s, 1, 5, 5, false}};
    struct Case {
        const char *what;
        ParsedReceipt parse;
        QString txId;
        QString toastStart;
    };
    const Case cases[] = {
        {"an id already used", itemised, u"t-old"_s,
         u"Not saved \u2014 \u201Ct-old\u201D is used twice in txns"_s},
        {"an amount out of range", shopReceipt(1e14), u"t-new"_s, u"Not saved \u2014 txns[0]"_s},
    };
    for (const Case &c : cases) {
        seed({tx("t-old", "Cafe", -5, "2026-01-01")}, {r});
        EXPECT_FALSE(store->applyParsedReceipt(c.parse, u"r-1"_s, c.txId, u"SHOP"_s, std::nullopt)) << c.what;
        EXPECT_EQ(store->data().txns.size(), 1) << c.what;
        EXPECT_TRUE(store->data().invoices.isEmpty()) << c.what;
        EXPECT_FALSE(store->data().imports[0].linkedTxnId) << c.what;
        EXPECT_TRUE(store->toast().value_or(QString()).startsWith(c.toastStart))
            << c.what << " " << store->toast()->toStdString();
    }

    // Parking a duplicate whose original is gone is refused: it stays put.
    Transaction orphan = tx("t-dup", "Shop", -5, "2026-01-01");
    orphan.potentialDuplicateOf = u"t-gone"_s;
    seed({orphan}, {r});
    store->parkPossibleDuplicate(u"t-dup"_s, u"r-1"_s);
    EXPECT_EQ(store->data().txns.size(), 1);
    EXPECT_TRUE(store->data().pendingDuplicates.isEmpty());
}
