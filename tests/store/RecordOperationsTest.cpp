/*
 * Exercises the DataStore's record operations on a loaded store. Each save, delete and budget edit
 * changes AppData, adds one save on the fake persistence and posts a toast, while refused calls
 * leave data, saves and toasts as they were. Helpers build bare transactions and list ids or
 * budget categories for order checks, and RecordingLearning stands in for CorrectionLearning,
 * logging feedback, announcements and taught vendor fields. DataStoreTestAccess::mutate seeds data
 * without adding a save, as the save counts show. Later tests cover currency conversion limits,
 * duplicates and imports, parser accuracy samples, vendor correction history and edits refused
 * before the load ends.
 */
#include "StoreFakes.h"
#include "common/DataStoreTestAccess.h"

#include "kestova/learning/NelkaGraduation.h"
#include "kestova/model/Ids.h"
#include "kestova/store/CorrectionLearning.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

using namespace kestova;
using namespace kestova::test;
using namespace std::chrono_literals;

namespace {

// Builds a transaction with only id, merchant, amount and an optional category set; negative
// amounts are costs and positive ones income in these tests.
Transaction txn(const QString &id, const QString &merchant, double amount, const QString &category = {})
{
    Transaction t;
    t.id = id;
    t.merchant = merchant;
    t.amount = amount;
    t.category = category;
    return t;
}

// Lists transaction ids in stored order, so order checks compare one string list.
QStringList ids(const QList<Transaction> &txns)
{
    QStringList out;
    for (const Transaction &t : txns)
        out.append(t.id);
    return out;
}

// Lists budget categories in stored order, used to check swaps and appends.
QStringList categories(const QList<Budget> &budgets)
{
    QStringList out;
    for (const Budget &b : budgets)
        out.append(b.category);
    return out;
}

// Graduation that tracks every field and promotes on a confirmation.
class RecordingLearning final : public CorrectionLearning {
public:
    // Every field counts as tracked, so only the store's own mapping decides which fields are
    // reported.
    bool tracksField(const QString &) override { return true; }
    // Logs each report and returns true for a confirmation and nullopt for a correction; the
    // confirmation test expects one announcement to follow a confirmation.
    std::optional<bool> recordUserFeedback(const QString &key, bool confirmed) override
    {
        feedback.append({key, confirmed});
        return confirmed ? std::optional<bool>(true) : std::nullopt;
    }
    void announceGraduationChange(const QString &key, bool graduated) override
    {
        announced.append({key, graduated});
    }
    void teachVendorField(const QString &merchant, const QString &field, const QString &value,
                          const QString &) override
    {
        // Kept as merchant|field|value, the form the vendor test compares against.
        taught.append(merchant + QLatin1Char('|') + field + QLatin1Char('|') + value);
    }
    QList<std::pair<QString, bool>> feedback;
    QList<std::pair<QString, bool>> announced;
    QStringList taught;
};

} // namespace

class RecordTest : public StoreTest {
protected:
    // Starts the store and lets its load finish, so record operations are accepted rather than
    // refused as they are before the load.
    DataStore &loaded()
    {
        DataStore &s = startStore();
        settle();
        return s;
    }
};

TEST_F(RecordTest, EveryOperationChangesSavesAndTellsTheUser)
{
    DataStore &s = loaded();
    // Pairs the expected toast with the call that should post it.
    struct Step {
        const char *toast;
        std::function<void()> run;
    };
    Subscription sub;
    sub.id = QStringLiteral("s-1");
    Product product;
    product.id = QStringLiteral("p-1");
    Vendor vendor;
    vendor.id = QStringLiteral("v-1");
    Invoice invoice;
    invoice.id = QStringLiteral("inv-1");
    // Steps run in order on the same records, so each add is followed by its update and its
    // removal. The import removal targets an id that is not present and is still expected to save
    // and toast.
    const Step steps[] = {
        {"Subscription added", [&] { s.saveSubscription(sub, true); }},
        {"Subscription updated", [&] { s.saveSubscription(sub, false); }},
        {"Subscription cancelled", [&] { s.cancelSubscription(sub.id); }},
        {"Product added", [&] { s.saveProduct(product, true); }},
        {"Product updated", [&] { s.saveProduct(product, false); }},
        {"Product removed", [&] { s.deleteProduct(product.id); }},
        {"Contact added", [&] { s.saveContact(vendor, true); }},
        {"Contact updated", [&] { s.saveContact(vendor, false); }},
        {"Contact removed", [&] { s.deleteContact(vendor.id); }},
        {"Invoice created", [&] { s.saveInvoice(invoice, true); }},
        {"Invoice updated", [&] { s.saveInvoice(invoice, false); }},
        {"Invoice deleted", [&] { s.deleteInvoice(invoice.id); }},
        {"Budget saved", [&] { s.saveBudget(QStringLiteral("Travel"), 300); }},
        {"Budget removed", [&] { s.removeBudget(QStringLiteral("Office")); }},
        {"Budget and expenses removed", [&] { s.removeBudgetAndExpenses(QStringLiteral("Other")); }},
        {"Transaction added", [&] { s.saveTransaction(txn("t-1", "Acme", -5), true); }},
        {"Transaction updated", [&] { s.saveTransaction(txn("t-1", "Acme", -6), false); }},
        {"Transaction deleted", [&] { s.deleteTransaction(QStringLiteral("t-1")); }},
        {"Import removed", [&] { s.removeImport(QStringLiteral("r-none")); }},
    };
    int saves = 0;
    for (const Step &step : steps) {
        step.run();
        // Each step must add exactly one save, counted across all steps.
        EXPECT_EQ(persistence->saved.size(), ++saves) << step.toast;
        EXPECT_EQ(s.toast(), QString::fromUtf8(step.toast));
    }
    // Every add was paired with a removal or cancellation, so these lists end empty.
    EXPECT_TRUE(s.data().subs.isEmpty());
    EXPECT_TRUE(s.data().products.isEmpty());
    EXPECT_TRUE(s.data().vendors.isEmpty());
    EXPECT_TRUE(s.data().invoices.isEmpty());
    EXPECT_TRUE(s.data().txns.isEmpty());
}

