/*
 * Tests the main window's shell. Signing in swaps the sign-in placeholder for the shell. The test
 * checks the shell's frame and bar layout, the capped and centred content column, screens built
 * only when navigated to, one sheet slot keyed by sheet id, toast replacement, timing and tone,
 * the cloud-restore prompt, and whether the bar controls fit at 1024×700. showRoot starts the
 * store and then builds a RootView over it; TearDown destroys the view before the store. Tests
 * that register a vendors screen factory reset it to nullptr at their end, so later tests get the
 * placeholder again. Toast time moves by manualClock, not by waiting.
 */
#include "kestova/app/AppShell.h"
#include "kestova/app/KestovaApp.h"
#include "kestova/app/RootView.h"
#include "kestova/app/ShellRegistry.h"
#include "kestova/components/NelkaLogo.h"
#include "kestova/components/ToastView.h"
#include "kestova/ui/theme/Theme.h"

#include "common/DataStoreTestAccess.h"
#include "common/ReviewScreenshot.h"
#include "store/StoreFakes.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace kestova;
using namespace kestova::test;

namespace {

QString placeholderTitle(const QWidget *screen)
{
    // Placeholder screens carry a label named placeholderTitle. Null or a registered screen
    // without that label gives an empty string.
    const auto *title = screen ? screen->findChild<QLabel *>(QStringLiteral("placeholderTitle")) : nullptr;
    return title ? title->text() : QString();
}

class ShellTest : public StoreTest {
protected:
    void TearDown() override
    {
        root.reset();
        StoreTest::TearDown();
    }

    RootView &showRoot(QSize size = QSize(1280, 860))
    {
        // The store is started here, before a view exists to watch it.
        startStore();
        root = std::make_unique<RootView>(*store);
        root->resize(size);
        root->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(root.get()));
        return *root;
    }

    void snapshot(const QString &name)
    {
        // Snapshots are opt-in: nothing is written unless KESTOVA_SNAPSHOT_DIR is set.
        const QString dir = qEnvironmentVariable("KESTOVA_SNAPSHOT_DIR");
        if (!dir.isEmpty())
            root->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    std::unique_ptr<RootView> root;
};

} // namespace

TEST_F(ShellTest, SignInPlaceholderThenTheShellWithItsFrame)
{
    RootView &view = showRoot();
    EXPECT_EQ(view.shell(), nullptr);
    ASSERT_NE(view.loginView(), nullptr);
    EXPECT_EQ(view.loginView()->objectName(), QStringLiteral("loginPlaceholder"));
    EXPECT_EQ(view.restoreAlert(), nullptr);

    // The swap happens at once: the shell is read below with no event processing in between.
    store->setLoggedIn(true);
    AppShell *shell = view.shell();
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(view.loginView(), nullptr);
    EXPECT_EQ(shell->size(), QSize(1280, 860));
    ASSERT_NE(shell->commandBar(), nullptr);
    ASSERT_NE(shell->navigationBar(), nullptr);
    const auto *mark = shell->commandBar()->findChild<NelkaWordmark *>();
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->label()->text(), QStringLiteral("Kestova"));
    EXPECT_EQ(mark->logo()->logoSize(), 28);
    // The shell is expected to contain exactly two widgets named "divider".
    EXPECT_EQ(shell->findChildren<QWidget *>(QStringLiteral("divider")).size(), 2);
    // The navigation bar's geometry is relative to its own parent, so it is mapped into shell
    // coordinates before comparing.
    const QRect navigation(shell->navigationBar()->mapTo(shell, QPoint(0, 0)),
                           shell->navigationBar()->size());
    EXPECT_LT(shell->commandBar()->geometry().bottom(), navigation.top());
    EXPECT_LT(navigation.bottom(), shell->detailArea()->geometry().top());
    // QRect::bottom() is inclusive, so a detail area reaching the last pixel row has bottom height
    // − 1.
    EXPECT_EQ(shell->detailArea()->geometry().bottom(), shell->height() - 1);
    EXPECT_EQ(placeholderTitle(shell->currentScreen()), QStringLiteral("Overview"));

    store->showToast(QStringLiteral("Saved 3 receipts"));
    ToastView *toast = shell->toastView();
    ASSERT_NE(toast, nullptr);
    // The banner slides in; look at where it comes to rest.
    for (auto *slide : toast->findChildren<QPropertyAnimation *>())
        slide->setCurrentTime(slide->duration());
    // The slide animations were jumped to their end above, so the position checked is where the
    // toast comes to rest.
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->message(), QStringLiteral("Saved 3 receipts"));
    const QRect capsule = toast->capsuleRect().translated(toast->pos());
    // The +1 converts the inclusive bottom edge, so the capsule ends exactly toastBottom pixels
    // above the shell's bottom.
    EXPECT_EQ(capsule.bottom() + 1, shell->height() - AppShell::toastBottom);
    // A tolerance of 1 absorbs the rounding when the widths are odd.
    EXPECT_NEAR(capsule.center().x(), shell->width() / 2, 1);
    snapshot(QStringLiteral("shell-with-toast"));

    store->signOut();
    EXPECT_EQ(view.shell(), nullptr);
    EXPECT_NE(view.loginView(), nullptr);
}

