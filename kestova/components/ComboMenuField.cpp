/*
 * Implements a captioned selection field with two modes switched by m_isCustom. One mode is a menu
 * button listing the options plus a trailing custom entry; the other is an inline line edit with
 * confirm and cancel buttons. rebuild refills the menu from m_options and m_selection and then
 * calls render. render only shows the right mode, enables confirm while the trimmed text is
 * non-empty, and points the focus proxy at the visible control. Committing a custom value appends
 * it if new and selects it; cancelling returns to the menu.
 */
#include "kestova/components/ComboMenuField.h"

#include "kestova/components/ControlLook.h"
#include "kestova/components/FieldBox.h"
#include "kestova/components/MenuButton.h"
#include "kestova/metrics/MoneyInput.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"
#include "kestova/ui/theme/Theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestova {

namespace {

// A 26 × 26 round icon button.
class RoundButton : public QToolButton {
public:
    RoundButton(const QString &symbol, QColor fill, QColor ink, QWidget *parent)
        : QToolButton(parent), m_symbol(symbol), m_fill(fill), m_ink(ink)
    {
        setFixedSize(26, 26);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Keys that ControlLook::clickOnReturn handles stop here; every other key goes to
        // QToolButton.
        if (!ControlLook::clickOnReturn(*this, event))
            QToolButton::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        ControlLook::dimIfDisabled(p, *this);
        p.setPen(Qt::NoPen);
        p.setBrush(m_fill);
        p.drawEllipse(QRectF(rect()));
        const QPixmap pix = IconRegistry::pixmap(m_symbol, m_ink, 11, devicePixelRatioF());
        // Centres the 11-pixel icon in the 26-pixel circle with an offset of (26 − 11) / 2 = 7
        // whole pixels.
        p.drawPixmap(QPoint((width() - 11) / 2, (height() - 11) / 2), pix);
        if (hasFocus())
            ControlLook::paintFocusRing(p, QRectF(rect()), -1);
    }

private:
    QString m_symbol;
    QColor m_fill;
    QColor m_ink;
};

// The inline field's box: white, radius 10, a 1-pixel accent border at 40 %.
class CustomRow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor border = Theme::current().accentColor();
        border.setAlphaF(0.4);
        p.setPen(QPen(border, 1));
        p.setBrush(Palette::surface());
        // The half-pixel inset and a radius 0.5 smaller keep the 1-pixel border's outer edge on
        // FieldBox's radius.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), FieldBox::radius - 0.5,
                          FieldBox::radius - 0.5);
    }
};

} // namespace

ComboMenuField::ComboMenuField(const QString &label, const QStringList &options, const QString &selection,
                               QWidget *parent)
    : QWidget(parent), m_options(options), m_selection(selection)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(FieldBox::captionSpacing);
    m_caption = FieldBox::makeCaption(label, this);
    layout->addWidget(m_caption);
    m_button = new MenuButton(MenuButton::Look::boxedWithChevron, this);
    m_button->setAccessibleName(label);
    layout->addWidget(m_button);

    m_customRow = new CustomRow(this);
    auto *row = new QHBoxLayout(m_customRow);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(6);
    m_input = new QLineEdit(m_customRow);
    m_input->setObjectName(QStringLiteral("comboCustomInput"));
    m_input->setPlaceholderText(QStringLiteral("Enter custom\u2026"));
    m_input->setFrame(false);
    m_input->setFont(FieldBox::valueFont());
    // The background is transparent so that CustomRow's painted box shows through the frameless
    // edit.
    m_input->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: #1b1f27; }"));
    // Key presses on the edit pass through eventFilter first, where Return, Enter and Escape are
    // taken.
    m_input->installEventFilter(this);
    row->addWidget(m_input, 1);
    m_confirm = new RoundButton(QStringLiteral("checkmark"), Theme::current().accentTint(),
                                Theme::current().accentTextColor(), m_customRow);
    m_confirm->setAccessibleName(QStringLiteral("Use this value"));
    m_cancel =
        new RoundButton(QStringLiteral("xmark"), Palette::canvas(), Palette::inkSecondary(), m_customRow);
    m_cancel->setAccessibleName(QStringLiteral("Cancel custom value"));
    row->addWidget(m_confirm);
    row->addWidget(m_cancel);
    layout->addWidget(m_customRow);

    // Each text change re-runs render, so the confirm button is enabled exactly while the trimmed
    // text is non-empty.
    connect(m_input, &QLineEdit::textChanged, this, &ComboMenuField::render);
    connect(m_confirm, &QAbstractButton::clicked, this, [this] { commitCustomValue(); });
    connect(m_cancel, &QAbstractButton::clicked, this, &ComboMenuField::cancelCustomValue);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // This is the initial proxy; render moves it to the input while the field is in custom mode.
    setFocusProxy(m_button);
    rebuild();
}