TEST_F(RecordTest, UpdatesOfMissingRecordsChangeNothingButStillSaveAndTell)
{
    DataStore &s = loaded();
    Subscription sub;
    sub.id = QStringLiteral("gone");
    // Updating an id that is not present adds nothing: an update is never turned into an insert.
    s.saveSubscription(sub, false);
    s.saveTransaction(txn("gone", "Acme", 1), false);
    EXPECT_TRUE(s.data().subs.isEmpty());
    EXPECT_TRUE(s.data().txns.isEmpty());
    // Both calls still saved, and the toast is the last one posted.
    EXPECT_EQ(persistence->saved.size(), 2);
    EXPECT_EQ(s.toast(), QStringLiteral("Transaction updated"));
}

TEST_F(RecordTest, BudgetsSwapPlacesAndSeedOnlyWhenEmpty)
{
    DataStore &s = loaded();
    DataStoreTestAccess::mutate(s, [](AppData &data) {
        data.budgets = {{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}};
    });
    // Moving swaps the two entries rather than shifting the ones between: A and C trade places and
    // B stays second.
    s.moveBudget(QStringLiteral("A"), QStringLiteral("C"));
    EXPECT_EQ(categories(s.data().budgets), (QStringList{"C", "B", "A", "D"}));
    // D, last, and B, second, trade places: C, D, A, B.
    s.moveBudget(QStringLiteral("D"), QStringLiteral("B"));
    EXPECT_EQ(categories(s.data().budgets), (QStringList{"C", "D", "A", "B"}));
    EXPECT_EQ(persistence->saved.size(), 2);
    // The same source and target, or an unknown target, changes nothing.
    s.moveBudget(QStringLiteral("A"), QStringLiteral("A"));
    s.moveBudget(QStringLiteral("A"), QStringLiteral("nope"));
    EXPECT_EQ(persistence->saved.size(), 2) << "no change, no save";

    // Saving an existing category changes its limit in place; A now sits third after the swaps.
    s.saveBudget(QStringLiteral("A"), 99);
    EXPECT_EQ(s.data().budgets[2].limit, 99);
    // A new category is appended at the end.
    s.saveBudget(QStringLiteral("E"), 5);
    EXPECT_EQ(s.data().budgets.last().category, QStringLiteral("E"));

    // With budgets present, seeding does nothing and the count stays at five.
    s.seedDefaultBudgets();
    EXPECT_EQ(s.data().budgets.size(), 5);
    DataStoreTestAccess::mutate(s, [](AppData &data) { data.budgets.clear(); });
    s.seedDefaultBudgets();
    // Only an empty list is seeded, and it receives the budgets of AppData::empty().
    EXPECT_EQ(s.data().budgets, AppData::empty().budgets);
}

TEST_F(RecordTest, RemovingBudgetAndExpensesKeepsIncome)
{
    DataStore &s = loaded();
    DataStoreTestAccess::mutate(s, [](AppData &data) {
        data.txns = {txn("t-1", "Air", -80, "Travel"), txn("t-2", "Air", 200, "Travel"),
                     txn("t-3", "Desk", -30, "Office")};
    });
    // Only the negative Travel amount goes; t-2 is positive income and stays, and the Office cost
    // is not touched.
    s.removeBudgetAndExpenses(QStringLiteral("Travel"));
    EXPECT_EQ(ids(s.data().txns), (QStringList{"t-2", "t-3"}));
    EXPECT_FALSE(categories(s.data().budgets).contains(QStringLiteral("Travel")));
}