TEST_F(ShellTest, ContentColumnIsCappedAndCentred)
{
    RootView &view = showRoot(QSize(1600, 900));
    store->setLoggedIn(true);
    QCoreApplication::processEvents();
    AppShell *shell = view.shell();
    ASSERT_NE(shell, nullptr);
    QWidget *screen = shell->currentScreen();
    ASSERT_NE(screen, nullptr);
    const int viewport = shell->detailArea()->viewport()->width();
    // Nothing scrolls yet, so the viewport has the window's full 1600 pixels.
    EXPECT_EQ(viewport, 1600);
    EXPECT_EQ(screen->width(), AppShell::columnWidth - 2 * AppShell::detailPadding);
    EXPECT_EQ(screen->x(), (1600 - AppShell::columnWidth) / 2 + AppShell::detailPadding);
    EXPECT_EQ(shell->navigationBar()->width(), AppShell::columnWidth);

    // A screen taller than the window scrolls; its scroll bar narrows the
    // viewport, yet the column stays where the navigation bar is.
    ShellRegistry::registerScreen(Section::vendors, [](DataStore &) {
        auto *tall = new QWidget;
        // The 3000-pixel height exceeds the 900-pixel window, which forces the vertical scroll
        // bar.
        tall->setMinimumHeight(3000);
        return tall;
    });
    store->navigate(Section::vendors);
    QCoreApplication::processEvents();
    QWidget *tall = shell->currentScreen();
    ASSERT_TRUE(shell->detailArea()->verticalScrollBar()->isVisible());
    // The scroll bar takes width from the viewport, yet the column must not shift left with it.
    EXPECT_LT(shell->detailArea()->viewport()->width(), 1600);
    EXPECT_EQ(tall->width(), AppShell::columnWidth - 2 * AppShell::detailPadding);
    EXPECT_EQ(tall->mapTo(shell, QPoint(0, 0)).x(),
              shell->navigationBar()->mapTo(shell, QPoint(0, 0)).x() + AppShell::detailPadding);
    // The left edge is still 210, the offset from before the scroll bar appeared, and the
    // navigation bar sits there too.
    EXPECT_EQ(tall->mapTo(shell, QPoint(0, 0)).x(), 210 + AppShell::detailPadding);

    // A 1000-pixel window is narrower than the column cap, so the screen fills the viewport less
    // padding on each side.
    view.resize(1000, 900);
    QCoreApplication::processEvents();
    EXPECT_EQ(tall->x(), AppShell::detailPadding);
    EXPECT_EQ(tall->width(), shell->detailArea()->viewport()->width() - 2 * AppShell::detailPadding);
    store->navigate(Section::overview);
    QCoreApplication::processEvents();
    // The factory is removed so the vendors section falls back to its placeholder for later tests.
    ShellRegistry::registerScreen(Section::vendors, nullptr);
    screen = shell->currentScreen();
    // With the tall screen gone there is no scroll bar, so the overview gets the full 1000 pixels
    // less padding.
    EXPECT_EQ(screen->width(), 1000 - 2 * AppShell::detailPadding);
    EXPECT_EQ(screen->x(), AppShell::detailPadding);
}

