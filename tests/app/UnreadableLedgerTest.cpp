#include "AppTestSupport.h"
#include "common/ReviewScreenshot.h"
#include "services_auth/AuthTestSupport.h"
#include "store/StoreFakes.h"

#include "kestova/app/AppShell.h"
#include "kestova/app/RootView.h"
#include "kestova/app/UnreadableLedgerModel.h"
#include "kestova/app/UnreadableLedgerView.h"
#include "kestova/app/ViewRegistration.h"
#include "kestova/components/EditorSheet.h"
#include "kestova/components/LabeledField.h"
#include "kestova/components/SheetFit.h"
#include "kestova/components/StyledButton.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace kestova;
using namespace kestova::test;
using namespace std::chrono_literals;

namespace {

// The caption of the form row an input sits in, else its placeholder.
QString rowCaption(const QLineEdit *input)
{
    for (const QWidget *p = input->parentWidget(); p; p = p->parentWidget()) {
        if (const auto *field = dynamic_cast<const LabeledField *>(p)) {
            if (!field->caption()->text().isEmpty() && !field->caption()->isHidden())
                return field->caption()->text();
            break;
        }
    }
    return input->placeholderText();
}

// The signed-in window over a ledger file that is there but does not open:
// the first read has failed and the retries are under way.
class UnreadableLedgerTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        registerViews();
        persistence->fileExists = true;
        makeStore();
        ASSERT_TRUE(
            spinUntil([&] { return store->loadFailed() && manualClock.pendingCount() == loopSleeps + 1; }));
        store->setLoggedIn(true);
    }
    void TearDown() override
    {
        root.reset();
        SheetFit::setScreenArea(nullptr);
        StoreTest::TearDown();
    }

    AppShell &showShell(QSize size = reviewLarge)
    {
        root = showRootAt(*store, size);
        return *root->shell();
    }

    UnreadableLedgerView *panel() const
    {
        return root && root->shell() ? qobject_cast<UnreadableLedgerView *>(root->shell()->currentScreen())
                                     : nullptr;
    }

    std::unique_ptr<RootView> root;
};

} // namespace

TEST_F(UnreadableLedgerTest, TheModelSaysTheFileIsKeptWhereItIsAndWhatCanBeDone)
{
    UnreadableLedgerModel m(*store);
    EXPECT_TRUE(UnreadableLedgerModel::explanation.contains(QStringLiteral("kept exactly as it is")));
    EXPECT_TRUE(UnreadableLedgerModel::advice.contains(QStringLiteral("Import data")));
    EXPECT_EQ(m.location(), QStringLiteral("Ledger file: ") + persistence->ledgerPath);
    EXPECT_EQ(m.retryStatus(), QStringLiteral("Kestova keeps trying to open it for about a minute."));
    EXPECT_TRUE(m.tryAgainEnabled());

    // Try Again reads once more; a failure keeps the state and says so.
    QSignalSpy changes(&m, &UnreadableLedgerModel::changed);
    EXPECT_FALSE(errorOf(m.tryAgain()));
    EXPECT_EQ(persistence->loads(), 2);
    EXPECT_EQ(store->toast(), DataStore::stillUnreadableToast);
    EXPECT_TRUE(store->loadFailed());
    EXPECT_GE(changes.count(), 2); // trying, then done

    // Once the retries gave up, it says that too.
    for (const int wait : {3, 5, 10, 20, 30}) {
        const int reads = persistence->loads();
        manualClock.advance(std::chrono::seconds(wait));
        ASSERT_TRUE(spinUntil([&] { return persistence->loads() > reads; }));
        ASSERT_TRUE(spinUntil(
            [&] { return manualClock.pendingCount() == loopSleeps + 1 || !store->loadRetrying(); }));
    }
    ASSERT_TRUE(spinUntil([&] { return !store->loadRetrying(); }));
    EXPECT_EQ(m.retryStatus(), QStringLiteral("Kestova has stopped trying by itself."));

    // Restoring a backup happens in Settings.
    m.restoreBackup();
    EXPECT_EQ(store->section(), Section::settings);
}