TEST_F(RecordTest, NewRecordsGoFirstOrLastAsEachListKeepsThem)
{
    DataStore &s = loaded();
    // New transactions go first, so t-2 comes before t-1.
    s.saveTransaction(txn("t-1", "A", -1), true);
    s.saveTransaction(txn("t-2", "B", -1), true);
    EXPECT_EQ(ids(s.data().txns), (QStringList{"t-2", "t-1"}));
    // The update finds t-1 in second place and replaces it there without moving it.
    s.saveTransaction(txn("t-1", "A2", -1), false);
    EXPECT_EQ(s.data().txns[1].merchant, QStringLiteral("A2"));
    Subscription a;
    a.id = QStringLiteral("s-a");
    Subscription b;
    b.id = QStringLiteral("s-b");
    // New subscriptions are appended at the end, unlike transactions.
    s.saveSubscription(a, true);
    s.saveSubscription(b, true);
    EXPECT_EQ(s.data().subs.last().id, QStringLiteral("s-b"));
    // Saving the same invoice twice as new would give two records under one
    // id (and a delete would take both): the second is refused.
    Invoice inv;
    inv.id = QStringLiteral("inv-1");
    s.saveInvoice(inv, true);
    s.saveInvoice(inv, true);
    EXPECT_EQ(s.data().invoices.size(), 1);
    // The refusal's toast says the id was used twice.
    EXPECT_TRUE(s.toast()->contains(QStringLiteral("used twice"))) << s.toast()->toStdString();
    // With one record under the id, the delete empties the list.
    s.deleteInvoice(inv.id);
    EXPECT_TRUE(s.data().invoices.isEmpty());
}

TEST_F(RecordTest, SavingClearsTheAttentionFlagOnlyForACompleteReading)
{
    DataStore &s = loaded();
    struct Case {
        const char *merchant;
        double amount;
        bool keepsFlag;
    };
    int n = 0;
    // Cases are the Unknown Merchant placeholder, a normal reading, an amount that rounds to zero
    // cents, one that is still taken as a real amount (-0.005) and an empty merchant. The flag is
    // cleared only for a real merchant with a non-zero amount.
    for (const Case c : {Case{"Unknown Merchant", -12.5, true}, Case{"Acme", -12.5, false},
                         Case{"Acme", 0.004, true}, Case{"Acme", -0.005, false}, Case{"", -12.5, true}}) {
        Transaction t = txn(QStringLiteral("t-%1").arg(++n), QString::fromUtf8(c.merchant), c.amount);
        t.fmNeedsAttention = true;
        s.saveTransaction(t, true);
        // New transactions are inserted first, so index 0 is the one just saved.
        EXPECT_EQ(s.data().txns[0].fmNeedsAttention, c.keepsFlag) << c.merchant << " " << c.amount;
    }
}

TEST_F(RecordTest, DeletingATransactionTakesItsImportRowAndReceiptCopy)
{
    DataStore &s = loaded();
    // The copy sits inside the store's receipts folder, where a delete may remove stored files.
    const QString copy = *DataStore::receiptsFolder() + QStringLiteral("/t1.pdf");
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    DataStoreTestAccess::mutate(s, [&](AppData &data) {
        data.txns = {txn("t-1", "Acme", -5), txn("t-2", "Other", -5)};
        ImportRecord row;
        row.id = QStringLiteral("r-1");
        row.linkedTxnId = QStringLiteral("t-1");
        row.storedPath = copy;
        ImportRecord other;
        other.id = QStringLiteral("r-2");
        other.linkedTxnId = QStringLiteral("t-2");
        data.imports = {row, other};
    });
    // Deleting t-1 also drops the import row r-1 linked to it and removes its stored file; r-2,
    // linked to t-2, stays.
    s.deleteTransaction(QStringLiteral("t-1"));
    EXPECT_EQ(ids(s.data().txns), QStringList{"t-2"});
    ASSERT_EQ(s.data().imports.size(), 1);
    EXPECT_EQ(s.data().imports[0].id, QStringLiteral("r-2"));
    EXPECT_FALSE(QFile::exists(copy));
    // An insight refresh is scheduled rather than run at once.
    EXPECT_TRUE(s.hasPendingInsightRefresh());
}

