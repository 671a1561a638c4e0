/*
 * Drives the vendors screen inside a ShellColumn. It checks the empty and populated states and the
 * grid's column layout, keyboard flows for adding, filtering by chip, opening a card and using the
 * card menu, and that a very large list adds no widgets and repaints only the cards in view.
 * plantSample plants six vendors of five types with matching transactions and invoices; plantMany
 * plants a given number of plain vendors with cycling types.
 */
#include "VendorsTestSupport.h"

#include "common/ReviewScreenshot.h"

#include "kestova/screens/vendors/VendorCardDelegate.h"
#include "kestova/screens/vendors/VendorsView.h"

#include <QAbstractButton>
#include <QImage>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

namespace kestova::test {
namespace {

class VendorsViewTest : public VendorsTest {
protected:
    void plantSample()
    {
        plant([](AppData &d) {
            // Acme and Harbor Supply are the two Vendor-type cards; Beta Labs is the only client,
            // which the chip test relies on as "Client (1)".
            Vendor acme = vendor("v-1", "Acme Hardware Supply");
            acme.details->email = QStringLiteral("orders@acme.example");
            acme.details->phone = QStringLiteral("(555) 010-2000");
            Vendor beta = vendor("v-2", "Beta Labs", Type::Client);
            beta.details->address = QStringLiteral("12 Harbor Road, Portland, OR");
            Vendor figma = vendor("v-3", "Figma", Type::Subscription);
            Vendor pat = vendor("v-4", "Pat Rivera Carpentry and Renovation Services of Greater Portland",
                                Type::Contractor);
            pat.details->phone = QStringLiteral("555.010.3000");
            d.vendors = {acme,
                         beta,
                         figma,
                         pat,
                         vendor("v-5", "Corner Deli", Type::Other),
                         vendor("v-6", "Harbor Supply")};
            d.txns = {txn("t-1", "Acme Hardware", -1234.5),
                      txn("t-2", "ACME HARDWARE SUPPLY", -86.2),
                      txn("t-3", "Figma", -45),
                      txn("t-4", "Figma", -45),
                      txn("t-5", "Pat Rivera", -860),
                      txn("t-6", "Corner Deli", -12.4)};
            d.invoices = {invoice("i-1", "Beta Labs", Invoice::Status::Paid, 4200),
                          invoice("i-2", "Beta Labs", Invoice::Status::Sent, 1800)};
        });
    }
    void plantMany(int count)
    {
        plant([count](AppData &d) {
            d.vendors.clear();
            // Type(i % 5) cycles through the first five type values in turn.
            for (int i = 0; i < count; ++i)
                d.vendors.append(
                    vendor(QStringLiteral("v-%1").arg(i), QStringLiteral("Vendor %1").arg(i), Type(i % 5)));
        });
    }
};

TEST_F(VendorsViewTest, ShowsCardsAndTheEmptyStateForReview)
{
    {
        auto *view = new VendorsView(*store);
        ShellColumn shell(view);
        shell.show(reviewLarge);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell.area));
        EXPECT_TRUE(view->emptyState()->isVisible());
        EXPECT_FALSE(view->grid()->isVisible());
        ASSERT_EQ(view->chipButtons().size(), 1);
        EXPECT_EQ(view->chipButtons().first()->text(), "All (0)");
        writeReviewScreenshot(&shell.area, QStringLiteral("vendors-empty"), reviewLarge);
    }
    plantSample();
    auto *view = new VendorsView(*store);
    ShellColumn shell(view);
    shell.show(reviewLarge);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell.area));
    EXPECT_FALSE(view->emptyState()->isVisible());
    // One row for each of the six planted vendors.
    EXPECT_EQ(view->grid()->model()->rowCount(), 6);
    // Columns of at least 280 across the grid's width.
    const VendorCardDelegate *delegate = view->grid()->cardDelegate();
    EXPECT_GE(delegate->columns(), 3);
    // The gap is taken off the cell width before comparing with the minimum column width, allowing
    // 16 less.
    EXPECT_GE(delegate->cell().width() - VendorCardDelegate::gap, VendorCardDelegate::minColumnWidth - 16);
    writeReviewScreenshots(&shell.area, QStringLiteral("vendors"));
    // The screen fits the shell's viewport: the grid scrolls, not the shell.
    EXPECT_LE(shell.area.widget()->height(), shell.area.viewport()->height());
}