TEST_F(ShellTest, SectionSwitchBuildsOnlyTheCurrentScreen)
{
    RootView &view = showRoot();
    // This counts the factory's calls, to show when the vendors screen is built.
    int built = 0;
    ShellRegistry::registerScreen(Section::vendors, [&](DataStore &) {
        ++built;
        auto *w = new QLabel(QStringLiteral("vendors screen"));
        w->setObjectName(QStringLiteral("vendorsScreen"));
        return w;
    });
    store->setLoggedIn(true);
    AppShell *shell = view.shell();
    store->navigate(Section::settings);
    // Navigation rebuilds the screen at once; no event processing is needed before reading it.
    EXPECT_EQ(placeholderTitle(shell->currentScreen()), QStringLiteral("Settings"));
    store->navigate(Section::duplicates);
    EXPECT_EQ(placeholderTitle(shell->currentScreen()), QStringLiteral("Possible Duplicates"));
    // A QPointer becomes null when its target is deleted, which lets the test watch the old screen
    // go.
    QPointer<QWidget> old = shell->currentScreen();
    store->navigate(Section::vendors);
    EXPECT_EQ(shell->currentScreen()->objectName(), QStringLiteral("vendorsScreen"));
    EXPECT_FALSE(old->isVisible());
    // The old screen is released with deleteLater; flushing deferred deletions is what actually
    // frees it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    store->navigate(Section::overview);
    store->navigate(Section::vendors);
    // Two builds, not one: going away and coming back builds a fresh vendors screen. Settings and
    // duplicates never called this factory.
    EXPECT_EQ(built, 2);
    ShellRegistry::registerScreen(Section::vendors, nullptr);
}

TEST_F(ShellTest, AButtonOnTheScreenCanNavigateAwayFromIt)
{
    RootView &view = showRoot();
    ShellRegistry::registerScreen(Section::vendors, [&](DataStore &store) {
        auto *button = new QPushButton(QStringLiteral("Go to overview"));
        // The click navigates away from the button's own screen. The button survives until
        // deferred deletion runs, so its handler returns before it is freed.
        QObject::connect(button, &QPushButton::clicked, button,
                         [&store] { store.navigate(Section::overview); });
        return button;
    });
    store->setLoggedIn(true);
    AppShell *shell = view.shell();
    store->navigate(Section::vendors);
    QPointer<QPushButton> button = qobject_cast<QPushButton *>(shell->currentScreen());
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(store->section(), Section::overview);
    EXPECT_NE(shell->currentScreen(), button.data());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(button.isNull());
    ShellRegistry::registerScreen(Section::vendors, nullptr);
}

TEST_F(ShellTest, OneSheetSlotKeyedById)
{
    RootView &view = showRoot();
    store->setLoggedIn(true);
    AppShell *shell = view.shell();
    QCoreApplication::processEvents();
    EXPECT_EQ(shell->currentSheet(), nullptr);

    store->setSheet(AppSheet::txnNew());
    QPointer<QDialog> editor = shell->currentSheet();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    // This fixture registers no views. The sheet shows the class-like title that SheetsTest's
    // title check rejects for registered sheets.
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("TransactionEditor"));
    EXPECT_EQ(editor->windowModality(), Qt::WindowModal);
    // A new transaction sheet has the id "txn-new".
    EXPECT_EQ(shell->currentSheetId(), QStringLiteral("txn-new"));

    // Same id again: the sheet stays.
    store->setSheet(AppSheet::txnNew());
    // The same id leaves the existing dialog in place instead of rebuilding it.
    EXPECT_EQ(shell->currentSheet(), editor.data());

    // Another sheet replaces it.
    store->setSheet(AppSheet::reports());
    QCoreApplication::processEvents();
    // The replaced editor may already be deleted or merely hidden; either passes.
    EXPECT_TRUE(editor.isNull() || !editor->isVisible());
    QPointer<QDialog> reports = shell->currentSheet();
    ASSERT_NE(reports, nullptr);
    EXPECT_EQ(reports->windowTitle(), QStringLiteral("ReportsView"));
    ASSERT_TRUE(store->sheet());

    // Closing the sheet itself empties the slot.
    reports->findChild<QPushButton *>(QStringLiteral("sheetClose"))->click();
    // Closing from the dialog writes back to the store, clearing its sheet as well as the shell's
    // slot.
    EXPECT_FALSE(store->sheet());
    EXPECT_EQ(shell->currentSheet(), nullptr);

    // Emptying the slot closes the sheet.
    Vendor vendor;
    vendor.id = QStringLiteral("v1");
    vendor.name = QStringLiteral("Acme");
    store->setSheet(AppSheet::vendorDetail(vendor));
    QPointer<QDialog> detail = shell->currentSheet();
    ASSERT_NE(detail, nullptr);
    // The id joins the sheet kind with the vendor's id: "vendor-detail-" and "v1".
    EXPECT_EQ(shell->currentSheetId(), QStringLiteral("vendor-detail-v1"));
    store->setSheet(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_TRUE(detail.isNull() || !detail->isVisible());
    EXPECT_EQ(shell->currentSheet(), nullptr);
}

