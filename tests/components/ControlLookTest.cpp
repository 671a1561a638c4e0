/*
 * Checks that every reachable kit control shows a focus ring and fades when disabled, and that
 * each kit button activates from the keyboard. The first test grabs each control three times:
 * idle, focused and disabled. It compares the grabs with changed, which counts differing pixels,
 * with ink, which sums darkness over white, and with countNear from the kit's test support. A
 * spare line edit holds the focus between cases, so each control starts unfocused. The second test
 * sends Space, Return, keypad Enter and Ctrl+Return to each button and counts its clicked signals.
 */
#include "KitSupport.h"
#include "common/ReviewScreenshot.h"

#include "kestova/components/ControlLook.h"
#include "kestova/components/EditorChrome.h"
#include "kestova/components/FieldBox.h"
#include "kestova/components/FilterPill.h"
#include "kestova/components/LabeledField.h"
#include "kestova/components/LinkButton.h"
#include "kestova/components/MenuButton.h"
#include "kestova/components/SheetCloseButton.h"
#include "kestova/components/StyledButton.h"
#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Theme.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kestova;
using namespace kestova::test;

namespace {

// How many pixels differ between two pictures of one widget.
int changed(const QImage &a, const QImage &b)
{
    // Only the area the two images share is compared, so a size mismatch does not read outside
    // either image.
    int count = 0;
    for (int y = 0; y < qMin(a.height(), b.height()); ++y) {
        for (int x = 0; x < qMin(a.width(), b.width()); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    }
    return count;
}

// How much is drawn over white: the sum of every pixel's darkness.
qint64 ink(const QImage &image)
{
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A white pixel adds 0 and a black pixel adds 765 (3 * 255), so the sum grows with
            // everything drawn over the white window.
            sum += 3 * 255 - c.red() - c.green() - c.blue();
        }
    }
    return sum;
}

} // namespace

// Every control of the kit a user can reach: focus shows as the accent ring,
// and a disabled control is drawn visibly fainter.
TEST(ControlLook, FocusShowsTheRingAndDisabledControlsFade)
{
    // A distinctive accent lets countNear tell ring pixels apart from the rest of the drawing.
    const QString accentHex = QStringLiteral("#c0307a");
    Theme::current().setManualAccent(accentHex);
    const QColor accent = colorFromHex(accentHex);

    QWidget window;
    QPalette white = window.palette();
    white.setColor(QPalette::Window, Qt::white);
    window.setPalette(white);
    // A white, filled background lets ink() measure each control against white.
    window.setAutoFillBackground(true);
    auto *column = new QVBoxLayout(&window);
    // This line edit takes the focus between cases, so every control is grabbed from the same
    // unfocused state.
    auto *elsewhere = new QLineEdit(&window);
    column->addWidget(elsewhere);
    auto *boxed = new MenuButton(MenuButton::Look::boxedWithChevron, &window);
    boxed->setText(QStringLiteral("Monthly"));
    auto *input = new QLineEdit(QStringLiteral("Blue Bottle"));
    auto *field = new LabeledField(QStringLiteral("Merchant"), input, &window);
    EditorChrome::Options options;
    options.title = QStringLiteral("Edit invoice");
    options.saveLabel = QStringLiteral("Save");
    options.deleteLabel = QStringLiteral("Delete invoice");
    options.onDelete = [] {};
    auto *chrome = new EditorChrome(options, new QLabel(QStringLiteral("form")), &window);

    struct Case {
        const char *name;
        QWidget *control;
        QWidget *painted; // where the look shows
    };
    // The text field's look shows on its field box, not on the bare line edit, so that case grabs
    // field->box().
    const std::vector<Case> cases{
        {"accent button", StyledButton::accent(QStringLiteral("Save"), false, &window), nullptr},
        {"secondary button", StyledButton::secondary(QStringLiteral("Cancel"), false, &window), nullptr},
        {"destructive button", StyledButton::destructive(QStringLiteral("Delete"), &window), nullptr},
        {"menu field", boxed, nullptr},
        {"text field", input, field->box()},
        {"editor close", chrome->closeButton(), nullptr},
        {"editor delete", chrome->deleteButton(), nullptr},
    };
    // Controls with a separate painted widget already sit inside the labelled field or the editor
    // chrome, which are added after this loop.
    for (const Case &c : cases) {
        if (!c.painted)
            column->addWidget(c.control);
    }
    column->addWidget(field);
    column->addWidget(chrome);
    window.show();
    // Keyboard focus only takes effect in the active window. Without this the hasFocus assertion
    // below could fail.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget *painted = c.painted ? c.painted : c.control;
        elsewhere->setFocus(Qt::TabFocusReason);
        const QImage idle = painted->grab().toImage();
        EXPECT_TRUE(c.control->focusPolicy() & Qt::TabFocus);
        c.control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(c.control->hasFocus());
        const QImage focused = painted->grab().toImage();
        // A ring all round: at least the control's outline changes; in the
        // accent colour except on the accent button, where its white line shows.
        EXPECT_GT(changed(focused, idle), painted->width() + painted->height());
        if (c.control != cases[0].control) {
            // The accent button is case 0 and is skipped, since its ring is not drawn in the
            // accent. Every other control must gain more than 20 pixels near the accent.
            EXPECT_GT(countNear(focused, accent, 40), countNear(idle, accent, 40) + 20);
        }

        elsewhere->setFocus(Qt::TabFocusReason);
        c.control->setEnabled(false);
        const QImage disabled = painted->grab().toImage();
        // The disabled control must draw less than three quarters of its idle ink.
        EXPECT_LT(ink(disabled), ink(idle) * 0.75);
        // Re-enabling the control leaves the window as it was for the next case.
        c.control->setEnabled(true);
    }

    // Focus on a disabled-looking accent button, for review.
    cases[0].control->setFocus(Qt::TabFocusReason);
    // The picture then shows the focused accent button next to the disabled secondary button.
    cases[1].control->setEnabled(false);
    writeReviewScreenshot(&window, QStringLiteral("kit-focus-and-disabled"));
    // The accent is set back to the default for later tests.
    Theme::current().setManualAccent(std::nullopt);
}

