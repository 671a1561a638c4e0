/*
 * Tests for TransactionDetailModel, each run against a DataStore built with the fixture's
 * storeWith. Each test opens a model on a transaction and then reads or changes the store. The
 * checks show that the model follows the store's copy of that transaction, not the copy it was
 * opened with. rowsText flattens the field rows into one string, so a whole table of cases
 * compares as one line. linkedRow builds an import record tied to a transaction id. Toasts, the
 * sheet slot and the stored transaction are checked as the side effects of each action.
 */
#include "TransactionsTestSupport.h"

#include "kestova/metrics/MoneyFormat.h"
#include "kestova/model/Ids.h"
#include "kestova/screens/transactions/TransactionDetailModel.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>
#include <functional>

namespace kestova::test {
namespace {

using DetailModel = TransactionDetailModel;

// The rows as one line: "Label=value" joined by "|", "•" after a label with
// the amber dot, split tenders in brackets.
QString rowsText(const DetailModel &model)
{
    // Each row becomes "label=value" and the rows are joined by "|". An expected string therefore
    // fixes the order of the rows as well as their contents.
    QStringList parts;
    for (const DetailModel::FieldRow &row : model.fieldRows()) {
        QString value = row.value;
        // A split row's own value is replaced by its tenders. A tender with an empty amount shows
        // its method alone, so the split case gives "[Visa $30.00; Cash]".
        if (row.kind == DetailModel::RowKind::splitMethod) {
            QStringList tenders;
            for (const DetailModel::TenderLine &t : row.tenders)
                tenders.append(t.amount.isEmpty() ? t.method : t.method + QLatin1Char(' ') + t.amount);
            value = QLatin1Char('[') + tenders.join(QStringLiteral("; ")) + QLatin1Char(']');
        }
        // The dot sits between the label and "=", as in "Method•=Visa". A low-confidence row can
        // then be told apart from a value that starts with a dot.
        parts.append(row.label + (row.lowConfidence ? QStringLiteral("\u2022") : QString()) +
                     QLatin1Char('=') + value);
    }
    return parts.join(QLatin1Char('|'));
}

// Every call makes a fresh import id, and the merchant is fixed. A nullopt path stands for a
// record that has no stored file. The name defaults to "scan.png", which the receipt card test
// uses to tell the first linked row from the second.
ImportRecord linkedRow(const QString &txnId, std::optional<QString> path, const QString &name = "scan.png")
{
    ImportRecord row;
    row.id = Ids::importId();
    row.name = name;
    row.merchant = QStringLiteral("Blue Bottle");
    row.linkedTxnId = txnId;
    row.storedPath = std::move(path);
    return row;
}

// An empty subclass, so these tests use TransactionsScreenTest's setup and teardown under their
// own suite name.
class TransactionDetailModelTest : public TransactionsScreenTest {};

TEST_F(TransactionDetailModelTest, FieldRowsFollowTheStoredValues)
{
    // Date and category always come first. Every expected string extends this prefix, with the
    // stored "2025-03-05" shown as "Mar 5, 2025".
    const QString base = QStringLiteral("Date=Mar 5, 2025|Category=Office|");
    struct Case {
        const char *name;
        std::function<void(Transaction &)> set;
        QString expected;
    };
    const Case cases[] = {
        {"plain", [](Transaction &) {}, base + "Method=Visa|Status=Posted|Tax-deductible=No"},
        {"dots below 0.7 only, on keyed rows only",
         [](Transaction &t) {
             t.deductible = true;
             t.receiptNumber = QStringLiteral("R-1");
             t.invoiceNumber = QString();
             t.subtotal = 0.0;
             // The cutoff is strict. 0.69 dots Method, 0.7 leaves Subtotal plain and 0.2 dots
             // Receipt #. Date and category get no dot at 0.1 because their rows do not take one.
             // A subtotal of 0.0 still shows as "$0.00", while the empty invoice number gives no
             // row at all.
             t.parsedConfidence = QMap<QString, double>{{"paymentMethod", 0.69},
                                                        {"subtotal", 0.7},
                                                        {"receiptNumber", 0.2},
                                                        {"date", 0.1},
                                                        {"category", 0.1}};
         },
         base + "Method\u2022=Visa|Status=Posted|Tax-deductible=Yes|Receipt #\u2022=R-1|Subtotal=$0.00"},
        {"a part makes the total tax",
         [](Transaction &t) {
             // A state tax part renames the tax row "Total Tax" and puts the part's row first. The
             // "taxAmount" confidence of 0.5 dots the total.
             t.taxAmount = 2.0;
             t.stateTax = 1.0;
             t.parsedConfidence = QMap<QString, double>{{"taxAmount", 0.5}};
         },
         base + "Method=Visa|Status=Posted|Tax-deductible=No|State Tax=$1.00|Total Tax\u2022=$2.00"},
        {"tax alone", [](Transaction &t) { t.taxAmount = 2.0; },
         base + "Method=Visa|Status=Posted|Tax-deductible=No|Tax=$2.00"},
        {"city tax alone shows no tax row", [](Transaction &t) { t.cityTax = 0.5; },
         base + "Method=Visa|Status=Posted|Tax-deductible=No|City Tax=$0.50"},
        {"split tenders, never a dot",
         [](Transaction &t) {
             // The split row shows no dot even though paymentMethod confidence is 0.1. The nullopt
             // amount on the second tender prints the method alone.
             t.payments = {PaymentTender{QStringLiteral("p1"), QStringLiteral("Visa"), 30.0},
                           PaymentTender{QStringLiteral("p2"), QStringLiteral("Cash"), std::nullopt}};
             t.parsedConfidence = QMap<QString, double>{{"paymentMethod", 0.1}};
         },
         base + "Method=[Visa $30.00; Cash]|Status=Posted|Tax-deductible=No"},
        {"needs attention", [](Transaction &t) { t.fmNeedsAttention = true; },
         base + "Method=Visa|Status=Needs Attention|Tax-deductible=No"},
    };
    // The store stays empty, so each model can only show the copy it was handed. That is why the
    // stored values in each case come from t itself.
    DataStore &s = storeWith({});
    for (const Case &c : cases) {
        Transaction t = tx("a", "2025-03-05", "Acme", -5);
        c.set(t);
        const DetailModel model(s, t);
        EXPECT_EQ(rowsText(model), c.expected) << c.name;
    }
}

TEST_F(TransactionDetailModelTest, HeaderShowsTheLedgerCopyWithSignAndConversion)
{
    // The store holds -12.5 under "Acme", but the model is opened with a stale copy ("Old name",
    // -1). The header reads the store's copy.
    DataStore &s = storeWith({tx("a", "2025-03-05", "Acme", -12.5)});
    DetailModel model(s, tx("a", "2025-03-05", "Old name", -1));
    EXPECT_EQ(model.merchant(), "Acme");
    // The minus is U+2212, not an ASCII hyphen.
    EXPECT_EQ(model.amountText(), QStringLiteral("\u2212$12.50"));
    EXPECT_FALSE(model.amountIsIncome());
    EXPECT_FALSE(model.conversionLine());

    // A change made while the sheet is open shows at once.
    QSignalSpy changed(&model, &DetailModel::changed);
    // Changing the store through the test access must emit changed and update the text at once. An
    // amount of 0 prints "+$0.00" but does not count as income; only 12.5 does.
    DataStoreTestAccess::mutate(s, [](AppData &d) { d.txns[0].amount = 0; });
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(model.amountText(), QStringLiteral("+$0.00"));
    EXPECT_FALSE(model.amountIsIncome());
    DataStoreTestAccess::mutate(s, [](AppData &d) { d.txns[0].amount = 12.5; });
    EXPECT_EQ(model.amountText(), QStringLiteral("+$12.50"));
    EXPECT_TRUE(model.amountIsIncome());

    // Gone from the ledger: shown as opened, and nothing may change it.
    DetailModel gone(s, tx("zz", "2025-03-05", "Vanished", -3));
    EXPECT_EQ(gone.merchant(), "Vanished");
    EXPECT_TRUE(gone.isDeleted());
    EXPECT_FALSE(gone.actionsEnabled());
}

TEST_F(TransactionDetailModelTest, ReceiptCardStatesAndClicks)
{
    // Both files are real and sit in the receipts folder. The PDF has an upper-case extension to
    // show that the file symbol ignores case.
    const QString folder = *DataStore::receiptsFolder();
    const QString present = folder + QStringLiteral("/present.png");
    const QString pdf = folder + QStringLiteral("/present.PDF");
    for (const QString &path : {present, pdf}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // This file exists but lies outside the receipts folder. It is refused just like a missing
    // file.
    QTemporaryDir outside;
    const QString foreign = outside.filePath(QStringLiteral("elsewhere.png"));
    {
        QFile f(foreign);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

    struct Case {
        const char *name;
        std::optional<QString> path;
        QString fileSymbol;
        bool present;
        std::optional<QString> toast; // none: the preview opens
    };
    // A card counts as present only when its path is an existing file inside the receipts folder.
    // A path with ".." segments that leads out of the folder gets the same toast as a missing
    // file.
    const Case cases[] = {
        {"no stored path", std::nullopt, "photo.fill", false, DetailModel::noPathToast},
        {"file gone", folder + QStringLiteral("/gone.png"), "photo.fill", false, DetailModel::elsewhereToast},
        {"file outside the receipts folder", foreign, "photo.fill", false, DetailModel::elsewhereToast},
        {"climbs out of the folder", folder + QStringLiteral("/../../") + QFileInfo(foreign).fileName(),
         "photo.fill", false, DetailModel::elsewhereToast},
        {"present image", present, "photo.fill", true, std::nullopt},
        {"present PDF in capitals", pdf, "doc.richtext.fill", true, std::nullopt},
    };
    DataStore &s = storeWith({tx("a", "2025-03-05", "Acme", -5)});
    // A transaction with no linked import has no receipt card.
    EXPECT_FALSE(DetailModel(s, s.data().txns[0]).receiptCard()) << "no import, no card";
    for (const Case &c : cases) {
        DataStoreTestAccess::mutate(s, [&](AppData &d) {
            // The second row always points at a present file. The card must still follow the first
            // row, whatever that row's state.
            d.imports = {linkedRow("a", c.path), linkedRow("a", present, "second.png")};
        });
        // Clearing the toast before each case means the later check sees only what openReceipt
        // set.
        s.setToast(std::nullopt);
        DetailModel model(s, s.data().txns[0]);
        const std::optional<DetailModel::ReceiptCard> card = model.receiptCard();
        ASSERT_TRUE(card) << c.name;
        EXPECT_EQ(card->name, "scan.png") << c.name << ": the first linked row counts";
        EXPECT_EQ(card->fileSymbol, c.fileSymbol) << c.name;
        EXPECT_EQ(card->present, c.present) << c.name;
        EXPECT_EQ(card->availabilitySymbol, c.present ? "eye" : "icloud.slash") << c.name;
        EXPECT_EQ(card->availabilityText,
                  c.present ? "Click to view receipt" : "Not available on this device")
            << c.name;

        QSignalSpy preview(&model, &DetailModel::previewRequested);
        // openReceipt does one of two things. It either toasts and sends no preview, or it emits
        // previewRequested and sets previewPath to the stored path.
        model.openReceipt();
        EXPECT_EQ(s.toast(), c.toast) << c.name;
        EXPECT_EQ(preview.count(), c.toast ? 0 : 1) << c.name;
        EXPECT_EQ(model.previewPath(), c.toast ? std::nullopt : c.path) << c.name;
        // previewClosed must always clear the path, so the next case starts without a preview.
        model.previewClosed();
        EXPECT_FALSE(model.previewPath());
    }
}

TEST_F(TransactionDetailModelTest, TheReceiptCardNamesTheMerchantAsCorrected)
{
    // The import record carries the same misspelled merchant as the transaction.
    DataStore &s = storeWith({tx("a", "2025-03-05", "Blue Botle", -5)});
    DataStoreTestAccess::mutate(s, [](AppData &d) {
        ImportRecord row = linkedRow("a", std::nullopt);
        row.merchant = QStringLiteral("Blue Botle");
        d.imports = {row};
    });
    DetailModel model(s, s.data().txns[0]);
    ASSERT_TRUE(model.receiptCard());
    EXPECT_EQ(model.receiptCard()->merchant, "Blue Botle");
    Transaction corrected = s.data().txns[0];
    corrected.merchant = QStringLiteral("Blue Bottle Coffee");
    // After the transaction is corrected, the card takes its merchant from the transaction, not
    // from the import record's own merchant field.
    s.saveTransaction(corrected, false);
    EXPECT_EQ(model.merchant(), "Blue Bottle Coffee");
    EXPECT_EQ(model.receiptCard()->merchant, "Blue Bottle Coffee") << "the card names what the header names";
}

TEST_F(TransactionDetailModelTest, ItemsCountQuantitiesAndNote)
{
    Transaction t = tx("a", "2025-03-05", "Acme", -5, QStringLiteral("Travel"));
    const auto item = [](const QString &sku, double qty, bool note = false) {
        TransactionLineItem line;
        line.id = Ids::uuid();
        line.sku = sku;
        line.description = QStringLiteral("Thing");
        line.quantity = qty;
        line.unitPrice = 4.5;
        line.amount = 4.5 * qty;
        line.isNote = note;
        return line;
    };
    // The lines are one without a SKU, a note with quantity 0 and a SKU line with quantity 2.5.
    // The count reads "2 items", not 3.5, so it counts the non-note lines instead of adding up
    // quantities.
    t.lineItems = {item("", 1), item("N", 0, true), item("B-2", 2.5)};
    DataStore &s = storeWith({t});
    DetailModel model(s, t);
    EXPECT_TRUE(model.itemsShown());
    EXPECT_EQ(model.itemCountText(), "2 items");
    const QList<DetailModel::ItemLine> lines = model.itemLines();
    ASSERT_EQ(lines.size(), 3);
    // An empty SKU shows as an em dash. A note line has neither a SKU nor a total.
    EXPECT_EQ(lines[0].sku, QStringLiteral("\u2014"));
    EXPECT_EQ(lines[0].unitPrice, "$4.50");
    EXPECT_TRUE(lines[1].isNote);
    EXPECT_TRUE(lines[1].sku.isEmpty() && lines[1].total.isEmpty());
    EXPECT_EQ(lines[2].quantity, "2.5");
    EXPECT_FALSE(model.itemsExpanded());
    // Two toggles return the items to collapsed.
    model.toggleItems();
    model.toggleItems();
    EXPECT_FALSE(model.itemsExpanded());

    const std::pair<double, const char *> quantities[] = {
        {1, "1"}, {3, "3"}, {0.5, "0.5"}, {1000000, "1e+06"}};
    for (const auto &[q, text] : quantities)
        EXPECT_EQ(DetailModel::quantityText(q), text) << q;

    // Only the note remains, so the count drops to "0 items". Clearing every line then hides the
    // section.
    DataStoreTestAccess::mutate(s, [](AppData &d) { d.txns[0].lineItems = {d.txns[0].lineItems[1]}; });
    EXPECT_EQ(model.itemCountText(), "0 items");
    DataStoreTestAccess::mutate(s, [](AppData &d) { d.txns[0].lineItems.clear(); });
    EXPECT_FALSE(model.itemsShown());

    // With no note, the text is built from the category. An empty category leaves a double space,
    // and a note of only spaces is shown as it is, not replaced.
    EXPECT_EQ(model.noteText(), "Nelka auto-categorized this as Travel with high confidence.");
    DataStoreTestAccess::mutate(s, [](AppData &d) { d.txns[0].category.clear(); });
    EXPECT_EQ(model.noteText(), "Nelka auto-categorized this as  with high confidence.");
    DataStoreTestAccess::mutate(s, [](AppData &d) { d.txns[0].note = QStringLiteral("  "); });
    EXPECT_EQ(model.noteText(), "  ");
}

TEST_F(TransactionDetailModelTest, StatusChangeSavesAndADeletedTransactionStaysDeleted)
{
    Transaction t = tx("a", "2025-03-05", "Acme", -5);
    // The needs-attention flag alone makes the pill read "Needs Attention". Setting Posted must
    // clear the flag as well as set the status.
    t.fmNeedsAttention = true;
    DataStore &s = storeWith({t});
    DetailModel model(s, t);
    EXPECT_EQ(model.statusPillText(), "Needs Attention");
    model.setStatus(Status::Posted);
    EXPECT_EQ(s.data().txns[0].status, Status::Posted);
    EXPECT_FALSE(s.data().txns[0].fmNeedsAttention);
    EXPECT_EQ(model.statusPillText(), "Posted");
    EXPECT_EQ(s.toast(), QStringLiteral("Transaction updated"));

    // Deleted elsewhere while the sheet is open.
    s.deleteTransaction(QStringLiteral("a"));
    s.setToast(std::nullopt);
    ASSERT_TRUE(model.isDeleted());
    EXPECT_FALSE(model.actionsEnabled());
    model.setStatus(Status::Reconciled);
    model.edit();
    model.deleteTransaction();
    // This runs queued work, such as an editor that edit might open later, before checking that
    // nothing happened.
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.data().txns.isEmpty()) << "a status change must not bring it back";
    EXPECT_FALSE(s.toast());
    EXPECT_FALSE(s.sheet());
}

TEST_F(TransactionDetailModelTest, EditEmptiesTheSlotThenOpensTheEditorOnTheStoredCopy)
{
    Transaction opened = tx("a", "2025-03-05", "Acme", -5);
    DataStore &s = storeWith({opened});
    // The slot holds the detail sheet. The stored merchant is then changed, so the editor can be
    // checked to open on the stored copy, not the opened one.
    s.setSheet(AppSheet::detail(opened));
    DataStoreTestAccess::mutate(s, [](AppData &d) { d.txns[0].merchant = QStringLiteral("Acme Ltd"); });
    QList<std::optional<AppSheet>> seen;
    QObject::connect(&s, &DataStore::sheetChanged, &s, [&] { seen.append(s.sheet()); });
    {
        DetailModel model(s, opened);
        // edit empties the slot at once, which is one change. The editor opens only from the event
        // loop, after this model has been destroyed at the end of the block.
        model.edit();
        EXPECT_EQ(seen.size(), 1);
        EXPECT_FALSE(s.sheet());
    }
    QCoreApplication::processEvents();
    ASSERT_EQ(seen.size(), 2);
    ASSERT_TRUE(s.sheet());
    EXPECT_EQ(s.sheet()->kind(), AppSheet::Kind::txnEdit);
    EXPECT_EQ(s.sheet()->transaction()->merchant, "Acme Ltd");

    DetailModel model(s, s.data().txns[0]);
    // The message quotes the stored merchant, "Acme Ltd", not the opened copy's.
    EXPECT_EQ(model.deleteMessage(), "Remove \"Acme Ltd\" from your ledger? This cannot be undone.");
    s.setSheet(AppSheet::detail(s.data().txns[0]));
    // Deleting removes the transaction, empties the detail slot and toasts.
    model.deleteTransaction();
    EXPECT_TRUE(s.data().txns.isEmpty());
    EXPECT_FALSE(s.sheet());
    EXPECT_EQ(s.toast(), QStringLiteral("Transaction deleted"));
}

TEST_F(TransactionDetailModelTest, RateMustBeOneFiniteNumberAboveZero)
{
    Transaction t = tx("a", "2025-03-05", "Acme", -42.5);
    t.originalCurrency = QStringLiteral("EUR");
    DataStore &s = storeWith({t});
    DetailModel model(s, t);
    // A comma works as the decimal point and a leading plus is allowed. Spaces, thousands
    // separators, inf, nan, hex and values that overflow are refused. With -42.5, a rate of 0.0001
    // gives 0.00425, which rounds to 0.00 at cents and is refused. A rate of 0.0002 gives 0.0085,
    // which rounds to 0.01 and is accepted.
    const std::pair<const char *, bool> rates[] = {
        {"1.08", true},    {"1,08", true},    {"+1.08", true},  {"", false},      {" 1.08", false},
        {"1.08 ", false},  {"abc", false},    {"0", false},     {"-1", false},    {"1,000.5", false},
        {"inf", false},    {"nan", false},    {"0x1p3", false}, {"1e400", false}, {"1e300", false},
        {"1e-310", false}, {"0.0001", false}, {"0.0002", true},
    };
    for (const auto &[text, usable] : rates) {
        model.setRateText(QString::fromUtf8(text));
        EXPECT_EQ(model.convertEnabled(), usable) << text;
        // The hint shows only for refused text that is not empty. Empty text disables Convert
        // without a hint.
        EXPECT_EQ(model.rateHintShown(), !usable && *text) << text;
    }
    // The hint says why a number that reads is still refused.
    const std::pair<const char *, QString> hints[] = {
        {"abc", DetailModel::rateHint},
        {"-1", DetailModel::rateHint},
        {"1e300", QStringLiteral("That rate makes the amount too large")},
        {"1e-310", QStringLiteral("That rate rounds the amount to zero")},
    };
    for (const auto &[text, hint] : hints) {
        model.setRateText(QString::fromUtf8(text));
        EXPECT_EQ(model.rateHintText(), hint) << text;
    }
    // Convert with a refused rate leaves the stored amount unchanged.
    model.setRateText(QStringLiteral("inf"));
    model.convert();
    EXPECT_EQ(s.data().txns[0].amount, -42.5);
}

TEST_F(TransactionDetailModelTest, ConvertAndKeepSettleTheForeignReceipt)
{
    Transaction eur = tx("a", "2025-03-05", "Acme", -42.5);
    eur.originalCurrency = QStringLiteral("EUR");
    // -10.125 is exact in binary, so it tests how a half cent rounds.
    Transaction half = tx("b", "2025-03-05", "Half", -10.125);
    half.originalCurrency = QStringLiteral("GBP");
    Transaction kept = eur;
    kept.id = QStringLiteral("c");
    DataStore &s = storeWith({eur, half, kept});
    // Clearing the toast left over from setup lets the final check cover both actions.
    s.setToast(std::nullopt);

    DetailModel model(s, eur);
    ASSERT_TRUE(model.foreignCardShown());
    EXPECT_EQ(model.foreignExplanation(),
              QStringLiteral("This looks like a EUR receipt (") +
                  formatSignedMoney(-42.5, QStringLiteral("EUR")) +
                  QStringLiteral("). Enter today's EUR\u2192home rate to convert it "
                                 "and store the value in your currency."));
    model.setRateText(QStringLiteral("1.08"));
    // 42.5 × 1.08 = 45.9, with the sign kept. The euro amount moves to originalAmount and the
    // transaction is marked reviewed.
    model.convert();
    const Transaction &a = s.data().txns[0];
    EXPECT_DOUBLE_EQ(a.amount, -45.9);
    EXPECT_EQ(a.originalAmount, -42.5);
    EXPECT_EQ(a.conversionRate, 1.08);
    EXPECT_TRUE(a.currencyReviewed);
    EXPECT_FALSE(a.currencyCode);
    EXPECT_FALSE(model.foreignCardShown());
    EXPECT_EQ(model.amountText(), QStringLiteral("\u2212$45.90"));
    EXPECT_EQ(model.conversionLine(), QStringLiteral("Converted from ") +
                                          formatSignedMoney(-42.5, QStringLiteral("EUR")) +
                                          QStringLiteral(" @ 1.08"));

    DetailModel halfModel(s, half);
    halfModel.setRateText(QStringLiteral("1"));
    halfModel.convert();
    // A rate of 1 turns -10.125 into -10.13, so a half cent rounds away from zero.
    EXPECT_DOUBLE_EQ(s.data().txns[1].amount, -10.13);

    DetailModel keptModel(s, kept);
    // Keep leaves the amount alone and drops the foreign currency and amount, so the conversion
    // line goes away too.
    keptModel.keepAsIs();
    const Transaction &c = s.data().txns[2];
    EXPECT_EQ(c.amount, -42.5);
    EXPECT_FALSE(c.originalCurrency);
    EXPECT_FALSE(c.originalAmount);
    EXPECT_TRUE(c.currencyReviewed);
    EXPECT_FALSE(keptModel.foreignCardShown());
    EXPECT_FALSE(keptModel.conversionLine());
    EXPECT_FALSE(s.toast()) << "neither action toasts";
}

// A receipt read in pounds whose total a later reading or the user changed
// before its currency was settled: the card offers, and the conversion
// starts from, the amount the list shows, never the first reading's.
TEST_F(TransactionDetailModelTest, TheCardOffersTheAmountTheListShows)
{
    Transaction gbp = tx("a", "2025-03-05", "Harbour Hardware", -15.26);
    gbp.currencyCode = gbp.originalCurrency = QStringLiteral("GBP");
    // The list amount (-15.26) and the stored original (-24.83) disagree here. The card and the
    // conversion must both use -15.26.
    gbp.originalAmount = -24.83; // what the first reading left
    DataStore &s = storeWith({gbp});
    DetailModel model(s, gbp);
    ASSERT_TRUE(model.foreignCardShown());
    // currencyCode is GBP, so the header itself prints in pounds.
    EXPECT_EQ(model.amountText(), formatSignedMoney(-15.26, QStringLiteral("GBP")));
    EXPECT_TRUE(model.foreignExplanation().contains(formatSignedMoney(-15.26, QStringLiteral("GBP"))))
        << model.foreignExplanation().toStdString();
    model.setRateText(QStringLiteral("1.25"));
    model.convert();
    // 15.26 × 1.25 = 19.075, stored as -19.08, and -15.26 becomes the original amount.
    EXPECT_DOUBLE_EQ(s.data().txns[0].amount, -19.08);
    EXPECT_EQ(s.data().txns[0].originalAmount, -15.26);
    EXPECT_EQ(model.conversionLine(), QStringLiteral("Converted from ") +
                                          formatSignedMoney(-15.26, QStringLiteral("GBP")) +
                                          QStringLiteral(" @ 1.25"));
}

} // namespace
} // namespace kestova::test
