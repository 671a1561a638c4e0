/*
 * Checks three things: every sheet opened through the store fits a simulated screen with its main
 * and exit buttons fully visible, SheetFit's size arithmetic keeps sheets inside the screen less
 * its margin, and each editor can be filled and saved from the keyboard alone. The fixture seeds
 * the ledger through DataStoreTestAccess, writes a receipt image to disk and signs in. showOn then
 * places the root window on a screen area injected into SheetFit. open and close drive the single
 * sheet slot through store->setSheet and flush pending events, so each case starts with no sheet
 * left over. fieldName and readsBefore let the tab-order check name fields and order them as the
 * eye reads them.
 */
#include "common/DataStoreTestAccess.h"
#include "common/ReviewScreenshot.h"
#include "store/StoreFakes.h"

#include "kestova/app/AppShell.h"
#include "kestova/app/RootView.h"
#include "kestova/app/ViewRegistration.h"
#include "kestova/components/EditorSheet.h"
#include "kestova/components/LabeledField.h"
#include "kestova/components/SheetFit.h"
#include "kestova/components/StyledButton.h"
#include "kestova/screens/overview/ReportsView.h"
#include "kestova/screens/revenue/InvoicePreviewView.h"
#include "kestova/screens/transactions/TransactionDetailView.h"
#include "kestova/screens/vendors/VendorDetailView.h"
#include "kestova/screens/vendors/VendorMergeSheet.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace kestova;
using namespace kestova::test;

namespace {

// The signed-in window on a screen of a chosen size, every sheet of the
// application registered, and a ledger with one record of each kind (the
// transaction's receipt beside it).
class SheetsTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        registerViews();
        startStore();
        // The receipts folder is optional; without one there is no real path for the import row,
        // so the test stops here.
        const std::optional<QString> folder = DataStore::receiptsFolder();
        ASSERT_TRUE(folder);
        const QString receipt = *folder + QStringLiteral("/corner-cafe.png");
        // A plain white 600×900 PNG, so the import row linked to t-1 names a file that really
        // exists on disk.
        QImage picture(600, 900, QImage::Format_RGB32);
        picture.fill(Qt::white);
        ASSERT_TRUE(picture.save(receipt, "PNG"));
        // The ledger is written directly rather than through editors, so every sheet below has a
        // record to open on.
        DataStoreTestAccess::mutate(*store, [&](AppData &data) {
            Transaction txn;
            txn.id = QStringLiteral("t-1");
            txn.date = QStringLiteral("2024-03-14");
            txn.merchant = QStringLiteral("Corner Cafe");
            txn.category = QStringLiteral("Meals");
            txn.amount = -12.4;
            data.txns = {txn};
            ImportRecord row;
            row.id = QStringLiteral("i-1");
            row.name = QStringLiteral("corner-cafe.png");
            // The import row is tied to the transaction by id; the vendor below shares the
            // transaction's merchant name.
            row.linkedTxnId = txn.id;
            row.storedPath = receipt;
            data.imports = {row};
            Subscription sub;
            sub.id = QStringLiteral("s-1");
            sub.name = QStringLiteral("Figma");
            sub.amount = 15;
            sub.startDate = QStringLiteral("2024-01-05");
            data.subs = {sub};
            data.budgets = {Budget{QStringLiteral("Software"), 300}};
            Product product;
            product.id = QStringLiteral("p-1");
            product.name = QStringLiteral("Atlas");
            product.price = 9.99;
            data.products = {product};
            Invoice invoice;
            invoice.id = QStringLiteral("inv-1");
            invoice.number = QStringLiteral("A-100");
            invoice.client = QStringLiteral("Northwind Labs");
            invoice.issueDate = invoice.dueDate = QStringLiteral("2024-03-01");
            invoice.items = {Invoice::LineItem{QStringLiteral("l-1"), QStringLiteral("Design"), 2, 120}};
            data.invoices = {invoice};
            Vendor vendor;
            vendor.id = QStringLiteral("v-1");
            vendor.name = QStringLiteral("Corner Cafe");
            data.vendors = {vendor};
        });
        // This signs in before any window exists, so the RootView that showOn builds later opens
        // straight into the shell.
        store->setLoggedIn(true);
    }
    void TearDown() override
    {
        // The view is built over *store, so it is destroyed before the base fixture tears the
        // store down.
        root.reset();
        // This clears the injected screen area so later tests do not measure against this
        // fixture's fake screen.
        SheetFit::setScreenArea(nullptr);
        StoreTest::TearDown();
    }

    // The window fills a screen of `screen` size, less its title bar.
    AppShell &showOn(QSize screen)
    {
        const QRect area(QPoint(0, 0), screen);
        SheetFit::setScreenArea([area](const QWidget *) { return area; });
        // The window is created once and reused for every screen size; later calls only move and
        // resize it.
        if (!root) {
            root = std::make_unique<RootView>(*store);
            root->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(root.get()));
        }
        // The top 30 pixels stand for a title bar. For example, a 1024×700 screen gives a 1024×670
        // window at (0, 30).
        root->setGeometry(QRect(QPoint(0, 30), screen - QSize(0, 30)));
        // This lets the resize and layout settle before anything is measured.
        QCoreApplication::processEvents();
        return *root->shell();
    }

    QDialog *open(const AppSheet &sheet)
    {
        store->setSheet(sheet);
        // This lets any queued reaction to the new sheet land before the slot is read. It returns
        // null when there is no shell.
        QCoreApplication::processEvents();
        AppShell *shell = root->shell();
        return shell ? shell->currentSheet() : nullptr;
    }

    void close()
    {
        store->setSheet(std::nullopt);
        QCoreApplication::processEvents();
        // This destroys sheets queued with deleteLater, so focus lookups and findChildren in the
        // next case cannot reach a closed dialog.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The seeded ledger holds one transaction, so index 0 is always t-1.
    const Transaction &txn() const { return store->data().txns[0]; }

    std::unique_ptr<RootView> root;
};