TEST_F(UnreadableLedgerTest, TheShellSaysTheLedgerCannotBeOpenedRatherThanShowAnEmptyWorkspace)
{
    showShell();
    UnreadableLedgerView *view = panel();
    ASSERT_NE(view, nullptr) << "the overview of an empty workspace was shown";
    const auto *title = view->findChild<QLabel *>(QStringLiteral("unreadableTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), UnreadableLedgerModel::title);
    EXPECT_EQ(view->statusLabel()->text(), view->model().retryStatus());
    EXPECT_TRUE(view->tryAgainButton()->isVisible());
    EXPECT_TRUE(view->restoreButton()->isVisible());
    QTest::qWait(50);
    writeReviewScreenshots(root.get(), QStringLiteral("shell-ledger-unreadable"));

    // Every section but Settings says the same; Settings is where a backup
    // is restored.
    store->navigate(Section::transactions);
    QCoreApplication::processEvents();
    EXPECT_NE(panel(), nullptr);
    view = panel();
    view->restoreButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(store->section(), Section::settings);
    EXPECT_EQ(panel(), nullptr);
    EXPECT_STREQ(root->shell()->currentScreen()->metaObject()->className(), "kestova::SettingsView");

    // The file opens at the next try: the screens come back with its records.
    store->navigate(Section::overview);
    QCoreApplication::processEvents();
    AppData ledger = AppData::empty();
    Transaction txn;
    txn.id = QStringLiteral("t-1");
    txn.merchant = QStringLiteral("Harbor Books");
    txn.amount = -23.5;
    ledger.txns.append(txn);
    persistence->answerLedger(ledger);
    panel()->tryAgainButton()->click();
    ASSERT_TRUE(spinUntil([&] { return store->loadResolved(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(panel(), nullptr);
    EXPECT_FALSE(store->loadFailed());
}

TEST_F(UnreadableLedgerTest, EveryEditorKeepsWhatWasTypedWhenItsSaveIsRefused)
{
    AppShell &shell = showShell(reviewSmall);
    const struct {
        AppSheet sheet;
        QList<std::pair<QString, QString>> typed;
    } cases[] = {
        {AppSheet::txnNew(),
         {{QStringLiteral("Merchant / source"), QStringLiteral("Harbor Books")},
          {QStringLiteral("Amount"), QStringLiteral("23.50")}}},
        {AppSheet::subNew(),
         {{QStringLiteral("Service name"), QStringLiteral("Linear")},
          {QStringLiteral("Cost per period"), QStringLiteral("8")}}},
        {AppSheet::budgetNew(), {{QStringLiteral("Monthly limit"), QStringLiteral("250")}}},
        {AppSheet::productNew(),
         {{QStringLiteral("Product name"), QStringLiteral("Orbit")},
          {QStringLiteral("Price (USD)"), QStringLiteral("19")}}},
        {AppSheet::vendorNew(), {{QStringLiteral("Name"), QStringLiteral("Harbor Books")}}},
        {AppSheet::invoiceNew(), {{QStringLiteral("Client"), QStringLiteral("Acme Studio")}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sheet.id().toStdString());
        store->setSheet(c.sheet);
        QCoreApplication::processEvents();
        auto *editor = qobject_cast<EditorSheet *>(shell.currentSheet());
        ASSERT_NE(editor, nullptr);
        QList<QLineEdit *> filled;
        for (const auto &[caption, text] : c.typed) {
            QLineEdit *input = nullptr;
            for (QLineEdit *candidate : editor->chrome()->content()->findChildren<QLineEdit *>()) {
                if (candidate->isVisible() && rowCaption(candidate) == caption)
                    input = candidate;
            }
            ASSERT_NE(input, nullptr) << caption.toStdString();
            QTest::keyClicks(input, text);
            filled.append(input);
        }
        EXPECT_FALSE(editor->chrome()->noticeRow()->isVisible());

        editor->chrome()->saveButton()->click();
        QCoreApplication::processEvents();
        // Refused before the form closed: the sheet, what was typed and the
        // reason are all on screen.
        EXPECT_EQ(shell.currentSheet(), editor);
        EXPECT_TRUE(editor->isVisible());
        EXPECT_TRUE(store->sheet().has_value());
        for (qsizetype i = 0; i < filled.size(); ++i)
            EXPECT_EQ(filled[i]->text(), c.typed[i].second);
        EXPECT_TRUE(editor->chrome()->noticeRow()->isVisible());
        EXPECT_EQ(editor->chrome()->notice(), DataStore::unreadableRefusal);
        EXPECT_EQ(store->toast(), DataStore::unreadableRefusal);
        EXPECT_FALSE(store->data().hasUserData());
        if (c.sheet.kind() == AppSheet::Kind::txnNew)
            writeReviewScreenshot(editor, QStringLiteral("editor-save-refused-ledger-unreadable"));

        store->setSheet(std::nullopt);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(persistence->saved.isEmpty());
}
