/*
 * Widget tests for the navigation and command bars over a started test store. They cover tab
 * selection and its saved section, the search field's two-way binding, file drops and badges,
 * month and year stepping against the manual clock, the account menu, the brand slot and the full
 * shell. Each fixture test builds widgets over the same store and drives them with QTest input or
 * direct store calls. It then checks both widget state and the store's section, month or sheet.
 */
#include "common/DataStoreTestAccess.h"
#include "store/StoreFakes.h"

#include "kestova/app/AccountMenu.h"
#include "kestova/app/AppShell.h"
#include "kestova/app/AvatarView.h"
#include "kestova/app/BarBadge.h"
#include "kestova/app/CommandBar.h"
#include "kestova/app/NavigationBar.h"
#include "kestova/app/SearchField.h"
#include "kestova/components/CardSurface.h"
#include "kestova/components/NelkaLogo.h"
#include "kestova/ui/theme/Theme.h"

#include <QBuffer>
#include <QDragEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimeZone>

using namespace kestova;
using namespace kestova::test;

namespace {

// Id and date are both the day, so transactions on different days stay distinct and only their
// date matters to the month and year logic.
Transaction dated(const QString &day)
{
    Transaction txn;
    txn.id = day;
    txn.date = day;
    return txn;
}

// Produces a real PNG encoding, so the command bar has decodable logo data to show.
QByteArray pngBytes()
{
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class BarsTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // Loaded, so the tests' own ledger changes are accepted.
        startStore();
    }

    // A shell stand-in: the command bar inside a host the menu lies over.
    struct Host {
        QWidget window;
        CommandBar *bar;
    };
    // Host lives on the heap because the bar keeps the window's address. The window owns the bar
    // as its child, so destroying Host also deletes the bar.
    std::unique_ptr<Host> commandBar()
    {
        auto host = std::make_unique<Host>();
        host->window.resize(1296, 800);
        host->bar = new CommandBar(*store, 36, &host->window, &host->window);
        host->bar->setGeometry(0, 0, 1296, CommandBar::barHeight);
        host->window.show();
        return host;
    }
};

} // namespace

TEST_F(BarsTest, EightTabsInOrderAndOnlyTheirSectionsSelectOne)
{
    NavigationBar bar(*store);
    bar.resize(1180, 50);
    bar.show();
    QStringList titles;
    for (BarButton *tab : bar.tabs())
        titles << tab->text();
    EXPECT_EQ(titles, (QStringList{"Overview", "Revenue", "Transactions", "Vendors", "Subscriptions",
                                   "Budgets", "Insights", "Taxes"}));

    // A tab click both navigates and saves the section's raw name in QSettings under
    // DataStore::lastSectionKey.
    QTest::mouseClick(bar.tab(Section::vendors), Qt::LeftButton);
    EXPECT_EQ(store->section(), Section::vendors);
    EXPECT_EQ(QSettings().value(DataStore::lastSectionKey).toString(), QStringLiteral("vendors"));
    EXPECT_EQ(bar.tab(Section::vendors)->foreground(), Theme::current().accentTextColor());
    EXPECT_EQ(bar.tab(Section::vendors)->fill(), Theme::current().accentTint());
    EXPECT_EQ(bar.tab(Section::vendors)->labelFont().weight(), QFont::DemiBold);
    EXPECT_EQ(bar.tab(Section::overview)->foreground(), QColor(QStringLiteral("#5a5f6a")));
    EXPECT_FALSE(bar.tab(Section::overview)->fill().isValid());

    // Receipts, duplicates and settings have no tab, so reaching them leaves every tab without a
    // fill.
    for (Section none : {Section::receipts, Section::duplicates, Section::settings}) {
        store->navigate(none);
        for (BarButton *tab : bar.tabs())
            EXPECT_FALSE(tab->fill().isValid()) << rawValue(none).toStdString();
    }
}