// The whole of `w` is on screen inside its window: shown, and clipped by
// nothing it lies in (no scroll area has it out of view).
bool wholeInView(const QWidget *w)
{
    // The bounding rectangle of the visible region equals rect() only when no ancestor clips the
    // widget. A button half scrolled out of a scroll area's viewport yields a smaller rectangle
    // and fails.
    return w && w->isVisible() && w->visibleRegion().boundingRect() == w->rect();
}

// The sheet's main action and its way out.
struct SheetButtons {
    QWidget *main = nullptr;
    QWidget *out = nullptr;
};

// This maps each known sheet class to its pair of buttons. Any other class gets two nulls, which
// the caller's ASSERT_NE turns into a failure naming the case.
SheetButtons buttonsOf(QDialog *sheet)
{
    if (auto *editor = qobject_cast<EditorSheet *>(sheet))
        return {editor->chrome()->saveButton(), editor->chrome()->cancelButton()};
    if (auto *preview = qobject_cast<InvoicePreviewView *>(sheet))
        return {preview->exportButton(), preview->closeButton()};
    if (auto *report = qobject_cast<ReportsView *>(sheet))
        return {report->saveButton(), report->closeButton()};
    if (auto *detail = qobject_cast<TransactionDetailView *>(sheet))
        return {detail->editButton(), detail->closeButton()};
    // For the vendor detail sheet, the "more" button stands as the main action and "done" as the
    // way out.
    if (auto *vendor = qobject_cast<VendorDetailView *>(sheet))
        return {vendor->moreButton(), vendor->doneButton()};
    if (auto *merge = qobject_cast<VendorMergeSheet *>(sheet))
        return {merge->mergeButton(), merge->cancelButton()};
    return {};
}

} // namespace