QString ComboMenuField::label() const
{
    return m_caption->text();
}

void ComboMenuField::setOptions(const QStringList &options)
{
    m_options = options;
    rebuild();
}

void ComboMenuField::setSelection(const QString &selection)
{
    m_selection = selection;
    rebuild();
}

QString ComboMenuField::customText() const
{
    return m_input->text();
}

void ComboMenuField::setCustomText(const QString &text)
{
    m_input->setText(text);
}

void ComboMenuField::beginCustomValue()
{
    // Clearing first makes each custom entry start empty. render must run before setFocus because
    // a hidden widget does not take focus until it is shown.
    m_input->clear();
    m_isCustom = true;
    render();
    m_input->setFocus(Qt::OtherFocusReason);
}

bool ComboMenuField::commitCustomValue()
{
    const QString value = trimmedBlanks(m_input->text());
    // Blank input leaves the field in custom mode and returns false without emitting anything.
    if (value.isEmpty())
        return false;
    // A value already in the list is only selected: no second copy is added and optionsChanged is
    // not emitted.
    if (!m_options.contains(value)) {
        m_options.append(value);
        emit optionsChanged(m_options);
    }
    m_selection = value;
    m_isCustom = false;
    rebuild();
    m_button->setFocus(Qt::OtherFocusReason);
    // Emitted after rebuild, so listeners see the button already showing the value; it fires even
    // when the value was already selected.
    emit selectionChanged(m_selection);
    return true;
}

void ComboMenuField::cancelCustomValue()
{
    m_isCustom = false;
    m_input->clear();
    // Shows the menu button again before it takes focus, which it cannot do while hidden.
    render();
    m_button->setFocus(Qt::OtherFocusReason);
}

void ComboMenuField::rebuild()
{
    QStringList items = m_options;
    // The custom entry always comes last, at index m_options.size(); the callback uses that index
    // to tell it apart from a real option.
    items.append(customItem);
    m_button->setText(m_selection);
    // The current index is −1 when the selection is not among the options.
    m_button->setItems(items, int(m_options.indexOf(m_selection)), [this](int index) {
        if (index == int(m_options.size())) {
            beginCustomValue();
            return;
        }
        // Rejects negative indexes; the custom index was already handled above.
        if (index < 0 || index > int(m_options.size()))
            return;
        m_selection = m_options.at(index);
        // Rebuilding after a pick updates the button text and the current item before
        // selectionChanged is emitted.
        rebuild();
        emit selectionChanged(m_selection);
    });
    const QList<QAction *> actions = m_button->menu()->actions();
    // Puts a separator before the last action, setting the custom entry apart from the real
    // options.
    if (!actions.isEmpty())
        m_button->menu()->insertSeparator(actions.last());
    m_button->updateGeometry();
    render();
}

void ComboMenuField::render()
{
    m_button->setVisible(!m_isCustom);
    m_customRow->setVisible(m_isCustom);
    m_confirm->setEnabled(!trimmedBlanks(m_input->text()).isEmpty());
    // Focus given to the field lands on whichever control is visible.
    setFocusProxy(m_isCustom ? static_cast<QWidget *>(m_input) : m_button);
}

bool ComboMenuField::eventFilter(QObject *watched, QEvent *event)
{
    // Return commits in the inline field (and never reaches the sheet's
    // save); Escape leaves it without closing the sheet.
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            commitCustomValue();
            return true;
        }
        if (key == Qt::Key_Escape) {
            cancelCustomValue();
            return true;
        }
    }
    // Every other event, including keys other than Return, Enter and Escape, passes on unchanged.
    return QWidget::eventFilter(watched, event);
}

} // namespace kestova