TEST_F(RecordTest, PayingAnInvoiceBooksItsRevenueOnce)
{
    DataStore &s = loaded();
    Invoice inv;
    inv.id = QStringLiteral("inv-1");
    inv.number = QStringLiteral("INV-007");
    inv.client = QStringLiteral("Globex");
    inv.taxRate = 10;
    // Two lines of 50 with a 10 % tax rate: (50 + 50) × 1.10 = 110, the expected revenue amount.
    inv.items = {Invoice::LineItem{{}, QStringLiteral("Work"), 1, 50},
                 Invoice::LineItem{{}, QStringLiteral("More"), 1, 50}};
    // The invoice is not in the store's list yet, so nothing is booked and nothing is saved.
    s.markInvoicePaid(inv);
    EXPECT_TRUE(s.data().txns.isEmpty()) << "not in the ledger: nothing happens";
    EXPECT_TRUE(persistence->saved.isEmpty());

    DataStoreTestAccess::mutate(s, [&](AppData &data) { data.invoices = {inv}; });
    s.markInvoicePaid(inv);
    ASSERT_EQ(s.data().txns.size(), 1);
    const Transaction &revenue = s.data().txns[0];
    EXPECT_DOUBLE_EQ(revenue.amount, 110.0);
    EXPECT_EQ(revenue.merchant, QStringLiteral("Globex \u2014 INV-007"));
    EXPECT_EQ(revenue.category, QStringLiteral("Revenue"));
    EXPECT_EQ(revenue.method, QStringLiteral("Wire"));
    EXPECT_EQ(revenue.note, QStringLiteral("Invoice INV-007 paid"));
    // The date is the fixture clock's day.
    EXPECT_EQ(revenue.date, QStringLiteral("2026-01-15"));
    EXPECT_TRUE(revenue.id.startsWith(QStringLiteral("t-")));
    EXPECT_EQ(s.data().invoices[0].status, Invoice::Status::Paid);
    EXPECT_EQ(s.data().invoices[0].paidDate, QStringLiteral("2026-01-15"));
    EXPECT_EQ(s.toast(), QStringLiteral("Marked paid \u2014 revenue recorded"));

    // The stored invoice is now Paid, so the third call books nothing.
    s.markInvoicePaid(inv);
    EXPECT_EQ(s.data().txns.size(), 1) << "a paid invoice is never booked twice";
}

TEST_F(RecordTest, ForeignAmountsConvertFromThePrintedAmount)
{
    DataStore &s = loaded();
    DataStoreTestAccess::mutate(s, [](AppData &data) {
        // With tax region DE, the converted amount's currency code is expected to be EUR.
        data.settings.defaultTaxRegion = QStringLiteral("DE");
        Transaction t = txn("t-1", "Acme", -100);
        t.originalCurrency = QStringLiteral("USD");
        data.txns = {t, txn("t-2", "Half", 0.125), txn("t-3", "Half", -0.125)};
    });
    // -100 × 1.08 = -108, and the printed -100 is kept as originalAmount.
    s.convertForeignReceipt(QStringLiteral("t-1"), 1.08);
    const Transaction &t = s.data().txns[0];
    EXPECT_DOUBLE_EQ(t.amount, -108.0);
    EXPECT_EQ(t.originalAmount, -100.0);
    EXPECT_EQ(t.conversionRate, 1.08);
    EXPECT_EQ(t.currencyCode, QStringLiteral("EUR"));
    EXPECT_EQ(t.originalCurrency, QStringLiteral("USD"));
    EXPECT_TRUE(t.currencyReviewed);
    // A second conversion starts again from originalAmount: -100 × 1.10 = -110, not -108 × 1.10.
    s.convertForeignReceipt(QStringLiteral("t-1"), 1.10);
    EXPECT_DOUBLE_EQ(s.data().txns[0].amount, -110.0);
    // Rate 1 still rounds to cents: 0.125 becomes 0.13 and -0.125 becomes -0.13, so halves round
    // away from zero.
    s.convertForeignReceipt(QStringLiteral("t-2"), 1);
    s.convertForeignReceipt(QStringLiteral("t-3"), 1);
    EXPECT_DOUBLE_EQ(s.data().txns[1].amount, 0.13);
    EXPECT_DOUBLE_EQ(s.data().txns[2].amount, -0.13);
    // Conversions are debounced: nothing is saved until commitDelay passes, then one save covers
    // all four.
    EXPECT_TRUE(persistence->saved.isEmpty()) << "debounced";
    manualClock.advance(DataStore::commitDelay);
    EXPECT_EQ(persistence->saved.size(), 1);

    // A refused rate changes nothing, schedules nothing and posts no toast
    // (the rate field's hint says why).
    const AppData before = s.data();
    s.setToast(std::nullopt);
    // Zero, negative, NaN, infinity and rates at either extreme of double are each refused without
    // a toast.
    for (double bad : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e307, 1e-310}) {
        s.convertForeignReceipt(QStringLiteral("t-1"), bad);
        EXPECT_FALSE(s.toast()) << bad;
    }
    // An unknown id changes nothing either.
    s.convertForeignReceipt(QStringLiteral("nope"), 2);
    EXPECT_EQ(s.data(), before);
    EXPECT_FALSE(s.hasPendingCommit());

    // A rate so small that a real amount becomes nothing is a typing slip,
    // never a conversion.
    const Transaction converted = s.data().txns[0];
    // With originalAmount -12.5, a rate whose result rounds to zero cents is refused: -12.5 ×
    // 0.0003 = -0.00375 becomes 0.00, while -12.5 × 0.0004 = -0.005 becomes -0.01 and is taken.
    const std::pair<double, bool> tiny[] = {
        {5e-324, false}, {1e-310, false}, {0.0003, false}, {0.00004, false}, {0.0004, true},
    };
    for (const auto &[rate, taken] : tiny) {
        DataStoreTestAccess::mutate(s, [&](AppData &data) {
            data.txns[0] = converted;
            data.txns[0].originalAmount = -12.5;
        });
        s.convertForeignReceipt(QStringLiteral("t-1"), rate);
        // A refused rate leaves the previously converted amount.
        EXPECT_EQ(s.data().txns[0].amount, taken ? -0.01 : converted.amount) << rate;
        // convertAmount reports the refusal itself, and an empty refusal means the rate is
        // accepted.
        EXPECT_EQ(DataStore::convertAmount(-12.5, rate).refusal.isEmpty(), taken) << rate;
    }
    DataStoreTestAccess::mutate(s, [&](AppData &data) {
        data.txns[0] = converted;
        // t-2 is reset to zero with no originalAmount, so its own amount is the base.
        data.txns[1].amount = 0;
        data.txns[1].originalAmount.reset();
    });
    // Nothing to lose: an amount of zero converts at any rate above zero.
    s.convertForeignReceipt(QStringLiteral("t-2"), 1e-310);
    EXPECT_EQ(s.data().txns[1].conversionRate, 1e-310);

    // Keeping the original currency drops originalCurrency and originalAmount but leaves the last
    // rate recorded.
    s.keepOriginalCurrency(QStringLiteral("t-1"));
    EXPECT_FALSE(s.data().txns[0].originalCurrency.has_value());
    EXPECT_FALSE(s.data().txns[0].originalAmount.has_value());
    EXPECT_EQ(s.data().txns[0].conversionRate, 1.10);

    DataStoreTestAccess::mutate(s,
                                [](AppData &data) { data.settings.defaultTaxRegion = QStringLiteral("US"); });
    // With tax region US, keeping t-2's currency leaves it with no currency code.
    s.keepOriginalCurrency(QStringLiteral("t-2"));
    EXPECT_FALSE(s.data().txns[1].currencyCode.has_value());
}