TEST_F(SheetsTest, EverySheetOfTheShellFitsTheScreenWithItsButtonsInReach)
{
    // Each case runs at both review sizes; the same window is moved and resized between them.
    for (const QSize screen : {reviewSmall, reviewLarge}) {
        showOn(screen);
        // The reference is taken after showOn; it is the seeded vendor v-1.
        const Vendor &vendor = store->data().vendors[0];
        const struct {
            AppSheet sheet;
            // The main action waits for a choice the sheet has not got yet.
            bool mainWaits = false;
        } cases[] = {
            {AppSheet::txnNew()},
            {AppSheet::txnEdit(txn())},
            {AppSheet::subNew()},
            {AppSheet::subEdit(store->data().subs[0])},
            {AppSheet::budgetNew()},
            {AppSheet::budgetEdit(store->data().budgets[0])},
            {AppSheet::productNew()},
            {AppSheet::productEdit(store->data().products[0])},
            {AppSheet::invoiceNew()},
            {AppSheet::invoiceEdit(store->data().invoices[0])},
            {AppSheet::invoicePreview(store->data().invoices[0])},
            {AppSheet::detail(txn())},
            {AppSheet::vendorNew()},
            {AppSheet::vendorEdit(vendor)},
            {AppSheet::vendorDetail(vendor)},
            {AppSheet::mergeVendor(vendor), true},
            {AppSheet::reports()},
        };
        // This uses the same coordinates as the injected area. frameGeometry includes the window
        // frame, so a sheet whose title bar pokes off the screen fails.
        const QRect area(QPoint(0, 0), screen);
        for (const auto &c : cases) {
            // For example, the id txn-new on a 1024×700 screen gives "sheet-txn-new-1024x700". The
            // same name labels both the trace and the screenshot.
            const QString name =
                QStringLiteral("sheet-%1-%2x%3").arg(c.sheet.id()).arg(screen.width()).arg(screen.height());
            SCOPED_TRACE(name.toStdString());
            QDialog *sheet = open(c.sheet);
            ASSERT_NE(sheet, nullptr);
            EXPECT_TRUE(sheet->isVisible());
            EXPECT_TRUE(area.contains(sheet->frameGeometry()))
                << sheet->frameGeometry().x() << "," << sheet->frameGeometry().y() << " "
                << sheet->frameGeometry().width() << "x" << sheet->frameGeometry().height();
            // A real title, never the name of a class.
            EXPECT_FALSE(sheet->windowTitle().isEmpty());
            // The pattern matches a capital, a lowercase run, then another capital at the start,
            // as in "TransactionEditor". "Edit Transaction" passes because the space breaks the
            // run.
            EXPECT_FALSE(
                sheet->windowTitle().contains(QRegularExpression(QStringLiteral("^[A-Z][a-z]+[A-Z]"))))
                << sheet->windowTitle().toStdString();
            const SheetButtons buttons = buttonsOf(sheet);
            ASSERT_NE(buttons.main, nullptr);
            ASSERT_NE(buttons.out, nullptr);
            EXPECT_TRUE(wholeInView(buttons.main));
            EXPECT_TRUE(wholeInView(buttons.out));
            // The main action is disabled exactly where the case says it waits. Only the vendor
            // merge case waits, since nothing has been chosen to merge into yet.
            EXPECT_EQ(buttons.main->isEnabled(), !c.mainWaits);
            EXPECT_TRUE(buttons.out->isEnabled());
            writeReviewScreenshot(sheet, name);
            // Each sheet is closed before the next opens, because the shell holds only one sheet
            // at a time.
            close();
        }
    }
}

