/*
 * Widget tests for TransactionEditor, the sheet around TransactionEditorModel, shown with the
 * fixture's context and driven with QTest keys and clicks or with posted events. They cover Return
 * saving, Escape asking before typed edits are dropped, and Return and Escape inside a combo's
 * custom field. They also cover the looks-right buttons, the delete confirmation, batching of keys
 * typed into a long note, closing silently when another sheet takes over, and review screenshots.
 * paintBlueBottleReceipt writes a receipt PNG into the receipts folder so the editor's side panel
 * has an image to preview.
 */
#include "TransactionsTestSupport.h"

#include "common/ReviewScreenshot.h"
#include "kestova/components/ComboMenuField.h"
#include "kestova/components/EditorChrome.h"
#include "kestova/components/MenuButton.h"
#include "kestova/components/QLEngineView.h"
#include "kestova/components/ReceiptSidePanel.h"
#include "kestova/components/StyledButton.h"
#include "kestova/model/Ids.h"
#include "kestova/screens/transactions/TransactionEditor.h"

#include <QAbstractButton>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace kestova::test {
namespace {

// A small painted receipt.
QString paintBlueBottleReceipt(const QString &path)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(16);
    const QStringList lines = {
        "BLUE BOTTLE COFFEE",
        "123 Market St",
        "",
        "Latte          4.50",
        "Croissant      3.75",
        "",
        "Subtotal       8.25",
        "Tax            0.74",
        "TOTAL          8.99",
        "",
        "VISA ****4192",
    };
    // Returns what paintReceiptPng returns; the caller stores it as the import's path.
    return paintReceiptPng(path, QSize(360, 560), lines, 28, 30, font);
}

class TransactionEditorTest : public TransactionsScreenTest {};

TEST_F(TransactionEditorTest, KeyboardSavesWithReturnAndAsksBeforeEscapeDropsEdits)
{
    DataStore &s = storeWith({tx("a", "2024-01-01", "Acme", -5)});
    s.setSheet(AppSheet::txnNew());
    TransactionEditor editor(s, std::nullopt, context);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    // A new transaction gets no delete button, and its heading starts as Expense.
    EXPECT_EQ(editor.chrome()->deleteButton(), nullptr);
    EXPECT_EQ(editor.headingLabel()->text(), "Expense");

    // Escape with a typed merchant asks first; keeping on editing keeps the sheet.
    QTest::keyClicks(editor.merchantInput(), QStringLiteral("Blue Bottle"));
    // Escape with a merchant typed opens the discard box showing the model's discardText. Choosing
    // Keep Editing leaves the sheet open.
    QTest::keyClick(editor.merchantInput(), Qt::Key_Escape);
    ASSERT_TRUE(editor.discardConfirmation());
    EXPECT_EQ(editor.discardConfirmation()->text(), TransactionEditorModel::discardText);
    for (QAbstractButton *b : editor.discardConfirmation()->buttons()) {
        if (b->text() == QStringLiteral("Keep Editing"))
            b->click();
    }
    EXPECT_TRUE(s.sheet());

    // Return in a combo's custom field takes the value and does not save.
    editor.categoryField()->beginCustomValue();
    // The custom value is trimmed to "Coffee" and added to the options. Return only commits the
    // value, so the store still holds one transaction.
    QTest::keyClicks(editor.categoryField()->customInput(), QStringLiteral("  Coffee  "));
    QTest::keyClick(editor.categoryField()->customInput(), Qt::Key_Return);
    EXPECT_EQ(editor.model().form().category, "Coffee");
    EXPECT_TRUE(editor.categoryField()->options().contains("Coffee"));
    EXPECT_EQ(s.data().txns.size(), 1);

    // A blank custom value keeps the inline field.
    editor.methodField()->beginCustomValue();
    // A value of only spaces disables the confirm button, and Return leaves the field in custom
    // mode. Escape then leaves custom mode without closing the sheet.
    QTest::keyClicks(editor.methodField()->customInput(), QStringLiteral("   "));
    EXPECT_FALSE(editor.methodField()->confirmButton()->isEnabled());
    QTest::keyClick(editor.methodField()->customInput(), Qt::Key_Return);
    EXPECT_TRUE(editor.methodField()->isCustom());
    QTest::keyClick(editor.methodField()->customInput(), Qt::Key_Escape);
    EXPECT_FALSE(editor.methodField()->isCustom());
    EXPECT_TRUE(s.sheet());

    // An unreadable amount stays in the sheet with its message.
    QTest::keyClicks(editor.amountInput(), QStringLiteral("8,99x"));
    QTest::keyClick(editor.amountInput(), Qt::Key_Return);
    EXPECT_TRUE(editor.messageLabel()->isVisible());
    EXPECT_EQ(s.data().txns.size(), 1);

    // Replaces the bad text. The save keeps the merchant typed earlier, and the custom Coffee
    // category is saved as an expense, so 8.99 is stored as -8.99.
    editor.amountInput()->setText(QStringLiteral("8.99"));
    QTest::keyClick(editor.amountInput(), Qt::Key_Return);
    ASSERT_EQ(s.data().txns.size(), 2);
    EXPECT_EQ(s.data().txns.first().merchant, "Blue Bottle");
    EXPECT_DOUBLE_EQ(s.data().txns.first().amount, -8.99);
    EXPECT_FALSE(s.sheet());
    EXPECT_FALSE(editor.isVisible());
}

