/*
 * Tests for TransactionEditorModel, the widget-free logic behind the transaction editor sheet, run
 * against a DataStore built by the TransactionsScreenTest fixture. Each test builds a store with
 * storeWith or makeStore and often opens a sheet with setSheet. It then constructs the model with
 * std::nullopt to add a transaction or with a stored one to edit it, drives the setters and calls
 * saveAndClose. Afterwards it checks the store's transactions, toast and sheet. The stored helper
 * reads records from the live store, so checks see what a save wrote rather than the copy a model
 * was opened with.
 */
#include "TransactionsTestSupport.h"

#include "kestova/model/Ids.h"
#include "kestova/model/LedgerDate.h"
#include "kestova/screens/transactions/TransactionEditorModel.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>

namespace kestova::test {
namespace {

using EditorModel = TransactionEditorModel;

class TransactionEditorModelTest : public TransactionsScreenTest {
protected:
    // Looks the id up in the store as it is now. On a miss it records a non-fatal failure and
    // still returns a reference, to the first transaction, so the calling test can go on.
    const Transaction &stored(const QString &id) const
    {
        for (const Transaction &t : store->data().txns) {
            if (t.id == id)
                return t;
        }
        ADD_FAILURE() << "no transaction " << id.toStdString();
        return store->data().txns.first();
    }
};

TEST_F(TransactionEditorModelTest, ANewTransactionOpensWithDefaultsAndSavesSignedByCategory)
{
    // One transaction is already stored, so the new one showing up as txns.first() below shows
    // that saved transactions go to the front.
    DataStore &s = storeWith({tx("a", "2024-01-01", "Acme", -5)});
    // The tax region is written straight into settings; the expected "DE" on the form shows a new
    // form takes its region from there.
    DataStoreTestAccess::mutate(s, [](AppData &d) { d.settings.defaultTaxRegion = QStringLiteral("DE"); });
    s.setSheet(AppSheet::txnNew());
    EditorModel model(s, std::nullopt);
    EXPECT_EQ(model.title(), "Add transaction");
    EXPECT_EQ(model.saveLabel(), "Add");
    EXPECT_FALSE(model.deleteLabel());
    EXPECT_EQ(model.form().category, "SaaS & Software");
    EXPECT_EQ(model.form().method, QString::fromUtf8("Amex \u00b78830"));
    EXPECT_TRUE(model.form().deductible);
    EXPECT_EQ(model.form().status, Status::Posted);
    // dayKey compares only the calendar day, so the manual clock's time of day does not matter.
    EXPECT_EQ(dayKey(model.form().date), dayKey(manualClock.now()));
    EXPECT_EQ(model.form().taxRegion, "DE");
    EXPECT_EQ(model.heading(), "Expense");
    EXPECT_FALSE(model.reviewMarked(QStringLiteral("merchant")));

    // A comma is not read as a decimal point: "12,50" is saved as 1250, and because Office is an
    // expense category the stored amount is -1250.
    model.setAmount(QStringLiteral("12,50"));
    model.setCategory(QStringLiteral("Office"));
    ASSERT_TRUE(model.saveAndClose());
    const Transaction &saved = s.data().txns.first();
    // New ids are "t-" followed by eight uppercase hex digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^t-[0-9A-F]{8}$")).match(saved.id).hasMatch())
        << saved.id.toStdString();
    // A merchant left blank is saved as "Untitled"; nothing pins on a brand-new record.
    EXPECT_EQ(saved.merchant, "Untitled");
    EXPECT_DOUBLE_EQ(saved.amount, -1250);
    EXPECT_EQ(saved.currencyCode, "EUR");
    EXPECT_TRUE(saved.pinnedFields.isEmpty());
    EXPECT_EQ(s.toast(), QStringLiteral("Transaction added"));
    EXPECT_FALSE(s.sheet());

    // No setSheet here, yet the save still succeeds. Revenue flips the typed sign, so "-40" is
    // stored as +40, and revenue is saved not deductible even though the new-form default is
    // deductible.
    EditorModel revenue(s, std::nullopt);
    revenue.setCategory(QStringLiteral("Revenue"));
    EXPECT_EQ(revenue.heading(), "Revenue");
    revenue.setAmount(QStringLiteral("-40"));
    ASSERT_TRUE(revenue.saveAndClose());
    EXPECT_DOUBLE_EQ(s.data().txns.first().amount, 40);
    EXPECT_FALSE(s.data().txns.first().deductible);
}

TEST_F(TransactionEditorModelTest, UnreadableMoneyIsRefusedAndTheSheetStaysOpen)
{
    DataStore &s = storeWith({});
    // Letters, inf and nan, hex, exponent notation and a trailing currency code are all refused.
    // The message quotes the typed text, the sheet stays open and nothing is stored. The sheet is
    // reopened on every pass so each case starts the same.
    for (const char *text : {"abc", "inf", "nan", "0x10", "1e12", "12 USD"}) {
        s.setSheet(AppSheet::txnNew());
        EditorModel model(s, std::nullopt);
        model.setMerchant(QStringLiteral("Shop"));
        model.setAmount(QString::fromLatin1(text));
        EXPECT_FALSE(model.saveAndClose()) << text;
        EXPECT_TRUE(model.message().contains(QString::fromLatin1(text))) << model.message().toStdString();
        EXPECT_TRUE(s.sheet());
        EXPECT_TRUE(s.data().txns.isEmpty());
    }
    // A readable amount does not carry an unreadable subtotal: the save is still refused, and the
    // message names the subtotal field first.
    EditorModel model(s, std::nullopt);
    model.setAmount(QStringLiteral("5"));
    model.setSubtotal(QStringLiteral("five"));
    EXPECT_FALSE(model.saveAndClose());
    EXPECT_TRUE(model.message().startsWith(QStringLiteral("Subtotal")));
}

TEST_F(TransactionEditorModelTest, ASaveTheLedgerCannotTakeKeepsTheFormOpenAsTyped)
{
    // The ledger file is there but does not open: the save is refused before
    // the form closes, so nothing typed is lost.
    persistence->fileExists = true;
    // The fake persistence reports an existing file that fails to load. Loading finishes
    // asynchronously, hence the spin until loadFailed.
    DataStore &s = makeStore();
    ASSERT_TRUE(spinUntil([&] { return s.loadFailed(); }));
    s.setSheet(AppSheet::txnNew());
    EditorModel model(s, std::nullopt);
    model.setMerchant(QStringLiteral("Harbor Books"));
    model.setAmount(QStringLiteral("23.50"));
    // The spy shows the model never emits closing. The form keeps the typed strings, and
    // persistence records no write.
    QSignalSpy closing(&model, &EditorModel::closing);
    EXPECT_FALSE(model.saveAndClose());
    EXPECT_EQ(closing.count(), 0);
    EXPECT_TRUE(s.sheet());
    EXPECT_EQ(model.form().merchant, QStringLiteral("Harbor Books"));
    EXPECT_EQ(model.form().amount, QStringLiteral("23.50"));
    EXPECT_EQ(s.toast(), DataStore::unreadableRefusal);
    EXPECT_TRUE(s.data().txns.isEmpty());
    EXPECT_TRUE(persistence->saved.isEmpty());
}

TEST_F(TransactionEditorModelTest, LoadingFillsTheFormRepairsSwappedTaxAndReadsTheNote)
{
    DataStore &s = storeWith({});
    // Builds one transaction from a signed amount, optional subtotal, tax and state tax, and an
    // optional note.
    const auto with = [](double amount, std::optional<double> sub, std::optional<double> tax,
                         std::optional<double> state, const QString &note = {}) {
        Transaction t = tx("x", "2024-04-02", "Shop", amount);
        t.subtotal = sub;
        t.taxAmount = tax;
        t.stateTax = state;
        t.note = note;
        return t;
    };
    // Each row pairs a stored record with the strings the loaded form should show. Amounts show as
    // absolute values with two decimals. Zero and positive amounts load as Revenue and negatives
    // as Office. In the -108 row, subtotal 8 plus tax 100 adds up to the total 108 with the two
    // swapped, so they load as 100 and 8 and the state tax comes out empty. In the -50 row, 8 plus
    // 10 is not 50, so nothing is swapped. The note row yields invoice "A-17", receipt "99" and
    // the subtotal and tax figures. "Invoice # 12" keeps its leading space.
    const struct {
        Transaction txn;
        QString amount, category, subtotal, tax, state, receipt, invoice;
    } cases[] = {
        {with(-42.5, {}, {}, {}), "42.50", "Office", "", "", "", "", ""},
        {with(0, {}, {}, {}), "0.00", "Revenue", "", "", "", "", ""},
        {with(1200, {}, {}, {}), "1200.00", "Revenue", "", "", "", "", ""},
        {with(-108, 8, 100, 100), "108.00", "Office", "100.00", "8.00", "", "", ""},
        {with(-50, 8, 10, {}), "50.00", "Office", "8.00", "10.00", "", "", ""},
        // Without an amount there is no total to tell a swap by.
        {with(0, 0, 0.28, {}), "0.00", "Revenue", "0.00", "0.28", "", "", ""},
        {with(-0.004, 0.1, 0.28, 0.28), "0.00", "Office", "0.10", "0.28", "0.28", "", ""},
        {with(
             -43.2, {}, {}, {},
             QString::fromUtf8("Invoice #A-17 \u00b7 Receipt #99 \u00b7 Subtotal: $40.00 \u00b7 Tax: $3.20")),
         "43.20", "Office", "40.00", "3.20", "", "99", "A-17"},
        {with(-1, {}, {}, {}, QStringLiteral("Invoice # 12")), "1.00", "Office", "", "", "", "", " 12"},
    };
    // Every loaded form has the edit title, the "Total Tax" label and no unsaved changes.
    for (const auto &c : cases) {
        EditorModel model(s, c.txn);
        const EditorModel::Form &f = model.form();
        EXPECT_EQ(f.amount, c.amount);
        EXPECT_EQ(f.category, c.category) << c.amount.toStdString();
        EXPECT_EQ(f.subtotal, c.subtotal) << c.amount.toStdString();
        EXPECT_EQ(f.taxAmount, c.tax) << c.amount.toStdString();
        EXPECT_EQ(f.stateTax, c.state);
        EXPECT_EQ(f.receiptNumber, c.receipt);
        EXPECT_EQ(f.invoiceNumber, c.invoice);
        EXPECT_EQ(f.taxLabel, "Total Tax");
        EXPECT_EQ(model.title(), "Edit transaction");
        EXPECT_FALSE(model.isDirty());
    }
}

TEST_F(TransactionEditorModelTest, SavedRecordPinsChangedKeysAtTheHalfCentEdges)
{
    // -10.004 shows as 10.00, and saving with no edits writes the shown value, -10.0.
    Transaction small = tx("s", "2024-04-02", "Shop", -10.004);
    Transaction zero = tx("z", "2024-04-02", "Client", 0, "Revenue");
    zero.subtotal = 0;
    Transaction sub = tx("c", "2024-04-02", "Shop", -20);
    sub.subtotal = 18;
    DataStore &s = storeWith({small, zero, sub});
    const struct {
        Transaction txn;
        std::function<void(EditorModel &)> edit;
        QSet<QString> pinned;
    } cases[] = {
        {small, [](EditorModel &) {}, {}},
        {zero,
         [](EditorModel &m) {
             // Both fields go from 0 to 0.005, but only the subtotal is expected to pin; the
             // stored amount becomes 0.005.
             m.setAmount(QStringLiteral("0.005"));
             m.setSubtotal(QStringLiteral("0.005"));
         },
         {QStringLiteral("subtotal")}},
        {sub, [](EditorModel &m) { m.setSubtotal(QString()); }, {QStringLiteral("subtotal")}},
        {sub,
         [](EditorModel &m) {
             // The record "c" already carries the subtotal pin from the previous case, so the pins
             // add up to subtotal, merchant and note.
             m.setMerchant(QStringLiteral("Shop Ltd"));
             m.setNote(QStringLiteral("lunch"));
         },
         {QStringLiteral("subtotal"), QStringLiteral("merchant"), QStringLiteral("note")}},
    };
    for (const auto &c : cases) {
        s.setSheet(AppSheet::txnEdit(c.txn));
        // The model is opened from the live record, not c.txn, so each case builds on the previous
        // cases' saves.
        EditorModel model(s, stored(c.txn.id));
        c.edit(model);
        ASSERT_TRUE(model.saveAndClose());
        EXPECT_EQ(stored(c.txn.id).pinnedFields, c.pinned) << c.txn.id.toStdString();
        EXPECT_EQ(s.toast(), QStringLiteral("Transaction updated"));
        // The form's tax label is never written back to the stored record.
        EXPECT_FALSE(stored(c.txn.id).taxLabel);
    }
    EXPECT_DOUBLE_EQ(stored("z").amount, 0.005);
    EXPECT_DOUBLE_EQ(stored("s").amount, -10.0); // saved as shown
}

TEST_F(TransactionEditorModelTest, SavingTeachesCorrectionsOrConfirmsAndKeepsLooksRight)
{
    // A record in Review with the parser's original snapshot of five fields and per-field
    // confidences.
    Transaction read = tx("r", "2024-05-01", "Acme", -10, "Office", Status::Review, "Visa");
    ParsedFieldSnapshot parsed;
    parsed.merchant = QStringLiteral("Acme");
    parsed.amount = 10;
    parsed.category = QStringLiteral("Office");
    parsed.date = QStringLiteral("2024-05-01");
    parsed.method = QStringLiteral("Visa");
    read.originalParsedFields = parsed;
    read.parsedConfidence =
        QMap<QString, double>{{"merchant", 0.69}, {"amount", 0.7}, {"date", 0.2}, {"category", 0.4}};
    DataStore &s = storeWith({read});

    const auto lastSample = [&]() -> std::optional<ParserAccuracySample> {
        if (s.data().parserAccuracy.isEmpty())
            return std::nullopt;
        return s.data().parserAccuracy.last();
    };

    {
        EditorModel model(s, read);
        // Merchant at 0.69 is marked and amount at 0.7 is not, so the review cut lies between
        // them. Date at 0.2 is marked, but category is not marked even at 0.4.
        EXPECT_TRUE(model.reviewMarked(QStringLiteral("merchant")));
        EXPECT_FALSE(model.reviewMarked(QStringLiteral("amount")));
        EXPECT_TRUE(model.reviewMarked(QStringLiteral("date")));
        EXPECT_FALSE(model.reviewMarked(QStringLiteral("category")));
        // Unchanged and left in review: nothing is learned.
        ASSERT_TRUE(model.saveAndClose());
        EXPECT_FALSE(lastSample());
    }
    {
        // Unchanged and moved out of review: one confirmation.
        EditorModel model(s, stored("r"));
        // Looks right clears the mark at once. Moving to Posted adds exactly one accuracy sample,
        // presenting the snapshot's five fields with none corrected.
        model.confirmLooksRight(QStringLiteral("date"));
        EXPECT_FALSE(model.reviewMarked(QStringLiteral("date")));
        const qsizetype samples = s.data().parserAccuracy.size();
        model.setStatus(Status::Posted);
        ASSERT_TRUE(model.saveAndClose());
        ASSERT_EQ(s.data().parserAccuracy.size(), samples + 1);
        EXPECT_EQ(lastSample()->fieldsPresented, 5);
        EXPECT_EQ(lastSample()->fieldsCorrected, 0);
        // The confirmed date stays confirmed in what was saved.
        EXPECT_EQ(stored("r").parsedConfidence->value("date"), 1.0);
        // Only the confirmed field's confidence changes; merchant keeps 0.69.
        EXPECT_EQ(stored("r").parsedConfidence->value("merchant"), 0.69);
    }
    {
        EditorModel model(s, stored("r"));
        // The record is Posted now and reopens with date unmarked. Editing merchant counts one
        // correction and pins it.
        EXPECT_FALSE(model.reviewMarked(QStringLiteral("date")));
        model.setMerchant(QStringLiteral("Acme Corp"));
        ASSERT_TRUE(model.saveAndClose());
        EXPECT_EQ(lastSample()->fieldsCorrected, 1);
        EXPECT_TRUE(stored("r").pinnedFields.contains(QStringLiteral("merchant")));
        EXPECT_EQ(stored("r").merchant, "Acme Corp");
    }
}

TEST_F(TransactionEditorModelTest, SaveUsesTheLedgerAsItIsNowAndSaysWhenTheTransactionIsGone)
{
    DataStore &s = storeWith({tx("a", "2024-01-01", "Acme", -5), tx("b", "2024-01-02", "Beta", -6)});
    EditorModel model(s, stored("a"));
    // The store changes behind the open model. The tip set here survives the save, so the save
    // applies the form onto the record as it is now.
    DataStoreTestAccess::mutate(s, [](AppData &d) { d.txns[0].tip = 2.5; });
    model.setNote(QStringLiteral("team lunch"));
    ASSERT_TRUE(model.saveAndClose());
    EXPECT_EQ(stored("a").tip, 2.5);
    EXPECT_EQ(stored("a").note, "team lunch");

    s.setSheet(AppSheet::txnEdit(stored("b")));
    EditorModel gone(s, stored("b"));
    // Once the record is deleted under the model, the save refuses with deletedMeanwhile. The
    // toast is still the deletion's and the sheet stays open.
    s.deleteTransaction(QStringLiteral("b"));
    gone.setNote(QStringLiteral("x"));
    EXPECT_FALSE(gone.saveAndClose());
    EXPECT_EQ(gone.message(), EditorModel::deletedMeanwhile);
    EXPECT_EQ(s.toast(), QStringLiteral("Transaction deleted"));
    EXPECT_EQ(s.data().txns.size(), 1);
    EXPECT_TRUE(s.sheet());
}

TEST_F(TransactionEditorModelTest, CancelAsksOnlyWhenSomethingWasTypedAndDeleteRemoves)
{
    DataStore &s = storeWith({tx("a", "2024-01-01", "Acme", -5)});
    s.setSheet(AppSheet::txnEdit(stored("a")));
    EditorModel model(s, stored("a"));
    QSignalSpy asked(&model, &EditorModel::discardConfirmationRequested);
    // With nothing typed, cancel closes straight away and emits no confirmation request.
    model.requestCancel();
    EXPECT_EQ(asked.count(), 0);
    EXPECT_FALSE(s.sheet());

    s.setSheet(AppSheet::txnEdit(stored("a")));
    EditorModel typed(s, stored("a"));
    QSignalSpy typedAsked(&typed, &EditorModel::discardConfirmationRequested);
    typed.setMerchant(QStringLiteral("Acme Inc"));
    typed.requestCancel();
    EXPECT_EQ(typedAsked.count(), 1);
    EXPECT_TRUE(s.sheet());
    // Discarding closes the sheet and writes nothing, so the stored merchant is still "Acme".
    typed.discardAndClose();
    EXPECT_FALSE(s.sheet());
    EXPECT_EQ(stored("a").merchant, "Acme");

    EditorModel deleting(s, stored("a"));
    deleting.deleteAndClose();
    EXPECT_TRUE(s.data().txns.isEmpty());
}

TEST_F(TransactionEditorModelTest, ANewIdIsDrawnAgainWhileItIsTaken)
{
    QString taken;
    {
        // The scoped source fixes the random value while it lives, so the id drawn here is known
        // and then stored as taken.
        Ids::ScopedRandomSource same([] { return quint64(0x1234567890ABCDEFull); });
        taken = Ids::transactionId();
    }
    DataStore &s = storeWith({tx(taken, "2024-01-01", "Acme", -5)});
    int calls = 0;
    // The first two draws repeat the fixed value and later draws differ, so the model has to draw
    // again until the id is free. Both records end up in the store.
    Ids::ScopedRandomSource source(
        [&calls] { return calls++ < 2 ? quint64(0x1234567890ABCDEFull) : quint64(calls); });
    EditorModel model(s, std::nullopt);
    model.setAmount(QStringLiteral("3"));
    ASSERT_TRUE(model.saveAndClose());
    EXPECT_NE(s.data().txns.first().id, taken);
    EXPECT_EQ(s.data().txns.size(), 2);
}

TEST_F(TransactionEditorModelTest, ListsAndTheReceiptFollowTheLedger)
{
    Transaction t = tx("a", "2024-01-01", "Acme", -5, "Travel", Status::Posted, "Corporate card");
    DataStore &s = storeWith({t, tx("b", "2024-01-01", "B", -1, "Office", Status::Posted, "Cash")});
    EditorModel model(s, t);
    // Past the first five entries, the method list holds only this transaction's method.
    EXPECT_EQ(model.methodList().mid(5), QStringList{"Corporate card"});
    // A category added to the list by hand stays in it. Travel, once it is neither the form's
    // category nor a budget, drops out of the list.
    model.setCategoryList(model.categoryList() + QStringList{"Snacks"});
    model.setCategory(QStringLiteral("Office"));
    s.removeBudget(QStringLiteral("Travel"));
    EXPECT_FALSE(model.categoryList().contains("Travel"));
    EXPECT_TRUE(model.categoryList().contains("Snacks"));

    // The side panel: the first linked import's file, only inside the receipts folder.
    const QString folder = *DataStore::receiptsFolder();
    const QString inside = folder + QStringLiteral("/a.png");
    const QString outside = QDir::temp().filePath(QStringLiteral("kestova-outside.png"));
    for (const QString &path : {inside, outside}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("png");
    }
    // Replaces every import with two rows linked to "a", in order, with the given stored paths.
    const auto linkTo = [&](std::optional<QString> first, std::optional<QString> second) {
        DataStoreTestAccess::mutate(s, [&](AppData &d) {
            d.imports.clear();
            for (const std::optional<QString> &path : {first, second}) {
                ImportRecord row;
                row.id = Ids::importId();
                row.linkedTxnId = QStringLiteral("a");
                row.storedPath = path;
                d.imports.append(row);
            }
        });
    };
    // Only the first linked import counts: it has no path, so there is no receipt even though the
    // second row has one. Without a receipt the minimum width is 460.
    linkTo(std::nullopt, inside);
    EXPECT_FALSE(model.receiptPath());
    EXPECT_EQ(model.minWidth(), 460);
    // A first file outside the receipts folder is refused.
    linkTo(outside, inside);
    EXPECT_FALSE(model.receiptPath());
    // A first file inside the folder is shown, and the sheet widens to 960.
    linkTo(inside, std::nullopt);
    EXPECT_EQ(model.receiptPath(), inside);
    EXPECT_EQ(model.minWidth(), 960);
    QFile::remove(outside);
}

} // namespace
} // namespace kestova::test