TEST_F(RecordTest, KeepingAParkedDuplicateRestoresItOnce)
{
    DataStore &s = loaded();
    // t-new is parked from import r-1 as a possible duplicate of t-old and carries an invoice.
    DataStoreTestAccess::mutate(s, [](AppData &data) {
        data.txns = {txn("t-old", "Acme", -5)};
        PendingDuplicate parked;
        parked.importId = QStringLiteral("r-1");
        parked.txn = txn("t-new", "Acme", -5);
        parked.txn.potentialDuplicateOf = QStringLiteral("t-old");
        Invoice inv;
        inv.id = QStringLiteral("inv-p");
        parked.invoice = inv;
        parked.duplicateOfTxnId = QStringLiteral("t-old");
        data.pendingDuplicates = {parked};
        ImportRecord row;
        row.id = QStringLiteral("r-1");
        row.status = QStringLiteral("Possible Duplicate");
        data.imports = {row};
    });
    // Keeping puts t-new first in the ledger, clears its duplicate link, pins its duplicate field,
    // adds its invoice, marks the import Parsed, drops the parked entry and saves once.
    s.keepDuplicate(QStringLiteral("r-1"));
    EXPECT_EQ(ids(s.data().txns), (QStringList{"t-new", "t-old"}));
    EXPECT_FALSE(s.data().txns[0].potentialDuplicateOf.has_value());
    EXPECT_TRUE(s.data().txns[0].pinnedFields.contains(QStringLiteral("duplicate")));
    EXPECT_EQ(s.data().invoices[0].id, QStringLiteral("inv-p"));
    EXPECT_EQ(s.data().imports[0].status, QStringLiteral("Parsed"));
    EXPECT_TRUE(s.data().pendingDuplicates.isEmpty());
    EXPECT_EQ(s.toast(), QStringLiteral("Receipt kept \u2014 not a duplicate"));
    EXPECT_EQ(persistence->saved.size(), 1);
    // The parked entry is gone, so a second keep adds nothing and saves nothing.
    s.keepDuplicate(QStringLiteral("r-1"));
    EXPECT_EQ(s.data().txns.size(), 2);
    EXPECT_EQ(persistence->saved.size(), 1);
}

TEST_F(RecordTest, RemovingAnImportTakesWhatItProduced)
{
    DataStore &s = loaded();
    DataStoreTestAccess::mutate(s, [](AppData &data) {
        data.txns = {txn("t-1", "Acme", -5), txn("t-2", "Keep", -5)};
        ImportRecord row;
        row.id = QStringLiteral("r-1");
        row.linkedTxnId = QStringLiteral("t-1");
        row.storedPath = QStringLiteral("/etc/hostname"); // outside our folder: never deleted
        data.imports = {row};
        PendingDuplicate parked;
        parked.importId = QStringLiteral("r-1");
        data.pendingDuplicates = {parked};
    });
    // A pending source kept for r-1 must go with the import as well.
    s.pendingSources().insert(QStringLiteral("r-1"), PendingSource{});
    // Removes the linked t-1, the import row and the parked entry, but leaves the file outside the
    // receipts folder.
    s.removeImport(QStringLiteral("r-1"));
    EXPECT_EQ(ids(s.data().txns), QStringList{"t-2"});
    EXPECT_TRUE(s.data().imports.isEmpty());
    EXPECT_TRUE(s.data().pendingDuplicates.isEmpty());
    EXPECT_TRUE(s.pendingSources().isEmpty());
    EXPECT_TRUE(QFile::exists(QStringLiteral("/etc/hostname")));
}

