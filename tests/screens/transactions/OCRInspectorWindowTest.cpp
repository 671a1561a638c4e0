/*
 * Drives OCRInspectorWindow end to end through InspectorWindows, over a store holding one deli
 * transaction with OCR text and one without. A stub model server answers the language model's chat
 * requests, or stays silent. A manual clock set as the shared Clock decides when a silent request
 * reaches FoundationModelsParser::inferenceTimeout, so no test waits out a real timeout. The tests
 * open windows from the transaction list's context menu or directly by id. They then check the
 * columns, the truth picker, the receipt pane, column dragging, deletion and closing while a
 * request is still pending.
 */
#include "TransactionsTestSupport.h"

#include "common/ReviewScreenshot.h"
#include "common/StubModelServer.h"
#include "common/TestSupport.h"
#include "kestova/app/InspectorWindows.h"
#include "kestova/components/ElidedLabel.h"
#include "kestova/components/QLEngineView.h"
#include "kestova/language_model/FoundationModelsParser.h"
#include "kestova/language_model/LanguageModelBackend.h"
#include "kestova/learning/NelkaLearning.h"
#include "kestova/screens/transactions/InspectorColumns.h"
#include "kestova/screens/transactions/OCRInspectorWindow.h"
#include "kestova/screens/transactions/TransactionsProxy.h"
#include "kestova/screens/transactions/TransactionsView.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

namespace kestova::test {
namespace {

// Both the transaction's OCR text and the lines painted into the receipt image.
const QString deliReceiptText =
    QStringLiteral("CORNER DELI\n12 Main St, Springfield\nTel 555-0101\nReceipt 4471\n"
                   "Turkey club      9.95\nLemonade         1.99\nSUBTOTAL        11.94\n"
                   "TAX              0.46\nTOTAL           12.40\nVISA ****4192\n03/05/2024\n");

// The model's reply for the deli receipt. Its fields match the text, so the model column fills
// with values the other columns can be scored against.
const QByteArray deliAnswer = R"({"merchant":"Corner Deli","amount":12.4,"date":"2024-03-05",
"category":"Meals","paymentMethod":"Visa 4192","invoiceNumber":null,"receiptNumber":"4471",
"merchantAddress":"12 Main St, Springfield","merchantPhone":"555-0101",
"merchantEmail":null,"merchantWebsite":null,"documentNotes":null,"billedTo":null,
"subtotal":11.94,"taxAmount":0.46,"cityTax":null,"stateTax":null,"federalTax":null})";

// The receipt the deli text was read from.
QString paintDeliReceipt(const QString &path)
{
    return paintReceiptPng(path, QSize(360, 520), deliReceiptText.split(QLatin1Char('\n')), 24, 28);
}

class OCRInspectorWindowTest : public TransactionsScreenTest {
protected:
    void SetUp() override
    {
        TransactionsScreenTest::SetUp();
        // Parser timeouts are measured on manualClock, which is why advancing it ends a request
        // the stub never answers.
        Clock::setShared(&manualClock);
        QDir(NelkaLearning::folderPath()).removeRecursively();
        NelkaLearning::resetForTesting();
        NelkaLearning::setSeedRowsForTesting(QList<nelka::NelkaExample>{});
        backend = std::make_unique<LanguageModelBackend>();
        LanguageModelBackend::setShared(backend.get());
        // setEndpoint answers an empty string when it accepts the URL, so anything else stops the
        // test here.
        ASSERT_EQ(backend->setEndpoint(server.url()), QString());
        backend->setModel(QStringLiteral("test-model"));
        // InspectorWindows builds its window contents through this factory, one OCRInspectorWindow
        // per transaction id.
        InspectorWindows::registerContent(
            [](DataStore &store, const QString &id) { return new OCRInspectorWindow(store, id); });
    }
    void TearDown() override
    {
        // Windows go first. The clock then passes the timeout so any request still held by a slow
        // stub ends, and the short spin lets those endings run before retraining is awaited and
        // the shared backend and clock are unset.
        windows.reset();
        // Requests left unanswered run out of time and end.
        manualClock.advance(FoundationModelsParser::inferenceTimeout);
        spinUntil([] { return false; }, 20);
        spinUntil([] { return !NelkaLearning::retrainRunningNow(); }, 120000);
        InspectorWindows::registerContent({});
        store.reset();
        LanguageModelBackend::setShared(nullptr);
        backend.reset();
        Clock::setShared(nullptr);
        NelkaLearning::setSeedRowsForTesting(std::nullopt);
        NelkaLearning::resetForTesting();
        QDir(NelkaLearning::folderPath()).removeRecursively();
        TransactionsScreenTest::TearDown();
    }