TEST_F(ShellTest, ToastIsReplacedAndLeavesAfterItsTime)
{
    RootView &view = showRoot();
    store->setLoggedIn(true);
    AppShell *shell = view.shell();
    store->showToast(QStringLiteral("First"));
    manualClock.advance(std::chrono::milliseconds(1000));
    store->showToast(QStringLiteral("Second"));
    ASSERT_NE(shell->toastView(), nullptr);
    EXPECT_EQ(shell->toastView()->message(), QStringLiteral("Second"));
    // Second appears at 1000 ms and is still shown 2000 ms later.
    manualClock.advance(std::chrono::milliseconds(2000));
    EXPECT_NE(shell->toastView(), nullptr);
    manualClock.advance(std::chrono::milliseconds(700));
    // It is gone at 2700 ms after Second, and at 3000 ms overall. If First's timer had kept
    // running, the toast would have left by 2700 ms overall, so a replacement restarts the
    // lifetime, which lies between 2000 and 2700 ms.
    EXPECT_EQ(shell->toastView(), nullptr);
}

// A failure is never shown with the check mark of success; the next success
// brings the check mark back in the same banner.
TEST_F(ShellTest, FailureToastsCarryTheWarningMark)
{
    RootView &view = showRoot();
    store->setLoggedIn(true);
    AppShell *shell = view.shell();
    struct Case {
        QString message;
        DataStore::ToastKind kind;
        ToastView::Tone tone;
        QString symbol;
    };
    const Case cases[] = {
        {DataStore::importFailedToast, DataStore::ToastKind::failure, ToastView::Tone::failure,
         QStringLiteral("exclamationmark.triangle.fill")},
        {QStringLiteral("Transaction added"), DataStore::ToastKind::confirmation,
         ToastView::Tone::confirmation, QStringLiteral("checkmark.circle.fill")},
        {QStringLiteral("Reset failed"), DataStore::ToastKind::failure, ToastView::Tone::failure,
         QStringLiteral("exclamationmark.triangle.fill")},
    };
    for (const Case &c : cases) {
        store->showToast(c.message, c.kind);
        ToastView *toast = shell->toastView();
        ASSERT_NE(toast, nullptr);
        EXPECT_EQ(toast->message(), c.message);
        EXPECT_EQ(toast->tone(), c.tone) << c.message.toStdString();
        EXPECT_EQ(toast->symbol(), c.symbol) << c.message.toStdString();
        // Only the import-failure case is photographed, once.
        if (c.kind == DataStore::ToastKind::failure && c.message == DataStore::importFailedToast) {
            // The slide runs on real time, not manualClock, so a real wait is needed before the
            // shot.
            QTest::qWait(300); // the banner's slide in
            writeReviewScreenshot(root.get(), QStringLiteral("shell-failure-toast"));
        }
    }
}

TEST_F(ShellTest, RestorePromptKeepLocal)
{
    RootView &view = showRoot();
    // Flagging a pending restore is enough to make the view raise its alert.
    store->setPendingCloudRestore(true);
    QMessageBox *alert = view.restoreAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->text(), QStringLiteral("Restore from the sync folder?"));
    EXPECT_TRUE(alert->informativeText().contains(QStringLiteral("\u201CKeep This Device Local\u201D")));
    EXPECT_EQ(alert->buttons().size(), 2);
    snapshot(QStringLiteral("restore-prompt"));

    // Escape chooses "Keep This Device Local".
    QTest::keyClick(alert, Qt::Key_Escape);
    // Escape triggers the alert's keep-local choice, which resolves the load and leaves sync off.
    QCoreApplication::processEvents();
    EXPECT_FALSE(store->pendingCloudRestore());
    EXPECT_TRUE(store->loadResolved());
    EXPECT_EQ(store->toast(), RootView::keepLocalToast);
    EXPECT_EQ(view.restoreAlert(), nullptr);
    EXPECT_FALSE(DataStore::syncEnabled());
}

