/*
 * Builds the command bar: a brand slot, an expanding spacer, then the receipts badge, duplicates
 * badge, search field and avatar. refresh runs on section changes, data changes and accent
 * changes. It syncs badge selection, duplicates visibility, and the avatar's person and ring. It
 * rebuilds the brand only when the brand settings or logo bytes change. With a logo, a transparent
 * placeholder reserves room in the row while a LogoBlock covering the whole bar paints the logo
 * and name on top. Avatar clicks toggle the account menu; the menu is created on the overlay host,
 * deleted on close, and focus returns to where it was.
 */
#include "kestova/app/CommandBar.h"

#include "kestova/app/AccountMenu.h"
#include "kestova/app/AvatarView.h"
#include "kestova/app/BarBadge.h"
#include "kestova/app/SearchField.h"
#include "kestova/components/ControlLook.h"
#include "kestova/components/NelkaLogo.h"
#include "kestova/screens/receipts/ReceiptDropReader.h"
#include "kestova/store/DataStore.h"
#include "kestova/ui/theme/Palette.h"
#include "kestova/ui/theme/Theme.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

namespace kestova {

namespace {

// The workspace logo and its name, drawn over the bar from the leading inset;
// it lets every click through to the bar below.
class LogoBlock : public QWidget {
public:
    LogoBlock(QImage logo, const AppSettings &settings, QWidget *parent)
        : QWidget(parent), m_logo(std::move(logo)), m_name(settings.logoName),
          m_height(std::min(settings.logoDisplayHeight, qreal(CommandBar::barHeight)))
    {
        setObjectName(QStringLiteral("logoBlock"));
        // Clicks pass through to the badges, search field and avatar underneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The setting "System" selects the default application font.
        if (settings.logoNameFont == QStringLiteral("System")) {
            m_font = QFont();
        } else {
            m_font = QFont(settings.logoNameFont);
        }
        // Rounded to the nearest pixel with a minimum of 1: 13.6 gives 14, 0.2 gives 1.
        m_font.setPixelSize(std::max(1, int(settings.logoNameFontSize + 0.5)));
        m_font.setBold(true);
    }

