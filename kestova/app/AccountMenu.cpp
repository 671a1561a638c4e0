/*
 * The account menu is an overlay that covers its host: it sizes itself to the host's rect, paints
 * a faint backdrop and places a fixed-width card near the top right, with an avatar header and
 * three MenuRow commands. Each command calls the DataStore, then emits closeRequested only if the
 * menu still exists. MenuRow ignores the arrows and Escape, so they reach
 * AccountMenu::keyPressEvent, which moves focus through focusCommand or closes the menu. An event
 * filter on the host places the card again on each host resize, and dataChanged refreshes the
 * header.
 */
#include "kestova/app/AccountMenu.h"

#include "kestova/app/AvatarView.h"
#include "kestova/components/CardSurface.h"
#include "kestova/components/ControlLook.h"
#include "kestova/components/Divider.h"
#include "kestova/store/DataStore.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace kestova {

namespace {

// One command of the menu: symbol and title in one tint, the whole padded
// row clickable.
class MenuRow : public QAbstractButton {
public:
    MenuRow(const QString &icon, const QColor &tint, const QString &title, QWidget *parent)
        : QAbstractButton(parent), m_icon(icon), m_tint(tint)
    {
        setText(title);
        setCursor(Qt::PointingHandCursor);
        // Tab focus only: a mouse click runs the command without giving the row focus, so no ring
        // appears after a click.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    const QColor &tint() const { return m_tint; }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(Fonts::text(13.5, QFont::Medium));
        // Width is the 14 px left padding, the 18 px icon slot, the 11 px gap, the text and the 14
        // px right padding; height is the line height plus 10 above and below. With text 80 px
        // wide the hint is 137 wide.
        return {14 + 18 + 11 + fm.horizontalAdvance(text()) + 14, fm.height() + 20};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int cy = height() / 2;
        const QPixmap pm = IconRegistry::pixmap(m_icon, m_tint, 13, devicePixelRatioF());
        // The 13 px icon is centred in the 18 px slot: x = 14 + 5/2 = 16 in integer arithmetic, y
        // = cy - 6.
        painter.drawPixmap(14 + (18 - 13) / 2, cy - 13 / 2, pm);
        painter.setFont(Fonts::text(13.5, QFont::Medium));
        painter.setPen(m_tint);
        // The text box starts 43 px in and stops 14 px short of the right edge, the same layout
        // sizeHint measures.
        painter.drawText(QRect(14 + 18 + 11, 0, width() - 14 - 18 - 11 - 14, height()),
                         Qt::AlignVCenter | Qt::AlignLeft, text());
        if (hasFocus())
            ControlLook::paintFocusRing(painter, QRectF(rect()).adjusted(6, 1, -6, -1), 8);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // If clickOnReturn reports the key as handled, the switch below is not reached.
        if (ControlLook::clickOnReturn(*this, event))
            return;
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Escape:
            // The menu moves between its commands and closes.
            event->ignore();
            return;
        default:
            QAbstractButton::keyPressEvent(event);
        }
    }

private:
    QString m_icon;
    QColor m_tint;
};

// The colour goes through the palette's WindowText role, so the label paints its text in it.
QLabel *menuLabel(qreal size, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setFont(Fonts::text(size, weight));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

} // namespace

