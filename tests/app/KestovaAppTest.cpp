/*
 * Exercises the application object end to end: its main window, menu and inspector windows, every
 * way out that must put a pending edit on disk, the question asked when that write fails, the
 * window size and placement rules, files handed over by a second launch, the desktop entry, and
 * the first-frame gate that holds back ledger and keyring work. The fixture builds the app over
 * the encrypted ledger file with an in-memory secret store, a manual clock and a fake auth.
 * relaunch rebuilds it over the same secrets and settings, so state on disk carries across. Edits
 * are made without saving and read back from the file, so each check sees what really reached
 * disk.
 */
#include "kestova/app/KestovaApp.h"
#include "kestova/app/AppShell.h"
#include "kestova/app/AppStyle.h"
#include "kestova/app/InspectorWindows.h"
#include "kestova/app/RootView.h"
#include "kestova/app/ViewRegistration.h"
#include "kestova/app/WindowPlacement.h"
#include "kestova/screens/signin/LoginModel.h"
#include "kestova/screens/signin/LoginView.h"
#include "kestova/services/FirstFrameGate.h"
#include "kestova/services/PromptCancellation.h"

#include "AppTestSupport.h"
#include "common/ReviewScreenshot.h"
#include "common/TestSupport.h"
#include "common/WriteFailures.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>

using namespace kestova;
using namespace kestova::test;

namespace {

// The application over the real encrypted ledger file (key in memory).
class KestovaAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared before the app is built, because a new app restores saved window state from
        // these settings.
        QSettings().clear();
        secrets = std::make_shared<InMemorySecretStore>();
        auth = std::make_shared<FakeAuth>();
        app = std::make_unique<KestovaApp>(ledgerStore(secrets, manualClock, auth));
    }
    void TearDown() override
    {
        // The app is destroyed first, so its exit writes finish before the global prompt state is
        // reset and settings are cleared.
        app.reset();
        PromptCancellation::reset();
        QSettings().clear();
    }

    // The application started again over the same folders and settings.
    void relaunch()
    {
        // The old app must go first, so its exit writes reach the file before the new one opens
        // it. The secrets and the clock are kept, so the same ledger decrypts. The auth is new, so
        // its counters start at zero for each launch.
        app.reset();
        PromptCancellation::reset();
        auth = std::make_shared<FakeAuth>();
        app = std::make_unique<KestovaApp>(ledgerStore(secrets, manualClock, auth));
    }
    void editWithoutSaving(const QString &merchant) { test::editWithoutSaving(app->store(), merchant); }
    QString merchantOnDisk() { return test::merchantOnDisk(secrets, manualClock); }
    // Built only to ask where the ledger file lives; nothing is read or written through it.
    QString ledgerPath() const { return EncryptedFilePersistence(secrets, nullptr).localLedgerURL(); }

    ManualClock manualClock;
    std::shared_ptr<InMemorySecretStore> secrets;
    std::shared_ptr<FakeAuth> auth;
    std::unique_ptr<KestovaApp> app;
};

} // namespace

