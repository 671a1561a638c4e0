/*
 * Exercises the revenue screen's widgets on a started store: RevenueView with its two tabs, the
 * product and invoice editor dialogs, the invoice preview dialog, and the shell registry that
 * builds them. Each test plants a ledger, shows the widget inside a shell column or on its own,
 * then drives it with real clicks and key presses through QTest and reads the results back from
 * the store, the view's model and the widgets. Clicks and keys hand work to the event loop, so
 * drain runs after each one before anything is checked. Screenshots are written at fixed window
 * sizes along the way.
 */
#include "RevenueTestSupport.h"

#include "common/FakeScreenContext.h"
#include "common/ReviewScreenshot.h"
#include "common/ShellColumn.h"

#include "kestova/app/ShellRegistry.h"
#include "kestova/app/ViewRegistration.h"
#include "kestova/components/AdaptiveGrid.h"
#include "kestova/components/EditorChrome.h"
#include "kestova/components/ElidedLabel.h"
#include "kestova/components/FieldBox.h"
#include "kestova/components/StatCard.h"
#include "kestova/components/StyledButton.h"
#include "kestova/screens/revenue/InvoiceEditor.h"
#include "kestova/screens/revenue/InvoicePreviewView.h"
#include "kestova/screens/revenue/ProductEditor.h"
#include "kestova/screens/revenue/RevenueRows.h"
#include "kestova/screens/revenue/RevenueView.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace kestova::test {
namespace {

class RevenueViewTest : public RevenueTest {
protected:
    void SetUp() override
    {
        RevenueTest::SetUp();
        // Formatting and typed numbers follow the default locale, fixed to US English here and
        // reset in TearDown.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        RevenueTest::TearDown();
    }

    // Plants three products and four invoices under a company header. The long product and client
    // names test eliding, p-2's 30% commission on January sales brings in the commission card, and
    // the invoices cover each status.
    void plantLedger()
    {
        plant([](AppData &d) {
            d.settings.company = QStringLiteral("Linden Works");
            d.settings.address = QStringLiteral("1 Harbour Road, Portland");
            d.settings.email = QStringLiteral("hello@linden.example");
            d.products = {
                product("p-1", "Kestova for Linux", 29, 0,
                        {{"2025-08", 12, 348},
                         {"2025-09", 20, 580},
                         {"2025-10", 18, 522},
                         {"2025-11", 31, 899},
                         {"2025-12", 40, 1160},
                         {"2026-01", 35, 1015}}),
                product("p-2", "Ledger Pro yearly plan with a name far too long for its column", 4.99, 30,
                        {{"2025-12", 100, 499}, {"2026-01", 250, 1247.5}}, Product::Kind::Subscription),
                product("p-3", "Consulting", 120, 0, {{"2026-01", 6, 720}}, Product::Kind::Service),
            };
            d.invoices = {
                invoice("inv-a", "L-X3K9P2M7Q", "2026-01-10", Invoice::Status::Sent,
                        {item("Design sprint", 3, 1234.5), item("Hosting", 2, 10)}, 8.25),
                invoice("inv-b", "L-B7Q2M9K4P", "2026-01-04", Invoice::Status::Overdue,
                        {item("Audit", 1, 900)}),
                invoice("inv-c", "L-C1D2E3F4G", "2026-01-12", Invoice::Status::Draft,
                        {item("Retainer", 1, 1500)}),
                invoice("inv-d", "L-D9D8D7D6D", "2025-12-18", Invoice::Status::Paid,
                        {item("Workshop", 1.5, 800)}),
            };
            d.invoices[0].client = QStringLiteral("Northwind Labs with a very long client name indeed");
            // The paid invoice was paid inside the selected month, so it counts in paid this
            // month.
            d.invoices[3].paidDate = QStringLiteral("2026-01-08");
        });
    }

    // Clicks at `at` inside row `row` of `list`.
    static void clickRow(QListView *list, int row, std::optional<QPoint> at = std::nullopt)
    {
        // Without a point, the click lands at the centre of the row's rectangle.
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.value_or(rect.center()));
        // Runs the row's click handling, which goes through the event loop.
        drain();
    }
};

