/*
 * Builds the sheet that shows a newly created recovery key once: a badge and titles, an
 * explanation, the key in an outlined box with a copy button, the username line, a hidden message
 * line and the continue button. The constructor lays everything out once and keeps pointers to the
 * labels and buttons the header's accessors hand out. copyKey fills the clipboard, while
 * setMessage and message write and read the caution line through its visibility. reject and
 * closeEvent swallow attempts to dismiss the sheet, so the continue button's callback is the way
 * on.
 */
#include "kestova/screens/signin/RecoveryKeyRevealSheet.h"

#include "kestova/components/StyledButton.h"
#include "kestova/screens/signin/SignInStyle.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"
#include "kestova/ui/theme/Theme.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

namespace kestova {

namespace {

const QString titleText = QStringLiteral("Save your recovery key");
const QString subtitleText = QStringLiteral("Won't be shown again \u2014 store it somewhere safe");
const QString explanationText =
    QStringLiteral("If you ever forget your password, this key lets you reset it and recover your workspace. "
                   "Write it down or store it in a password manager.");
const QString continueText = QStringLiteral("Continue to my workspace");

// The key row's ground: a quiet fill outlined in the accent at 40 %.
class KeyBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The rect is inset by 0.75, half the 1.5 pen, because the stroke is centred on the path;
    // without the inset the outer half of the outline would be clipped at the widget's edges.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The accent is taken from the current theme on each paint, and the alpha is set on this
        // copy only.
        QColor border = Theme::current().accentColor();
        border.setAlphaF(0.4f);
        const QRectF bounds = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        painter.setPen(QPen(border, 1.5));
        painter.setBrush(Palette::canvas());
        painter.drawRoundedRect(bounds, 10.25, 10.25);
    }
};

} // namespace

