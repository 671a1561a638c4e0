/*
 * Drives the idle auto-lock of a running application against a manual clock, so idle time passes
 * only when a test advances it. Each test starts from cleared QSettings and a fresh app over an
 * in-memory secret store, with its main window shown. signInWith writes the auto-lock choice into
 * the store's settings and only then marks the store logged in. The tests check when the store
 * leaves the logged-in state, what the locked signal takes down (sheet, dialogs, shell), and where
 * keyboard focus lands on the sign-in screen afterwards.
 */
#include "kestova/app/IdleLock.h"
#include "kestova/app/KestovaApp.h"
#include "kestova/app/RootView.h"
#include "kestova/app/ViewRegistration.h"
#include "kestova/screens/signin/LoginView.h"
#include "kestova/services/PromptCancellation.h"

#include "AppTestSupport.h"
#include "common/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace kestova;
using namespace kestova::test;
using namespace std::chrono_literals;

namespace {

class IdleLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared before the app is built, so settings left by an earlier test cannot carry into
        // this one.
        QSettings().clear();
        app = std::make_unique<KestovaApp>(ledgerStore(std::make_shared<InMemorySecretStore>(), clock));
        app->mainWindow().show();
    }
    void TearDown() override
    {
        // The app goes first, and then the global prompt-cancellation state is reset, so a lock or
        // quit in this test leaves nothing behind for the next.
        app.reset();
        PromptCancellation::reset();
        QSettings().clear();
    }
    void signInWith(const QString &autoLock)
    {
        DataStore &store = app->store();
        // The interval is written before the store is logged in, so the idle count starts with
        // this choice. ASSERT inside a void helper only returns from the helper.
        ASSERT_TRUE(store.writeSettings([&](AppSettings &s) { s.autoLock = autoLock; }));
        store.setLoggedIn(true);
    }
    static int visibleDialogs()
    {
        int count = 0;
        // A bool adds as 0 or 1, so only dialogs that are both top-level and visible are counted.
        for (QWidget *top : QApplication::topLevelWidgets())
            count += qobject_cast<QDialog *>(top) && top->isVisible();
        return count;
    }

    ManualClock clock;
    std::unique_ptr<KestovaApp> app;
};

} // namespace

TEST_F(IdleLockTest, IdleTimeLocksAndLeavesTheSignInScreenWithNoSheet)
{
    signInWith(QStringLiteral("1 minute"));
    DataStore &store = app->store();
    QSignalSpy locked(&app->idleLock(), &IdleLock::locked);
    store.setSheet(AppSheet::txnNew());
    // This dialog is not known to the store and is parented to the main window, so the check below
    // shows that the lock closes every visible dialog and not only the sheet. WA_DeleteOnClose
    // frees it once it is closed.
    auto *own = new QDialog(&app->mainWindow());
    own->setAttribute(Qt::WA_DeleteOnClose);
    own->open();
    ASSERT_GE(visibleDialogs(), 1);

    clock.advance(50s);
    // Input restarts the idle time.
    QTest::mouseMove(&app->mainWindow(), QPoint(10, 10));
    QTest::keyClick(&app->mainWindow(), Qt::Key_Shift);
    // A press also holds off the store's background work on receipts.
    EXPECT_EQ(store.lastActivityDate(), clock.now());
    // 50 s, then input, then 50 s more: 100 s since sign-in but only 50 s idle, so the session
    // holds; 11 s more makes 61 s idle, past the 60 s interval.
    clock.advance(50s);
    EXPECT_TRUE(store.loggedIn());
    clock.advance(11s);
    EXPECT_FALSE(store.loggedIn());
    // The signal may arrive through the event loop, so the test spins until it has been emitted
    // exactly once.
    ASSERT_TRUE(spinUntil([&] { return locked.count() == 1; }));
    EXPECT_FALSE(store.sheet());
    EXPECT_EQ(visibleDialogs(), 0);
    EXPECT_TRUE(app->mainWindow().rootView()->loginView());
    EXPECT_FALSE(app->mainWindow().rootView()->shell());
    // The ledger stays in memory for the next sign-in.
    EXPECT_EQ(store.data().settings.autoLock, QStringLiteral("1 minute"));
}

TEST_F(IdleLockTest, ShortCustomIntervalsWaitThirtySecondsAndNeverDoesNotLock)
{
    // A zero custom interval is raised to a 30 s wait: 29 s keeps the session, and the 30th second
    // ends it.
    signInWith(QStringLiteral("custom:0:0"));
    DataStore &store = app->store();
    clock.advance(29s);
    EXPECT_TRUE(store.loggedIn()) << "0:0 must not lock right after signing in";
    clock.advance(1s);
    EXPECT_FALSE(store.loggedIn());

    // Signing in again after that lock. With Never, a full day of idle time keeps the session.
    signInWith(QStringLiteral("Never"));
    clock.advance(24h);
    EXPECT_TRUE(store.loggedIn());
    // A change of the choice takes effect without a new sign-in.
    QTest::mouseMove(&app->mainWindow(), QPoint(20, 20));
    // The mouse move above restarts the idle count. An unreadable choice then locks after 300 s:
    // 299 s keeps the session, and one second more ends it.
    ASSERT_TRUE(store.writeSettings([](AppSettings &s) { s.autoLock = QStringLiteral("not an interval"); }));
    clock.advance(299s);
    EXPECT_TRUE(store.loggedIn());
    clock.advance(1s);
    EXPECT_FALSE(store.loggedIn());
}

TEST_F(IdleLockTest, AfterALockTheFirstEmptyInputTakesTheKeyboard)
{
    // Views are registered, so the real sign-in screen and sheets are built.
    registerViews();
    DataStore &store = app->store();
    dynamic_cast<FakeAuth &>(store.auth()).account = true;
    // The main window is made active, so focus changes are real keyboard focus that
    // QApplication::focusWidget reports.
    QApplication::setActiveWindow(&app->mainWindow());
    QSignalSpy locked(&app->idleLock(), &IdleLock::locked);
    // The lock comes while the keyboard is in the shell, and while it is in a sheet.
    for (const bool inSheet : {false, true}) {
        SCOPED_TRACE(inSheet ? "in a sheet" : "in the shell");
        // Each pass signs in again, since the lock in the previous pass ended the session.
        signInWith(QStringLiteral("1 minute"));
        if (inSheet) {
            store.setSheet(AppSheet::txnNew());
            ASSERT_TRUE(spinUntil([] { return qobject_cast<QDialog *>(QApplication::activeWindow()); }));
        }
        clock.advance(61s);
        // The spy is shared by both passes, so the second lock brings its count to 2.
        ASSERT_TRUE(spinUntil([&] { return locked.count() == (inSheet ? 2 : 1); }));
        auto *login = qobject_cast<LoginView *>(app->mainWindow().rootView()->loginView());
        ASSERT_TRUE(login);
        // Typing below goes to whatever has focus, so focus must first settle on the name input.
        ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == login->usernameInput(); }));

        // What is typed lands where it belongs: the name, then, after Tab,
        // the password, masked.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ada"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("hunter22"));
        EXPECT_EQ(login->usernameInput()->text(), QStringLiteral("ada"));
        EXPECT_EQ(login->passwordInput()->text(), QStringLiteral("hunter22"));
        EXPECT_EQ(login->passwordInput()->echoMode(), QLineEdit::Password);
    }
}