TEST_F(RecordTest, RescanNeedsAStoredCopyOrAKeptSource)
{
    DataStore &s = loaded();
    DataStoreTestAccess::mutate(s, [](AppData &data) {
        ImportRecord reading;
        reading.id = QStringLiteral("r-busy");
        reading.status = QStringLiteral("Parsing\u2026");
        reading.storedPath = QStringLiteral("x");
        ImportRecord bare;
        bare.id = QStringLiteral("r-bare");
        bare.status = QStringLiteral("Unreadable");
        data.imports = {reading, bare};
    });
    // A receipt still being read is left alone, without a toast.
    s.rescanReceipt(QStringLiteral("r-busy"));
    EXPECT_FALSE(s.toast().has_value());
    // No stored path and no kept source: the user is told to import the file again.
    s.rescanReceipt(QStringLiteral("r-bare"));
    EXPECT_EQ(s.toast(), QStringLiteral("Original file not available \u2014 re-import to rescan"));
}

TEST(CameraCapture, NamesAlwaysHaveFourDigits)
{
    // Four digits from 1000 to 9999 whatever the random source returns, including 0 and the
    // largest value.
    const QRegularExpression form(QStringLiteral("^camera_[1-9][0-9]{3}\\.jpg$"));
    for (quint64 raw : {quint64(0), quint64(8999), ~quint64(0), quint64(123456789)}) {
        // Fixes the random source Ids draws from for this scope only.
        Ids::ScopedRandomSource fixed([raw] { return raw; });
        const QString name = DataStore::newCameraCaptureName();
        EXPECT_TRUE(form.match(name).hasMatch()) << name.toStdString();
    }
}

TEST_F(RecordTest, ConfirmingAFieldCountsAndReportsIt)
{
    auto learning = std::make_shared<RecordingLearning>();
    DataStore &s = loaded();
    s.setCorrectionLearning(learning);
    DataStoreTestAccess::mutate(s, [](AppData &data) { data.txns = {txn("t-1", "Acme", -5)}; });
    // Confirming sets that field's confidence to 1.0, adds one accuracy sample with one field
    // presented and none corrected, and reports the field under its graduation name, total.
    s.confirmField(QStringLiteral("amount"), QStringLiteral("t-1"));
    EXPECT_EQ(s.data().txns[0].parsedConfidence->value(QStringLiteral("amount")), 1.0);
    ASSERT_EQ(s.data().parserAccuracy.size(), 1);
    EXPECT_EQ(s.data().parserAccuracy[0].fieldsPresented, 1);
    EXPECT_EQ(s.data().parserAccuracy[0].fieldsCorrected, 0);
    ASSERT_EQ(learning->feedback.size(), 1);
    EXPECT_EQ(learning->feedback[0], std::make_pair(QStringLiteral("total"), true));
    EXPECT_EQ(learning->announced.size(), 1);
    // category has no graduation name, so a sample is added but nothing is reported.
    s.confirmField(QStringLiteral("category"), QStringLiteral("t-1"));
    EXPECT_EQ(learning->feedback.size(), 1) << "category is never reported";
    EXPECT_EQ(s.data().parserAccuracy.size(), 2);
    // An unknown transaction adds no sample.
    s.confirmField(QStringLiteral("amount"), QStringLiteral("nope"));
    EXPECT_EQ(s.data().parserAccuracy.size(), 2);
}

