#include "common/DataStoreTestAccess.h"
#include "common/ReviewScreenshot.h"
#include "store/StoreFakes.h"

#include "kestova/app/AccountMenu.h"
#include "kestova/app/AppShell.h"
#include "kestova/app/AvatarView.h"
#include "kestova/app/BarBadge.h"
#include "kestova/app/BarButton.h"
#include "kestova/app/CommandBar.h"
#include "kestova/app/NavigationBar.h"
#include "kestova/app/SearchField.h"
#include "kestova/app/ShellRegistry.h"
#include "kestova/app/ViewRegistration.h"
#include "kestova/components/FilterPill.h"
#include "kestova/components/StyledButton.h"
#include "kestova/screens/common/ScreenContext.h"
#include "kestova/screens/receipts/ReceiptsView.h"
#include "kestova/screens/transactions/TransactionsView.h"
#include "kestova/screens/transactions/TxHeaderBand.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace kestova;
using namespace kestova::test;

namespace {

// A screen with a search field of its own and one more control.
class SearchingScreen : public QWidget {
    Q_OBJECT
public:
    SearchingScreen()
    {
        auto *column = new QVBoxLayout(this);
        search = new QLineEdit(this);
        search->setObjectName(QStringLiteral("screenSearch"));
        action = new QPushButton(QStringLiteral("Add"), this);
        action->setObjectName(QStringLiteral("screenAction"));
        column->addWidget(search);
        column->addWidget(action);
    }
    Q_INVOKABLE bool focusSearch()
    {
        search->setFocus(Qt::ShortcutFocusReason);
        return true;
    }

    QLineEdit *search;
    QPushButton *action;
};

// The signed-in shell as its own active window, every bar control showing:
// the Duplicates badge, "Today", both chevrons and the year menu.
class KeyboardPath : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        ShellRegistry::registerScreen(Section::vendors, [](DataStore &) { return new SearchingScreen; });
        startStore();
        DataStoreTestAccess::mutate(*store, [](AppData &data) {
            data.settings.name = QStringLiteral("Mara Quinn");
            Transaction t;
            t.id = QStringLiteral("t-1");
            t.date = QStringLiteral("2023-05-14");
            data.txns = {t};
            PendingDuplicate duplicate;
            duplicate.importId = QStringLiteral("i-1");
            data.pendingDuplicates = {duplicate};
        });
        store->setSelectedMonth(QStringLiteral("2023-09"));
        store->navigate(Section::vendors);
        store->setLoggedIn(true);
        shell = std::make_unique<AppShell>(*store);
        shell->resize(1024, 670);
        shell->show();
        QApplication::setActiveWindow(shell.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(shell.get()));
    }
    void TearDown() override
    {
        shell.reset();
        ShellRegistry::registerScreen(Section::vendors, nullptr);
        StoreTest::TearDown();
    }

    CommandBar &bar() const { return *shell->commandBarContent(); }
    NavigationBar &nav() const { return *shell->navigationBarContent(); }
    static QWidget *focus() { return QApplication::focusWidget(); }
    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(focus() ? focus() : shell.get(), Qt::Key(k), modifiers);
    }
    // A closed panel's window goes; the desktop makes the shell active again.
    void backToTheShell()
    {
        QCoreApplication::processEvents();
        shell->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(shell.get()));
        QCoreApplication::processEvents();
    }
    // The control as painted, the shell's focus ring included.
    static QImage look(QWidget *w) { return w->grab().toImage(); }

    std::unique_ptr<AppShell> shell;
};

} // namespace

TEST_F(KeyboardPath, TabVisitsEveryControlInReadingOrderAndEachShowsItsFocus)
{
    QList<QWidget *> expected = shell->barFocusOrder();
    auto *screen = qobject_cast<SearchingScreen *>(shell->currentScreen());
    ASSERT_NE(screen, nullptr);
    expected << screen->search << screen->action;
    ASSERT_EQ(expected.size(), 18);

    // From nowhere, Tab runs through every control in order, and the order
    // starts over after the screen's last control.
    if (focus())
        focus()->clearFocus();
    QList<QWidget *> visited;
    for (int i = 0; i < expected.size() + 1; ++i) {
        key(Qt::Key_Tab);
        visited.append(focus());
    }
    ASSERT_EQ(visited.mid(0, expected.size()), expected);
    EXPECT_EQ(visited.last(), expected.first());

    // Every stop shows where focus is; the search field draws the ring on
    // its capsule around the text.
    for (qsizetype i = 0; i < expected.size() - 2; ++i) {
        QWidget *w = expected[i];
        QWidget *painted = w == bar().searchField()->lineEdit() ? bar().searchField() : w;
        screen->action->setFocus(Qt::TabFocusReason);
        const QImage before = look(painted);
        w->setFocus(Qt::TabFocusReason);
        EXPECT_NE(look(painted), before) << w->objectName().toStdString();
    }
    nav().tab(Section::vendors)->setFocus(Qt::TabFocusReason);
    writeReviewScreenshot(shell.get(), QStringLiteral("shell-focus-ring"));

    // Shift+Tab walks back.
    bar().avatarButton()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focus(), bar().searchField()->lineEdit());

    // A disabled or hidden control is skipped: at the current month the
    // forward chevron and "Today" drop out of the path.
    store->goToCurrentMonth();
    nav().backButton()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Tab);
    EXPECT_EQ(focus(), nav().yearButton());
    nav().tabs().last()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Tab);
    EXPECT_EQ(focus(), nav().backButton());
}

