#include "kestova/app/AppShell.h"

#include "kestova/app/AccountMenu.h"
#include "kestova/app/AvatarView.h"
#include "kestova/app/BarBadge.h"
#include "kestova/app/BarButton.h"
#include "kestova/app/CommandBar.h"
#include "kestova/app/NavigationBar.h"
#include "kestova/app/SaveFailureBar.h"
#include "kestova/app/SearchField.h"
#include "kestova/app/ShellRegistry.h"
#include "kestova/app/SyncFolderNoticeBar.h"
#include "kestova/app/UnreadableLedgerView.h"
#include "kestova/components/Divider.h"
#include "kestova/components/EditorSheet.h"
#include "kestova/components/SheetFit.h"
#include "kestova/components/StyledButton.h"
#include "kestova/components/ToastView.h"
#include "kestova/store/DataStore.h"
#include "kestova/ui/theme/Palette.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace kestova {

namespace {

// Lays one widget in a centred column: at most `cap` wide, padded on every
// side. With a `frame` the column is centred in the frame's width rather than
// its own (a scroll area whose scroll bar narrows the room it lays out in), so
// a screen that scrolls lines up with one that does not, while it fits.
class CappedColumnLayout : public QLayout {
public:
    CappedColumnLayout(QWidget *parent, int cap, int padding, const QWidget *frame = nullptr)
        : QLayout(parent), m_cap(cap), m_padding(padding), m_frame(frame)
    {
        setContentsMargins(0, 0, 0, 0);
    }
    ~CappedColumnLayout() override { delete m_item; }

    void addItem(QLayoutItem *item) override
    {
        delete m_item;
        m_item = item;
    }
    int count() const override { return m_item ? 1 : 0; }
    QLayoutItem *itemAt(int index) const override { return index == 0 ? m_item : nullptr; }
    QLayoutItem *takeAt(int index) override
    {
        if (index != 0 || !m_item)
            return nullptr;
        QLayoutItem *item = m_item;
        m_item = nullptr;
        return item;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal | Qt::Vertical; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        if (!m_item)
            return 2 * m_padding;
        const int inner = columnFor(width) - 2 * m_padding;
        const int h =
            m_item->hasHeightForWidth() ? m_item->heightForWidth(inner) : m_item->sizeHint().height();
        return qMax(h, m_item->minimumSize().height()) + 2 * m_padding;
    }
    QSize sizeHint() const override
    {
        const QSize inner = m_item ? m_item->sizeHint() : QSize();
        return QSize(qMin(inner.width() + 2 * m_padding, m_cap), inner.height() + 2 * m_padding);
    }
    QSize minimumSize() const override
    {
        const QSize inner = m_item ? m_item->minimumSize() : QSize();
        return QSize(qMin(inner.width() + 2 * m_padding, m_cap), inner.height() + 2 * m_padding);
    }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        if (!m_item)
            return;
        const int width = columnFor(rect.width());
        const int room = rect.width() - width;
        const int x =
            rect.left() + (m_frame ? std::clamp((m_frame->width() - width) / 2, 0, room) : room / 2);
        m_item->setGeometry(QRect(x + m_padding, rect.top() + m_padding, width - 2 * m_padding,
                                  rect.height() - 2 * m_padding));
    }

private:
    int columnFor(int width) const { return qMin(width, m_cap); }

    QLayoutItem *m_item = nullptr;
    int m_cap;
    int m_padding;
    const QWidget *m_frame;
};

QWidget *divider(QWidget *parent)
{
    QWidget *line = makeDivider(parent);
    line->setObjectName(QStringLiteral("divider"));
    return line;
}

} // namespace

