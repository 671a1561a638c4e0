/*
 * Drives TransactionsView as a real widget, either alone or inside AppShell, through key presses,
 * mouse clicks and store changes. It checks what the list, pager, filter pills, header band and
 * sheet slot then show. sampleLedger builds a repeatable ledger of any length with mixed
 * merchants, methods, income rows and statuses, and storeWith plants it in the store. Several
 * tests register a factory for the transactions section so the shell builds the view with the
 * fixture's context, and some also write review screenshots.
 */
#include "TransactionsTestSupport.h"

#include "common/ReviewScreenshot.h"
#include "kestova/app/AppShell.h"
#include "kestova/app/ShellRegistry.h"
#include "kestova/app/ViewRegistration.h"
#include "kestova/components/FilterPill.h"
#include "kestova/components/StyledButton.h"
#include "kestova/screens/transactions/TransactionEditor.h"
#include "kestova/screens/transactions/TransactionsView.h"
#include "kestova/screens/transactions/TxHeaderBand.h"

#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <qcoro/qcorosignal.h>

namespace kestova::test {
namespace {

// Row i takes merchant and category k = i % 8, so rows with k == 3 are income of 2400 + i and the
// rest are expenses of -(12.5 + 7.25i). Days count down from the 28th, and the month advances
// every 28 rows: i = 0 gives 2025-01-28 and i = 28 gives 2025-02-28.
QList<Transaction> sampleLedger(int count)
{
    const char *merchants[] = {"Figma",
                               "Amazon Web Services",
                               "Blue Bottle Coffee",
                               "Client — Northwind",
                               "Delta Airlines",
                               "Notion",
                               "Staples",
                               "Upwork"};
    const char *categories[] = {"SaaS & Software", "Cloud & Infra",   "Office", "Revenue",
                                "Travel",          "SaaS & Software", "Office", "Contractors"};
    const char *methods[] = {"Amex \u00b78830", "Visa \u00b74192", "Cash", "Wire"};
    QList<Transaction> txns;
    for (int i = 0; i < count; ++i) {
        const int k = i % 8;
        const bool income = k == 3;
        Transaction t =
            tx(QStringLiteral("t-%1").arg(i, 4, 10, QChar('0')),
               QStringLiteral("2025-%1-%2")
                   .arg(1 + (i / 28) % 12, 2, 10, QChar('0'))
                   .arg(28 - i % 28, 2, 10, QChar('0')),
               QString::fromUtf8(merchants[k]), income ? 2400.0 + i : -(12.5 + 7.25 * i),
               QString::fromUtf8(categories[k]), Status::Posted, QString::fromUtf8(methods[i % 4]));
        // Review is set when i % 5 == 1, then Parsed when i % 7 == 2; Parsed wins where both hold,
        // as at i = 16.
        if (i % 5 == 1)
            t.status = Status::Review;
        if (i % 7 == 2)
            t.status = Status::Parsed;
        // Row 30 carries the attention flag and row 29 a foreign currency, so longer ledgers
        // include both variants.
        if (i == 30)
            t.fmNeedsAttention = true;
        if (i == 29) {
            t.originalCurrency = QStringLiteral("EUR");
            t.currencyCode = QStringLiteral("EUR");
        }
        txns.append(t);
    }
    return txns;
}

class TransactionsViewTest : public TransactionsScreenTest {};

TEST_F(TransactionsViewTest, KeyboardOpensRowsAndTurnsPagesAndClicksReachTheModel)
{
    // Thirty rows split into 25 on page one and 5 on page two, so the pager shows.
    DataStore &s = storeWith(sampleLedger(30));
    TransactionsView view(s, context);
    view.resize(1180, 1600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_TRUE(view.pagerBar()->isVisible());
    EXPECT_EQ(view.pageLabel()->text(), "1 of 2");
    EXPECT_EQ(view.listView()->model()->rowCount(), 25);

    view.focusList();
    // Down moves to the second row and Return opens it, so the sheet's id must be pageIds()[1].
    QTest::keyClick(view.listView(), Qt::Key_Down);
    QTest::keyClick(view.listView(), Qt::Key_Return);
    ASSERT_TRUE(s.sheet());
    EXPECT_EQ(s.sheet()->kind(), AppSheet::Kind::detail);
    EXPECT_EQ(s.sheet()->transaction()->id, view.model().pageIds().at(1));
    s.setSheet(std::nullopt);

    // In the list, PageDown and PageUp turn pages rather than move between rows.
    QTest::keyClick(view.listView(), Qt::Key_PageDown);
    EXPECT_EQ(view.pageLabel()->text(), "2 of 2");
    EXPECT_EQ(view.listView()->model()->rowCount(), 5);
    EXPECT_FALSE(view.nextButton()->isEnabled());
    QTest::keyClick(view.listView(), Qt::Key_PageUp);
    EXPECT_EQ(view.model().currentPage(), 0);

    // Revenue keeps only the income rows i = 3, 11, 19 and 27, four in all, which is too few for a
    // pager.
    QTest::mouseClick(view.filterPill(TxFilter::revenue), Qt::LeftButton);
    EXPECT_EQ(s.txFilter(), TxFilter::revenue);
    EXPECT_TRUE(view.filterPill(TxFilter::revenue)->active());
    EXPECT_FALSE(view.filterPill(TxFilter::all)->active());
    EXPECT_FALSE(view.pagerBar()->isVisible());

    // The first click on amount sorts it with a down arrow on that button, and the date button
    // loses its arrow.
    QTest::mouseClick(view.headerBand()->button(TxColumn::amount), Qt::LeftButton);
    EXPECT_EQ(view.model().sortColumn(), TxColumn::amount);
    EXPECT_EQ(view.headerBand()->button(TxColumn::amount)->arrowSymbol(), "arrow.down");
    EXPECT_TRUE(view.headerBand()->button(TxColumn::date)->arrowSymbol().isEmpty());

    // A search with no match hides the list and shows the empty label.
    s.setTxSearch(QStringLiteral("nothing like this"));
    EXPECT_FALSE(view.listView()->isVisible());
    EXPECT_TRUE(view.emptyLabel()->isVisible());

    QTest::mouseClick(view.addButton(), Qt::LeftButton);
    EXPECT_EQ(s.sheet()->kind(), AppSheet::Kind::txnNew);
}

// Saving an edit lists the rows afresh; the keyboard stays on the
// transaction edited, wherever the new order puts it on the page.
TEST_F(TransactionsViewTest, AnEditedTransactionKeepsTheKeyboardAfterTheListIsRedrawn)
{
    // rowAfter is where the edited row must stand on page one, in newest-first order, after the
    // save.
    struct Case {
        const char *name;
        std::function<void(Transaction &)> edit;
        int rowAfter;
    };
    // Row 3 starts as t-0001 (2025-01-27). Moved to 2025-01-11, it has eighteen newer rows above
    // it, two in February and sixteen in January. It comes ahead of t-0017, which shares that
    // date.
    const Case cases[] = {
        {"same place", [](Transaction &t) { t.merchant = QStringLiteral("Renamed"); }, 3},
        {"moved to the top by its date", [](Transaction &t) { t.date = QStringLiteral("2026-12-31"); }, 0},
        {"moved down the page", [](Transaction &t) { t.date = QStringLiteral("2025-01-11"); }, 18},
    };
    // Each case gets a fresh store and view, so edits do not accumulate from one case to the next.
    for (const Case &c : cases) {
        DataStore &s = storeWith(sampleLedger(30));
        TransactionsView view(s, context);
        view.resize(1180, 1600);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.focusList();
        // Three Downs from the first row leave the current index on row 3.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(view.listView(), Qt::Key_Down);
        const QString id = view.model().pageIds().at(3);
        ASSERT_EQ(view.listView()->currentIndex().row(), 3);

        const auto found = std::find_if(s.data().txns.cbegin(), s.data().txns.cend(),
                                        [&](const Transaction &t) { return t.id == id; });
        ASSERT_NE(found, s.data().txns.cend());
        Transaction edited = *found;
        c.edit(edited);
        s.saveTransaction(edited, false);
        // Lets the view react to the store change before its current index is read.
        QCoreApplication::processEvents();
        ASSERT_EQ(view.model().pageIds().indexOf(id), c.rowAfter) << c.name;
        EXPECT_EQ(view.listView()->currentIndex().row(), c.rowAfter) << c.name;
        EXPECT_EQ(view.listView()->currentIndex().data(IdRole).toString(), id) << c.name;
        // Return opens the transaction edited, not the first row.
        QTest::keyClick(view.listView(), Qt::Key_Return);
        ASSERT_TRUE(s.sheet()) << c.name;
        EXPECT_EQ(s.sheet()->transaction()->id, id) << c.name;
        s.setSheet(std::nullopt);
    }
}

TEST_F(TransactionsViewTest, TheApplicationShowsTheListAndTheEditorInTheShell)
{
    DataStore &s = storeWith({tx("a", "2024-01-01", "Acme", -5)});
    // registerViews installs the application's factories, so makeScreen and makeSheet return the
    // real view and editor types.
    registerViews();
    std::unique_ptr<QWidget> screen(ShellRegistry::makeScreen(Section::transactions, s));
    EXPECT_TRUE(qobject_cast<TransactionsView *>(screen.get()));
    // Both a new sheet and an edit sheet open a TransactionEditor, and isNew follows the sheet
    // kind.
    for (const AppSheet &sheet : {AppSheet::txnNew(), AppSheet::txnEdit(s.data().txns.first())}) {
        std::unique_ptr<QDialog> dialog(ShellRegistry::makeSheet(sheet, s, nullptr));
        auto *editor = qobject_cast<TransactionEditor *>(dialog.get());
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->model().isNew(), sheet.kind() == AppSheet::Kind::txnNew);
    }
}

TEST_F(TransactionsViewTest, ReviewPicturesOfTheListAndTheEmptyList)
{
    // The shell calls this factory for the transactions section, so the view it builds uses the
    // fixture's context.
    ShellRegistry::registerScreen(Section::transactions,
                                  [this](DataStore &store) { return new TransactionsView(store, context); });
    DataStore &s = storeWith(sampleLedger(40));
    // A refining row is set so the list screenshot includes that state.
    s.setRefiningTxIds({QStringLiteral("t-0009")});
    s.setSection(Section::transactions);
    {
        AppShell shell(s);
        shell.resize(reviewLarge);
        shell.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
        ASSERT_TRUE(qobject_cast<TransactionsView *>(shell.currentScreen()));
        writeReviewScreenshots(&shell, QStringLiteral("transactions-list"));
    }
    s.setRefiningTxIds({});
    // Empties the ledger in place; isVisibleTo checks each widget against the view itself rather
    // than against the whole window.
    DataStoreTestAccess::mutate(s, [](AppData &data) { data.txns.clear(); });
    AppShell shell(s);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
    auto *view = qobject_cast<TransactionsView *>(shell.currentScreen());
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->emptyLabel()->isVisibleTo(view));
    EXPECT_FALSE(view->pagerBar()->isVisibleTo(view));
    writeReviewScreenshots(&shell, QStringLiteral("transactions-empty"));
}

// A row of a list scrolled down in the shell opens with one click: the focus
// the press brings must not move the list under the pointer before the
// release.
TEST_F(TransactionsViewTest, TheFirstClickOnARowOfAScrolledListOpensIt)
{
    ShellRegistry::registerScreen(Section::transactions,
                                  [this](DataStore &store) { return new TransactionsView(store, context); });
    DataStore &s = storeWith(sampleLedger(30));
    s.setSection(Section::transactions);
    AppShell shell(s);
    shell.resize(reviewSmall);
    shell.show();
    shell.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shell));
    auto *view = qobject_cast<TransactionsView *>(shell.currentScreen());
    ASSERT_TRUE(view);
    // The shell's detail area scrolls the whole screen; scrolling it to the bottom moves the list
    // away from its unscrolled position on the screen.
    QScrollBar *bar = shell.detailArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    ASSERT_GT(bar->value(), 0);

    QListView *list = view->listView();
    QWidget *viewport = shell.detailArea()->viewport();
    const int scrolled = bar->value();
    // Tries rows from near the bottom of page one upward and uses the first whose centre lies
    // inside the scrolled viewport; the test fails if none does.
    for (int row : {24, 20, 15}) {
        const QModelIndex index = list->model()->index(row, 0);
        const QPoint global = list->viewport()->mapToGlobal(list->visualRect(index).center());
        if (!viewport->rect().contains(viewport->mapFromGlobal(global)))
            continue;
        // Pressed and released at one place on the screen, as a hand does.
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, list->viewport()->mapFromGlobal(global));
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, list->viewport()->mapFromGlobal(global));
        // The press must leave the scroll position unchanged, or the release would fall on a
        // different row.
        EXPECT_EQ(bar->value(), scrolled) << "row " << row;
        ASSERT_TRUE(s.sheet()) << "row " << row;
        EXPECT_EQ(s.sheet()->kind(), AppSheet::Kind::detail);
        EXPECT_EQ(s.sheet()->transaction()->id, view->model().pageIds().at(row));
        s.setSheet(std::nullopt);
        QCoreApplication::processEvents();
        return;
    }
    FAIL() << "no row in sight";
}

