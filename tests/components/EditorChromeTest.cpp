/*
 * Tests EditorChrome, the frame for editor sheets: a title, a close button, a bottom bar of
 * Delete, Cancel and Save, and a scrolling form area. The Options fields (title, labels,
 * callbacks, size limits, side panel) decide what is built. Each test builds Options through the
 * options() helper, whose callbacks count calls in a Calls struct. The button calls are then
 * checked against those counts. Layout is checked after the shared render() helper has laid the
 * chrome out at a given size.
 */
#include "KitSupport.h"

#include "kestova/components/EditorChrome.h"
#include "kestova/components/StyledButton.h"
#include "kestova/ui/theme/Palette.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

using namespace kestova;
using namespace kestova::test;

namespace {

// Counters for how often each editor callback runs. The callbacks capture the struct by reference,
// so it must outlive the chrome that holds them.
struct Calls {
    int cancel = 0;
    int save = 0;
    int remove = 0;
};

// A delete button needs both a label and an action. deleteLabel and withDelete let tests leave out
// either one.
EditorChrome::Options options(Calls &calls, std::optional<QString> deleteLabel, bool withDelete = true)
{
    EditorChrome::Options o;
    o.title = QStringLiteral("Edit invoice");
    o.saveLabel = QStringLiteral("Save invoice");
    o.deleteLabel = std::move(deleteLabel);
    o.onCancel = [&calls] { ++calls.cancel; };
    o.onSave = [&calls] { ++calls.save; };
    if (withDelete)
        o.onDelete = [&calls] { ++calls.remove; };
    return o;
}

// Finds a message box button by its visible text, or gives nullptr when no button matches.
QAbstractButton *messageButton(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

TEST(EditorChrome, ButtonsOnlyCallTheEditorsActions)
{
    Calls calls;
    EditorChrome chrome(options(calls, QStringLiteral("Delete invoice")), new QLabel(QStringLiteral("form")));
    const QImage image = render(chrome, QSize(560, 420));
    EXPECT_FALSE(isBlank(image));
    EXPECT_EQ(chrome.findChild<QLabel *>(QStringLiteral("editorTitle"))->text(),
              QStringLiteral("Edit invoice"));
    EXPECT_EQ(chrome.cancelButton()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(chrome.cancelButton()->style(), StyledButton::Style::secondary);
    EXPECT_EQ(chrome.saveButton()->style(), StyledButton::Style::accent);
    EXPECT_EQ(chrome.saveButton()->text(), QStringLiteral("Save invoice"));
    ASSERT_NE(chrome.deleteButton(), nullptr);
    EXPECT_EQ(chrome.deleteButton()->text(), QStringLiteral("Delete invoice"));
    // Delete and Cancel sit at the leading end, save alone at the trailing end.
    EXPECT_LT(chrome.deleteButton()->x(), chrome.cancelButton()->x());
    // The bar's side margins are 24 pixels. In a 560-wide chrome, Delete starts at x 24 and Save's
    // right edge is at 560 - 24 - 1 = 535, because QRect's right is inclusive.
    EXPECT_EQ(chrome.deleteButton()->x(), 24);
    EXPECT_EQ(chrome.saveButton()->geometry().right(), 560 - 24 - 1);
    // The close button is square, 32x32.
    EXPECT_EQ(chrome.closeButton()->size(), QSize(32, 32));

    QTest::mouseClick(chrome.closeButton(), Qt::LeftButton);
    QTest::mouseClick(chrome.cancelButton(), Qt::LeftButton);
    QTest::mouseClick(chrome.saveButton(), Qt::LeftButton);
    // Both the close button and Cancel call onCancel, so two clicks give a count of 2. Save runs
    // onSave once, and delete is never run without going through the confirmation.
    EXPECT_EQ(calls.cancel, 2);
    EXPECT_EQ(calls.save, 1);
    EXPECT_EQ(calls.remove, 0);
    // The close glyph and the frame's rules are drawn.
    EXPECT_GT(countNear(image, Palette::line(), 2), 100);
}

TEST(EditorChrome, ReturnInAFieldPressesNoButton)
{
    // Sheets are dialogs, where push buttons would otherwise answer Return.
    Calls calls;
    // A QDialog host matters here, because dialogs give push buttons a default-button role for
    // Return.
    QDialog sheet;
    auto *layout = new QVBoxLayout(&sheet);
    auto *field = new QLineEdit;
    auto *chrome = new EditorChrome(options(calls, QStringLiteral("Delete invoice")), field);
    layout->addWidget(chrome);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    field->setFocus();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(field, key);
    // Processing events lets anything queued by the key presses run before the counts are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls.cancel, 0);
    EXPECT_EQ(calls.save, 0);
    // The sheet is still shown, so Return did not accept or close the dialog.
    EXPECT_TRUE(sheet.isVisible());
}

TEST(EditorChrome, DeleteAsksFirst)
{
    Calls calls;
    EditorChrome chrome(options(calls, QStringLiteral("Delete invoice")), new QLabel(QStringLiteral("form")));
    render(chrome, QSize(560, 420));
    // No confirmation is shown before Delete is pressed.
    EXPECT_FALSE(chrome.showDeleteConfirm());

    // Cancel in the confirmation deletes nothing.
    QTest::mouseClick(chrome.deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(chrome.showDeleteConfirm());
    QMessageBox *box = chrome.deleteConfirmation();
    ASSERT_NE(box, nullptr);
    // The delete label serves as both the confirmation's text and its window title.
    EXPECT_EQ(box->text(), QStringLiteral("Delete invoice"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Delete invoice"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("This cannot be undone."));
    EXPECT_EQ(calls.remove, 0);
    QTest::mouseClick(messageButton(box, QStringLiteral("Cancel")), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(chrome.showDeleteConfirm());
    EXPECT_EQ(calls.remove, 0);
    // Cancelling the confirmation does not run the editor's own onCancel either.
    EXPECT_EQ(calls.cancel, 0);

    // Delete confirms.
    QTest::mouseClick(chrome.deleteButton(), Qt::LeftButton);
    box = chrome.deleteConfirmation();
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(messageButton(box, QStringLiteral("Delete")), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls.remove, 1);
    // After a confirmed delete the confirmation state is cleared.
    EXPECT_FALSE(chrome.showDeleteConfirm());
}

TEST(EditorChrome, NoDeleteWithoutBothLabelAndAction)
{
    Calls calls;
    // labelOnly has a label but no onDelete; actionOnly has onDelete but no label. Neither gets a
    // delete button.
    EditorChrome labelOnly(options(calls, QStringLiteral("Delete budget"), false), nullptr);
    EditorChrome actionOnly(options(calls, std::nullopt, true), nullptr);
    for (EditorChrome *chrome : {&labelOnly, &actionOnly}) {
        EXPECT_EQ(chrome->deleteButton(), nullptr);
        render(*chrome, QSize(520, 400));
        // Without Delete, Cancel moves to the leading margin at x 24.
        EXPECT_EQ(chrome->cancelButton()->x(), 24);
        EXPECT_EQ(chrome->saveButton()->geometry().right(), 520 - 24 - 1);
    }
}

TEST(EditorChrome, SizingRules)
{
    // Only positive minimum sizes are applied; 0 and -1 mean no minimum.
    EXPECT_TRUE(EditorChrome::appliesMinWidth(460));
    EXPECT_FALSE(EditorChrome::appliesMinWidth(0));
    EXPECT_FALSE(EditorChrome::appliesMinWidth(-1));
    EXPECT_TRUE(EditorChrome::appliesMaxWidth(900));
    // A maximum width is applied only when it is finite; infinity and NaN mean no maximum.
    EXPECT_FALSE(EditorChrome::appliesMaxWidth(std::numeric_limits<qreal>::infinity()));
    EXPECT_FALSE(EditorChrome::appliesMaxWidth(std::nan("")));
    EXPECT_TRUE(EditorChrome::appliesMinHeight(360));
    EXPECT_FALSE(EditorChrome::appliesMinHeight(0));

    Calls calls;
    EditorChrome standard(options(calls, std::nullopt), new QLabel(QStringLiteral("x")));
    // With default Options the chrome gets a 460x360 minimum, no maximum width and fitted sizing.
    EXPECT_EQ(standard.minimumWidth(), 460);
    EXPECT_EQ(standard.minimumHeight(), 360);
    EXPECT_EQ(standard.maximumWidth(), QWIDGETSIZE_MAX);
    EXPECT_GE(standard.sizeHint().width(), 460);
    EXPECT_EQ(standard.sizing(), EditorChrome::Sizing::fitted);

    EditorChrome::Options compact = options(calls, std::nullopt);
    // Minimums of zero turn the size floor off entirely.
    compact.minWidth = 0;
    compact.minHeight = 0;
    compact.contentBottomPadding = 10;
    EditorChrome budget(compact, new QLabel(QStringLiteral("x")));
    EXPECT_EQ(budget.minimumWidth(), 0);
    EXPECT_EQ(budget.minimumHeight(), 0);

    EditorChrome::Options paged = options(calls, std::nullopt);
    paged.minWidth = 960;
    paged.maxWidth = 1400;
    // Adding a side panel switches the chrome to page sizing and honours the 1400 maximum width.
    paged.sidePanel = new QLabel(QStringLiteral("receipt"));
    EditorChrome withPanel(paged, new QLabel(QStringLiteral("x")));
    EXPECT_EQ(withPanel.sizing(), EditorChrome::Sizing::page);
    EXPECT_EQ(withPanel.maximumWidth(), 1400);
    render(withPanel, QSize(1000, 500));
    // The side panel is laid out to the right of the form area.
    EXPECT_GT(paged.sidePanel->x(), withPanel.formArea()->geometry().right());
}

TEST(EditorChrome, TallFormScrollsBetweenFixedBars)
{
    Calls calls;
    auto *form = new QLabel(QStringLiteral("tall"));
    // A 2000-pixel form in a 480-pixel chrome has to scroll.
    form->setMinimumHeight(2000);
    EditorChrome chrome(options(calls, QStringLiteral("Delete")), form);
    render(chrome, QSize(500, 480));
    // The form area is shorter than the chrome, gains a positive scroll range, and leaves the save
    // bar on screen.
    EXPECT_LT(chrome.formArea()->height(), 480);
    EXPECT_GT(chrome.formArea()->verticalScrollBar()->maximum(), 0);
    EXPECT_LT(chrome.saveButton()->geometry().bottom(), 480);
    // Inside the scroll area the form starts 22 pixels from the top and 24 from the left.
    EXPECT_EQ(form->geometry().top(), 22);
    EXPECT_EQ(form->geometry().left(), 24);
}