AccountMenu::AccountMenu(DataStore &store, int avatarSize, QWidget *host) : QWidget(host), m_store(store)
{
    setObjectName(QStringLiteral("accountMenu"));
    m_panel = new CardFrame(18, this);
    m_panel->setObjectName(QStringLiteral("accountMenuPanel"));
    m_panel->setFixedWidth(panelWidth);
    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(14, 14, 14, 14);
    header->setSpacing(11);
    m_avatar = new AvatarView(avatarSize, m_panel);
    m_avatar->setObjectName(QStringLiteral("accountMenuAvatar"));
    header->addWidget(m_avatar);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    m_name = menuLabel(14, QFont::DemiBold, Palette::ink(), m_panel);
    m_name->setObjectName(QStringLiteral("accountName"));
    m_company = menuLabel(12, QFont::Normal, Palette::inkMuted(), m_panel);
    m_company->setObjectName(QStringLiteral("accountCompany"));
    lines->addWidget(m_name);
    lines->addWidget(m_company);
    header->addLayout(lines, 1);
    column->addLayout(header);
    column->addWidget(makeDivider(m_panel));
    m_settings =
        new MenuRow(QStringLiteral("gearshape"), Palette::inkBody(), QStringLiteral("Settings"), m_panel);
    m_reports = new MenuRow(QStringLiteral("doc.text.magnifyingglass"), Palette::inkBody(),
                            QStringLiteral("Reports & Export"), m_panel);
    m_signOut = new MenuRow(QStringLiteral("rectangle.portrait.and.arrow.right"), Palette::cautionInk(),
                            QStringLiteral("Sign out"), m_panel);
    column->addWidget(m_settings);
    column->addWidget(m_reports);
    column->addWidget(makeDivider(m_panel));
    column->addWidget(m_signOut);

    // Each command acts on the store first, then closes the menu.
    connect(m_settings, &QAbstractButton::clicked, this, [this] {
        // The store call can destroy this menu, for example when navigating or signing out tears
        // the shell down. The QPointer goes null in that case, so no signal is emitted from a
        // deleted object.
        const QPointer<AccountMenu> self(this);
        m_store.navigate(Section::settings);
        if (self)
            emit closeRequested();
    });
    connect(m_reports, &QAbstractButton::clicked, this, [this] {
        const QPointer<AccountMenu> self(this);
        m_store.setSheet(AppSheet::reports());
        if (self)
            emit closeRequested();
    });
    connect(m_signOut, &QAbstractButton::clicked, this, [this] {
        const QPointer<AccountMenu> self(this);
        m_store.signOut();
        // Signing out may take the whole shell away.
        if (self)
            emit closeRequested();
    });
    // Keeps the avatar, name and company current when settings change while the menu is open.
    connect(&store, &DataStore::dataChanged, this, &AccountMenu::refresh);

    // Opened with the mouse, the menu itself holds focus, so Escape and the
    // arrows work without a ring showing on a command.
    setFocusPolicy(Qt::ClickFocus);
    // The host must not be null: it is dereferenced here, and its resizes drive place().
    host->installEventFilter(this);
    refresh();
    place();
}

QList<QAbstractButton *> AccountMenu::commands() const
{
    return {m_settings, m_reports, m_signOut};
}

void AccountMenu::focusCommand(int step)
{
    const QList<QAbstractButton *> all = commands();
    // indexOf gives -1 when focus is on the menu itself or anywhere else, because qobject_cast
    // then yields null or a widget that is not a command.
    const qsizetype at = all.indexOf(qobject_cast<QAbstractButton *>(focusWidget()));
    qsizetype next = 0;
    if (at < 0)
        next = step > 0 ? 0 : all.size() - 1;
    else
        next = (at + step + all.size()) % all.size();
    all[next]->setFocus(Qt::TabFocusReason);
}

bool AccountMenu::focusNextPrevChild(bool next)
{
    // Tab stays inside the open menu: the shell behind it is out of reach.
    focusCommand(next ? 1 : -1);
    // Returning true tells Qt that focus has been handled, so Tab never leaves the menu.
    return true;
}

void AccountMenu::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        emit closeRequested();
        return;
    case Qt::Key_Down:
    case Qt::Key_Right:
        focusCommand(1);
        return;
    case Qt::Key_Up:
    case Qt::Key_Left:
        focusCommand(-1);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void AccountMenu::refresh()
{
    const AppSettings &settings = m_store.data().settings;
    m_avatar->setPerson(settings.name, settings.avatarData);
    m_name->setText(settings.name);
    m_company->setText(settings.company);
}

void AccountMenu::place()
{
    QWidget *host = parentWidget();
    // The overlay covers the whole host. adjustSize runs before the move so the card's height fits
    // its rows. With a host 1000 wide, the card goes to x = 1000 - 18 - 250 = 732, y = 70.
    setGeometry(host->rect());
    m_panel->adjustSize();
    m_panel->move(width() - panelTrailing - panelWidth, panelTop);
    // Keeps the overlay above widgets added to the host after it.
    raise();
}

bool AccountMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    // Calling the base filter and returning its result lets the host still receive its own resize.
    return QWidget::eventFilter(watched, event);
}

void AccountMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // An alpha of 0.05 * 255 = 12.75, plus 0.5 and truncated, gives 13.
    painter.fillRect(rect(), QColor(0, 0, 0, int(0.05 * 255 + 0.5)));
}

void AccountMenu::mousePressEvent(QMouseEvent *event)
{
    // The backdrop covers everything outside the panel, the avatar included.
    if (!m_panel->geometry().contains(event->position().toPoint()))
        emit closeRequested();
}

} // namespace kestova