// The store's own refine, held on its model reading until the gate opens:
// the button shows how far it got and stops it.
TEST_F(TransactionsViewTest, TheButtonShowsARunningRefineAndStopsIt)
{
    ShellRegistry::registerScreen(Section::transactions,
                                  [this](DataStore &store) { return new TransactionsView(store, context); });
    // Row 1 (t-0001) gets stored text and, below, an import record linked to it whose file path is
    // not on disk.
    QList<Transaction> txns = sampleLedger(12);
    txns[1].rawOCRText = QStringLiteral("BLUE BOTTLE COFFEE");
    DataStore &s = storeWith(txns);
    DataStoreTestAccess::mutate(s, [](AppData &data) {
        ImportRecord row;
        row.id = QStringLiteral("r-1");
        row.linkedTxnId = QStringLiteral("t-0001");
        row.storedPath = QStringLiteral("/not/on/this/device.pdf");
        data.imports = {row};
    });
    auto gate = std::make_shared<RefineGate>();
    // The reader waits on the gate, so the refine stays at 0 of 1 until the test stops it; the
    // copied shared pointer keeps the gate alive inside the coroutine frame.
    s.setReceiptModelReader([gate](QString) -> QCoro::Task<std::optional<ParsedReceipt>> {
        std::shared_ptr<RefineGate> held = gate;
        co_await qCoro(held.get(), &RefineGate::opened);
        co_return std::nullopt;
    });
    s.setSection(Section::transactions);
    AppShell shell(s);
    shell.resize(reviewLarge);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
    auto *view = qobject_cast<TransactionsView *>(shell.currentScreen());
    ASSERT_TRUE(view);

    view->refineButton()->click();
    ASSERT_TRUE(s.refineRunning());
    // While a run is in progress, the button shows Stop with done/total counts and stays enabled
    // so it can be clicked.
    EXPECT_EQ(view->refineButton()->text(), QStringLiteral("Stop 0/1"));
    EXPECT_TRUE(view->refineButton()->isEnabled());
    EXPECT_EQ(s.refiningTxIds(), QSet<QString>({QStringLiteral("t-0001")}));
    writeReviewScreenshots(&shell, QStringLiteral("transactions-refining"));

    // A second click stops the run; the button goes back to Refine once the store finishes, and
    // the toast reports that nothing was refined.
    view->refineButton()->click();
    EXPECT_FALSE(s.refineRunning());
    ASSERT_TRUE(spinUntil([&] { return view->refineButton()->text() == QStringLiteral("Refine"); }));
    EXPECT_EQ(s.toast(), TransactionsModel::refineNothingToast);
    // Releases the held reader coroutine after the stop.
    emit gate->opened();
}

} // namespace
} // namespace kestova::test
