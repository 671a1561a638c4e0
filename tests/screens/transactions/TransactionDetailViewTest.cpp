/*
 * Widget tests for TransactionDetailView and for how AppShell opens it from the store's sheet
 * slot. Each test shows the view and drives it with QTest clicks and keys. It then checks which
 * widgets are visible or enabled and what the store holds. Several tests save review screenshots
 * at the two window sizes. fullTxn supplies a transaction with a row of each kind and linkReceipt
 * ties a stored file to it. The last test registers the application's views and fixes the screen
 * area SheetFit reads, resetting it at the end.
 */
#include "TransactionsTestSupport.h"

#include "common/ReviewScreenshot.h"
#include "kestova/app/AppShell.h"
#include "kestova/app/ViewRegistration.h"
#include "kestova/components/ElidedLabel.h"
#include "kestova/components/QLEngineView.h"
#include "kestova/components/SheetFit.h"
#include "kestova/model/Ids.h"
#include "kestova/screens/transactions/TransactionDetailView.h"
#include "kestova/screens/transactions/TransactionEditor.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace kestova::test {
namespace {

QString paintPng(const QString &path)
{
    // Paints a two-line receipt image at the path. The tests use its return value directly as the
    // stored path.
    return paintReceiptPng(path, QSize(300, 420),
                           {QStringLiteral("BLUE BOTTLE COFFEE"), QStringLiteral("TOTAL 8.99")}, 24, 40);
}

Transaction fullTxn()
{
    // Status is Review and the method carries a card suffix. Confidences of 0.55 and 0.4 put dots
    // on the Method and Tax rows.
    Transaction t = tx("a", "2025-03-05", "Blue Bottle Coffee", -8.99, QStringLiteral("Travel"),
                       Status::Review, QStringLiteral("Visa \u00b74192"));
    t.deductible = true;
    t.receiptNumber = QStringLiteral("R-2231");
    t.subtotal = 8.25;
    t.taxAmount = 0.74;
    t.parsedConfidence = QMap<QString, double>{{"paymentMethod", 0.55}, {"taxAmount", 0.4}};
    TransactionLineItem latte;
    latte.id = Ids::uuid();
    latte.sku = QStringLiteral("LAT-12");
    latte.description = QStringLiteral("Latte, oat milk");
    latte.quantity = 1;
    latte.unitPrice = 4.5;
    latte.amount = 4.5;
    // The pastry starts as a copy of the latte, so it gets its own id and its SKU is cleared. Its
    // 1.5 quantity shows a fraction.
    TransactionLineItem pastry = latte;
    pastry.id = Ids::uuid();
    pastry.sku.clear();
    pastry.description = QStringLiteral("Croissant");
    pastry.quantity = 1.5;
    pastry.unitPrice = 2.5;
    pastry.amount = 3.75;
    TransactionLineItem note;
    note.id = Ids::uuid();
    note.description = QStringLiteral("Thank you for visiting!");
    note.isNote = true;
    t.lineItems = {latte, pastry, note};
    return t;
}

class TransactionDetailViewTest : public TransactionsScreenTest {
protected:
    void linkReceipt(DataStore &s, const QString &txnId, const QString &path)
    {
        // Appends the record, so repeated calls link more than one file. The record name is the
        // file's base name.
        DataStoreTestAccess::mutate(s, [&](AppData &d) {
            ImportRecord row;
            row.id = Ids::importId();
            row.name = QFileInfo(path).fileName();
            row.merchant = QStringLiteral("Blue Bottle Coffee");
            row.linkedTxnId = txnId;
            row.storedPath = path;
            d.imports.append(row);
        });
    }
};

TEST_F(TransactionDetailViewTest, ShowsTheTransactionAndItsReceipt)
{
    DataStore &s = storeWith({fullTxn()});
    linkReceipt(s, "a", paintPng(*DataStore::receiptsFolder() + QStringLiteral("/blue-bottle-0305.png")));
    TransactionDetailView view(s, s.data().txns[0]);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The sheet is fixed at 420 wide, as the screenshots and resizes below assume.
    EXPECT_EQ(view.width(), 420);
    EXPECT_TRUE(view.receiptCardButton()->isVisible());
    EXPECT_FALSE(view.foreignCard()->isVisible());
    EXPECT_EQ(view.amountLabel()->text(), QStringLiteral("\u2212$8.99"));
    // Only one tender, so the split row stays hidden. The empty invoice number hides its row too.
    EXPECT_TRUE(view.fieldRow("method")->isVisible());
    EXPECT_FALSE(view.fieldRow("split")->isVisible());
    EXPECT_FALSE(view.fieldRow("invoiceNumber")->isVisible());
    EXPECT_FALSE(view.deletedLabel()->isVisible());

    // The item table opens from the keyboard.
    EXPECT_FALSE(view.itemsTable()->isVisible());
    view.itemsButton()->setFocus();
    // Return on the focused button must open the table, so the items can be reached from the
    // keyboard.
    QTest::keyClick(view.itemsButton(), Qt::Key_Return);
    EXPECT_TRUE(view.itemsTable()->isVisible());

    // The card opens the preview on exactly that file; closing it keeps the sheet.
    view.receiptCardButton()->click();
    ASSERT_TRUE(view.previewSheet());
    EXPECT_EQ(view.previewSheet()->preview()->kind(), QLEngineView::Kind::image);
    writeReviewScreenshot(view.previewSheet(), QStringLiteral("receipt-preview-1280x860"), QSize(740, 800));
    writeReviewScreenshot(view.previewSheet(), QStringLiteral("receipt-preview-1024x700"), QSize(600, 640));
    // Escape closes only the preview. The model's path is cleared and the detail sheet stays
    // shown.
    QTest::keyClick(view.previewSheet(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.model().previewPath());
    EXPECT_TRUE(view.isVisible());

    // A status from the menu is saved and shown.
    QAction *reconciled = nullptr;
    // The menu action is found by its visible text.
    for (QAction *a : view.statusMenu()->actions()) {
        if (a->text() == QStringLiteral("Reconciled"))
            reconciled = a;
    }
    ASSERT_TRUE(reconciled);
    reconciled->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(s.data().txns[0].status, Status::Reconciled);
    EXPECT_TRUE(reconciled->isChecked());
    EXPECT_EQ(view.statusButton()->accessibleName(), "Reconciled");

    // The content scrolls, so the sheet fits the small window.
    writeReviewScreenshot(&view, QStringLiteral("transaction-detail-1280x860"), QSize(420, 800));
    writeReviewScreenshot(&view, QStringLiteral("transaction-detail-1024x700"), QSize(420, 640));
    // At 640 high the content overflows and scrolls, yet the edit button is still visible.
    view.resize(420, 640);
    QCoreApplication::processEvents();
    EXPECT_GT(view.scrollArea()->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(view.editButton()->isVisible());
}

TEST_F(TransactionDetailViewTest, ItemNamesShowWholeLinesAndLongCodesStayInTheirColumn)
{
    Transaction t = fullTxn();
    TransactionLineItem battery = t.lineItems[0];
    battery.id = Ids::uuid();
    battery.sku = QStringLiteral("8999002310564");
    battery.description = QStringLiteral("Everready battery AA");
    TransactionLineItem rice = battery;
    rice.id = Ids::uuid();
    rice.sku = QStringLiteral("RC-5");
    rice.description =
        QStringLiteral("Basmati rice, extra long grain, aged two years, imported, 5 kg bag with a "
                       "resealable zip and a free measuring cup");
    TransactionLineItem note = t.lineItems[2];
    note.id = Ids::uuid();
    note.description =
        QStringLiteral("Goods sold are not returnable or exchangeable. Keep this receipt for "
                       "warranty claims within twelve months of the date of purchase, and show "
                       "it with the goods at any of our branches nationwide, thank you.");
    t.lineItems = {battery, rice, note};
    DataStore &s = storeWith({t});
    TransactionDetailView view(s, s.data().txns[0]);
    view.resize(420, 800);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.itemsButton()->click();
    // The scroll area takes the new rows' height over a few passes of the loop.
    for (int pass = 0; pass < 5; ++pass)
        QCoreApplication::processEvents();
    ASSERT_TRUE(view.itemsTable()->isVisible());

    const QList<QWidget *> names =
        view.itemsTable()->findChildren<QWidget *>(QStringLiteral("itemDescription"));
    const QList<QWidget *> codes = view.itemsTable()->findChildren<QWidget *>(QStringLiteral("itemSku"));
    const QList<QWidget *> notes =
        view.itemsTable()->findChildren<QWidget *>(QStringLiteral("noteDescription"));
    // The note line has no SKU cell, so there are two codes, not three.
    ASSERT_EQ(names.size(), 2);
    ASSERT_EQ(codes.size(), 2);
    ASSERT_EQ(notes.size(), 1);
    // A name over two lines, one over more (cut after two), a note over more
    // than four (cut after four): every line shown whole, none beyond the limit.
    const struct {
        QWidget *cell;
        int lines;
    } wrapped[] = {{names[0], 2}, {names[1], 2}, {notes[0], 4}};
    // The battery name is wider than its cell, so the two-line case really wraps.
    const int nameWidth = names[0]->width();
    ASSERT_GT(QFontMetrics(names[0]->font()).horizontalAdvance(QStringLiteral("Everready battery AA")),
              nameWidth);
    for (const auto &[cell, lines] : wrapped) {
        auto *label = qobject_cast<ElidedLabel *>(cell);
        ASSERT_TRUE(label) << "a wrapped text is cut to its lines";
        const QFontMetrics metrics(label->font());
        const QStringList shown = label->shownText().split(u'\n');
        EXPECT_EQ(shown.size(), lines) << label->text().toStdString();
        // The height must hold every shown line, so no line is cut vertically.
        EXPECT_GE(label->height(), lines * metrics.lineSpacing()) << label->text().toStdString();
        for (const QString &line : shown)
            EXPECT_LE(metrics.horizontalAdvance(line), label->width());
    }
    // The battery name fits in two lines and ends cleanly. The rice name and the note run past
    // their limits and end in "…".
    EXPECT_FALSE(qobject_cast<ElidedLabel *>(names[0])->shownText().endsWith(QChar(0x2026)));
    EXPECT_TRUE(qobject_cast<ElidedLabel *>(names[1])->shownText().endsWith(QChar(0x2026)));
    EXPECT_TRUE(qobject_cast<ElidedLabel *>(notes[0])->shownText().endsWith(QChar(0x2026)));

    // A code wider than its column ends in an ellipsis inside it; a short one is whole.
    auto *longCode = qobject_cast<ElidedLabel *>(codes[0]);
    auto *shortCode = qobject_cast<ElidedLabel *>(codes[1]);
    ASSERT_TRUE(longCode && shortCode);
    // The code column is 60 px wide. The long code is cut inside that column and ends left of the
    // name column.
    EXPECT_EQ(longCode->width(), 60);
    EXPECT_TRUE(longCode->shownText().endsWith(QChar(0x2026)));
    EXPECT_LE(QFontMetrics(longCode->font()).horizontalAdvance(longCode->shownText()), 60);
    EXPECT_LT(longCode->geometry().right(), names[0]->geometry().left());
    EXPECT_EQ(shortCode->shownText(), QStringLiteral("RC-5"));

    for (const auto &[name, size] :
         {std::pair{QStringLiteral("transaction-detail-items-1280x860"), QSize(420, 800)},
          std::pair{QStringLiteral("transaction-detail-items-1024x700"), QSize(420, 640)}}) {
        view.resize(size);
        QCoreApplication::processEvents();
        // Scrolling to the bottom puts the item rows into the screenshot.
        view.scrollArea()->verticalScrollBar()->setValue(view.scrollArea()->verticalScrollBar()->maximum());
        writeReviewScreenshot(&view, name);
    }
}

TEST_F(TransactionDetailViewTest, ForeignReceiptConvertsFromTheRateField)
{
    Transaction t = tx("a", "2025-03-05", "Caf\u00e9 de Flore", -42.5, QStringLiteral("Travel"));
    t.originalCurrency = QStringLiteral("EUR");
    DataStore &s = storeWith({t});
    TransactionDetailView view(s, t);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(view.foreignCard()->isVisible());
    EXPECT_FALSE(view.convertButton()->isEnabled());
    EXPECT_FALSE(view.rateHintLabel()->isVisible());

    // "inf" is refused. Convert stays disabled and the hint appears as soon as the text is typed.
    QTest::keyClicks(view.rateInput(), QStringLiteral("inf"));
    EXPECT_FALSE(view.convertButton()->isEnabled());
    EXPECT_TRUE(view.rateHintLabel()->isVisible());
    writeReviewScreenshot(&view, QStringLiteral("transaction-detail-foreign-1280x860"), QSize(420, 800));
    writeReviewScreenshot(&view, QStringLiteral("transaction-detail-foreign-1024x700"), QSize(420, 640));

    view.rateInput()->clear();
    // "1,08" reads as 1.08, so the conversion gives 42.5 × 1.08 = 45.9.
    QTest::keyClicks(view.rateInput(), QStringLiteral("1,08"));
    ASSERT_TRUE(view.convertButton()->isEnabled());
    EXPECT_FALSE(view.rateHintLabel()->isVisible());
    view.convertButton()->click();
    EXPECT_DOUBLE_EQ(s.data().txns[0].amount, -45.9);
    EXPECT_FALSE(view.foreignCard()->isVisible());
    EXPECT_TRUE(view.conversionLabel()->isVisible());
    EXPECT_EQ(view.amountLabel()->text(), QStringLiteral("\u2212$45.90"));
}

TEST_F(TransactionDetailViewTest, DeletedMeanwhileDisablesEveryChange)
{
    DataStore &s = storeWith({fullTxn()});
    TransactionDetailView view(s, s.data().txns[0]);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // No event loop runs after the delete, so the view must react to the store's change directly.
    // The merchant stays as it was opened.
    s.deleteTransaction(QStringLiteral("a"));
    EXPECT_TRUE(view.deletedLabel()->isVisible());
    EXPECT_EQ(view.deletedLabel()->text(), "This transaction was deleted.");
    EXPECT_FALSE(view.statusButton()->isEnabled());
    EXPECT_FALSE(view.editButton()->isEnabled());
    EXPECT_FALSE(view.deleteButton()->isEnabled());
    EXPECT_EQ(view.merchantLabel()->text(), "Blue Bottle Coffee");
}

TEST_F(TransactionDetailViewTest, ShellOpensItFromTheSlotAndEditLeadsToTheEditor)
{
    DataStore &s = storeWith({fullTxn()});
    // The application's own registration.
    registerViews();
    // A 1024 × 700 screen: the sheet takes no more than it holds.
    SheetFit::setScreenArea([](const QWidget *) { return QRect(0, 0, 1024, 700); });
    AppShell shell(s);
    shell.resize(1024, 700);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
    // Filling the slot makes the shell create the detail view, and it must fit the 700-pixel-high
    // screen.
    s.setSheet(AppSheet::detail(s.data().txns[0]));
    auto *detail = shell.findChild<TransactionDetailView *>();
    ASSERT_TRUE(detail);
    EXPECT_LE(detail->height(), 700);

    // Escape closes the sheet and empties the slot.
    QTest::keyClick(detail, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(s.sheet());

    s.setSheet(AppSheet::detail(s.data().txns[0]));
    detail = shell.findChild<TransactionDetailView *>();
    ASSERT_TRUE(detail);
    detail->editButton()->click();
    QCoreApplication::processEvents();
    // Flushing deferred deletes removes the old detail view, so only the editor is left to find.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(s.sheet());
    EXPECT_EQ(s.sheet()->kind(), AppSheet::Kind::txnEdit);
    auto *editor = shell.findChild<TransactionEditor *>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->merchantInput()->text(), "Blue Bottle Coffee");
    EXPECT_FALSE(shell.findChild<TransactionDetailView *>());

    // Delete asks first; "Delete" removes the transaction and closes.
    s.setSheet(AppSheet::detail(s.data().txns[0]));
    // The editor is deleted before the new detail view is looked up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    detail = shell.findChild<TransactionDetailView *>();
    ASSERT_TRUE(detail);
    detail->deleteButton()->click();
    ASSERT_TRUE(detail->deleteConfirmation());
    EXPECT_EQ(detail->deleteConfirmation()->text(),
              "Remove \"Blue Bottle Coffee\" from your ledger? This cannot be undone.");
    // The confirmation box is answered by clicking the button labelled "Delete".
    for (QAbstractButton *b : detail->deleteConfirmation()->buttons()) {
        if (b->text() == QStringLiteral("Delete"))
            b->click();
    }
    EXPECT_TRUE(s.data().txns.isEmpty());
    EXPECT_FALSE(s.sheet());
    // The override is reset so that later tests use the real screen area.
    SheetFit::setScreenArea(nullptr);
}

} // namespace
} // namespace kestova::test