TEST_F(TransactionEditorTest, EditingShowsMarksLooksRightAndDeletesAfterConfirmation)
{
    Transaction t = tx("a", "2024-01-01", "Acme", -5, "Office", Status::Review);
    // Merchant at 0.5 shows its looks-right button; subtotal at 0.9 does not.
    t.parsedConfidence = QMap<QString, double>{{"merchant", 0.5}, {"subtotal", 0.9}};
    DataStore &s = storeWith({t});
    s.setSheet(AppSheet::txnEdit(t));
    TransactionEditor editor(s, t, context);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    ASSERT_TRUE(editor.looksRightButton(QStringLiteral("merchant"))->isVisible());
    EXPECT_FALSE(editor.looksRightButton(QStringLiteral("subtotal"))->isVisible());
    QTest::mouseClick(editor.looksRightButton(QStringLiteral("merchant")), Qt::LeftButton);
    EXPECT_FALSE(editor.looksRightButton(QStringLiteral("merchant"))->isVisible());
    // The click writes confidence 1.0 into the store right away, without a save.
    EXPECT_EQ(s.data().txns.first().parsedConfidence->value("merchant"), 1.0);

    // Revenue hides the category and the deductible toggle.
    editor.categoryField()->beginCustomValue();
    // Choosing Revenue switches the heading and hides the category field.
    QTest::keyClicks(editor.categoryField()->customInput(), QStringLiteral("Revenue"));
    QTest::keyClick(editor.categoryField()->customInput(), Qt::Key_Return);
    EXPECT_EQ(editor.headingLabel()->text(), "Revenue");
    EXPECT_FALSE(editor.categoryField()->isVisible());

    ASSERT_TRUE(editor.chrome()->deleteButton());
    // Delete first asks for confirmation; only the Delete button removes the record.
    QTest::mouseClick(editor.chrome()->deleteButton(), Qt::LeftButton);
    QMessageBox *confirm = editor.chrome()->deleteConfirmation();
    ASSERT_TRUE(confirm);
    for (QAbstractButton *b : confirm->buttons()) {
        if (b->text() == QStringLiteral("Delete"))
            b->click();
    }
    EXPECT_TRUE(s.data().txns.isEmpty());
    EXPECT_EQ(s.toast(), QStringLiteral("Transaction deleted"));
}