TEST_F(RecordTest, CorrectionsCountChangedFieldsAndCarryAMerchantRename)
{
    DataStore &s = loaded();
    DataStoreTestAccess::mutate(s, [](AppData &data) {
        // Three spellings of one merchant: two differ from the vendor card only in case, one has
        // blanks at the ends.
        data.txns = {txn("t-1", "acme corp", -5), txn("t-2", "ACME CORP", -7), txn("t-3", " acme corp ", -9)};
        Vendor card;
        card.id = QStringLiteral("v-1");
        card.name = QStringLiteral("Acme Corp");
        data.vendors = {card};
    });
    ParsedFieldSnapshot parsed;
    parsed.merchant = QStringLiteral("Acme Corp");
    parsed.amount = 12.50;
    parsed.receiptNumber = std::nullopt;
    ParsedFieldSnapshot edited = parsed;
    edited.amount = 12.51;            // within 0.02: not a correction
    edited.receiptNumber = QString(); // absent to empty: a correction
    // Presented counts the fields the parsed snapshot holds, merchant and amount; the receipt
    // number, absent then empty, is the one correction.
    s.recordTransactionCorrections(QStringLiteral("t-1"), parsed, edited);
    ASSERT_EQ(s.data().parserAccuracy.size(), 1);
    EXPECT_EQ(s.data().parserAccuracy[0].fieldsPresented, 2);
    EXPECT_EQ(s.data().parserAccuracy[0].fieldsCorrected, 1);

    edited.merchant = QStringLiteral("ACME corp"); // case only: no rename
    s.recordTransactionCorrections(QStringLiteral("t-1"), parsed, edited);
    // A change of case only renames nothing.
    EXPECT_EQ(s.data().txns[0].merchant, QStringLiteral("acme corp"));

    edited.merchant = QStringLiteral("Acme Industries");
    // A real rename reaches every transaction whose merchant equals the old name ignoring case,
    // and the vendor card, and schedules an insight refresh.
    s.recordTransactionCorrections(QStringLiteral("t-1"), parsed, edited);
    EXPECT_EQ(s.data().txns[0].merchant, QStringLiteral("Acme Industries"));
    EXPECT_EQ(s.data().txns[1].merchant, QStringLiteral("Acme Industries"));
    EXPECT_EQ(s.data().txns[2].merchant, QStringLiteral(" acme corp ")) << "blanks at the ends do not match";
    EXPECT_EQ(s.data().vendors[0].name, QStringLiteral("Acme Industries"));
    EXPECT_TRUE(s.hasPendingInsightRefresh());

    const int samples = s.data().parserAccuracy.size();
    // Equal snapshots add no sample.
    s.recordTransactionCorrections(QStringLiteral("t-1"), parsed, parsed);
    EXPECT_EQ(s.data().parserAccuracy.size(), samples) << "equal snapshots: no effect";
}

TEST_F(RecordTest, ConfirmationCountsThePresentFields)
{
    auto learning = std::make_shared<RecordingLearning>();
    DataStore &s = loaded();
    s.setCorrectionLearning(learning);
    DataStoreTestAccess::mutate(s, [](AppData &data) {
        Transaction read = txn("t-1", "Acme", -5);
        ParsedFieldSnapshot snapshot;
        snapshot.merchant = QStringLiteral("Acme");
        snapshot.amount = 5;
        snapshot.category = QStringLiteral("Office");
        // The snapshot holds three fields, so a confirmation presents three.
        read.originalParsedFields = snapshot;
        data.txns = {read, txn("t-2", "Bare", -1)};
    });
    // Merchant and amount have graduation names and are reported; category has none.
    s.recordTransactionConfirmation(QStringLiteral("t-1"));
    ASSERT_EQ(s.data().parserAccuracy.size(), 1);
    EXPECT_EQ(s.data().parserAccuracy[0].fieldsPresented, 3);
    EXPECT_EQ(learning->feedback.size(), 2) << "merchant and total; category is not tracked";
    s.recordTransactionConfirmation(QStringLiteral("t-2"));
    EXPECT_EQ(s.data().parserAccuracy.size(), 1) << "no snapshot, no sample";
    // Both confirmations saved, including the one that added no sample.
    EXPECT_EQ(persistence->saved.size(), 2);
}

TEST_F(RecordTest, AccuracySamplesKeepTheNewestFiveHundred)
{
    DataStore &s = loaded();
    // Appends 505 samples with 1 to 505 presented fields, then one with 0.
    for (int i = 1; i <= 505; ++i)
        s.recordParserAccuracy(i, 0);
    s.recordParserAccuracy(0, 0);
    ASSERT_EQ(s.data().parserAccuracy.size(), 500);
    // The oldest samples are dropped to hold 500, and this check pins which sample is now first.
    EXPECT_EQ(s.data().parserAccuracy.first().fieldsPresented, 6);
}