    QRectF logoRect() const
    {
        const qreal h = std::max(0.0, m_height);
        // The width keeps the image's aspect ratio. Example: a 200x100 logo shown 30 high is 60
        // wide. An image with zero height gets zero width.
        const qreal w = m_logo.height() > 0 ? h * m_logo.width() / m_logo.height() : 0;
        return QRectF(CommandBar::logoInset(width()), (height() - h) / 2, w, h);
    }
    const QFont &nameFont() const { return m_font; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF logo = logoRect();
        painter.drawImage(logo, m_logo);
        if (m_name.isEmpty())
            return;
        painter.setFont(m_font);
        painter.setPen(Palette::ink());
        const QFontMetricsF fm(m_font);
        // The name starts 10 pixels after the logo and is elided to the width that remains.
        const qreal x = logo.right() + 10;
        const QString line = fm.elidedText(m_name, Qt::ElideRight, std::max(0.0, width() - x));
        painter.drawText(QPointF(x, height() / 2.0 - fm.height() / 2 + fm.ascent()), line);
    }

private:
    QImage m_logo;
    QString m_name;
    qreal m_height;
    QFont m_font;
};

} // namespace

int CommandBar::logoInset(int width)
{
    // Lines the logo up with the centred column's leading edge plus 20, but never closer to the
    // bar's edge than sideInset.
    return std::max(sideInset, (width - columnWidth) / 2 + 20);
}

CommandBar::CommandBar(DataStore &store, int avatarSize, QWidget *overlayHost, QWidget *parent)
    : QWidget(parent), m_store(store), m_overlayHost(overlayHost), m_avatarSize(avatarSize)
{
    setObjectName(QStringLiteral("commandBarContent"));
    setFixedHeight(barHeight);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(sideInset, 0, sideInset, 0);
    m_row->setSpacing(14);
    // The brand slot's content changes with the settings; its holder stays.
    m_brandHolder = new QWidget(this);
    auto *holderLayout = new QHBoxLayout(m_brandHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    m_row->addWidget(m_brandHolder);
    // The expanding spacer pushes the cluster to the trailing edge.
    m_row->addSpacerItem(new QSpacerItem(8, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));

    auto *cluster = new QHBoxLayout;
    cluster->setSpacing(10);
    m_receipts = new BarBadge(BarBadge::Kind::receipts, this);
    m_duplicates = new BarBadge(BarBadge::Kind::duplicates, this);
    m_search = new SearchField(store, this);
    m_avatar = new AvatarView(avatarSize, this);
    m_avatar->setObjectName(QStringLiteral("avatarButton"));
    m_avatar->setCursor(Qt::PointingHandCursor);
    m_avatar->setFocusPolicy(Qt::TabFocus);
    cluster->addWidget(m_receipts);
    cluster->addWidget(m_duplicates);
    cluster->addWidget(m_search);
    cluster->addWidget(m_avatar);
    m_row->addLayout(cluster);

    connect(m_receipts, &QAbstractButton::clicked, this, [this] { m_store.navigate(Section::receipts); });
    connect(m_duplicates, &QAbstractButton::clicked, this, [this] { m_store.navigate(Section::duplicates); });
    // The drop is read as the receipts screen reads its own (folders become
    // their receipt files) and handed over at once; the store then opens the
    // receipts.
    connect(m_receipts, &BarBadge::filesDropped, this, [this](const QList<QUrl> &urls) {
        ReceiptDropReader::deliver(
            urls,
            [this](const QList<QUrl> &files) {
                // An importer callback, when one is set, takes precedence over the store's own
                // import.
                if (m_importer)
                    m_importer(files);
                else
                    m_store.importFiles(files);
            },
            [this](const QString &message) { m_store.showToast(message, DataStore::ToastKind::failure); });
    });
    connect(m_avatar, &QAbstractButton::clicked, this, [this] { setAccountMenuShown(!accountMenuShown()); });

    connect(&store, &DataStore::sectionChanged, this, &CommandBar::refresh);
    connect(&store, &DataStore::dataChanged, this, &CommandBar::refresh);
    connect(&Theme::current(), &Theme::accentChanged, this, &CommandBar::refresh);
    refresh();
}

CommandBar::~CommandBar()
{
    // The menu's parent is the overlay host or the window, not this bar, so it is deleted here
    // explicitly.
    delete m_menu;
}

void CommandBar::refresh()
{
    const Section section = m_store.section();
    m_receipts->setSelected(section == Section::receipts);
    m_duplicates->setSelected(section == Section::duplicates);
    // The duplicates badge shows only while there are pending duplicates.
    m_duplicates->setVisible(!m_store.data().pendingDuplicates.isEmpty());
    const AppSettings &settings = m_store.data().settings;
    m_avatar->setPerson(settings.name, settings.avatarData);
    m_avatar->setRing(accountMenuShown());
    rebuildBrand();
}

void CommandBar::rebuildBrand()
{
    const AppSettings &settings = m_store.data().settings;
    // 0: wordmark; 1: logo without name; 2: logo with name.
    const int state = !settings.logoData ? 0 : settings.logoName.isEmpty() ? 1 : 2;
    const QByteArray logo = settings.logoData.value_or(QByteArray());
    const QStringList key{QString::number(state), settings.logoName, settings.logoNameFont,
                          QString::number(settings.logoNameFontSize),
                          QString::number(settings.logoDisplayHeight)};
    // Returning early avoids recreating the brand widgets on every data change.
    if (m_brand && key == m_brandKey && logo == m_logoData)
        return;
    m_brandKey = key;
    m_logoData = logo;

    delete m_brand;
    if (state == 0) {
        m_brand = new NelkaWordmark(28, 19, Palette::ink(), this);
    } else {
        // The logo block draws over this transparent place.
        m_brand = new QWidget(this);
        // A 1-pixel-high placeholder that reserves 180 of width for a logo alone, or 300 for a
        // logo with a name.
        m_brand->setFixedSize(state == 1 ? 180 : 300, 1);
    }
    m_brand->setObjectName(QStringLiteral("brandSlot"));
    m_brandHolder->layout()->addWidget(m_brand);

    delete m_logoBlock;
    m_logoBlock = nullptr;
    if (state != 0) {
        const QImage image = QImage::fromData(logo);
        // A logo that fails to decode gets no LogoBlock, and the placeholder stays empty.
        if (!image.isNull()) {
            m_logoBlock = new LogoBlock(image, settings, this);
            // It covers the whole bar; resizeEvent keeps it covering the bar.
            m_logoBlock->setGeometry(rect());
            m_logoBlock->show();
            // Raised so it is painted above the row's children.
            m_logoBlock->raise();
        }
    }
}

void CommandBar::setAccountMenuShown(bool shown)
{
    if (shown == accountMenuShown())
        return;
    if (shown) {
        // Opened from the keyboard, focus goes to the first command;
        // otherwise to the menu itself. Either way it comes back on closing.
        const bool byKeyboard = m_avatar->hasFocus();
        m_focusBeforeMenu = QApplication::focusWidget();
        m_menu = new AccountMenu(m_store, m_avatarSize, m_overlayHost ? m_overlayHost : window());
        connect(m_menu, &AccountMenu::closeRequested, this, [this] { setAccountMenuShown(false); });
        m_menu->show();
        if (byKeyboard)
            m_menu->focusCommand(1);
        else
            m_menu->setFocus(Qt::PopupFocusReason);
    } else {
        // Checked before hiding, because hiding the menu moves focus away from it.
        const bool hadFocus = ControlLook::hasFocusWithin(*m_menu);
        m_menu->hide();
        // The close can arrive from the menu's own closeRequested signal, so the menu is not
        // destroyed while it is still emitting.
        m_menu->deleteLater();
        m_menu = nullptr;
        // Focus is restored only if it was inside the menu and a widget was recorded when the menu
        // opened.
        if (hadFocus && m_focusBeforeMenu)
            m_focusBeforeMenu->setFocus(Qt::PopupFocusReason);
    }
    m_avatar->setRing(shown);
}

void CommandBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor fill = Palette::canvas();
    // The fill is 92% opaque, so content behind the bar shows faintly.
    fill.setAlphaF(0.92f);
    painter.fillRect(rect(), fill);
}

void CommandBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Keeps the logo block covering the bar at its new size.
    if (m_logoBlock)
        m_logoBlock->setGeometry(rect());
}

} // namespace kestova