TEST(ControlLook, EveryKitButtonPressesOnReturnAndEnterAsOnSpace)
{
    // Outside a dialog, where a push button would take no Return by itself
    // ("Add transaction" on a screen).
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *menu = new MenuButton(MenuButton::Look::boxedWithChevron, &window);
    // With items, the MenuButton opens a menu when pressed. This is why each key press below is
    // followed by hiding that menu.
    menu->setItems({QStringLiteral("Draft"), QStringLiteral("Sent")}, 0, [](int) {});
    const QList<QAbstractButton *> buttons{
        StyledButton::accent(QStringLiteral("Add transaction"), false, &window),
        StyledButton::secondary(QStringLiteral("Cancel"), false, &window),
        new SheetCloseButton(32, 9, Qt::white, &window),
        new FilterPill(QStringLiteral("Review"), false, &window),
        new LinkButton(QStringLiteral("About Kestova"), 12.5, &window),
        menu,
    };
    for (QAbstractButton *button : buttons)
        column->addWidget(button);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (QAbstractButton *button : buttons) {
        SCOPED_TRACE(button->metaObject()->className());
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        // With a modifier Return is someone else's shortcut.
        const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Space, Qt::NoModifier},
                                                                  {Qt::Key_Return, Qt::NoModifier},
                                                                  {Qt::Key_Enter, Qt::KeypadModifier},
                                                                  {Qt::Key_Return, Qt::ControlModifier}};
        // Of the four key presses, only Ctrl+Return must not click, so three clicks are expected
        // for each button.
        for (const auto &[key, modifiers] : keys) {
            // The focus is set again before each key, because a press can move it. For the menu
            // button, for example, the press opens its menu.
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, key, modifiers);
            // Closing the menu button's menu after every press puts the next key back on the
            // button under test.
            menu->menu()->hide();
        }
        EXPECT_EQ(clicks.count(), 3);
    }
}