TEST_F(RevenueViewTest, ProductsTabShowsFiguresChartAndRowsAndOpensTheEditor)
{
    plantLedger();
    auto *view = new RevenueView(*store);
    ShellColumn shell(view);
    shell.show(reviewLarge);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell.area));
    writeReviewScreenshots(&shell.area, QStringLiteral("revenue-products"));
    EXPECT_TRUE(view->productsTab()->isVisible());
    EXPECT_FALSE(view->invoicesTab()->isVisible());
    EXPECT_EQ(view->primaryButton()->text(), "Add product");
    // The net revenue card's caption shows whole beside its change chip, and
    // in the narrow card of a small window gives way to it with an ellipsis.
    auto *caption = view->findChild<ElidedLabel *>(QStringLiteral("netRevenueCaption"));
    auto *chip = view->findChild<QWidget *>(QStringLiteral("netRevenueDelta"));
    ASSERT_TRUE(caption && chip);
    EXPECT_EQ(caption->shownText(), "Net product revenue");
    shell.show(reviewSmall);
    drain();
    // In the small window the caption is cut with an ellipsis and ends before the chip, which
    // stays inside its card.
    EXPECT_TRUE(caption->shownText().endsWith(QChar(0x2026))) << caption->shownText().toStdString();
    EXPECT_LE(caption->geometry().right(), chip->geometry().left());
    EXPECT_LE(chip->geometry().right(), chip->parentWidget()->width());
    shell.show(reviewLarge);
    drain();
    // There are three figure cards, the last for commission, because a product with commission
    // sold this month.
    ASSERT_EQ(view->productFigures()->cells().size(), 3);
    EXPECT_EQ(view->productFigures()->cells()[2]->objectName(), "commissionCard");
    EXPECT_EQ(view->chart()->bars().size(), 6);
    EXPECT_EQ(view->productList()->model()->rowCount(), 3);
    // The list is sized to its rows, so it does not scroll within the page.
    EXPECT_EQ(view->productList()->height(), 3 * ProductRowDelegate::rowHeight());

    // A click anywhere on a row opens that product.
    clickRow(
        view->productList(), 1,
        QPoint(8, view->productList()->visualRect(view->productList()->model()->index(1, 0)).center().y()));
    // A click 8 pixels from the row's left edge still opens row 1's product.
    ASSERT_TRUE(store->sheet() && store->sheet()->product());
    EXPECT_EQ(store->sheet()->product()->id, view->model().products()->row(1).id);
    store->setSheet(std::nullopt);
    // Return opens the focused row.
    view->productList()->setFocus();
    view->productList()->setCurrentIndex(view->productList()->model()->index(2, 0));
    QTest::keyClick(view->productList(), Qt::Key_Return);
    drain();
    EXPECT_EQ(store->sheet()->product()->id, view->model().products()->row(2).id);
    store->setSheet(std::nullopt);
    // On the products tab the primary button opens a new-product sheet.
    view->primaryButton()->click();
    drain();
    EXPECT_EQ(store->sheet()->kind(), AppSheet::Kind::productNew);
}