TEST_F(VendorsViewTest, KeyboardAddsFiltersOpensAndUsesTheCardMenu)
{
    plantSample();
    auto *view = new VendorsView(*store);
    ShellColumn shell(view);
    shell.show(reviewSmall);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell.area));

    view->addButton()->setFocus();
    QTest::keyClick(view->addButton(), Qt::Key_Space);
    // The button's click runs through the event loop, so drain is needed before the sheet is set.
    drain();
    ASSERT_TRUE(store->sheet());
    EXPECT_EQ(store->sheet()->kind(), AppSheet::Kind::vendorNew);
    store->setSheet(std::nullopt);

    // Tab from the button reaches the chips; Return picks one.
    QTest::keyClick(view->addButton(), Qt::Key_Tab);
    QAbstractButton *all = view->chipButtons().at(0);
    EXPECT_TRUE(all->hasFocus());
    QAbstractButton *client = nullptr;
    for (QAbstractButton *chip : view->chipButtons())
        client = chip->text() == "Client (1)" ? chip : client;
    ASSERT_TRUE(client);
    client->setFocus();
    QTest::keyClick(client, Qt::Key_Return);
    EXPECT_EQ(view->model().shownCount(), 1);
    all->setFocus();
    QTest::keyClick(all, Qt::Key_Return);
    EXPECT_EQ(view->model().shownCount(), 6);

    // Arrows move between cards; Return opens the current one.
    VendorCardGrid *grid = view->grid();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 0));
    QTest::keyClick(grid, Qt::Key_Right);
    // The card's id is kept so the detail and edit sheets can be checked against the same card.
    const QString second = grid->currentIndex().data(VendorCardList::IdRole).toString();
    EXPECT_EQ(grid->currentIndex().row(), 1);
    QTest::keyClick(grid, Qt::Key_Return);
    drain();
    ASSERT_TRUE(store->sheet());
    EXPECT_EQ(store->sheet()->kind(), AppSheet::Kind::vendorDetail);
    EXPECT_EQ(store->sheet()->vendor()->id, second);
    store->setSheet(std::nullopt);

    // The menu key opens the card's menu: Edit Contact, Merge with…, Remove.
    QTest::keyClick(grid, Qt::Key_Menu);
    // The menu is kept by the view, so the test can inspect and trigger its actions.
    QMenu *menu = view->cardMenu();
    ASSERT_TRUE(menu);
    QStringList texts;
    for (QAction *a : menu->actions())
        texts.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts, (QStringList{"Edit Contact", "Merge with\u2026", "-", "Remove"}));
    EXPECT_EQ(menu->actions().at(1)->toolTip(), VendorsModel::mergeTip);
    {
        // "Remove" is written in the destructive red, "Edit Contact" is not.
        const QImage drawn = menu->grab().toImage();
        // Scans the action's row to the right of an icon area taken as row height plus 8. A pixel
        // counts as red when red is above 180 and green and blue are below 120.
        const auto reddish = [&](QAction *action) {
            const QRect row = menu->actionGeometry(action);
            const int iconEnd = row.left() + row.height() + 8;
            for (int y = row.top(); y <= row.bottom(); ++y) {
                for (int x = iconEnd; x <= row.right(); ++x) {
                    // Widget coordinates are scaled to image pixels, since the grab can be larger
                    // than the widget at a device pixel ratio above 1.
                    const QColor c = drawn.pixelColor(x * drawn.width() / menu->width(),
                                                      y * drawn.height() / menu->height());
                    if (c.red() > 180 && c.green() < 120 && c.blue() < 120)
                        return true;
                }
            }
            return false;
        };
        EXPECT_TRUE(reddish(menu->actions().at(3)));
        EXPECT_FALSE(reddish(menu->actions().at(0)));
    }
    // The action is triggered directly, and the menu is closed by hand before the next step opens
    // another.
    menu->actions().at(0)->trigger();
    drain();
    ASSERT_TRUE(store->sheet());
    EXPECT_EQ(store->sheet()->kind(), AppSheet::Kind::vendorEdit);
    EXPECT_EQ(store->sheet()->vendor()->id, second);
    menu->close();
    store->setSheet(std::nullopt);

    // Shift+F10 opens the same menu as the menu key.
    QTest::keyClick(grid, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(view->cardMenu());
    view->cardMenu()->actions().at(3)->trigger();
    drain();
    // Remove from the card menu takes effect at once, leaving five of the six cards.
    EXPECT_EQ(store->data().vendors.size(), 5);
    EXPECT_EQ(store->toast(), "Contact removed");
}

TEST_F(VendorsViewTest, TenThousandVendorsNeedNoMoreWidgetsAndAScrollPaintsOnlyVisibleCards)
{
    // The 10-vendor view sets the baseline count of child widgets.
    plantMany(10);
    qsizetype fewWidgets = 0;
    {
        auto *view = new VendorsView(*store);
        ShellColumn shell(view);
        shell.show(reviewLarge);
        fewWidgets = view->findChildren<QWidget *>().size();
    }
    plantMany(10'000);
    auto *view = new VendorsView(*store);
    ShellColumn shell(view);
    shell.show(reviewLarge);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell.area));
    // With 10,000 cards the widget count is unchanged, so cards are painted by the delegate, not
    // built as widgets.
    EXPECT_EQ(view->findChildren<QWidget *>().size(), fewWidgets);

    VendorCardGrid *grid = view->grid();
    // A full paint happens before the baseline is read, so only the scroll's paints are counted.
    grid->viewport()->repaint();
    const VendorCardDelegate *delegate = grid->cardDelegate();
    // Two extra rows allow for partly visible rows at the top and bottom.
    const int visibleRows = grid->viewport()->height() / delegate->cell().height() + 2;
    const int visibleCards = visibleRows * delegate->columns();
    const int before = delegate->paintCount();
    grid->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    grid->viewport()->repaint();
    const int painted = delegate->paintCount() - before;
    EXPECT_GT(painted, 0);
    EXPECT_LE(painted, 2 * visibleCards); // the scroll's own paint and the repaint
}

} // namespace
} // namespace kestova::test