AppShell::AppShell(DataStore &store, QWidget *parent, int avatarSize)
    : QWidget(parent), m_store(store), m_avatarSize(avatarSize)
{
    setObjectName(QStringLiteral("appShell"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_commandBar = new QWidget(this);
    m_commandBar->setObjectName(QStringLiteral("commandBar"));
    m_commandBarLayout = new QHBoxLayout(m_commandBar);
    m_commandBarLayout->setContentsMargins(0, 0, 0, 0);
    m_commandBarLayout->setSpacing(0);
    // The account menu lies over the whole shell.
    m_commandBarContent = new CommandBar(store, avatarSize, this, m_commandBar);
    m_commandBarLayout->addWidget(m_commandBarContent);

    // The navigation bar shares the detail column: at most 1180 wide, centred.
    auto *navigationRow = new QWidget(this);
    navigationRow->setObjectName(QStringLiteral("navigationRow"));
    new CappedColumnLayout(navigationRow, columnWidth, 0);
    m_navigationBar = new QWidget(navigationRow);
    m_navigationBar->setObjectName(QStringLiteral("navigationBar"));
    navigationRow->layout()->addWidget(m_navigationBar);
    m_navigationBarLayout = new QHBoxLayout(m_navigationBar);
    m_navigationBarLayout->setContentsMargins(20, 10, 20, 10);
    m_navigationBarLayout->setSpacing(0);
    m_navigationBarContent = new NavigationBar(store, m_navigationBar);
    m_navigationBarLayout->addWidget(m_navigationBarContent);

    m_detailArea = new QScrollArea(this);
    m_detailArea->setObjectName(QStringLiteral("detailArea"));
    m_detailArea->setFrameShape(QFrame::NoFrame);
    m_detailArea->setWidgetResizable(true);
    // A screen wider than the window scrolls rather than being cut off.
    m_detailArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_detailArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab goes from the bars straight to the screen's own controls.
    m_detailArea->setFocusPolicy(Qt::NoFocus);
    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("detailColumn"));
    new CappedColumnLayout(m_column, columnWidth, detailPadding, m_detailArea);
    m_detailArea->setWidget(m_column);
    m_detailArea->viewport()->setAutoFillBackground(false);
    m_column->setAutoFillBackground(false);

    column->addWidget(m_commandBar);
    column->addWidget(divider(this));
    column->addWidget(navigationRow);
    column->addWidget(divider(this));
    // While saves fail, the bar says so above every screen until one succeeds.
    m_saveFailureBar = new SaveFailureBar(store, this);
    column->addWidget(m_saveFailureBar);
    // Said for as long as the sync folder is not in use, above every screen.
    column->addWidget(new SyncFolderNoticeBar(store, this));
    column->addWidget(m_detailArea, 1);

    setKeyboardPath();

    connect(&m_store, &DataStore::sectionChanged, this, &AppShell::showSection);
    connect(&m_store, &DataStore::loadFailedChanged, this, [this] {
        if (showsUnreadableLedger() != m_unreadableShown)
            showSection();
    });
    // A refused save keeps its editor open: the editor says why, where the
    // user is looking.
    connect(&m_store, &DataStore::editRefused, this, [this](const QString &message) {
        if (auto *editor = qobject_cast<EditorSheet *>(m_sheet.data()))
            editor->chrome()->setNotice(message);
    });
    connect(&m_store, &DataStore::sheetChanged, this, &AppShell::followSheet);
    connect(&m_store, &DataStore::toastChanged, this, &AppShell::followToast);
    showSection();
    followToast();
    // A sheet already set when the shell appears opens once the window is up.
    QMetaObject::invokeMethod(this, &AppShell::followSheet, Qt::QueuedConnection);
}

AppShell::~AppShell()
{
    closeSheet();
}

ToastView *AppShell::toastView() const
{
    return m_toast;
}

void AppShell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::canvas());
}

QList<QWidget *> AppShell::barFocusOrder() const
{
    CommandBar *bar = m_commandBarContent;
    NavigationBar *nav = m_navigationBarContent;
    QList<QWidget *> order{bar->receiptsBadge(), bar->duplicatesBadge(), bar->searchField()->lineEdit(),
                           bar->avatarButton()};
    for (BarButton *tab : nav->tabs())
        order.append(tab);
    order << nav->todayButton() << nav->backButton() << nav->forwardButton() << nav->yearButton();
    return order;
}

void AppShell::setKeyboardPath()
{
    // Tab reads the bars as the eye does: the command bar, then the
    // navigation bar, then the screen (hidden or disabled controls are
    // skipped).
    const QList<QWidget *> order = barFocusOrder();
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    // The save bar's Retry, when shown, comes between the bars and the screen.
    QWidget::setTabOrder(order.last(), m_saveFailureBar->retryButton());

    // Ctrl+1 … Ctrl+8 open the tabs' sections in bar order.
    const QList<Section> &tabs = NavigationBar::tabSections();
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        const Section section = tabs[i];
        auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)), this);
        connect(shortcut, &QShortcut::activated, this, [this, section] {
            m_commandBarContent->setAccountMenuShown(false);
            m_store.navigate(section);
        });
    }
    auto *find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, &AppShell::focusSearch);
}