TEST_F(RevenueViewTest, InvoicesTabRowsButtonsAndKeys)
{
    plantLedger();
    auto *view = new RevenueView(*store);
    ShellColumn shell(view);
    shell.show(reviewLarge);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell.area));
    // The second tab button switches the store's tab and swaps the visible page.
    view->tabButtons()[1]->click();
    drain();
    EXPECT_EQ(store->revenueTab(), RevenueTab::invoices);
    EXPECT_TRUE(view->invoicesTab()->isVisible());
    EXPECT_FALSE(view->productsTab()->isVisible());
    EXPECT_EQ(view->primaryButton()->text(), "New invoice");
    writeReviewScreenshots(&shell.area, QStringLiteral("revenue-invoices"));
    ASSERT_EQ(view->invoiceFigures()->cells().size(), 3);
    // Outstanding is inv-a's 4030.69 plus overdue inv-b's 900; the draft is left out.
    EXPECT_EQ(static_cast<StatCard *>(view->invoiceFigures()->cells()[0])->value(), "$4,930.69");
    // Paid this month is inv-d's 1.5 × 800 = 1200, paid on 8 January.
    EXPECT_EQ(static_cast<StatCard *>(view->invoiceFigures()->cells()[1])->value(), "$1,200.00");

    QListView *list = view->invoiceList();
    ASSERT_EQ(list->model()->rowCount(), 4);
    // Row 0 is the newest invoice, the 12 January draft, so inv-a sits in row 1.
    const RevenueModel::InvoiceLine &first = view->model().invoices()->row(1);
    ASSERT_EQ(first.id, "inv-a");
    const QRect row = list->visualRect(list->model()->index(1, 0));

    // The eye opens the preview, only that.
    clickRow(list, 1, InvoiceRowDelegate::previewButton(row, true).center().toPoint());
    EXPECT_EQ(store->sheet()->kind(), AppSheet::Kind::invoicePreview);
    store->setSheet(std::nullopt);
    // The check mark marks it paid.
    clickRow(list, 1, InvoiceRowDelegate::markPaidButton(row).center().toPoint());
    EXPECT_FALSE(store->sheet());
    // inv-a is first in the store's own list, which keeps the planted order.
    EXPECT_EQ(store->data().invoices.first().status, Invoice::Status::Paid);
    // Marking it paid drops inv-a from outstanding, leaving inv-b's 900.
    EXPECT_EQ(static_cast<StatCard *>(view->invoiceFigures()->cells()[0])->value(), "$900.00");
    EXPECT_FALSE(view->model().invoices()->row(1).canMarkPaid);
    // Elsewhere on the row: the editor.
    clickRow(list, 1, QPoint(row.left() + 30, row.center().y()));
    EXPECT_EQ(store->sheet()->kind(), AppSheet::Kind::invoiceEdit);
    store->setSheet(std::nullopt);
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    // Return on row 0 opens the draft inv-c in the editor.
    QTest::keyClick(list, Qt::Key_Return);
    drain();
    EXPECT_EQ(store->sheet()->invoice()->id, "inv-c");

    // Back to products.
    view->tabButtons()[0]->click();
    drain();
    EXPECT_EQ(view->primaryButton()->text(), "Add product");
    // Only the products tab button stays checked.
    EXPECT_TRUE(view->tabButtons()[0]->isChecked());
    EXPECT_FALSE(view->tabButtons()[1]->isChecked());
}