TEST_F(BarsTest, TypingInSearchMovesToTransactions)
{
    store->setTxSearch(QStringLiteral("kept"));
    SearchField field(*store);
    field.show();
    EXPECT_EQ(store->section(), Section::overview) << "the value already there is no change";
    EXPECT_EQ(field.lineEdit()->text(), QStringLiteral("kept"));
    EXPECT_EQ(field.lineEdit()->placeholderText(), QStringLiteral("Search"));

    // Both the field and the store are emptied first, so the typed letter is a real change, and
    // that change is what moves the section to transactions.
    field.lineEdit()->clear();
    store->setTxSearch(QString());
    QTest::keyClicks(field.lineEdit(), QStringLiteral("a"));
    EXPECT_EQ(store->txSearch(), QStringLiteral("a"));
    EXPECT_EQ(store->section(), Section::transactions);

    // Deleting the text does not go back, and Return on nothing does nothing.
    store->navigate(Section::overview);
    QTest::keyClick(field.lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(store->txSearch(), QString());
    EXPECT_EQ(store->section(), Section::overview);
    QTest::keyClick(field.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(store->section(), Section::overview);

    // The binding runs both ways.
    store->setTxSearch(QStringLiteral("rent"));
    EXPECT_EQ(field.lineEdit()->text(), QStringLiteral("rent"));
    EXPECT_EQ(store->section(), Section::transactions);
    // Return with text present goes back to transactions from any other section.
    store->navigate(Section::budgets);
    QTest::keyClick(field.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(store->section(), Section::transactions);
}

TEST_F(BarsTest, DroppingTwoFilesOnReceiptsImportsThemOnce)
{
    auto host = commandBar();
    QList<QList<QUrl>> imports;
    host->bar->setFileImporter([&](const QList<QUrl> &urls) { imports.append(urls); });
    BarBadge *badge = host->bar->receiptsBadge();
    EXPECT_EQ(badge->text(), QStringLiteral("Receipts"));
    EXPECT_FALSE(badge->highlighted());

    const QList<QUrl> files{QUrl::fromLocalFile(QStringLiteral("/tmp/a.pdf")),
                            QUrl::fromLocalFile(QStringLiteral("/tmp/b.pdf"))};
    QMimeData mime;
    mime.setUrls(files);
    const QPointF at = badge->rect().center();
    // The drag enter is accepted for URL data and marks the badge as a drop target. The store is
    // still on overview here, so the highlight comes from the drag alone.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(badge, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(badge->dropTargeted());
    EXPECT_TRUE(badge->highlighted()) << "highlighted while another section is open";
    EXPECT_EQ(badge->fill(), Theme::current().accentTint());

    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(badge, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // One drop of two files calls the importer once with both URLs in order, and the drop-target
    // state is cleared afterwards.
    ASSERT_EQ(imports.size(), 1);
    EXPECT_EQ(imports.first(), files);
    EXPECT_FALSE(badge->dropTargeted());

    // A drop with nothing in it is refused.
    QMimeData empty;
    empty.setUrls({});
    QDropEvent nothing(at, Qt::CopyAction, &empty, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(badge, &nothing);
    EXPECT_FALSE(nothing.isAccepted());
    EXPECT_EQ(imports.size(), 1);

    // After the drag, the badge is highlighted only because its own section is now open.
    QTest::mouseClick(badge, Qt::LeftButton);
    EXPECT_EQ(store->section(), Section::receipts);
    EXPECT_TRUE(badge->highlighted());
}

TEST_F(BarsTest, DuplicatesBadgeShowsWhileAnyArePending)
{
    auto host = commandBar();
    BarBadge *badge = host->bar->duplicatesBadge();
    EXPECT_TRUE(badge->isHidden());
    // Visibility follows the store's data: one pending duplicate reveals the badge and an empty
    // list hides it again, while the open section stays duplicates.
    DataStoreTestAccess::mutate(*store, [](AppData &data) {
        PendingDuplicate dup;
        dup.importId = QStringLiteral("imp-1");
        data.pendingDuplicates.append(dup);
    });
    EXPECT_FALSE(badge->isHidden());
    QTest::mouseClick(badge, Qt::LeftButton);
    EXPECT_EQ(store->section(), Section::duplicates);
    EXPECT_EQ(badge->foreground(), BarBadge::systemOrange());
    DataStoreTestAccess::mutate(*store, [](AppData &data) { data.pendingDuplicates.clear(); });
    EXPECT_TRUE(badge->isHidden());
    EXPECT_EQ(store->section(), Section::duplicates);
}

TEST_F(BarsTest, MonthSteppingTodayAndForwardBound)
{
    // The manual clock stands at 15 January 2026.
    NavigationBar bar(*store);
    bar.show();
    EXPECT_EQ(bar.currentMonthKey(), QStringLiteral("2026-01"));
    EXPECT_TRUE(bar.todayButton()->isHidden());
    EXPECT_FALSE(bar.forwardButton()->isEnabled());
    EXPECT_EQ(bar.forwardButton()->foreground(), QColor(QStringLiteral("#939aa6")));
    EXPECT_EQ(bar.monthLabel()->text(), QStringLiteral("January"));
    EXPECT_TRUE(bar.yearButton()->isHidden()) << "empty ledger: no year menu";

    // One step back leaves the current month, which reveals Today and enables forward; stepping
    // forward again hides Today.
    QTest::mouseClick(bar.backButton(), Qt::LeftButton);
    EXPECT_EQ(store->selectedMonth(), QStringLiteral("2025-12"));
    EXPECT_FALSE(bar.todayButton()->isHidden());
    EXPECT_TRUE(bar.forwardButton()->isEnabled());
    EXPECT_EQ(bar.monthLabel()->text(), QStringLiteral("December"));
    QTest::mouseClick(bar.forwardButton(), Qt::LeftButton);
    EXPECT_EQ(store->selectedMonth(), QStringLiteral("2026-01"));
    EXPECT_TRUE(bar.todayButton()->isHidden());
    // The store's own showNextMonth is bounded as well, not just the disabled button.
    store->showNextMonth();
    EXPECT_EQ(store->selectedMonth(), QStringLiteral("2026-01")) << "never past the current month";

    // Stepping back crosses the year boundary from 2024-01 to 2023-12, and Today jumps straight to
    // the clock's month.
    store->setSelectedMonth(QStringLiteral("2024-01"));
    QTest::mouseClick(bar.backButton(), Qt::LeftButton);
    EXPECT_EQ(store->selectedMonth(), QStringLiteral("2023-12"));
    QTest::mouseClick(bar.todayButton(), Qt::LeftButton);
    EXPECT_EQ(store->selectedMonth(), QStringLiteral("2026-01"));

    // A malformed month key is shown as the raw key instead of a month name.
    store->setSelectedMonth(QStringLiteral("2024-13"));
    EXPECT_EQ(bar.monthLabel()->text(), QStringLiteral("2024-13"));
}

// Clicking "<" again and again keeps hitting it: the stepper does not move
// when the month name or the year changes width.
TEST_F(BarsTest, TheChevronsStayPutWhileSteppingThroughMonthsAndYears)
{
    // Ledger years 2021, 2024 and 2025 make the year button visible, so its text also changes
    // while stepping across years.
    AppData data = store->data();
    data.txns = {dated(QStringLiteral("2024-05-01")), dated(QStringLiteral("2025-09-11")),
                 dated(QStringLiteral("2021-11-20"))};
    DataStoreTestAccess::setData(*store, data);
    store->setSelectedMonth(QStringLiteral("2025-12"));
    NavigationBar bar(*store);
    bar.resize(1140, bar.sizeHint().height());
    bar.show();
    // Layout is settled before the reference positions are taken.
    QCoreApplication::processEvents();
    const auto xOf = [&](QWidget *w) { return w->mapTo(&bar, QPoint(0, 0)).x(); };
    const int back = xOf(bar.backButton());
    const int forward = xOf(bar.forwardButton());
    // Down to May 2024 and on into 2023: every month name, two turns of the year.
    for (int step = 0; step < 30; ++step) {
        QTest::mouseClick(bar.backButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_EQ(xOf(bar.backButton()), back)
            << bar.monthLabel()->text().toStdString() << " " << store->selectedMonth().toStdString();
        ASSERT_EQ(xOf(bar.forwardButton()), forward) << store->selectedMonth().toStdString();
    }
    // Thirty steps back from 2025-12 end at 2023-06.
    EXPECT_EQ(store->selectedMonth(), QStringLiteral("2023-06"));
}

TEST_F(BarsTest, CurrentMonthIsReckonedInUtc)
{
    // 31 March 20:00 five hours behind UTC is already April in UTC.
    manualClock.setNow(QDateTime(QDate(2024, 3, 31), QTime(20, 0), QTimeZone(-5 * 3600)));
    store->setSelectedMonth(QStringLiteral("2024-03"));
    NavigationBar bar(*store);
    EXPECT_EQ(bar.currentMonthKey(), QStringLiteral("2024-04"));
    // The selected March is therefore before the UTC current month, so Today shows and forward is
    // enabled.
    EXPECT_FALSE(bar.todayButton()->isHidden());
    EXPECT_TRUE(bar.forwardButton()->isEnabled());
    QTest::mouseClick(bar.todayButton(), Qt::LeftButton);
    EXPECT_EQ(store->selectedMonth(), QStringLiteral("2024-04"));
}

TEST_F(BarsTest, YearMenuListsLedgerYearsAndClampsTheChoice)
{
    AppData data = store->data();
    data.txns = {dated(QStringLiteral("2023-05-01")), dated(QStringLiteral("2025-02-11")),
                 dated(QStringLiteral("2024-07-09")), dated(QStringLiteral("2023-12-30"))};
    DataStoreTestAccess::setData(*store, data);
    store->setSelectedMonth(QStringLiteral("2025-11"));
    NavigationBar bar(*store);
    QStringList items;
    for (QAction *action : bar.yearMenu()->actions())
        items << action->text();
    // Ledger years are listed newest first with duplicates merged: transactions in 2023, 2025,
    // 2024 and 2023 give three items.
    EXPECT_EQ(items, (QStringList{"2025", "2024", "2023"}));
    EXPECT_FALSE(bar.yearButton()->isHidden());
    EXPECT_EQ(bar.yearButton()->text(), QStringLiteral("2025"));

    // Choosing 2023 keeps the selected month number, giving 2023-11.
    bar.yearMenu()->actions().at(2)->trigger();
    EXPECT_EQ(store->selectedMonth(), QStringLiteral("2023-11"));

    const struct {
        const char *selected, *year, *current, *result;
    } cases[] = {
        {"2023-11", "2024", "2024-03", "2024-03"}, // clamped to the current month
        {"2023-11", "2022", "2024-03", "2022-11"},
        {"2024-03", "2024", "2024-03", "2024-03"},
        {"2023-13", "2021", "2024-03", "2021-13"}, // a malformed rest is kept
    };
    // Per the cases, yearChoice swaps the year part and clamps to the current month when the
    // result would lie after it, leaving a malformed month part unchanged.
    for (const auto &c : cases)
        EXPECT_EQ(NavigationBar::yearChoice(QString::fromLatin1(c.selected), QString::fromLatin1(c.year),
                                            QString::fromLatin1(c.current)),
                  QString::fromLatin1(c.result))
            << c.selected << " " << c.year;

    // The selected year is the label even when no transaction carries it.
    data.txns = {dated(QStringLiteral("2022-01-03"))};
    DataStoreTestAccess::setData(*store, data);
    store->setSelectedMonth(QStringLiteral("2024-03"));
    EXPECT_EQ(bar.yearButton()->text(), QStringLiteral("2024"));
    // The menu holds only ledger years, here just 2022.
    ASSERT_EQ(bar.yearMenu()->actions().size(), 1);
    EXPECT_EQ(bar.yearMenu()->actions().first()->text(), QStringLiteral("2022"));
}

TEST(AvatarInitials, FirstTwoWordsSplitAtSpacesOnly)
{
    const struct {
        const char *name, *initials;
    } cases[] = {
        {"alpha beta gamma", "AB"}, {"alpha   beta  gamma", "AB"},      {"delta", "D"}, {"", ""},
        {"  x-ray tango", "XT"},    {"\xc3\xa9mile zola", "\xc3\x89Z"},
    };
    // The cases show splitting only at spaces: runs of spaces and leading spaces are skipped, a
    // hyphenated word counts as one word, one word gives one letter and an empty name gives none.
    for (const auto &c : cases)
        EXPECT_EQ(AvatarView::initials(QString::fromUtf8(c.name)), QString::fromUtf8(c.initials)) << c.name;
}

TEST_F(BarsTest, AvatarOpensTheAccountMenuAndItsCommandsCloseIt)
{
    DataStoreTestAccess::mutate(*store, [](AppData &data) {
        data.settings.name = QStringLiteral("Mara Quinn");
        data.settings.company = QStringLiteral("Quinn Studio");
    });
    auto host = commandBar();
    AvatarView *avatar = host->bar->avatarButton();
    // Initials come from the name in the stored settings.
    EXPECT_EQ(avatar->initialsText(), QStringLiteral("MQ"));
    EXPECT_FALSE(avatar->ring());

    QTest::mouseClick(avatar, Qt::LeftButton);
    ASSERT_TRUE(host->bar->accountMenuShown());
    AccountMenu *menu = host->bar->accountMenu();
    // While the menu is open the bar's avatar shows its ring; the menu's own header avatar does
    // not.
    EXPECT_TRUE(avatar->ring());
    EXPECT_FALSE(menu->headerAvatar()->ring());
    EXPECT_EQ(menu->findChild<QLabel *>(QStringLiteral("accountName"))->text(), QStringLiteral("Mara Quinn"));
    EXPECT_EQ(menu->findChild<QLabel *>(QStringLiteral("accountCompany"))->text(),
              QStringLiteral("Quinn Studio"));
    // The panel sits 18 in from the host's right edge, 250 wide, at y 70, keeping its own height.
    EXPECT_EQ(menu->panel()->geometry(), QRect(1296 - 18 - 250, 70, 250, menu->panel()->height()));

    // Each command performs its action and closes the menu, which also clears the avatar ring.
    QTest::mouseClick(menu->settingsCommand(), Qt::LeftButton);
    EXPECT_EQ(store->section(), Section::settings);
    EXPECT_FALSE(host->bar->accountMenuShown());
    EXPECT_FALSE(avatar->ring());

    QTest::mouseClick(avatar, Qt::LeftButton);
    QTest::mouseClick(host->bar->accountMenu()->reportsCommand(), Qt::LeftButton);
    ASSERT_TRUE(store->sheet().has_value());
    EXPECT_EQ(store->sheet()->id(), QStringLiteral("reports"));
    EXPECT_FALSE(host->bar->accountMenuShown());

    // A click on the backdrop, even over the avatar, closes the menu.
    QTest::mouseClick(avatar, Qt::LeftButton);
    // The menu is fetched again because closing removes it; the click is aimed at the avatar's
    // centre mapped into host coordinates.
    menu = host->bar->accountMenu();
    QTest::mouseClick(menu, Qt::LeftButton, {}, avatar->mapTo(&host->window, avatar->rect().center()));
    EXPECT_FALSE(host->bar->accountMenuShown());

    // Sign-out is exercised only once logged in, and it logs the store out.
    store->setLoggedIn(true);
    QTest::mouseClick(avatar, Qt::LeftButton);
    QTest::mouseClick(host->bar->accountMenu()->signOutCommand(), Qt::LeftButton);
    EXPECT_FALSE(store->loggedIn());
    EXPECT_FALSE(host->bar->accountMenuShown());
}

TEST_F(BarsTest, BrandIsTheWordmarkOrTheWorkspaceLogo)
{
    auto host = commandBar();
    EXPECT_NE(qobject_cast<NelkaWordmark *>(host->bar->brandSlot()), nullptr);
    EXPECT_EQ(host->bar->logoBlock(), nullptr);

    // A decodable logo replaces the wordmark with a logo block in a 180-wide slot; adding a logo
    // name widens the slot to 300.
    DataStoreTestAccess::mutate(*store, [](AppData &data) { data.settings.logoData = pngBytes(); });
    EXPECT_EQ(host->bar->brandSlot()->width(), 180);
    ASSERT_NE(host->bar->logoBlock(), nullptr);
    DataStoreTestAccess::mutate(
        *store, [](AppData &data) { data.settings.logoName = QStringLiteral("Quinn Studio"); });
    EXPECT_EQ(host->bar->brandSlot()->width(), 300);

    // An unreadable logo keeps the place but draws nothing, not even the wordmark.
    DataStoreTestAccess::mutate(*store,
                                [](AppData &data) { data.settings.logoData = QByteArray("not an image"); });
    EXPECT_EQ(host->bar->logoBlock(), nullptr);
    EXPECT_EQ(qobject_cast<NelkaWordmark *>(host->bar->brandSlot()), nullptr);
    EXPECT_EQ(host->bar->brandSlot()->width(), 300);

    // Snapshot images are written only when KESTOVA_SNAPSHOT_DIR is set, so normal runs skip this
    // extra setup.
    if (const QString dir = qEnvironmentVariable("KESTOVA_SNAPSHOT_DIR"); !dir.isEmpty()) {
        DataStoreTestAccess::mutate(*store, [](AppData &data) {
            data.settings.logoData.reset();
            data.settings.name = QStringLiteral("Mara Quinn");
            PendingDuplicate dup;
            dup.importId = QStringLiteral("imp-1");
            data.pendingDuplicates.append(dup);
            data.txns = {dated(QStringLiteral("2025-03-02"))};
        });
        store->setSelectedMonth(QStringLiteral("2025-11"));
        NavigationBar nav(*store);
        nav.resize(1140, nav.sizeHint().height());
        nav.show();
        QCoreApplication::processEvents();
        host->bar->grab().save(dir + QStringLiteral("/command-bar.png"));
        nav.grab().save(dir + QStringLiteral("/navigation-bar.png"));
    }

    EXPECT_EQ(CommandBar::logoInset(1296), 78);
    EXPECT_EQ(CommandBar::logoInset(1500), 180);
    EXPECT_EQ(CommandBar::logoInset(1000), 78);
}

TEST_F(BarsTest, ShellCarriesBothBarsAndTheMenuCoversIt)
{
    DataStoreTestAccess::mutate(*store,
                                [](AppData &data) { data.settings.name = QStringLiteral("Mara Quinn"); });
    store->setLoggedIn(true);
    AppShell shell(*store);
    shell.resize(1280, 860);
    shell.show();
    QCoreApplication::processEvents();
    ASSERT_NE(shell.commandBarContent(), nullptr);
    ASSERT_NE(shell.navigationBarContent(), nullptr);
    EXPECT_EQ(shell.commandBarContent()->height(), CommandBar::barHeight);
    EXPECT_EQ(shell.navigationBarContent()->tabs().size(), 8);
    EXPECT_EQ(shell.navigationBarContent()->width(), 1180 - 40);

    QTest::mouseClick(shell.navigationBarContent()->tab(Section::budgets), Qt::LeftButton);
    EXPECT_EQ(store->section(), Section::budgets);
    QTest::keyClicks(shell.commandBarContent()->searchField()->lineEdit(), QStringLiteral("fuel"));
    EXPECT_EQ(store->section(), Section::transactions);

    QTest::mouseClick(shell.commandBarContent()->avatarButton(), Qt::LeftButton);
    AccountMenu *menu = shell.commandBarContent()->accountMenu();
    ASSERT_NE(menu, nullptr);
    // The account menu is parented to the shell and covers its whole rect, so it lies over both
    // bars.
    EXPECT_EQ(menu->parentWidget(), &shell);
    EXPECT_EQ(menu->geometry(), shell.rect());
    store->showToast(QStringLiteral("Saved"));
    if (const QString dir = qEnvironmentVariable("KESTOVA_SNAPSHOT_DIR"); !dir.isEmpty())
        shell.grab().save(dir + QStringLiteral("/shell-with-menu.png"));
    QTest::mouseClick(menu->settingsCommand(), Qt::LeftButton);
    EXPECT_EQ(store->section(), Section::settings);
    // Closing through a command removes the menu, so the accessor returns null.
    EXPECT_EQ(shell.commandBarContent()->accountMenu(), nullptr);
}