TEST(SheetFit, ASheetGetsWhatItAsksForWithinTheScreenLessTheMargin)
{
    // These are the margins a window frame is expected to add around a sheet.
    const QMargins frame = SheetFit::expectedFrame();
    // The room is the screen less screenMargin on each side and less the frame on each side.
    const QSize room = SheetFit::room(QRect(0, 0, 1024, 700), frame);
    EXPECT_EQ(room, QSize(1024 - 2 * SheetFit::screenMargin - frame.left() - frame.right(),
                          700 - 2 * SheetFit::screenMargin - frame.top() - frame.bottom()));
    const struct {
        QSize wanted;
        QSize minimum;
        QSize fitted;
    } cases[] = {
        {{460, 420}, {460, 360}, {460, 420}},            // fits as asked
        {{960, 1071}, {960, 360}, {960, room.height()}}, // too tall: the content scrolls
        {{1400, 300}, {0, 0}, {room.width(), 300}},      // too wide
        {{400, 300}, {2000, 2000}, room},                // a minimum never pushes past the screen
        {{300, 200}, {460, 360}, {460, 360}},            // the minimum wins where it fits
    };
    // From the cases, the fitted size is the wanted size clipped to the room, then raised to the
    // minimum, with the minimum itself clipped to the room. For example, a wanted 300×200 with a
    // 460×360 minimum gives 460×360, while a 2000×2000 minimum is cut back to the room.
    for (const auto &c : cases)
        EXPECT_EQ(SheetFit::fittedSize(c.wanted, c.minimum, room), c.fitted) << c.wanted.width();

    // A sheet asking for more than the screen holds, with a minimum larger
    // than the screen, lies wholly on it; once its content grows it grows
    // within the screen too.
    const QRect area(100, 50, 800, 500);
    // The screen origin is offset to (100, 50), so the fit cannot quietly assume a screen at (0,
    // 0).
    SheetFit::setScreenArea([area](const QWidget *) { return area; });
    QWidget parent;
    parent.setGeometry(area);
    QDialog sheet(&parent);
    // The 900-pixel minimum height is taller than the 500-pixel screen.
    sheet.setMinimumSize(300, 900);
    // The requested 1200×1000 exceeds the 800×500 area in both directions.
    SheetFit::fit(&sheet, QSize(1200, 1000));
    // The sheet's frame-grown rectangle, taken from its position, must lie inside the area less
    // screenMargin on all four sides.
    EXPECT_TRUE(area.marginsRemoved(QMargins(SheetFit::screenMargin, SheetFit::screenMargin,
                                             SheetFit::screenMargin, SheetFit::screenMargin))
                    .contains(QRect(sheet.pos(), sheet.size().grownBy(frame))));
    // The dialog's own minimum height is lowered to the room's height, so content added later
    // cannot push the sheet past the screen.
    EXPECT_EQ(sheet.minimumHeight(), SheetFit::room(area, frame).height());
    // This is a plain TEST with no fixture TearDown, so the injected area is cleared here by hand.
    SheetFit::setScreenArea(nullptr);
}

namespace {

// What names a text field for the user: its caption, or its placeholder where
// it has none (the invoice's line cells).
QString fieldName(const QLineEdit *input)
{
    // The walk goes up the ancestors only as far as the nearest LabeledField; the break stops at
    // that first one even when its caption is unusable.
    for (const QWidget *p = input->parentWidget(); p; p = p->parentWidget()) {
        if (const auto *field = dynamic_cast<const LabeledField *>(p)) {
            // An empty or hidden caption falls back to the placeholder. That is why the invoice
            // case names its rate cell "0.00".
            if (!field->caption()->text().isEmpty() && !field->caption()->isHidden())
                return field->caption()->text();
            break;
        }
    }
    return input->placeholderText();
}

// Whether `a` comes before `b` as the eye reads the form: a row above
// another first, then left to right within a row.
bool readsBefore(const QWidget *a, const QWidget *b, const QWidget *form)
{
    // Both rectangles are mapped into the form's coordinates, so widgets nested in different
    // layouts can be compared.
    const QRect ra(a->mapTo(form, QPoint(0, 0)), a->size());
    const QRect rb(b->mapTo(form, QPoint(0, 0)), b->size());
    // "Above" means strictly above: a ends before b begins. Rectangles that overlap vertically
    // count as one row. For example, a spanning y 10–30 and b spanning y 20–40 are in one row, and
    // their left edges decide.
    if (ra.bottom() < rb.top())
        return true;
    if (rb.bottom() < ra.top())
        return false;
    return ra.left() < rb.left();
}

} // namespace