// The invoice an expense receipt became is listed as the purchase it is, in
// the receipt's currency, with no mark-paid button, and counts in none of
// the three figures; the client invoices' figures stay as they were.
TEST_F(RevenueViewTest, AReceiptsInvoiceIsListedAsAPurchaseAndCountsNowhere)
{
    plantLedger();
    plant([](AppData &d) {
        Transaction receipt;
        receipt.id = QStringLiteral("t-hw");
        receipt.date = QStringLiteral("2026-01-14");
        receipt.merchant = QStringLiteral("Harbour Hardware");
        receipt.category = QStringLiteral("Hardware");
        receipt.amount = -24.83;
        receipt.currencyCode = receipt.originalCurrency = QStringLiteral("GBP");
        receipt.originalAmount = receipt.amount;
        // The receipt is a 24.83 GBP expense, matching the items below: 2 × 6.40 + 12.03.
        d.txns.prepend(receipt);
        Invoice bought = invoice("inv-hw", "OCR-4821", "2026-01-14", Invoice::Status::Paid,
                                 {item("Hinge set", 2, 6.40), item("Wood filler", 1, 12.03)});
        bought.client = QStringLiteral("Client");
        bought.email.clear();
        bought.paidDate = bought.issueDate;
        bought.purchaseTxnId = receipt.id;
        // A copy with a new id and number, unpaid and with no transaction link.
        Invoice unpriced = bought;
        unpriced.id = QStringLiteral("inv-np");
        unpriced.number = QStringLiteral("OCR-1177");
        unpriced.status = Invoice::Status::Sent;
        unpriced.paidDate.reset();
        unpriced.purchaseTxnId = QString(); // its transaction is gone
        d.invoices.prepend(unpriced);
        d.invoices.prepend(bought);
    });
    auto *view = new RevenueView(*store);
    ShellColumn shell(view);
    shell.show(reviewLarge);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell.area));
    view->tabButtons()[1]->click();
    drain();
    writeReviewScreenshots(&shell.area, QStringLiteral("revenue-invoices-purchase"));
    const auto figure = [&](int i) {
        return static_cast<StatCard *>(view->invoiceFigures()->cells()[i])->value();
    };
    EXPECT_EQ(figure(0), "$4,930.69") << "outstanding: the client invoices alone";
    EXPECT_EQ(figure(1), "$1,200.00") << "paid this month: collected from clients alone";
    // One overdue invoice, inv-b, as before the purchases were added.
    EXPECT_EQ(figure(2), "1");

    // Four client invoices plus the two planted from the receipt.
    ASSERT_EQ(view->model().invoices()->rowCount(), 6);
    int purchases = 0;
    for (int i = 0; i < view->model().invoices()->rowCount(); ++i) {
        const RevenueModel::InvoiceLine &line = view->model().invoices()->row(i);
        if (!line.purchase)
            continue;
        ++purchases;
        EXPECT_EQ(line.statusText, RevenueModel::purchaseText);
        EXPECT_FALSE(line.canMarkPaid) << line.number.toStdString();
        if (line.id == QStringLiteral("inv-hw")) {
            EXPECT_EQ(line.amount, QStringLiteral("\u00A324.83")) << line.amount.toStdString();
        }
    }
    // Both receipt invoices are listed as purchases, including the unpaid copy whose link is
    // empty.
    EXPECT_EQ(purchases, 2);
}

TEST_F(RevenueViewTest, AnEmptyLedgerShowsOnlyTheHeaderRows)
{
    auto *view = new RevenueView(*store);
    ShellColumn shell(view);
    shell.show(reviewSmall);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell.area));
    // With no commission this month the commission card is left out, so two cards remain.
    EXPECT_EQ(view->productFigures()->cells().size(), 2);
    // Lists sized to zero rows take no height.
    EXPECT_EQ(view->productList()->height(), 0);
    EXPECT_EQ(view->invoiceList()->height(), 0);
}

TEST_F(RevenueViewTest, ProductEditorTypesAndSaves)
{
    store->setSheet(AppSheet::productNew());
    ProductEditor editor(*store, std::nullopt);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    // A new product has no delete button.
    EXPECT_EQ(editor.chrome()->deleteButton(), nullptr);
    EXPECT_EQ(editor.nameInput()->placeholderText(), "e.g. Kestova for Linux");
    QTest::keyClicks(editor.nameInput(), "Pro-Tool");
    QTest::keyClicks(editor.priceInput(), "$1,299.50");
    // Selecting first replaces the commission field's starting text instead of adding to it.
    editor.commissionInput()->selectAll();
    QTest::keyClicks(editor.commissionInput(), "15");
    QTest::keyClicks(editor.unitsInput(), "2");
    writeReviewScreenshots(&editor, QStringLiteral("product-editor"));
    // Return in a field saves, then closes both the sheet and the dialog.
    QTest::keyClick(editor.unitsInput(), Qt::Key_Return);
    ASSERT_EQ(store->data().products.size(), 1);
    const Product &p = store->data().products.first();
    EXPECT_EQ(p.sku, "pro-tool");
    EXPECT_EQ(p.price, 1299.5);
    EXPECT_EQ(p.commissionPct, 15);
    // January's gross is 1299.50 × 2 = 2599.
    EXPECT_EQ(p.series.last().gross, 2599);
    EXPECT_FALSE(store->sheet());
    EXPECT_FALSE(editor.isVisible());

    // Removing asks first.
    store->setSheet(AppSheet::productEdit(p));
    ProductEditor existing(*store, p);
    existing.show();
    ASSERT_NE(existing.chrome()->deleteButton(), nullptr);
    existing.chrome()->deleteButton()->click();
    // The delete button opens a question box, and the product goes only once its Delete button is
    // clicked.
    answer(existing.chrome()->deleteConfirmation(), QStringLiteral("Delete"));
    EXPECT_TRUE(store->data().products.isEmpty());
    EXPECT_EQ(toast(), "Product removed");
}