    // Links an import record to "a" so the window can find its receipt. A stored image path is set
    // only when `withReceipt` is true, which shows the preview instead of the placeholder.
    DataStore &deliStore(bool withReceipt)
    {
        Transaction t = tx("a", "2024-03-05", "Corner Deli", -12.4, QStringLiteral("Other"));
        t.rawOCRText = deliReceiptText;
        DataStore &s = storeWith({t, tx("b", "2024-03-04", "No Text", -3)});
        windows = std::make_unique<InspectorWindows>(s);
        ImportRecord r;
        r.id = QStringLiteral("r-1");
        r.name = QStringLiteral("deli.png");
        r.status = QStringLiteral("Parsed");
        r.linkedTxnId = QStringLiteral("a");
        if (withReceipt)
            r.storedPath = paintDeliReceipt(*DataStore::receiptsFolder() + QStringLiteral("/deli.png"));
        DataStoreTestAccess::mutate(s, [&](AppData &d) { d.imports.prepend(r); });
        return s;
    }

    OCRInspectorWindow *openWindow(const QString &id)
    {
        auto *window = qobject_cast<OCRInspectorWindow *>(windows->open(id));
        EXPECT_TRUE(window);
        return window;
    }

    // The model column has its answer, or has given up waiting for one.
    static bool answered(const OCRInspectorWindow *w) { return !w->model().fmLoading(); }

    StubModelServer server;
    std::unique_ptr<LanguageModelBackend> backend;
    std::unique_ptr<InspectorWindows> windows;
};

TEST_F(OCRInspectorWindowTest, OpensFromARowByKeyboardAndShowsTheModelsAnswer)
{
    server.setChatHandler([](const auto &) { return StubModelServer::answer(deliAnswer); });
    DataStore &s = deliStore(true);
    TransactionsView list(s, context);
    list.resize(1100, 700);
    list.show();
    list.focusList();
    ASSERT_EQ(list.listView()->currentIndex().data(IdRole).toString(), "a");

    // A row without OCR text offers no menu.
    list.listView()->setCurrentIndex(list.model().page().index(1, 0));
    QTest::keyClick(list.listView(), Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_FALSE(QApplication::activePopupWidget());

    list.listView()->setCurrentIndex(list.model().page().index(0, 0));
    // The Menu key opens the same context menu; its single action opens the inspector for row "a".
    QTest::keyClick(list.listView(), Qt::Key_Menu);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), TransactionsModel::rawOcrMenuText);
    menu->actions()[0]->trigger();
    menu->close();

    auto *window = qobject_cast<OCRInspectorWindow *>(windows->window("a"));
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->titleLabel()->text(), "Extraction inspector \u00b7 Corner Deli");
    ASSERT_TRUE(spinUntil([&] { return answered(window); }, 30000));
    InspectorColumn *fm = window->column(Source::fm);
    EXPECT_EQ(fm->editor("Merchant")->text(), "Corner Deli");
    EXPECT_EQ(fm->editor("Amount")->text(), "12.40");
    EXPECT_TRUE(fm->editor("Amount")->isEnabled());
    EXPECT_TRUE(fm->truthBadge()->isVisible());
    EXPECT_TRUE(window->column(Source::regex)->agreementLabel()->isVisible());
    // The regex column is scored against the model column, the truth by default, and the label
    // shows the model's own score text.
    EXPECT_EQ(window->column(Source::regex)->agreementLabel()->text(),
              OCRInspectorModel::agreementText(*window->model().agreement(Source::regex)));

    // The stored receipt shows; the raw pane holds the text and its count.
    ASSERT_TRUE(window->receiptPreview());
    EXPECT_EQ(window->receiptPreview()->kind(), QLEngineView::Kind::image);
    EXPECT_FALSE(window->receiptPlaceholder()->isVisible());
    EXPECT_EQ(window->rawText()->toPlainText(), deliReceiptText);
    EXPECT_TRUE(window->rawText()->isReadOnly());
    EXPECT_EQ(window->characterCount()->text(), QStringLiteral("%1 chars").arg(deliReceiptText.size()));

    // The truth picker recolours the columns at once.
    window->truthButton(Source::regex)->click();
    EXPECT_TRUE(window->column(Source::regex)->truthBadge()->isVisible());
    EXPECT_FALSE(fm->truthBadge()->isVisible());
    EXPECT_TRUE(fm->agreementLabel()->isVisible());

    // Review pictures at the wider and the narrower window size.
    window->resize(1160, 700);
    writeReviewScreenshot(window, QStringLiteral("extraction-inspector-1160x700"), QSize(1160, 700));
    writeReviewScreenshot(window, QStringLiteral("extraction-inspector-1024x700"), QSize(1024, 700));
}