TEST_F(SheetsTest, EachEditorIsFilledAndSavedFromTheKeyboardAlone)
{
    // Only the smaller review screen is used here.
    showOn(reviewSmall);
    using Typed = QList<std::pair<QString, QString>>;
    const struct {
        AppSheet sheet;
        Typed typed;
        std::function<bool(const AppData &)> saved;
        // The field the sheet opens in when not its first (an invoice's
        // number is drawn for the user); empty: its first.
        QString opensIn;
    } cases[] = {
        {AppSheet::txnNew(),
         {{QStringLiteral("Merchant / source"), QStringLiteral("Harbor Books")},
          {QStringLiteral("Amount"), QStringLiteral("23.50")},
          {QStringLiteral("Note"), QStringLiteral("gift")}},
         [](const AppData &d) {
             // Amounts are compared by absolute value within half a cent, so the test passes
             // whatever sign the editor stores.
             return std::any_of(d.txns.cbegin(), d.txns.cend(), [](const Transaction &t) {
                 return t.merchant == QStringLiteral("Harbor Books") &&
                        std::abs(std::abs(t.amount) - 23.5) < 0.005 && t.note == QStringLiteral("gift");
             });
         },
         {}},
        {AppSheet::subNew(),
         {{QStringLiteral("Service name"), QStringLiteral("Linear")},
          {QStringLiteral("Plan"), QStringLiteral("Team")},
          {QStringLiteral("Cost per period"), QStringLiteral("8")}},
         [](const AppData &d) {
             return std::any_of(d.subs.cbegin(), d.subs.cend(), [](const Subscription &s) {
                 return s.name == QStringLiteral("Linear") && s.plan == QStringLiteral("Team") &&
                        std::abs(s.amount - 8) < 0.005;
             });
         },
         {}},
        {AppSheet::budgetNew(),
         {{QStringLiteral("Monthly limit"), QStringLiteral("250")}},
         [](const AppData &d) {
             return std::any_of(d.budgets.cbegin(), d.budgets.cend(),
                                [](const Budget &b) { return std::abs(b.limit - 250) < 0.005; });
         },
         {}},
        {AppSheet::productNew(),
         {{QStringLiteral("Product name"), QStringLiteral("Orbit")},
          {QStringLiteral("Price (USD)"), QStringLiteral("19")}},
         [](const AppData &d) {
             return std::any_of(d.products.cbegin(), d.products.cend(), [](const Product &p) {
                 return p.name == QStringLiteral("Orbit") && std::abs(p.price - 19) < 0.005;
             });
         },
         {}},
        {AppSheet::vendorNew(),
         {{QStringLiteral("Name"), QStringLiteral("Harbor Books")},
          {QStringLiteral("Email"), QStringLiteral("ap@harbor.example")}},
         [](const AppData &d) {
             return std::any_of(d.vendors.cbegin(), d.vendors.cend(), [](const Vendor &v) {
                 // The email lives in the vendor's details, which are dereferenced here.
                 return v.name == QStringLiteral("Harbor Books") &&
                        v.details->email == QStringLiteral("ap@harbor.example");
             });
         },
         {}},
        {AppSheet::invoiceNew(),
         {{QStringLiteral("Client"), QStringLiteral("Acme Studio")},
          {QStringLiteral("Service or item"), QStringLiteral("Logo")},
          {QStringLiteral("0.00"), QStringLiteral("300")}},
         [](const AppData &d) {
             // The invoice is found by its client and by the description and rate of its first
             // line.
             return std::any_of(d.invoices.cbegin(), d.invoices.cend(), [](const Invoice &i) {
                 return i.client == QStringLiteral("Acme Studio") && !i.items.isEmpty() &&
                        i.items[0].desc == QStringLiteral("Logo") && std::abs(i.items[0].rate - 300) < 0.005;
             });
         },
         QStringLiteral("Client")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sheet.id().toStdString());
        auto *editor = qobject_cast<EditorSheet *>(open(c.sheet));
        ASSERT_NE(editor, nullptr);
        // Key events only move focus in the active window, so the sheet is activated and awaited
        // before any Tab is sent.
        QApplication::setActiveWindow(editor);
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
        QWidget *form = editor->chrome()->content();
        QList<QWidget *> inputs;
        for (QWidget *w : form->findChildren<QWidget *>()) {
            // Inputs are the widgets Tab can stop on: visible, enabled, taking Tab focus and
            // without a focus proxy. A proxied widget hands its focus to another, which is counted
            // instead.
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
                inputs.append(w);
        }
        ASSERT_FALSE(inputs.isEmpty());

        // It opens in a field of the form, never on the close button.
        QWidget *start = QApplication::focusWidget();
        ASSERT_NE(start, nullptr);
        // Focus must start inside the form's content, not on the chrome's buttons.
        ASSERT_TRUE(form->isAncestorOf(start)) << start->metaObject()->className();
        // The first input is the top-left one by readsBefore.
        const auto first = std::min_element(inputs.cbegin(), inputs.cend(), [form](QWidget *a, QWidget *b) {
            return readsBefore(a, b, form);
        });
        // Without opensIn, the sheet must open on its first input. The invoice editor opens on
        // Client instead and is checked by field name.
        if (c.opensIn.isEmpty())
            EXPECT_EQ(start, *first);
        else
            EXPECT_EQ(fieldName(qobject_cast<QLineEdit *>(start)), c.opensIn);

        // Tab goes once round the sheet, typing into the fields on the way.
        Typed left = c.typed;
        QLineEdit *lastTyped = nullptr;
        QList<QWidget *> visited;
        QWidget *at = start;
        // The 80-step cap ends the loop if Tab cycles without ever returning to where it started.
        for (int step = 0; step < 80; ++step) {
            // Only stops inside the form are recorded; Tab also passes through the chrome's
            // buttons outside it.
            if (form->isAncestorOf(at))
                visited.append(at);
            if (auto *input = qobject_cast<QLineEdit *>(at)) {
                // Fields are matched by name. Each entry is removed once typed, so no field is
                // typed into twice.
                const auto wanted = std::find_if(left.begin(), left.end(), [&](const auto &typed) {
                    return typed.first == fieldName(input);
                });
                if (wanted != left.end()) {
                    QTest::keyClicks(input, wanted->second);
                    EXPECT_EQ(input->text(), wanted->second) << wanted->first.toStdString();
                    lastTyped = input;
                    left.erase(wanted);
                }
            }
            QTest::keyClick(at, Qt::Key_Tab);
            at = QApplication::focusWidget();
            ASSERT_NE(at, nullptr);
            // Coming back to the starting widget means the round is complete.
            if (at == start)
                break;
        }
        EXPECT_EQ(at, start) << "Tab never came back round";
        EXPECT_TRUE(left.isEmpty()) << "not reached: " << left.value(0).first.toStdString();

        // Every input once, in reading order from the first.
        EXPECT_EQ(visited.size(), inputs.size());
        // Equal sizes together with equal sets mean each input was visited exactly once, with none
        // repeated and none missed.
        EXPECT_EQ(QSet<QWidget *>(visited.cbegin(), visited.cend()),
                  QSet<QWidget *>(inputs.cbegin(), inputs.cend()));
        const auto from = std::find(visited.begin(), visited.end(), *first);
        ASSERT_NE(from, visited.end());
        // The round began wherever the sheet opened, for the invoice its Client field. Rotating
        // makes the list begin at the reading-first input before the order is checked.
        std::rotate(visited.begin(), from, visited.end());
        // Each consecutive pair must read in order. The wrap from the last input back to the first
        // is not checked.
        for (qsizetype i = 1; i < visited.size(); ++i) {
            EXPECT_TRUE(readsBefore(visited[i - 1], visited[i], form))
                << i << ": " << visited[i - 1]->metaObject()->className() << " then "
                << visited[i]->metaObject()->className();
        }

        // Return in a text field saves what was typed and closes the sheet.
        ASSERT_NE(lastTyped, nullptr);
        // The Tab loop left focus at the start, so focus is moved back to the last typed field
        // before Return is pressed.
        lastTyped->setFocus(Qt::TabFocusReason);
        QTest::keyClick(lastTyped, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_TRUE(c.saved(store->data()));
        // A save must also clear the store's sheet slot.
        EXPECT_FALSE(store->sheet());
        // This is still called so the closed editor's deferred deletion runs before the next case.
        close();
    }
}