TEST_F(RevenueViewTest, InvoiceEditorFollowsTypingAndShowsUnreadableFields)
{
    store->setSheet(AppSheet::invoiceNew());
    InvoiceEditor editor(*store, std::nullopt);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    EXPECT_EQ(editor.chrome()->deleteButton(), nullptr);
    ASSERT_EQ(editor.lineWidgets().size(), 1);
    // The only line cannot be removed.
    EXPECT_FALSE(editor.lineWidgets().first().remove->isEnabled());
    QTest::keyClicks(editor.clientInput(), "Northwind Labs");
    const InvoiceEditor::LineWidgets first = editor.lineWidgets().first();
    QTest::keyClicks(first.desc, "Design sprint");
    first.qty->selectAll();
    QTest::keyClicks(first.qty, "3");
    first.rate->selectAll();
    QTest::keyClicks(first.rate, "1234.5");
    editor.addLineButton()->click();
    drain();
    ASSERT_EQ(editor.lineWidgets().size(), 2);
    // A new line takes focus in its description field.
    EXPECT_TRUE(editor.lineWidgets().last().desc->hasFocus());
    const InvoiceEditor::LineWidgets second = editor.lineWidgets().last();
    QTest::keyClicks(second.desc, "Hosting");
    second.qty->selectAll();
    QTest::keyClicks(second.qty, "2");
    second.rate->selectAll();
    QTest::keyClicks(second.rate, "10");
    QTest::keyClicks(editor.taxInput(), "8.25");
    // Line amount 3 × 1234.50 = 3703.50; the subtotal adds 2 × 10 = 20 for 3723.50; tax at 8.25%
    // is 307.19 and the total 4030.69.
    EXPECT_EQ(editor.lineWidgets().first().amount->text(), "$3,703.50");
    EXPECT_EQ(editor.subtotalLabel()->text(), "$3,723.50");
    EXPECT_TRUE(editor.taxRow()->isVisible());
    EXPECT_EQ(editor.taxLabel()->text(), "$307.19");
    EXPECT_EQ(editor.totalLabel()->text(), "$4,030.69");
    // With two lines, either one can be removed.
    EXPECT_TRUE(editor.lineWidgets().first().remove->isEnabled());

    // Unreadable text keeps the last good value and shows the error look.
    second.qty->setText(QStringLiteral("nan"));
    EXPECT_TRUE(second.qtyBox->isInvalid());
    EXPECT_EQ(editor.totalLabel()->text(), "$4,030.69");
    writeReviewScreenshots(&editor, QStringLiteral("invoice-editor"));
    second.qty->setText(QStringLiteral("2"));
    // A readable value clears the error look.
    EXPECT_FALSE(second.qtyBox->isInvalid());
    editor.taxInput()->setText(QStringLiteral("8,5"));
    // A comma is not read as a tax rate, so the tax row hides and the invoice is saved with rate
    // 0.
    EXPECT_FALSE(editor.taxRow()->isVisible());

    // Return in the client field saves the invoice and closes the editor.
    QTest::keyClick(editor.clientInput(), Qt::Key_Return);
    ASSERT_EQ(store->data().invoices.size(), 1);
    EXPECT_EQ(store->data().invoices.first().items.size(), 2);
    EXPECT_EQ(store->data().invoices.first().taxRate, 0);
    EXPECT_FALSE(editor.isVisible());
}