TEST_F(RecordTest, VendorEditsKeepAShortHistoryAndTeachFromTheReceipt)
{
    auto learning = std::make_shared<RecordingLearning>();
    DataStore &s = loaded();
    s.setCorrectionLearning(learning);
    DataStoreTestAccess::mutate(s, [](AppData &data) {
        Transaction read = txn("t-1", "Acme", -5);
        read.rawOCRText = QStringLiteral("ACME\nTel 555");
        data.txns = {read};
        // Five corrections for v-1 already fill that vendor's history.
        for (int i = 0; i < 5; ++i) {
            VendorCorrection old;
            old.id = QStringLiteral("vc-%1").arg(i);
            old.vendorId = QStringLiteral("v-1");
            old.createdAt = 100 - i; // stored newest first
            data.vendorCorrections.append(old);
        }
    });
    VendorFieldSnapshot original;
    original.name = QStringLiteral("Acme");
    original.phone = QStringLiteral("555");
    s.learnFromVendorEdit(QStringLiteral("v-1"), QStringLiteral("t-1"), original, original);
    EXPECT_EQ(s.data().vendorCorrections.size(), 5) << "no change, no correction";

    VendorFieldSnapshot edited = original;
    edited.email = QStringLiteral(" ap@acme.test ");
    edited.phone.clear(); // cleared: a correction, but nothing to teach
    // The email is edited with blanks around it and the phone is cleared.
    s.learnFromVendorEdit(QStringLiteral("v-1"), QStringLiteral("t-1"), original, edited);
    const QList<VendorCorrection> &history = s.data().vendorCorrections;
    ASSERT_EQ(history.size(), 5);
    EXPECT_EQ(history[0].id, QStringLiteral("vc-3")) << "oldest first, the very oldest dropped";
    EXPECT_EQ(history[4].corrected, edited);
    EXPECT_TRUE(history[4].id.startsWith(QStringLiteral("vc-")));
    // Only the email is taught, trimmed, under t-1's merchant; the cleared phone teaches nothing.
    EXPECT_EQ(learning->taught, QStringList{"Acme|email|ap@acme.test"});
    ASSERT_EQ(learning->feedback.size(), 1);
    // The edit is reported as a rejection of the read value for vendor.email.
    EXPECT_EQ(learning->feedback[0], std::make_pair(QStringLiteral("vendor.email"), false));
    EXPECT_EQ(persistence->saved.size(), 1);

    // Without receipt text the history still grows, but nothing is taught.
    s.learnFromVendorEdit(QStringLiteral("v-2"), QStringLiteral("t-none"), original, edited);
    // v-2 has no earlier corrections, so its entry is added without dropping one: six in all.
    EXPECT_EQ(s.data().vendorCorrections.size(), 6);
    EXPECT_EQ(learning->taught.size(), 1);
}

TEST_F(RecordTest, ClearingTheHistoryMakesTodayEligibleAgain)
{
    DataStore &s = loaded();
    // The load set a last analysis date, so the clear has one to reset.
    ASSERT_TRUE(s.data().lastAnalysisDate.has_value());
    DataStoreTestAccess::mutate(s, [](AppData &data) { data.analysisHistory.append(AnalysisRun{}); });
    // Clearing empties the runs, resets both the stored and the store's last analysis date, and
    // saves once.
    s.clearAnalysisHistory();
    EXPECT_TRUE(s.data().analysisHistory.isEmpty());
    EXPECT_FALSE(s.data().lastAnalysisDate.has_value());
    EXPECT_FALSE(s.lastAnalysisDate().has_value());
    EXPECT_EQ(persistence->saved.size(), 1);
}

TEST_F(StoreTest, RecordOperationsBeforeTheLoadResolvesAreRefusedWithTheReason)
{
    // With a file present the store must read it, and the test acts before that read resolves.
    persistence->fileExists = true;
    DataStore &s = makeStore();
    // Waits until one load was requested and loopSleeps + 1 timers wait on the manual clock.
    ASSERT_TRUE(
        spinUntil([&] { return persistence->loads() == 1 && manualClock.pendingCount() == loopSleeps + 1; }));
    // Kept only in memory they would be lost when the read succeeds or the
    // application ends: refused, and the user is told why.
    s.saveTransaction(txn("t-1", "Acme", -5), true);
    EXPECT_TRUE(s.data().txns.isEmpty());
    ASSERT_TRUE(s.toast());
    EXPECT_TRUE(s.toast()->startsWith(QStringLiteral("Not saved \u2014"))) << s.toast()->toStdString();
    // The refusal uses the failure toast kind.
    EXPECT_EQ(s.toastKind(), DataStore::ToastKind::failure);
    // removeImport is refused too and posts no success toast.
    s.removeImport(QStringLiteral("r-1"));
    EXPECT_NE(s.toast(), QStringLiteral("Import removed"));
    // No refused call reached persistence.
    EXPECT_TRUE(persistence->saved.isEmpty());
}

TEST_F(RecordTest, ConfirmationsReachTheGraduationStoreByDefault)
{
    DataStore &s = loaded();
    // nelkaFieldName maps store field names to graduation keys; category and unknown names have
    // none.
    EXPECT_EQ(s.nelkaFieldName(QStringLiteral("amount")), QStringLiteral("total"));
    EXPECT_EQ(s.nelkaFieldName(QStringLiteral("method")), QStringLiteral("paymentMethod"));
    EXPECT_FALSE(s.nelkaFieldName(QStringLiteral("category")).has_value());
    EXPECT_FALSE(s.nelkaFieldName(QStringLiteral("no-such-field")).has_value());
    DataStoreTestAccess::mutate(s, [](AppData &data) { data.txns = {txn("t-1", "Acme", -5)}; });
    // No learning was set here, so the confirmation goes to NelkaGraduation by default, and its
    // report for total must show it.
    s.confirmField(QStringLiteral("amount"), QStringLiteral("t-1"));
    bool reported = false;
    for (const NelkaGraduation::Report &report : NelkaGraduation::reports()) {
        if (report.descriptor.key == QStringLiteral("total"))
            reported = report.applicable > 0 || report.streak > 0;
    }
    EXPECT_TRUE(reported);
}