// Keys typed faster than a long note is laid out again go in together: the
// note never falls behind the keyboard, and Return saves all of them.
TEST_F(TransactionEditorTest, ALongNoteKeepsUpWithTypingAndSavesAllOfIt)
{
    Transaction t = tx("a", "2024-01-01", "Acme", -5);
    t.note = QString(20000, QLatin1Char('n'));
    DataStore &s = storeWith({t});
    s.setSheet(AppSheet::txnEdit(t));
    TransactionEditor editor(s, t, context);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    QLineEdit *note = editor.noteInput();
    note->setFocus();
    // Puts the cursor after the 20,000 characters without selecting them.
    note->end(false);
    QSignalSpy layouts(note, &QLineEdit::textChanged);
    QString typed;
    // All 400 key events are posted before any is processed, so they are handled in one burst.
    for (int i = 0; i < 400; ++i) {
        const QString c(QChar(u'a' + i % 26));
        typed += c;
        QCoreApplication::postEvent(note, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, {}, c));
    }
    QCoreApplication::processEvents();
    QTest::keyClick(note, Qt::Key_Return);
    // At most three textChanged signals for 400 keys shows the keys were applied in batches. The
    // saved note is the old text with every typed letter appended in order.
    EXPECT_LE(layouts.size(), 3) << "one layout of the 20,000 characters per key would fall behind";
    EXPECT_EQ(s.data().txns.first().note, t.note + typed);
    EXPECT_FALSE(s.sheet());
}

TEST_F(TransactionEditorTest, ReturnSavesAnEditAndAnotherSheetClosesTheEditorWithoutAsking)
{
    const Transaction t = tx("a", "2024-01-01", "Acme", -5);
    DataStore &s = storeWith({t});
    s.setSheet(AppSheet::txnEdit(t));
    {
        TransactionEditor editor(s, t, context);
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        QTest::keyClicks(editor.noteInput(), QStringLiteral("client lunch"));
        // Return in the note field saves the edit, toasts "Transaction updated" and closes the
        // sheet.
        QTest::keyClick(editor.noteInput(), Qt::Key_Return);
        EXPECT_EQ(s.data().txns.first().note, "client lunch");
        EXPECT_EQ(s.toast(), QStringLiteral("Transaction updated"));
        EXPECT_FALSE(s.sheet());
    }
    s.setSheet(AppSheet::txnEdit(s.data().txns.first()));
    TransactionEditor editor(s, s.data().txns.first(), context);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    QTest::keyClicks(editor.merchantInput(), QStringLiteral(" Inc"));
    // Another sheet replaces this one while typed edits are open. Closing then shows no discard
    // box and writes nothing, so the merchant stays "Acme".
    s.setSheet(AppSheet::reports());
    editor.close();
    EXPECT_FALSE(editor.discardConfirmation());
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(s.data().txns.first().merchant, "Acme");
}

TEST_F(TransactionEditorTest, ReviewPicturesOfTheEditorWithAndWithoutItsReceipt)
{
    // A Review record with subtotal, tax, receipt number and mixed confidences, so the screenshot
    // shows review marks.
    Transaction t =
        tx("a", "2025-03-14", "Blue Bottle Coffee", -8.99, "Office", Status::Review, "Visa \u00b74192");
    t.subtotal = 8.25;
    t.taxAmount = 0.74;
    t.receiptNumber = QStringLiteral("R-2231");
    t.parsedConfidence = QMap<QString, double>{{"merchant", 0.55}, {"taxAmount", 0.4}, {"amount", 0.95}};
    DataStore &s = storeWith({t});
    const QString path =
        paintBlueBottleReceipt(*DataStore::receiptsFolder() + QStringLiteral("/blue-bottle.png"));
    // Links the painted file to "a" as an import, so the editor for "a" finds a receipt.
    DataStoreTestAccess::mutate(s, [&](AppData &d) {
        ImportRecord row;
        row.id = Ids::importId();
        row.name = QStringLiteral("blue-bottle.png");
        row.linkedTxnId = QStringLiteral("a");
        row.storedPath = path;
        d.imports.append(row);
    });

    {
        // A new transaction has no linked import, so no side panel is built.
        TransactionEditor editor(s, std::nullopt, context);
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        EXPECT_EQ(editor.sidePanel(), nullptr);
        writeReviewScreenshots(&editor, QStringLiteral("transaction-editor"));
    }
    TransactionEditor editor(s, t, context);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    // Editing "a" builds the panel with an image preview at the panel's fixed width.
    ASSERT_TRUE(editor.sidePanel());
    EXPECT_EQ(editor.sidePanel()->preview()->kind(), QLEngineView::Kind::image);
    EXPECT_EQ(editor.sidePanel()->width(), ReceiptSidePanel::panelWidth);
    writeReviewScreenshots(&editor, QStringLiteral("transaction-editor-receipt"));
}

} // namespace
} // namespace kestova::test