TEST_F(OCRInspectorWindowTest, SilentModelLeavesTheColumnEmptyAndEditable)
{
    // The stub never replies, so the request ends only through the parser timeout.
    server.setChatHandler([](const auto &) { return StubModelServer::slow(); });
    deliStore(false);
    OCRInspectorWindow *window = openWindow("a");
    InspectorColumn *fm = window->column(Source::fm);
    ASSERT_TRUE(spinUntil([&] { return window->model().loaded(); }, 30000));
    // The model's column is the first truth; as another's, it shows it is still reading.
    EXPECT_TRUE(fm->truthBadge()->isVisible());
    // While the model column is no longer the truth and still loading, it shows the spinner and
    // its editors stay disabled.
    window->truthButton(Source::nelka)->click();
    EXPECT_TRUE(fm->spinner()->isVisible());
    EXPECT_FALSE(window->column(Source::regex)->spinner()->isVisible());
    EXPECT_FALSE(fm->editor("Amount")->isEnabled());
    // The request has to reach the server before the clock moves, or advancing it would pass no
    // pending deadline.
    ASSERT_TRUE(spinUntil([&] { return !server.chatRequests().isEmpty(); }, 30000));
    manualClock.advance(FoundationModelsParser::inferenceTimeout);
    ASSERT_TRUE(spinUntil([&] { return answered(window); }, 30000));
    EXPECT_FALSE(fm->spinner()->isVisible());
    EXPECT_TRUE(fm->editor("Amount")->isEnabled());
    // After the timeout the column is empty but editable, Confirm waits for a value, and the Date
    // and Category confirm buttons are shown.
    EXPECT_TRUE(fm->editor("Amount")->text().isEmpty());
    EXPECT_FALSE(fm->confirmButton("Amount")->isEnabled());
    EXPECT_FALSE(fm->confirmButton("Date")->isHidden());
    EXPECT_FALSE(fm->confirmButton("Category")->isHidden());

    // No receipt file: the placeholder.
    EXPECT_FALSE(window->receiptPreview());
    EXPECT_TRUE(window->receiptPlaceholder()->isVisible());
    // The receipt toggle hides the column and keeps the shares.
    window->receiptToggle()->click();
    EXPECT_FALSE(window->receiptPane()->isVisible());
    // Hiding the receipt pane changes only the layout; the stored shares stay at their defaults.
    EXPECT_EQ(window->model().shares(), OCRInspectorModel::defaultShares);
    window->receiptToggle()->click();
    EXPECT_TRUE(window->receiptPane()->isVisible());

    // Typing and Return lock the value; a new window shows it confirmed.
    QLineEdit *amount = fm->editor("Amount");
    amount->setFocus();
    QTest::keyClicks(amount, "12.40");
    EXPECT_TRUE(fm->confirmButton("Amount")->isEnabled());
    // Return in the editor commits the amount, as the confirm button would.
    QTest::keyClick(amount, Qt::Key_Return);
    EXPECT_TRUE(window->model().isConfirmed("Amount"));
    EXPECT_TRUE(window->noticeLabel()->isHidden());
    EXPECT_EQ(window->column(Source::nelka)->badgeText("Amount")->text(), "confirmed");
    EXPECT_EQ(fm->confirmButton("Amount")->toolTip(),
              "Confirmed \u2014 this amount is final for this receipt (overrides re-scans)");

    window->truthButton(Source::fm)->click();
    writeReviewScreenshot(window, QStringLiteral("extraction-inspector-no-receipt-1160x700"),
                          QSize(1160, 700));
    writeReviewScreenshot(window, QStringLiteral("extraction-inspector-no-receipt-1024x700"),
                          QSize(1024, 700));

    window->close();
    // Closing removes the window asynchronously, so the test spins until InspectorWindows no
    // longer lists it.
    ASSERT_TRUE(spinUntil([&] { return !windows->window("a"); }, 30000));
    OCRInspectorWindow *again = openWindow("a");
    ASSERT_TRUE(spinUntil([&] { return again->model().loaded(); }, 30000));
    // The reopened window reads the lock back from the stored label, not from the closed window.
    EXPECT_TRUE(again->column(Source::nelka)->badge("Amount")->isVisible());
    EXPECT_EQ(again->column(Source::nelka)->valueLabel("Amount")->text(), "12.40");
}