TEST_F(ShellTest, RestorePromptRestoreTurnsSyncOn)
{
    RootView &view = showRoot();
    store->setPendingCloudRestore(true);
    ASSERT_NE(view.restoreAlert(), nullptr);
    auto *restore = view.restoreAlert()->findChild<QPushButton *>(QStringLiteral("restoreButton"));
    ASSERT_NE(restore, nullptr);
    // Shown with its "&", which is no keyboard mnemonic.
    EXPECT_TRUE(QKeySequence::mnemonic(restore->text()).isEmpty());
    // Undoing the doubling recovers the plain label for comparison with the constant.
    EXPECT_EQ(QString(restore->text()).replace(QStringLiteral("&&"), QStringLiteral("&")),
              RootView::restoreButton);
    restore->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(store->pendingCloudRestore());
    EXPECT_TRUE(DataStore::syncEnabled());
    EXPECT_EQ(view.restoreAlert(), nullptr);
}

TEST_F(ShellTest, OnA1024By700ScreenEveryControlOfTheBarsIsWholeAndOnScreen)
{
    // The window's content on a 1024 × 700 screen, less a title bar.
    RootView &view = showRoot(QSize(1024, 670));
    // Every control showing: the Duplicates badge, "Today" and the year menu.
    DataStoreTestAccess::mutate(*store, [](AppData &data) {
        Transaction t;
        t.id = QStringLiteral("t-1");
        t.date = QStringLiteral("2023-05-14");
        data.txns = {t};
        PendingDuplicate duplicate;
        duplicate.importId = QStringLiteral("i-1");
        data.pendingDuplicates = {duplicate};
    });
    store->setSelectedMonth(QStringLiteral("2023-09"));
    store->setLoggedIn(true);
    AppShell *shell = view.shell();
    ASSERT_NE(shell, nullptr);
    QCoreApplication::processEvents();
    QList<QWidget *> controls;
    // Buttons and the search field are collected from both bars; hidden ones are skipped.
    for (QWidget *bar : {shell->commandBar(), shell->navigationBar()}) {
        for (QWidget *control : bar->findChildren<QWidget *>()) {
            if (control->isVisible() && (qobject_cast<QAbstractButton *>(control) ||
                                         control->objectName() == QStringLiteral("searchField")))
                controls.append(control);
        }
    }
    // Two badges, search and avatar; eight tabs, "Today", two chevrons, the year.
    ASSERT_EQ(controls.size(), 16);
    // The shell lays out in the main window's smallest content size.
    EXPECT_LE(shell->minimumSizeHint().width(), MainWindow::minimumContentSize.width());
    EXPECT_EQ(view.width(), 1024);
    for (int i = 0; i < controls.size(); ++i) {
        const QWidget *control = controls[i];
        // Each control is mapped into the view's coordinates, so controls from different bars are
        // measured alike.
        const QRect place(control->mapTo(&view, QPoint(0, 0)), control->size());
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_TRUE(view.rect().contains(place));
        // A control squeezed below its minimum size hint counts as not whole.
        EXPECT_GE(control->width(), control->minimumSizeHint().width());
        for (int j = i + 1; j < controls.size(); ++j) {
            // Overlap is only checked between siblings that share a parent; nested controls would
            // overlap their containers by design.
            if (controls[j]->parentWidget() != control->parentWidget())
                continue;
            EXPECT_FALSE(
                place.intersects(QRect(controls[j]->mapTo(&view, QPoint(0, 0)), controls[j]->size())))
                << "overlaps " << controls[j]->objectName().toStdString();
        }
    }
    // The review shot of the shell at this size.
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    // mkpath creates the screenshots folder, with any missing parents, if it is absent.
    QDir().mkpath(dir);
    // The shot is saved beside the test binary, under screenshots, whatever KESTOVA_SNAPSHOT_DIR
    // says.
    EXPECT_TRUE(view.window()->grab().save(dir + QStringLiteral("/shell-1024x700.png")));
}