TEST_F(KeyboardPath, SpaceAndReturnPressTheFocusedControl)
{
    nav().tab(Section::budgets)->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    EXPECT_EQ(store->section(), Section::budgets);
    nav().tab(Section::taxes)->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    EXPECT_EQ(store->section(), Section::taxes);
    nav().backButton()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    EXPECT_EQ(store->selectedMonth(), QStringLiteral("2023-08"));
    bar().duplicatesBadge()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Enter);
    EXPECT_EQ(store->section(), Section::duplicates);
}

TEST_F(KeyboardPath, CtrlDigitsOpenTheTabsAndCtrlFFindsTheSearch)
{
    const QList<Section> &tabs = NavigationBar::tabSections();
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        key(Qt::Key_1 + int(i), Qt::ControlModifier);
        EXPECT_EQ(store->section(), tabs[i]) << i;
    }

    // A screen without a search of its own: the command bar's field, its
    // text selected so typing replaces it.
    store->setTxSearch(QStringLiteral("fuel"));
    store->navigate(Section::budgets);
    key(Qt::Key_F, Qt::ControlModifier);
    QLineEdit *barSearch = bar().searchField()->lineEdit();
    EXPECT_EQ(focus(), barSearch);
    EXPECT_EQ(barSearch->selectedText(), QStringLiteral("fuel"));

    // A screen with its own search takes it.
    key(Qt::Key_4, Qt::ControlModifier);
    ASSERT_EQ(store->section(), Section::vendors);
    key(Qt::Key_F, Qt::ControlModifier);
    auto *screen = qobject_cast<SearchingScreen *>(shell->currentScreen());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(focus(), screen->search);

    // A shortcut pressed while the account menu is open closes it.
    QTest::mouseClick(bar().avatarButton(), Qt::LeftButton);
    ASSERT_TRUE(bar().accountMenuShown());
    key(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(store->section(), Section::revenue);
    EXPECT_FALSE(bar().accountMenuShown());
}