TEST_F(OCRInspectorWindowTest, HandlesResizeTheirNeighboursAndDeletionEmptiesTheWindow)
{
    server.setChatHandler([](const auto &) { return StubModelServer::answer(deliAnswer); });
    DataStore &s = deliStore(false);
    OCRInspectorWindow *window = openWindow("a");
    window->resize(1160, 700);
    ASSERT_TRUE(spinUntil([&] { return answered(window); }, 30000));

    // Handle 1 sits between the second and third columns; the third holds the model column.
    InspectorHandle *handle = window->columnArea()->handle(1);
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->cursor().shape(), Qt::SplitHCursor);
    EXPECT_EQ(handle->width(), OCRInspectorModel::handleWidth);
    const QPoint start = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    QMouseEvent small(QEvent::MouseMove, QPointF(start + QPoint(5, 0)),
                      handle->mapToGlobal(QPointF(start + QPoint(5, 0))), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(handle, &small);
    // A 5-pixel move is below the drag threshold, so the shares stay put.
    EXPECT_EQ(window->model().shares(), OCRInspectorModel::defaultShares) << "under 10 pixels";
    const QPoint far = start + QPoint(4000, 0);
    QMouseEvent big(QEvent::MouseMove, QPointF(far), handle->mapToGlobal(QPointF(far)), Qt::NoButton,
                    Qt::LeftButton, {});
    QApplication::sendEvent(handle, &big);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, far);
    const auto shares = window->model().shares();
    // The 4000-pixel move ends at the limits of draggedShares: the model column drops to a tenth
    // and its neighbour takes the rest of their 0.37.
    EXPECT_NEAR(shares[1], 0.27, 1e-9);
    EXPECT_NEAR(shares[2], 0.10, 1e-9);
    EXPECT_NEAR(shares[0] + shares[3] + shares[4], 0.63, 1e-9);
    // A tenth of what the columns share.
    EXPECT_NEAR(window->column(Source::fm)->width(), (window->columnArea()->width() - 32) * 0.1, 1);

    s.deleteTransaction(QStringLiteral("a"));
    // Deleting the transaction swaps the content for the missing label in the open window.
    EXPECT_TRUE(window->missingLabel()->isVisible());
    EXPECT_EQ(window->missingLabel()->text(), "Transaction no longer exists.");
    EXPECT_FALSE(window->content()->isVisible());
}

TEST_F(OCRInspectorWindowTest, ClosingBeforeTheAnswerDropsIt)
{
    server.setChatHandler([](const auto &) { return StubModelServer::slow(); });
    deliStore(false);
    OCRInspectorWindow *window = openWindow("a");
    ASSERT_TRUE(spinUntil([&] { return !server.chatRequests().isEmpty(); }, 30000));
    window->close();
    ASSERT_TRUE(spinUntil([&] { return !windows->window("a"); }, 30000));
    // The parse ends after the window went; nothing is written anywhere.
    manualClock.advance(FoundationModelsParser::inferenceTimeout);
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(windows->count(), 0);
}

} // namespace
} // namespace kestova::test