void AppShell::focusSearch()
{
    m_commandBarContent->setAccountMenuShown(false);
    // A screen with a search of its own takes it (see screens/README.md);
    // otherwise the command bar's search field does.
    if (QWidget *screen = m_screen) {
        bool taken = false;
        if (screen->metaObject()->indexOfMethod("focusSearch()") >= 0 &&
            QMetaObject::invokeMethod(screen, "focusSearch", Qt::DirectConnection,
                                      Q_RETURN_ARG(bool, taken)) &&
            taken)
            return;
    }
    m_commandBarContent->searchField()->takeFocus();
}

void AppShell::showSection()
{
    // Only the current screen exists; its view state starts afresh each time.
    // The old one is often the sender of the navigation (a button's click), so
    // it goes once control has left it, never under its own event handler.
    if (QWidget *old = m_screen) {
        m_screen = nullptr;
        old->hide();
        m_column->layout()->removeWidget(old);
        old->deleteLater();
    }
    // A ledger that cannot be opened is said as such, never shown as an
    // empty workspace; Settings stays reachable for restoring a backup.
    m_unreadableShown = showsUnreadableLedger();
    m_screen = m_unreadableShown ? new UnreadableLedgerView(m_store)
                                 : ShellRegistry::makeScreen(m_store.section(), m_store);
    m_screen->setParent(m_column);
    m_column->layout()->addWidget(m_screen);
    m_screen->show();
    m_detailArea->verticalScrollBar()->setValue(0);
}

bool AppShell::showsUnreadableLedger() const
{
    return m_store.loadFailed() && m_store.section() != Section::settings;
}

void AppShell::closeSheet()
{
    if (QDialog *sheet = m_sheet) {
        m_sheet = nullptr;
        m_sheetId.clear();
        disconnect(sheet, nullptr, this, nullptr);
        sheet->close();
        sheet->deleteLater();
    }
}

void AppShell::followSheet()
{
    const std::optional<AppSheet> &wanted = m_store.sheet();
    if (!wanted) {
        closeSheet();
        return;
    }
    if (m_sheet && wanted->id() == m_sheetId)
        return;
    closeSheet();
    QDialog *sheet = ShellRegistry::makeSheet(*wanted, m_store, window());
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Whatever size a sheet asks for, it gets no more than the screen holds.
    SheetFit::fit(sheet);
    m_sheet = sheet;
    m_sheetId = wanted->id();
    const QString id = m_sheetId;
    // However the sheet closes, the slot becomes empty, unless another sheet
    // has taken it meanwhile.
    connect(sheet, &QDialog::finished, this, [this, id] {
        m_sheet = nullptr;
        m_sheetId.clear();
        if (m_store.sheet() && m_store.sheet()->id() == id)
            m_store.setSheet(std::nullopt);
    });
    sheet->open();
}

void AppShell::followToast()
{
    const std::optional<QString> &text = m_store.toast();
    if (!text) {
        delete m_toast;
        return;
    }
    const ToastView::Tone tone = m_store.toastKind() == DataStore::ToastKind::failure
                                     ? ToastView::Tone::failure
                                     : ToastView::Tone::confirmation;
    const bool entering = !m_toast;
    if (entering) {
        m_toast = new ToastView(*text, this, tone);
    } else {
        m_toast->setMessage(*text);
        m_toast->setTone(tone);
    }
    placeToast();
    m_toast->show();
    m_toast->raise();
    // The toast stays behind an open account menu.
    if (AccountMenu *menu = m_commandBarContent->accountMenu())
        menu->raise();
    if (entering && isVisible()) {
        auto *slide = new QPropertyAnimation(m_toast, "pos", m_toast);
        slide->setObjectName(QStringLiteral("toastSlide"));
        slide->setDuration(200);
        slide->setEasingCurve(QEasingCurve::InOutQuad);
        slide->setStartValue(m_toast->pos() + QPoint(0, m_toast->height()));
        slide->setEndValue(m_toast->pos());
        m_toastSlide = slide;
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void AppShell::placeToast()
{
    if (!m_toast)
        return;
    // A new place wins over a slide still running towards the old one.
    if (QPropertyAnimation *slide = m_toastSlide)
        slide->stop();
    const QMargins shadow = ToastView::shadowMargins();
    const int available = qMax(120, width() - 2 * detailPadding + shadow.left() + shadow.right());
    const int w = qMin(m_toast->sizeHint().width(), available);
    const int h = m_toast->heightForWidth(w);
    const int capsuleBottom = height() - toastBottom;
    m_toast->setGeometry((width() - w) / 2, capsuleBottom + shadow.bottom() - h, w, h);
}

void AppShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeToast();
}

} // namespace kestova