TEST_F(KeyboardPath, TheAccountMenuOpensWalksAndClosesByKeyboard)
{
    AvatarView *avatar = bar().avatarButton();
    avatar->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    ASSERT_TRUE(bar().accountMenuShown());
    AccountMenu *menu = bar().accountMenu();
    const QList<QAbstractButton *> commands = menu->commands();
    EXPECT_EQ(focus(), commands[0]);
    writeReviewScreenshot(shell.get(), QStringLiteral("account-menu-focus"));

    // Arrows and Tab move between the three commands only, wrapping.
    const std::vector<std::pair<int, int>> moves{{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Down, 0},
                                                 {Qt::Key_Up, 2},   {Qt::Key_Tab, 0},  {Qt::Key_Backtab, 2}};
    for (const auto &[k, at] : moves) {
        key(k, k == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(focus(), commands[at]) << k;
    }

    // Escape closes it and focus goes back to the avatar.
    key(Qt::Key_Escape);
    EXPECT_FALSE(bar().accountMenuShown());
    EXPECT_FALSE(avatar->ring());
    EXPECT_EQ(focus(), avatar);

    // Return opens it; Down, Return runs "Reports & Export" and closes it.
    key(Qt::Key_Return);
    ASSERT_TRUE(bar().accountMenuShown());
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_TRUE(store->sheet().has_value());
    EXPECT_EQ(store->sheet()->id(), QStringLiteral("reports"));
    EXPECT_FALSE(bar().accountMenuShown());
    store->setSheet(std::nullopt);

    // Opened with the mouse, Escape still closes it and Down reaches the
    // first command.
    bar().searchField()->lineEdit()->setFocus();
    QTest::mouseClick(avatar, Qt::LeftButton);
    ASSERT_TRUE(bar().accountMenuShown());
    key(Qt::Key_Down);
    EXPECT_EQ(focus(), bar().accountMenu()->commands()[0]);
    key(Qt::Key_Escape);
    EXPECT_FALSE(bar().accountMenuShown());
    EXPECT_EQ(focus(), bar().searchField()->lineEdit());
}

TEST_F(KeyboardPath, TheYearMenuOpensFromTheKeyboardAndEscapeClosesIt)
{
    nav().yearButton()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    QMenu *menu = nav().yearMenu();
    EXPECT_TRUE(menu->isVisible());
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_FALSE(menu->isVisible());
}

// The Transactions screen in the shell: from its buttons Tab goes on to the
// filter pills, the column headers and the rows before it starts over at the
// bars, and Shift+Tab walks the same way back.
TEST_F(KeyboardPath, TabOnTransactionsReachesThePillsTheHeadersAndTheRows)
{
    registerViews();
    DataStoreTestAccess::mutate(*store, [](AppData &data) {
        Transaction &t = data.txns.first();
        t.merchant = QStringLiteral("Harbor Stationers");
        t.category = QStringLiteral("Office");
        t.method = QStringLiteral("Visa");
        t.amount = -42.5;
    });
    store->navigate(Section::transactions);
    auto *screen = qobject_cast<TransactionsView *>(shell->currentScreen());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->listView()->isVisible());
    QList<QWidget *> expected{screen->refineButton(), screen->addButton()};
    for (TxFilter filter : allTxFilters)
        expected << screen->filterPill(filter);
    for (TxColumn column : allTxColumns)
        expected << screen->headerBand()->button(column);
    expected << screen->listView() << shell->barFocusOrder().first();
    const auto described = [](const QList<QWidget *> &widgets) {
        QStringList out;
        for (QWidget *w : widgets)
            out << (w ? QString::fromLatin1(w->metaObject()->className()) + u':' +
                            (w->accessibleName().isEmpty() ? w->objectName() : w->accessibleName())
                      : QStringLiteral("none"));
        return out.join(QStringLiteral(", ")).toStdString();
    };

    nav().yearButton()->setFocus(Qt::TabFocusReason);
    QList<QWidget *> visited;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        key(Qt::Key_Tab);
        visited.append(focus());
    }
    EXPECT_EQ(visited, expected) << described(visited);
    EXPECT_EQ(screen->listView()->currentIndex().row(), 0) << "the keyboard arrives on the first row";
    for (qsizetype i = expected.size() - 1; i > 0; --i) {
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(focus(), expected[i - 1]) << i;
    }
    screen->filterPill(TxFilter::review)->setFocus(Qt::TabFocusReason);
    writeReviewScreenshot(shell.get(), QStringLiteral("transactions-focus"));
}

// A file panel gives the keyboard back to the control it was opened from
// once it closes: the receipts chosen on the Receipts screen are imported
// there without making the screen anew, and any panel of the seam, answered
// or cancelled, leaves the keyboard where it was.
TEST_F(KeyboardPath, AClosedFilePanelGivesTheKeyboardBackWhereItWas)
{
    registerViews();
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("statement.pdf"));
    QFile(file).open(QIODevice::WriteOnly);

    store->navigate(Section::receipts);
    auto *screen = qobject_cast<ReceiptsView *>(shell->currentScreen());
    ASSERT_NE(screen, nullptr);
    QPushButton *browse = screen->dropZone()->browseButton();
    browse->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(focus(), browse);
    key(Qt::Key_Space);
    QPointer<QFileDialog> panel = screen->findChild<QFileDialog *>();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    panel->selectFile(file);
    // Answered as the panel's own button would.
    static_cast<QDialog *>(panel.data())->QDialog::done(QDialog::Accepted);
    backToTheShell();
    ASSERT_EQ(store->data().imports.size(), 1);
    EXPECT_EQ(shell->currentScreen(), screen);
    EXPECT_EQ(focus(), browse);

    nav().yearButton()->setFocus(Qt::TabFocusReason);
    std::optional<QString> chosen = file;
    ScreenContext::system().chooseFile(shell.get(), {QStringLiteral("Open"), {}, {}},
                                       [&](std::optional<QString> path) { chosen = path; });
    panel = shell->findChild<QFileDialog *>();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    panel->reject();
    backToTheShell();
    EXPECT_FALSE(chosen);
    EXPECT_EQ(focus(), nav().yearButton());
}

#include "KeyboardTest.moc"