TEST_F(RevenueViewTest, InvoicePreviewRendersSharesSavesAndPrints)
{
    plantLedger();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FakeScreenContext context;
    InvoicePreviewModel::Checks checks;
    // Exports go to the temporary folder; the mail hook records paths and always reports success.
    checks.exportFolder = [path = dir.path()] { return std::optional<QString>(path); };
    QStringList mailed;
    checks.startMail = [&mailed](const QString &path) {
        mailed.append(path);
        return true;
    };
    // The first planted invoice, inv-a.
    const Invoice inv = store->data().invoices.first();
    store->setSheet(AppSheet::invoicePreview(inv));
    auto model = std::make_unique<InvoicePreviewModel>(*store, context, inv,
                                                       InvoicePreviewModel::defaultBrand, checks);
    // The spy is attached before the view takes the model, so a render started when the view is
    // shown is still seen.
    QSignalSpy rendered(model.get(), &InvoicePreviewModel::rendered);
    InvoicePreviewView view(std::move(model), context);
    // Print stays hidden until the first render completes.
    EXPECT_FALSE(view.printButton()->isVisibleTo(&view));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(rendered.count() > 0 || rendered.wait(30000));
    EXPECT_TRUE(view.printButton()->isVisibleTo(&view));
    writeReviewScreenshots(&view, QStringLiteral("invoice-preview"));

    view.exportButton()->click();
    // The share menu has two actions: email first, then opening in the viewer.
    ASSERT_EQ(view.shareMenu()->actions().size(), 2);
    EXPECT_EQ(view.shareMenu()->actions()[0]->text(), "Email\u2026");
    view.shareMenu()->actions()[0]->trigger();
    EXPECT_EQ(mailed, QStringList{*view.model().exportPath()});
    view.shareMenu()->actions()[1]->trigger();
    EXPECT_EQ(context.openedUrls.size(), 1);
    view.shareMenu()->hide();

    // The fake context answers the save panel with this path.
    context.savePath = dir.filePath(QStringLiteral("copy.pdf"));
    view.saveButton()->click();
    EXPECT_EQ(toast(), InvoicePreviewModel::savedMessage);
    EXPECT_TRUE(QFile::exists(*context.savePath));

    // The fake context answers the print panel by printing to this PDF and counts the panels
    // shown.
    context.printToPdf = dir.filePath(QStringLiteral("printed.pdf"));
    view.printButton()->click();
    EXPECT_EQ(context.printPanels, 1);
    EXPECT_TRUE(QFile::exists(*context.printToPdf));

    // The close button empties the sheet slot and keeps the file.
    view.closeButton()->click();
    EXPECT_FALSE(store->sheet());
    EXPECT_TRUE(QFile::exists(*view.model().exportPath()));
}

} // namespace
} // namespace kestova::test

namespace kestova::test {
namespace {

TEST_F(RevenueTest, TheShellBuildsTheScreenAndItsSheets)
{
    // Views must be registered before the registry can build them.
    registerViews();
    // Each built widget is held in a unique_ptr, so the test deletes it when it ends.
    std::unique_ptr<QWidget> screen(ShellRegistry::makeScreen(Section::revenue, *store));
    EXPECT_TRUE(qobject_cast<RevenueView *>(screen.get()));
    std::unique_ptr<QDialog> product(ShellRegistry::makeSheet(AppSheet::productNew(), *store, nullptr));
    EXPECT_TRUE(qobject_cast<ProductEditor *>(product.get()));
    const Invoice inv = invoice("inv-1", "A-1", "2026-01-02", Invoice::Status::Sent, {item("x", 1, 2)});
    std::unique_ptr<QDialog> editor(ShellRegistry::makeSheet(AppSheet::invoiceEdit(inv), *store, nullptr));
    auto *invoiceEditor = qobject_cast<InvoiceEditor *>(editor.get());
    ASSERT_TRUE(invoiceEditor);
    // The editor opens with the invoice's fields filled in.
    EXPECT_EQ(invoiceEditor->numberInput()->text(), "A-1");
    std::unique_ptr<QDialog> preview(
        ShellRegistry::makeSheet(AppSheet::invoicePreview(inv), *store, nullptr));
    auto *previewView = qobject_cast<InvoicePreviewView *>(preview.get());
    ASSERT_TRUE(previewView);
    // The registry gives the preview the default brand color.
    EXPECT_EQ(previewView->model().brand().brand.color, InvoicePreviewModel::defaultBrand);
}

} // namespace
} // namespace kestova::test
