/*
 * Builds the password dialog for a backup export or import and passes what the user types on to
 * its owner, which keeps the state. Edits go out through passwordEdited and confirmEdited, and the
 * owner sends the result back through showState, which sets the fields, the error and whether the
 * confirm button is enabled. Cancel, Escape and the confirm button only emit signals; none of the
 * handlers here calls accept or reject. Return is dropped in keyPressEvent, so an import confirms
 * by Return only through the password field's own returnPressed.
 */
#include "kestova/screens/settings/BackupPasswordSheet.h"

#include "kestova/components/StyledButton.h"
#include "kestova/screens/settings/SettingsModel.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/Theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kestova {

namespace {

// A masked field whose placeholder is also its accessible name; the accent colour for the focus
// border is read once, when the field is made.
QLineEdit *boxedPasswordField(const QString &placeholder, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    field->setFont(Fonts::text(14));
    field->setTextMargins(12, 10, 12, 10);
    field->setStyleSheet(QStringLiteral("QLineEdit { color: #1b1f27; background: #ffffff; border: 1px solid "
                                        "#dadee7; border-radius: 10px; }"
                                        "QLineEdit:focus { border: 2px solid %1; }")
                             .arg(Theme::current().accentColor().name()));
    return field;
}

// A wrapping label coloured by a CSS colour string; callers that need the text to wrap at a set
// width fix the label's width themselves.
QLabel *sheetText(const QString &text, qreal size, QFont::Weight weight, const char *color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Fonts::text(size, weight));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(color)));
    label->setWordWrap(true);
    return label;
}

} // namespace

BackupPasswordSheet::BackupPasswordSheet(Purpose purpose, QWidget *parent)
    : QDialog(parent), m_purpose(purpose)
{
    const bool exporting = purpose == Purpose::exporting;
    setWindowTitle(exporting ? SettingsModel::exportSheetTitle : SettingsModel::importSheetTitle);
    // Blocks only the parent window, not the whole application.
    setWindowModality(Qt::WindowModal);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    // 400 wide: the texts wrap at the width inside the margins.
    constexpr int textWidth = 400 - 2 * 28;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(16);
    // The dialog takes the layout's size hint, so showing or hiding the error grows or shrinks the
    // sheet.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addWidget(sheetText(windowTitle(), 17, QFont::Bold, "#1b1f27", this));
    QLabel *description =
        sheetText(exporting ? SettingsModel::exportSheetText : SettingsModel::importSheetText, 13,
                  QFont::Normal, "#6a6f7a", this);
    description->setFixedWidth(textWidth);
    column->addWidget(description);
    m_password = boxedPasswordField(QStringLiteral("Password"), this);
    column->addWidget(m_password);
    if (exporting) {
        m_confirm = boxedPasswordField(QStringLiteral("Confirm password"), this);
        column->addWidget(m_confirm);
    }
    m_error = sheetText(QString(), 12, QFont::Normal, "#9a4f30", this);
    // Fixed like the description, so a long message wraps instead of widening the sheet; it stays
    // hidden until showState gets an error.
    m_error->setFixedWidth(textWidth);
    m_error->hide();
    column->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch();
    m_cancel = StyledButton::secondary(QStringLiteral("Cancel"), false, this);
    m_confirmButton =
        StyledButton::accent(exporting ? QStringLiteral("Export") : QStringLiteral("Import"), false, this);
    // Return never presses a button by itself: an export is confirmed only
    // with the button (reached with Tab, pressed with Space or Return), an
    // import also with Return in a filled field.
    for (QPushButton *button : {m_cancel, m_confirmButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        buttons->addWidget(button);
    }
    column->addLayout(buttons);

    // textEdited fires only on the user's edits, not on setText, so showState writing the model's
    // text back does not echo into passwordEdited.
    connect(m_password, &QLineEdit::textEdited, this, &BackupPasswordSheet::passwordEdited);
    if (m_confirm)
        connect(m_confirm, &QLineEdit::textEdited, this, &BackupPasswordSheet::confirmEdited);
    connect(m_cancel, &QPushButton::clicked, this, &BackupPasswordSheet::cancelled);
    connect(m_confirmButton, &QPushButton::clicked, this, &BackupPasswordSheet::confirmed);
    if (!exporting) {
        // Only the import gets this, and it checks only that the field is not empty.
        connect(m_password, &QLineEdit::returnPressed, this, [this] {
            if (!m_password->text().isEmpty())
                emit confirmed();
        });
    }
    m_password->setFocus();
}

void BackupPasswordSheet::showState(const QString &password, const QString &confirm,
                                    const std::optional<QString> &error, bool confirmEnabled)
{
    // Equal text is left alone, because setText moves the cursor to the end and clears undo while
    // the user is typing.
    if (m_password->text() != password)
        m_password->setText(password);
    if (m_confirm && m_confirm->text() != confirm)
        m_confirm->setText(confirm);
    // Visibility follows has_value alone: an error holding an empty string still shows the label,
    // blank.
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    m_confirmButton->setEnabled(confirmEnabled);
}

void BackupPasswordSheet::keyPressEvent(QKeyEvent *event)
{
    // Escape is taken before QDialog's handler, which would reject and close; here the owner
    // decides.
    if (event->key() == Qt::Key_Escape) {
        emit cancelled();
        return;
    }
    // Return and Enter close nothing here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

} // namespace kestova