RecoveryKeyRevealSheet::RecoveryKeyRevealSheet(QString recoveryKey, QString username,
                                               std::function<void()> onContinue, QWidget *parent)
    : QDialog(parent), m_recoveryKey(std::move(recoveryKey)), m_onContinue(std::move(onContinue))
{
    setObjectName(QStringLiteral("recoveryKeyRevealSheet"));
    setWindowTitle(titleText);
    // With CustomizeWindowHint, only the hints listed are kept, so the title bar gets a title but
    // no close, minimise or maximise buttons.
    setWindowFlags(Qt::Sheet | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Window-modal blocks input to the parent's window only, not to the whole application.
    setWindowModality(Qt::WindowModal);
    setFixedWidth(460);
    setAutoFillBackground(true);
    QPalette bg = palette();
    // The sheet's ground is white whatever the theme's window colour is.
    bg.setColor(QPalette::Window, Qt::white);
    setPalette(bg);

    const Theme &theme = Theme::current();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(36, 36, 36, 36);
    column->setSpacing(0);
    // SetFixedSize makes the dialog take the layout's size hint, so showing the message line grows
    // the sheet instead of squeezing the other rows.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(signin::symbolBadge(QStringLiteral("key.fill"), 44, 18, theme.accentTint(),
                                          theme.accentTextColor(), this));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(signin::text(titleText, 18, QFont::Bold, Palette::ink(), this));
    titles->addWidget(signin::text(subtitleText, 12, QFont::Normal, Palette::inkSecondary(), this));
    header->addLayout(titles, 1);
    column->addLayout(header);
    column->addSpacing(20);

    QLabel *explanation =
        signin::text(explanationText, 13, QFont::Normal, Palette::inkSecondary(), this, true);
    // 460 less the 36 + 36 side margins, so the wrapped text is measured against the width it
    // really gets.
    explanation->setFixedWidth(460 - 72);
    column->addWidget(explanation);
    column->addSpacing(16);

    auto *box = new KeyBox(this);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Plain text keeps the key from ever being read as markup; the flags below make it selectable
    // but not editable.
    m_key = new QLabel(m_recoveryKey, box);
    m_key->setObjectName(QStringLiteral("recoveryKey"));
    m_key->setTextFormat(Qt::PlainText);
    m_key->setFont(Fonts::mono(20, QFont::DemiBold));
    signin::setTextColor(m_key, Palette::ink());
    m_key->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_key->setContentsMargins(16, 14, 16, 14);
    row->addWidget(m_key, 1);
    auto *divider = new QWidget(box);
    divider->setFixedWidth(1);
    divider->setAutoFillBackground(true);
    QPalette dp = divider->palette();
    dp.setColor(QPalette::Window, Palette::line());
    divider->setPalette(dp);
    row->addWidget(divider);
    m_copy = new QPushButton(box);
    m_copy->setObjectName(QStringLiteral("copyKeyButton"));
    m_copy->setFlat(true);
    m_copy->setCursor(Qt::PointingHandCursor);
    m_copy->setToolTip(QStringLiteral("Copy to clipboard"));
    m_copy->setIcon(IconRegistry::tinted(QStringLiteral("doc.on.doc"), Palette::inkMuted(), 15));
    m_copy->setIconSize(QSize(15, 15));
    // The icon's 15 plus 32 of padding wide, matched to the key row's height.
    m_copy->setFixedSize(15 + 32, 50);
    m_copy->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    connect(m_copy, &QPushButton::clicked, this, &RecoveryKeyRevealSheet::copyKey);
    row->addWidget(m_copy);
    column->addWidget(box);
    column->addSpacing(12);

    // The username is user text: escaped before it goes into the bold markup,
    // its spaces kept as typed.
    m_username = new QLabel(QStringLiteral("Your username: <b>%1</b>")
                                .arg(username.toHtmlEscaped().replace(u' ', QStringLiteral("&nbsp;"))),
                            this);
    m_username->setObjectName(QStringLiteral("usernameLine"));
    // Rich text is needed for the bold username; the escaping above keeps the user's text from
    // adding markup of its own.
    m_username->setTextFormat(Qt::RichText);
    m_username->setFont(Fonts::text(13));
    signin::setTextColor(m_username, Palette::inkSecondary());
    column->addWidget(m_username);
    column->addSpacing(28);

    // Wrapping makes this a WrappedLabel; it stays hidden until setMessage is given a value.
    m_message = signin::text(QString(), 12, QFont::Normal, Palette::cautionInk(), this, true);
    m_message->setObjectName(QStringLiteral("sheetMessage"));
    m_message->setFixedWidth(460 - 72);
    m_message->hide();
    column->addWidget(m_message);

    m_continue = StyledButton::accent(continueText, true, this);
    m_continue->setObjectName(QStringLiteral("continueButton"));
    m_continue->setAutoDefault(false);
    // Return takes the sheet's one way on, as the button does (on the copy
    // button it copies).
    m_continue->setDefault(true);
    // An empty callback makes the button do nothing; the sheet never closes itself here, so hiding
    // it is left to the callback.
    connect(m_continue, &QPushButton::clicked, this, [this] {
        if (m_onContinue)
            m_onContinue();
    });
    column->addWidget(m_continue);
    // The keyboard starts on the key, so it can be selected and copied from there.
    m_key->setFocus(Qt::OtherFocusReason);
}

// The clipboard takes ownership of the new QMimeData. The text format carries the key, and the
// hint format, set alongside it, marks it for clipboard managers that read that format.
void RecoveryKeyRevealSheet::copyKey()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Clearing first drops whatever the clipboard held before, in every format, so nothing from
    // the last copy survives beside the key.
    clipboard->clear();
    auto *mime = new QMimeData;
    mime->setText(m_recoveryKey);
    mime->setData(passwordManagerHintFormat, QByteArrayLiteral("secret"));
    clipboard->setMimeData(mime);
}

// nullopt clears the text and hides the label; any value, even an empty string, shows it with an
// 8-pixel gap below. An empty string therefore comes back from message() as an empty string, not
// nullopt.
void RecoveryKeyRevealSheet::setMessage(const std::optional<QString> &message)
{
    m_message->setText(message.value_or(QString()));
    m_message->setVisible(message.has_value());
    if (message)
        m_message->setContentsMargins(0, 0, 0, 8);
}

// isHidden tracks the explicit hide and show, not whether the sheet is on screen, so the answer is
// right before the sheet is first shown too.
std::optional<QString> RecoveryKeyRevealSheet::message() const
{
    if (m_message->isHidden())
        return std::nullopt;
    return m_message->text();
}

// With an empty body, neither Escape nor any caller of reject() hides the sheet or sets a result.
void RecoveryKeyRevealSheet::reject() {}

// Ignoring the event refuses every close request that reaches the window; the sheet can still be
// destroyed by its owner.
void RecoveryKeyRevealSheet::closeEvent(QCloseEvent *event)
{
    event->ignore();
}

} // namespace kestova