TEST_F(KestovaAppTest, MainWindowMenuAndInspectorWindows)
{
    MainWindow &window = app->mainWindow();
    // The test screen is smaller than 1280 × 860: the window takes what fits.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(window.size(),
              WindowPlacement::fittingSize(MainWindow::preferredSize, MainWindow::minimumContentSize, screen,
                                           WindowPlacement::expectedFrame()));
    const QList<QAction *> menus = window.menuBar()->actions();
    ASSERT_FALSE(menus.isEmpty());
    const QList<QAction *> items = menus[0]->menu()->actions();
    ASSERT_GE(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("About Kestova"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Check for Updates\u2026"));
    // No feed address is set: no check can start.
    EXPECT_FALSE(items[1]->isEnabled());

    // Inspectors are keyed by the string they are opened with. Opening t-1 again returns the same
    // window, and t-2 gives a second one, for a count of 2.
    QWidget *inspector = app->inspectors().open(QStringLiteral("t-1"));
    ASSERT_NE(inspector, nullptr);
    EXPECT_EQ(inspector->windowTitle(), QStringLiteral("Extraction Inspector"));
    // The inspector is capped at 1160 × 700 whatever the screen size.
    EXPECT_LE(inspector->width(), 1160);
    EXPECT_LE(inspector->height(), 700);
    EXPECT_EQ(app->inspectors().open(QStringLiteral("t-1")), inspector);
    EXPECT_NE(app->inspectors().open(QStringLiteral("t-2")), inspector);
    EXPECT_EQ(app->inspectors().count(), 2);
}

TEST_F(KestovaAppTest, ClosingTheMainWindowPutsThePendingEditOnDisk)
{
    editWithoutSaving(QStringLiteral("Typed last"));
    app->mainWindow().show();
    app->mainWindow().close();
    // The close commits at once, not later on the event loop, so the file can be checked straight
    // after.
    EXPECT_FALSE(app->store().hasPendingCommit());
    EXPECT_EQ(merchantOnDisk(), QStringLiteral("Typed last"));
}

TEST_F(KestovaAppTest, QuittingPutsThePendingEditOnDisk)
{
    editWithoutSaving(QStringLiteral("Before quit"));
    // Invoking the signal directly runs its connected slots now, as a real quit would, without
    // ending the test's event loop.
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    EXPECT_EQ(merchantOnDisk(), QStringLiteral("Before quit"));

    // And the application going away writes whatever is still waiting.
    editWithoutSaving(QStringLiteral("At exit"));
    // Destroying the app writes the edit that arrived after aboutToQuit.
    app.reset();
    EXPECT_EQ(merchantOnDisk(), QStringLiteral("At exit"));
}

TEST_F(KestovaAppTest, HidingWritesThePendingEditAndBecomingActiveChangesNothingElse)
{
    // Becoming active writes nothing, so the file still holds no merchant.
    app->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(merchantOnDisk().isEmpty());
    editWithoutSaving(QStringLiteral("Hidden"));
    // Inactive keeps the edit pending, and only Hidden commits it. That save is queued, so the
    // test waits for queued saves before reading the file.
    app->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(app->store().hasPendingCommit());
    app->applicationStateChanged(Qt::ApplicationHidden);
    EXPECT_FALSE(app->store().hasPendingCommit());
    dynamic_cast<LedgerFileAccess &>(app->store().persistence()).waitForQueuedSaves();
    EXPECT_EQ(merchantOnDisk(), QStringLiteral("Hidden"));
}

TEST_F(KestovaAppTest, EveryWayOutPutsThePendingEditOnDiskAndEndsPrompts)
{
    // Ctrl+Q reaches the quit from any window of the application.
    QAction *quitAction = app->mainWindow().quitAction();
    EXPECT_EQ(quitAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    // An application-wide shortcut fires from any of the app's windows, not only when the main
    // window has focus.
    EXPECT_EQ(quitAction->shortcutContext(), Qt::ApplicationShortcut);

    // Each way out runs in a freshly relaunched app and uses its own name as the edit, so a write
    // left over from an earlier pass cannot satisfy the check.
    const std::pair<const char *, std::function<void(KestovaApp &)>> ways[] = {
        {"window closed", [](KestovaApp &a) { a.mainWindow().close(); }},
        {"Ctrl+Q", [](KestovaApp &a) { a.mainWindow().quitAction()->trigger(); }},
        {"signal", [](KestovaApp &a) { a.quit(); }},
    };
    for (const auto &[name, leave] : ways) {
        SCOPED_TRACE(name);
        relaunch();
        app->mainWindow().show();
        editWithoutSaving(QString::fromLatin1(name));
        leave(*app);
        EXPECT_TRUE(app->quitting());
        EXPECT_FALSE(app->mainWindow().isVisible());
        EXPECT_EQ(merchantOnDisk(), QString::fromLatin1(name));
        // A fingerprint prompt in flight is ended, and no keyring prompt may
        // start any more.
        EXPECT_EQ(auth->biometricCancels, 1);
        EXPECT_FALSE(PromptCancellation::promptsAllowed());
    }
}

TEST_F(KestovaAppTest, LeavingWithChangesThatCannotBeSavedAsksToRetryWaitOrQuitAnyway)
{
    using Answer = UnsavedChangesPrompt::Answer;
    struct Case {
        const char *name;
        std::function<void(KestovaApp &)> leave;
        QList<Answer> answers;
        // The folder takes writes again before the first answer.
        bool mendedFirst;
        bool quits;
        QString onDisk;
    };
    const std::function<void(KestovaApp &)> closeWindow = [](KestovaApp &a) { a.mainWindow().close(); };
    const std::function<void(KestovaApp &)> ctrlQ = [](KestovaApp &a) {
        a.mainWindow().quitAction()->trigger();
    };
    const std::function<void(KestovaApp &)> signalled = [](KestovaApp &a) { a.quit(); };
    const QString saved = QStringLiteral("Saved earlier");
    const QString typed = QStringLiteral("Typed while saves fail");
    // Only a retry after the folder is writable again puts the typed edit on disk. Waiting keeps
    // the app open with the earlier saved edit on disk. Quitting anyway, with or without a failed
    // retry first, leaves the earlier edit and loses the typed one.
    const Case cases[] = {
        {"wait, window closed", closeWindow, {Answer::wait}, false, false, saved},
        {"retry that fails, then quit anyway, Ctrl+Q",
         ctrlQ,
         {Answer::retrySaving, Answer::quitAnyway},
         false,
         true,
         saved},
        {"retry once the folder is mended, signal", signalled, {Answer::retrySaving}, true, true, typed},
        {"quit anyway, window closed", closeWindow, {Answer::quitAnyway}, false, true, saved},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        relaunch();
        struct Asked {
            QString reason;
            bool afterRetry;
        };
        QList<Asked> asked;
        QList<Answer> answers = c.answers;
        std::optional<ReadOnlyFolder> readOnly;
        // The injected question records each ask and answers from the case's list in order. Being
        // asked more times than the list holds fails the test.
        app->setUnsavedChangesQuestion([&](QWidget *window, const QString &reason, bool afterRetry,
                                           UnsavedChangesPrompt::Answered answered) {
            EXPECT_EQ(window, &app->mainWindow());
            asked.append({reason, afterRetry});
            if (c.mendedFirst)
                readOnly.reset();
            ASSERT_FALSE(answers.isEmpty()) << "asked once more than answered";
            answered(answers.takeFirst());
        });
        app->mainWindow().show();
        editWithoutSaving(saved);
        // The first edit is saved while the folder is still writable, giving a known state on disk
        // to compare against.
        app->store().finishSaves();
        ASSERT_EQ(merchantOnDisk(), saved);

        readOnly.emplace(QFileInfo(ledgerPath()).absolutePath());
        // Some environments do not honour a read-only folder; there the case is skipped rather
        // than failed.
        if (!readOnly->active())
            GTEST_SKIP() << "the ledger's folder cannot be made read-only here";
        editWithoutSaving(typed);
        c.leave(*app);
        ASSERT_FALSE(asked.isEmpty()) << "left without asking";
        EXPECT_TRUE(asked.first().reason.contains(QStringLiteral("could not write")))
            << asked.first().reason.toStdString();
        // Answers may be handled through the event loop, so the outcome is checked only once the
        // app has stopped asking.
        ASSERT_TRUE(spinUntil([&] { return !app->askingAboutUnsavedChanges(); }));
        EXPECT_TRUE(answers.isEmpty());
        EXPECT_EQ(asked.size(), c.answers.size());
        EXPECT_FALSE(asked.first().afterRetry);
        // afterRetry is false on the first ask and true on any later one; the prompt uses it to
        // say the retry failed.
        if (asked.size() > 1) {
            EXPECT_TRUE(asked.last().afterRetry) << "the question says the retry failed";
        }

        EXPECT_EQ(app->quitting(), c.quits);
        EXPECT_EQ(app->mainWindow().isVisible(), !c.quits);
        // The folder is made writable again before reading back. Reading adds no write, so what is
        // on disk shows what the exit itself saved.
        readOnly.reset();
        EXPECT_EQ(merchantOnDisk(), c.onDisk);
        if (!c.quits) {
            // Still open, with the change in memory and the keyring usable.
            EXPECT_EQ(app->store().data().txns.first().merchant, typed);
            EXPECT_TRUE(app->store().unsavedChanges());
            EXPECT_TRUE(PromptCancellation::promptsAllowed());
        }
    }
}

TEST_F(KestovaAppTest, TheQuestionAboutUnsavedChangesNamesTheFailureAndItsThreeAnswers)
{
    app->mainWindow().show();
    std::optional<UnsavedChangesPrompt::Answer> answer;
    const QString reason =
        QStringLiteral("could not write /home/ada/.local/share/Kestova/ledger.enc (No space left on device)");
    // The reason text appears verbatim in the box, together with the warning that quitting now
    // loses the changes.
    QPointer<QMessageBox> box = UnsavedChangesPrompt::show(
        &app->mainWindow(), reason, false, [&](UnsavedChangesPrompt::Answer a) { answer = a; });
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->text().contains(reason));
    EXPECT_TRUE(box->text().contains(QStringLiteral("quitting now loses them")));
    QStringList labels;
    for (QAbstractButton *button : box->buttons())
        labels << button->text();
    EXPECT_TRUE(labels.contains(UnsavedChangesPrompt::retryLabel));
    EXPECT_TRUE(labels.contains(UnsavedChangesPrompt::waitLabel));
    EXPECT_TRUE(labels.contains(UnsavedChangesPrompt::quitLabel));
    // Saves an image of the box as it is shown.
    writeReviewScreenshot(box, QStringLiteral("quit-unsaved-changes"));
    // Escape keeps Kestova open.
    QTest::keyClick(box, Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, UnsavedChangesPrompt::Answer::wait);
    // With afterRetry true, the message opens by saying the changes are still not saved.
    EXPECT_TRUE(UnsavedChangesPrompt::message(reason, true).startsWith(QStringLiteral("Still not saved.")));
}

TEST_F(KestovaAppTest, TheSessionEndingSavesAtOnceButLeavesTheWindowOpen)
{
    app->mainWindow().show();
    editWithoutSaving(QStringLiteral("At logout"));
    // Ending the session writes at once and ends a fingerprint prompt. Because the logout can be
    // called off, the window stays open and prompts stay allowed, unlike a quit.
    app->sessionEnding();
    EXPECT_EQ(merchantOnDisk(), QStringLiteral("At logout"));
    EXPECT_EQ(auth->biometricCancels, 1);
    // The logout may still be called off.
    EXPECT_TRUE(app->mainWindow().isVisible());
    EXPECT_TRUE(PromptCancellation::promptsAllowed());
}

TEST_F(KestovaAppTest, TheWindowComesBackMaximisedWhenItClosedSo)
{
    // (Size and place across runs: DesktopProcess, on screens made to measure.)
    app->mainWindow().showMaximized();
    app->mainWindow().close();
    relaunch();
    EXPECT_TRUE(app->mainWindow().isMaximized());
    app->mainWindow().showNormal();
    app->mainWindow().close();
    relaunch();
    EXPECT_FALSE(app->mainWindow().isMaximized());
}

TEST_F(KestovaAppTest, AGeometryFromAScreenThatIsGoneIsNotRestoredThere)
{
    // Saved on a screen far to the right that is no longer attached.
    QWidget elsewhere;
    // 6000,4000 lies beyond any test screen, so the saved geometry points at a screen that is not
    // attached.
    elsewhere.setGeometry(6000, 4000, 1000, 640);
    QSettings().setValue(MainWindow::geometryKey, elsewhere.saveGeometry());
    relaunch();
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    // The frame margins are added back, so the check uses the outer rectangle the placement rules
    // work on.
    const QRect frame = app->mainWindow().geometry().marginsAdded(WindowPlacement::expectedFrame());
    const std::optional<QRect> screen = WindowPlacement::screenFor(frame, screens);
    ASSERT_TRUE(screen);
    // Wholly on it, unless the screen is smaller than the window may be.
    EXPECT_TRUE(screen->contains(frame) || screen->width() < MainWindow::minimumContentSize.width())
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
}

// Worked cases with a 1 + 1 wide and 30 + 1 tall frame. On 1024 × 700 the content is 1022 × 669.
// On 1280 × 768 it is 1278 × 737. 800 × 600 is below the minimum, so the result is 960 × 600,
// larger than the screen.
TEST(WindowPlacement, OpensAtThePreferredSizeWhereItFitsElseTheLargestThatDoes)
{
    const QSize preferred(1280, 860);
    const QSize minimum(960, 600);
    const QMargins frame(1, 30, 1, 1);
    const struct {
        QRect available;
        QSize expected;
    } cases[] = {
        {{0, 0, 1440, 960}, {1280, 860}},
        {{0, 0, 1920, 1048}, {1280, 860}},
        {{0, 0, 1024, 700}, {1022, 669}},
        {{0, 32, 1280, 768}, {1278, 737}},
        // A screen smaller than the minimum still gets every control laid out.
        {{0, 0, 800, 600}, {960, 600}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WindowPlacement::fittingSize(preferred, minimum, c.available, frame), c.expected)
            << c.available.width() << "x" << c.available.height();
}

// The small screen spans x 1440 to 2464. 1500,50 900 × 800 overlaps it only and is cut to 700 tall
// at y 0. -800,10 overlaps only the big screen and moves to x 0. 2000,100 is 1300 wide, so it is
// shrunk to 1024 and moved to x 1440. 2500,10 starts past 2464, and 100,-800 ends at y -500, so
// neither lies on any screen.
TEST(WindowPlacement, ARestoredWindowLandsWhollyOnTheScreenItLiesOnMost)
{
    const QRect big(0, 0, 1440, 960);
    const QRect small(1440, 0, 1024, 700);
    const QList<QRect> screens{big, small};
    const struct {
        QRect frame;
        std::optional<QRect> screen;
        QRect kept;
    } cases[] = {
        {{100, 100, 1000, 700}, big, {100, 100, 1000, 700}},
        // Mostly on the small screen and taller than it: moved up, shrunk.
        {{1500, 50, 900, 800}, small, {1500, 0, 900, 700}},
        // Hanging off the left edge.
        {{-800, 10, 1000, 700}, big, {0, 10, 1000, 700}},
        // Wider than the screen it is on.
        {{2000, 100, 1300, 600}, small, {1440, 100, 1024, 600}},
        // On no screen there is now.
        {{2500, 10, 1000, 700}, std::nullopt, {}},
        {{100, -800, 1000, 300}, std::nullopt, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame.x() << "," << c.frame.y() << " " << c.frame.width() << "x"
                                        << c.frame.height());
        const std::optional<QRect> screen = WindowPlacement::screenFor(c.frame, screens);
        EXPECT_EQ(screen, c.screen);
        if (screen) {
            EXPECT_EQ(WindowPlacement::keepWithin(c.frame, *screen), c.kept);
        }
    }
    // With no screens at all, no screen is found.
    EXPECT_FALSE(WindowPlacement::screenFor({100, 100, 1000, 700}, {}));
}

TEST_F(KestovaAppTest, ASecondLaunchRaisesTheWindowAndItsFilesWaitForTheSignIn)
{
    QList<QUrl> imported;
    int imports = 0;
    app->setFileImporter([&](const QList<QUrl> &urls) {
        imported = urls;
        ++imports;
    });
    app->mainWindow().showMinimized();
    // Activation raises and un-minimises the window. The paths become local-file URLs and are held
    // while no one is signed in.
    app->activate({QStringLiteral("/home/ana/receipt.pdf"), QStringLiteral("/home/ana/b.png")});
    EXPECT_TRUE(app->mainWindow().isVisible());
    EXPECT_FALSE(app->mainWindow().isMinimized());
    // The ledger is closed until someone signs in.
    EXPECT_EQ(imports, 0);
    app->store().setLoggedIn(true);
    // Signing in hands the held files over in a single import, in the order given.
    EXPECT_EQ(imports, 1);
    EXPECT_EQ(imported, (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/home/ana/receipt.pdf")),
                                     QUrl::fromLocalFile(QStringLiteral("/home/ana/b.png"))}));
    // Signed in, a hand-over imports at once; one without files imports nothing.
    app->activate({QStringLiteral("/tmp/c.pdf")});
    app->activate({});
    EXPECT_EQ(imports, 2);
    EXPECT_TRUE(app->pendingImports().isEmpty());
}

TEST_F(KestovaAppTest, TheDesktopMenuEntryNamesTheApplicationAndItsIcon)
{
    const QString entry = kestova::test::sourceDir() + QStringLiteral("/kestova/app/desktop/kestova.desktop");
    QProcess validate;
    // The validator must exit 0 and print nothing, so warnings fail the test too. It is given 30 s
    // to finish.
    validate.start(QStringLiteral("desktop-file-validate"), {entry});
    ASSERT_TRUE(validate.waitForFinished(30000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().constData();
    EXPECT_TRUE(validate.readAllStandardOutput().trimmed().isEmpty());

    // The desktop entry is read as an INI file, and its group name matches the entry's section
    // header.
    QSettings desktop(entry, QSettings::IniFormat);
    desktop.beginGroup(QStringLiteral("Desktop Entry"));
    EXPECT_EQ(desktop.value(QStringLiteral("Name")).toString(), QStringLiteral("Kestova"));
    EXPECT_EQ(desktop.value(QStringLiteral("Icon")).toString(), QStringLiteral("kestova"));
    // Exec is the program name followed by a space, with its arguments after it.
    EXPECT_TRUE(desktop.value(QStringLiteral("Exec")).toString().startsWith(QStringLiteral("kestova ")));
    // The installed icon is the one the windows carry.
    EXPECT_TRUE(
        QFile::exists(kestova::test::sourceDir() + QStringLiteral("/kestova/app/desktop/kestova.svg")));
    // Given once the first frame is on screen.
    app->mainWindow().show();
    ASSERT_TRUE(spinUntil([&] { return app->mainWindow().firstFrameShown(); }));
    EXPECT_FALSE(app->mainWindow().windowIcon().pixmap(64).isNull());
}

TEST_F(KestovaAppTest, BeforeSignInTheWindowHoldsTheSignInScreenAloneAndItsIconFollowsTheFirstFrame)
{
    MainWindow &window = app->mainWindow();
    QSignalSpy painted(&window, &MainWindow::firstFramePainted);
    window.show();
    // Shown, not yet painted: the sign-in screen is all there is.
    EXPECT_FALSE(window.firstFrameShown());
    // Before the first paint, the window carries no icon yet.
    EXPECT_TRUE(window.windowIcon().isNull());
    ASSERT_NE(window.rootView()->loginView(), nullptr);
    EXPECT_EQ(window.rootView()->shell(), nullptr);
    // No shell widget exists anywhere under the window until sign-in.
    EXPECT_TRUE(window.findChildren<AppShell *>().isEmpty());

    ASSERT_TRUE(spinUntil([&] { return window.firstFrameShown(); }));
    EXPECT_EQ(painted.count(), 1);
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_TRUE(window.findChildren<AppShell *>().isEmpty());
    // Later frames say nothing more.
    window.rootView()->update();
    QCoreApplication::processEvents();
    EXPECT_EQ(painted.count(), 1);

    // The shell is built on sign-in.
    app->store().setLoggedIn(true);
    EXPECT_NE(window.rootView()->shell(), nullptr);
    EXPECT_EQ(window.findChildren<AppShell *>().size(), 1);
}

TEST(KestovaAppStart, TheLedgerAndTheKeyringAreAskedForOnceTheFirstFrameIsPainted)
{
    QSettings().clear();
    ManualClock clock;
    auto secrets = std::make_shared<InMemorySecretStore>();
    auto auth = std::make_shared<FakeAuth>();
    {
        // A ledger on disk from an earlier session.
        const std::unique_ptr<DataStore> earlier = ledgerStore(secrets, clock, auth);
        editWithoutSaving(*earlier, QStringLiteral("On disk"));
        // Writes the earlier session's ledger and waits until it is on disk, so the app below has
        // a real file to load.
        KestovaApp::flushAndWait(*earlier);
    }
    // As the program starts: the gate held before anything is built. Opened
    // whatever happens, so no later test waits behind it.
    FirstFrameGate::hold();
    // A null shared_ptr with a custom deleter calls open() when it leaves scope, including when an
    // ASSERT returns early.
    const std::shared_ptr<void> opened(nullptr, [](void *) { FirstFrameGate::open(); });
    registerViews();
    auto files = std::make_shared<EncryptedFilePersistence>(secrets, &clock);
    auto app = std::make_unique<KestovaApp>(std::make_unique<DataStore>(
        std::make_shared<FileLedgerPersistence>(files), auth, std::make_shared<FakeOCR>(), nullptr, &clock));
    // Becoming active retries an unresolved load, but not ahead of the
    // start-up load either.
    app->applicationStateChanged(Qt::ApplicationInactive);
    app->applicationStateChanged(Qt::ApplicationActive);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(DataStoreTestAccess::readingLedger(app->store()));
    EXPECT_FALSE(app->store().loadResolved());

    MainWindow &window = app->mainWindow();
    window.show();
    ASSERT_NE(window.rootView()->loginView(), nullptr);
    auto *loginView = qobject_cast<LoginView *>(window.rootView()->loginView());
    ASSERT_NE(loginView, nullptr);
    const LoginModel &login = loginView->model();
    // Shown, not painted: the card is looking, and nothing has been asked.
    EXPECT_FALSE(login.accountKnown());
    // Shown but not painted: the account is not known, and no lookup has started.
    EXPECT_FALSE(login.lookingForAccount());
    EXPECT_FALSE(app->store().loadResolved());

    ASSERT_TRUE(spinUntil([&] { return window.firstFrameShown(); }));
    // Painting the first frame opens the gate; only then are the account lookup and the ledger
    // load allowed to resolve.
    EXPECT_FALSE(FirstFrameGate::held());
    ASSERT_TRUE(spinUntil([&] { return login.accountKnown() && app->store().loadResolved(); }));
    ASSERT_EQ(app->store().data().txns.size(), 1);
    EXPECT_EQ(app->store().data().txns.constFirst().merchant, QStringLiteral("On disk"));
    // Without a fixture, this test does its own teardown in the same order the fixtures use.
    app.reset();
    PromptCancellation::reset();
    QSettings().clear();
}

TEST(AppStyle, TheExtensionButtonsDrawTheStylesOwnIconsWhenFirstDrawn)
{
    AppStyle style;
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    for (const QStyle::StandardPixmap icon :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        // The two extension-button icons are created lazily. Drawn at 16 × 16, they must give the
        // same pixels as Fusion's own icons.
        const QIcon deferred = style.standardIcon(icon);
        EXPECT_FALSE(deferred.isNull()) << int(icon);
        const QImage drawn = deferred.pixmap(QSize(16, 16)).toImage();
        EXPECT_FALSE(drawn.isNull()) << int(icon);
        EXPECT_EQ(drawn, fusion->standardIcon(icon).pixmap(QSize(16, 16)).toImage()) << int(icon);
    }
    // Every other icon is the style's own at once.
    EXPECT_EQ(style.standardIcon(QStyle::SP_MessageBoxWarning).pixmap(QSize(32, 32)).toImage(),
              fusion->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(QSize(32, 32)).toImage());
}
