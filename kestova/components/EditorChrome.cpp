/*
 * Builds the editor sheet as one vertical column: title bar, rule, scrolling form (with an
 * optional side panel beside it), rule, a hidden notice row, then the footer. Each button only
 * calls its std::function from Options, and an empty function makes it do nothing. The delete
 * button opens one QMessageBox at a time. m_confirm and m_showDeleteConfirm track it until it
 * finishes. sizeHint lets a fitted sheet grow to the full height of its form, within the width and
 * height limits from Options.
 */
#include "kestova/components/EditorChrome.h"
#include "kestova/components/ControlLook.h"
#include "kestova/components/PlainLabel.h"
#include "kestova/components/SheetCloseButton.h"

#include "kestova/components/StyledButton.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace kestova {

namespace {

// A 1-pixel "#e4e7ee" rule across (or down) the sheet.
class Rule : public QWidget {
public:
    Rule(Qt::Orientation orientation, QWidget *parent) : QWidget(parent)
    {
        if (orientation == Qt::Horizontal) {
            setFixedHeight(1);
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        } else {
            setFixedWidth(1);
            setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Palette::line());
    }
};

// A plain text button: the footer's delete action.
class TextButton : public QAbstractButton {
public:
    TextButton(const QString &text, const QColor &color, QWidget *parent)
        : QAbstractButton(parent), m_color(color)
    {
        setText(text);
        setFont(Fonts::text(13.5, QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
        // TabFocus only: a mouse click does not give the button focus, so the ring shows only
        // after keyboard navigation.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        // Room around the text for the focus ring.
        const QFontMetrics metrics(font());
        // The text width + 2, plus 4 on each side for the ring: a 60-pixel text gives a hint 70
        // pixels wide; the height is the font height + 4 + 8.
        return QSize(metrics.horizontalAdvance(text()) + 2 + 2 * ringRoom,
                     metrics.height() + 4 + 2 * ringRoom);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Return or Enter clicks the button; any other key, Space included, goes to the base
        // class.
        if (!ControlLook::clickOnReturn(*this, event))
            QAbstractButton::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        ControlLook::dimIfDisabled(painter, *this);
        painter.setFont(font());
        QColor color = m_color;
        // While the button is held down, the text is drawn at 60% alpha.
        if (isDown())
            color.setAlphaF(0.6f);
        painter.setPen(color);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
        if (hasFocus())
            ControlLook::paintFocusRing(painter, QRectF(rect()), 6);
    }

private:
    static constexpr int ringRoom = 4;
    QColor m_color;
};

} // namespace

void EditorChrome::setNotice(const QString &text)
{
    m_noticeText->setText(text);
    // An empty text hides the whole row, tint included; any other text shows it.
    m_noticeRow->setVisible(!text.isEmpty());
}

QString EditorChrome::notice() const
{
    return m_noticeText->text();
}

QString EditorChrome::deleteMessage()
{
    return QStringLiteral("This cannot be undone.");
}

EditorChrome::EditorChrome(Options options, QWidget *content, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_content(content)
{
    setObjectName(QStringLiteral("editorChrome"));
    // The chrome fills itself with the surface colour. The same palette is given to the form and
    // the scroll viewport below, so no other background shows through.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Palette::surface());
    setPalette(palette);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Title bar.
    auto *titleBar = new QHBoxLayout;
    titleBar->setContentsMargins(24, 18, 24, 18);
    QLabel *title = plainLabel(m_options.title, Fonts::text(17, QFont::Bold), Palette::ink(), this);
    title->setObjectName(QStringLiteral("editorTitle"));
    titleBar->addWidget(title);
    titleBar->addStretch(1);
    m_close = new SheetCloseButton(32, 9, Palette::surface(), this);
    titleBar->addWidget(m_close);
    column->addLayout(titleBar);
    column->addWidget(new Rule(Qt::Horizontal, this));

    // Form area.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("editorForm"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab goes from the title bar straight into the form; the form scrolls to
    // the input that takes focus.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The form has no parent until setWidget, which moves it into the scroll area.
    auto *form = new QWidget;
    form->setAutoFillBackground(true);
    form->setPalette(palette);
    auto *formLayout = new QVBoxLayout(form);
    // The bottom padding is rounded and cannot go below 0: 22.4 gives 22, and -5 gives 0.
    formLayout->setContentsMargins(24, 22, 24,
                                   int(std::lround(qMax<qreal>(0, m_options.contentBottomPadding))));
    formLayout->setSpacing(14);
    // With null content, the form holds only the stretch.
    if (m_content)
        formLayout->addWidget(m_content);
    // The stretch keeps short content at the top when the viewport is taller than the form.
    formLayout->addStretch(1);
    m_scroll->setWidget(form);
    m_scroll->viewport()->setAutoFillBackground(true);
    m_scroll->viewport()->setPalette(palette);

    if (m_options.sidePanel) {
        auto *body = new QHBoxLayout;
        body->setSpacing(0);
        body->addWidget(m_scroll, 1);
        body->addWidget(new Rule(Qt::Vertical, this));
        // Giving the panel the chrome as parent means it is destroyed with the chrome.
        m_options.sidePanel->setParent(this);
        body->addWidget(m_options.sidePanel);
        column->addLayout(body, 1);
    } else {
        column->addWidget(m_scroll, 1);
    }
    column->addWidget(new Rule(Qt::Horizontal, this));

    // Why the last save did not happen, over the buttons that retry it.
    m_noticeRow = new QWidget(this);
    m_noticeRow->setObjectName(QStringLiteral("editorNotice"));
    m_noticeRow->setAutoFillBackground(true);
    QPalette tint = m_noticeRow->palette();
    tint.setColor(QPalette::Window, Palette::warningTint());
    m_noticeRow->setPalette(tint);
    auto *noticeLine = new QHBoxLayout(m_noticeRow);
    noticeLine->setContentsMargins(24, 10, 24, 10);
    noticeLine->setSpacing(8);
    auto *mark = new QLabel(m_noticeRow);
    mark->setPixmap(IconRegistry::pixmap(QStringLiteral("exclamationmark.triangle.fill"),
                                         Palette::warningInk(), 14, devicePixelRatioF()));
    noticeLine->addWidget(mark, 0, Qt::AlignTop);
    m_noticeText =
        plainLabel(QString(), Fonts::text(12.5, QFont::Medium), Palette::warningInk(), m_noticeRow);
    m_noticeText->setWordWrap(true);
    noticeLine->addWidget(m_noticeText, 1);
    // The row stays hidden until setNotice receives non-empty text.
    m_noticeRow->hide();
    column->addWidget(m_noticeRow);

    // Footer.
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(24, 16, 24, 16);
    footer->setSpacing(10);
    // Without both the label and the action, m_delete stays null, which is what deleteButton
    // reports.
    if (m_options.deleteLabel && m_options.onDelete) {
        m_delete = new TextButton(*m_options.deleteLabel, Palette::cautionInk(), this);
        m_delete->setObjectName(QStringLiteral("editorDelete"));
        footer->addWidget(m_delete);
        connect(m_delete, &QAbstractButton::clicked, this, &EditorChrome::askToDelete);
    }
    m_cancel = StyledButton::secondary(QStringLiteral("Cancel"), false, this);
    m_cancel->setObjectName(QStringLiteral("editorCancel"));
    footer->addWidget(m_cancel);
    footer->addStretch(1);
    m_save = StyledButton::accent(m_options.saveLabel, false, this);
    m_save->setObjectName(QStringLiteral("editorSave"));
    // Inside a dialog a push button would become the default one, and Return in
    // a form field would press Cancel or save: the chrome has no shortcuts.
    m_cancel->setAutoDefault(false);
    m_save->setAutoDefault(false);
    footer->addWidget(m_save);
    column->addLayout(footer);

    // The close button and Cancel share this lambda, so both act the same way.
    auto cancel = [this] {
        if (m_options.onCancel)
            m_options.onCancel();
    };
    connect(m_close, &QAbstractButton::clicked, this, cancel);
    connect(m_cancel, &QAbstractButton::clicked, this, cancel);
    connect(m_save, &QAbstractButton::clicked, this, [this] {
        if (m_options.onSave)
            m_options.onSave();
    });

    // Each limit is applied only when its test allows it. A minimum is rounded up (460.2 gives
    // 461), and a maximum is rounded down and cannot go below 0. An infinite or NaN maximum fails
    // the < infinity test and sets nothing.
    if (appliesMinWidth(m_options.minWidth))
        setMinimumWidth(int(std::ceil(m_options.minWidth)));
    if (appliesMaxWidth(m_options.maxWidth))
        setMaximumWidth(int(std::floor(qMax<qreal>(m_options.maxWidth, 0))));
    if (appliesMinHeight(m_options.minHeight))
        setMinimumHeight(int(std::ceil(m_options.minHeight)));
    // With a side panel the sheet expands in both directions; a fitted sheet uses Preferred, so
    // its sizeHint guides the layout.
    if (sizing() == Sizing::page)
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    else
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

EditorChrome::~EditorChrome() = default;

QSize EditorChrome::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    // The ideal width is the minimum width when one is given.
    if (appliesMinWidth(m_options.minWidth))
        hint.setWidth(qMax(hint.width(), int(std::ceil(m_options.minWidth))));
    if (m_content) {
        // Fitted sheets grow to show the whole form where they can.
        const int formHeight = m_content->sizeHint().height() + 22 +
                               int(std::lround(qMax<qreal>(0, m_options.contentBottomPadding)));
        // chrome is everything except the scroll area's own hint. Adding the full form height
        // (content + 22 top margin + bottom padding) gives the height that needs no scrolling. For
        // example, a hint of 500 with a scroll hint of 200 and content of 400 gives 300 + 444 =
        // 744.
        const int chrome = hint.height() - m_scroll->sizeHint().height();
        hint.setHeight(qMax(hint.height(), chrome + formHeight));
    }
    // The hint is clamped to the maximum first and then to the minimum, so the minimum wins when
    // the two conflict.
    return hint.boundedTo(maximumSize()).expandedTo(minimumSize());
}

QMessageBox *EditorChrome::deleteConfirmation() const
{
    // The flag is cleared on finished, and the QPointer becomes null once the box deletes itself,
    // so a closed box is never returned.
    return m_showDeleteConfirm ? m_confirm.data() : nullptr;
}

void EditorChrome::askToDelete()
{
    // A second click while a confirmation is open does nothing.
    if (m_showDeleteConfirm)
        return;
    const QString label = m_options.deleteLabel.value_or(QString());
    auto *box = new QMessageBox(this);
    // The box deletes itself when closed; m_confirm is a QPointer, so it does not dangle
    // afterwards.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(label);
    box->setText(label);
    box->setInformativeText(deleteMessage());
    QPushButton *confirm = box->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("confirmDelete"));
    QPushButton *keep = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("keepRecord"));
    // Cancel is both the default and the Escape button, so Return or Escape keeps the record.
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    // confirm is captured to tell the Delete button apart; only that button calls onDelete.
    connect(box, &QMessageBox::buttonClicked, this, [this, confirm](QAbstractButton *button) {
        if (button == confirm && m_options.onDelete)
            m_options.onDelete();
    });
    // finished fires for either button and for closing the box, so the flag is cleared every way
    // the box can end.
    connect(box, &QDialog::finished, this, [this] { m_showDeleteConfirm = false; });
    m_confirm = box;
    m_showDeleteConfirm = true;
    // open() shows the box window-modal and returns at once; the answer arrives through the
    // connections above.
    box->open();
}

} // namespace kestova
