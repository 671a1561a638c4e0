/*
 * Builds the vendors screen. At the top is a header with an Add Contact button, then a
 * sideways-scrolling row of type filter chips. Below is a wrapping grid of cards over
 * VendorsModel's proxy, with an empty state shown in its place when no card passes the filter.
 * VendorCardGrid sizes its cells from the viewport width and turns clicks, Return and the menu
 * keys into openRequested and menuRequested. Actions go to the model through
 * OverviewStyle::afterClick. The model's changed() calls render(), which updates the chips, swaps
 * grid and empty state, and keeps a current card.
 */
#include "kestova/screens/vendors/VendorsView.h"

#include "kestova/components/ActionMenu.h"
#include "kestova/components/ControlLook.h"
#include "kestova/components/PlainLabel.h"
#include "kestova/components/ScreenHeader.h"
#include "kestova/components/StyledButton.h"
#include "kestova/screens/overview/OverviewStyle.h"
#include "kestova/screens/vendors/VendorCardDelegate.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"
#include "kestova/ui/theme/Theme.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace kestova {

namespace {

// The space between the header, the chip strip and the grid.
constexpr int cardSpacing = 16;

// A type chip of the filter row: a capsule, tinted with the accent while
// selected. A click on the selected chip selects it again.
class TypeFilterChip : public QAbstractButton {
public:
    // Not checkable, so a click never toggles it: selection comes only from the model through
    // setSelected(), which is why clicking the selected chip keeps it selected.
    TypeFilterChip(const QString &label, bool selected, QWidget *parent) : QAbstractButton(parent)
    {
        setText(label);
        setAccessibleName(label);
        setCheckable(false);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setSelected(selected);
        connect(&Theme::current(), &Theme::accentChanged, this, qOverload<>(&QWidget::update));
    }
    void setSelected(bool selected)
    {
        m_selected = selected;
        // Also stored as a dynamic property, so it can be read by name.
        setProperty("selected", selected);
        update();
    }
    bool selected() const { return m_selected; }
    QSize sizeHint() const override
    {
        // Measured in DemiBold, the heavier of the two weights paint uses, so the text fits in
        // either state. Text 40.2 wide gives ceil 41 + 26 = 67 pixels.
        const QFontMetricsF metrics(Fonts::text(12.5, QFont::DemiBold));
        return QSize(int(std::ceil(metrics.horizontalAdvance(text()))) + 26,
                     int(std::ceil(metrics.height())) + 14);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Return clicks the chip through ControlLook. Other keys, such as Space, get the button's
        // default handling.
        if (!ControlLook::clickOnReturn(*this, event))
            QAbstractButton::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the 1-pixel border on whole pixels. A radius of half the
        // height makes the ends fully round.
        const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = bounds.height() / 2;
        const Theme &theme = Theme::current();
        QColor border = Palette::line();
        if (m_selected) {
            border = theme.accentColor();
            // While selected, the border is the accent at 40% opacity.
            border.setAlphaF(0.4);
        }
        painter.setPen(QPen(border, 1));
        painter.setBrush(m_selected ? theme.accentTint() : Palette::surface());
        painter.drawRoundedRect(bounds, radius, radius);
        painter.setPen(m_selected ? theme.accentTextColor() : Palette::inkSecondary());
        painter.setFont(Fonts::text(12.5, m_selected ? QFont::DemiBold : QFont::Medium));
        painter.drawText(rect(), Qt::AlignCenter, text());
        if (hasFocus())
            ControlLook::paintFocusRing(painter, QRectF(rect()), -1);
    }

private:
    bool m_selected = false;
};

// Shared by the header and the empty state, so both Add Contact buttons look and act alike.
StyledButton *addContactButton(QWidget *parent)
{
    auto *button = StyledButton::accent(VendorsModel::addText, false, parent);
    button->setIcon(IconRegistry::tinted(QStringLiteral("plus"), Qt::white, 13));
    return button;
}

} // namespace

// ---- VendorCardGrid ----

VendorCardGrid::VendorCardGrid(QWidget *parent) : QListView(parent), m_delegate(new VendorCardDelegate(this))
{
    setObjectName(QStringLiteral("vendorCards"));
    setItemDelegate(m_delegate);
    // List mode flowing left to right with wrapping lays the cards out as a grid. Uniform sizes
    // spare the view from measuring each card, and Adjust lays them out again on every resize.
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setMovement(QListView::Static);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // Transparent, so the screen's own background shows between the cards.
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    setAccessibleName(QStringLiteral("Vendor cards"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Always room for at least one full card and its gap.
    setMinimumHeight(VendorCardDelegate::cardHeight(true) + VendorCardDelegate::gap);
    // A click on a card opens it. Keyboard opening goes through keyPressEvent below.
    connect(this, &QAbstractItemView::clicked, this, &VendorCardGrid::openRequested);
}

void VendorCardGrid::layoutCells()
{
    // The list keeps room for a scroll bar that is not there yet, so the
    // cells do not change when it comes.
    int width = viewport()->width();
    if (!verticalScrollBar()->isVisible())
        width -= verticalScrollBar()->sizeHint().width();
    // Zero width happens before the view is shown. An unchanged width skips the relayout, which
    // setGridSize would otherwise trigger on every resize.
    if (width <= 0 || width == m_laidOutWidth)
        return;
    m_laidOutWidth = width;
    const int gap = VendorCardDelegate::gap;
    // Integer division. If minColumnWidth were 280 and gap 16, a width of 900 gives 916 / 296 = 3
    // columns of 300. Any leftover pixels stay unused at the right.
    const int columns = std::max(1, (width + gap) / (VendorCardDelegate::minColumnWidth + gap));
    const int cellWidth = width / columns;
    const QSize cell(cellWidth, VendorCardDelegate::cardHeight(true) + gap);
    // The delegate learns the new cell before the grid is set, so the relayout paints with the new
    // size.
    m_delegate->setCell(cell, columns);
    // Every item takes one grid cell; a new grid lays the items out again.
    setGridSize(cell);
    // One wheel or arrow step scrolls a quarter of a card row.
    verticalScrollBar()->setSingleStep(cell.height() / 4);
}

void VendorCardGrid::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    layoutCells();
}

bool VendorCardGrid::viewportEvent(QEvent *event)
{
    // The base class handles the event first. The cells are then laid out for the new width.
    const bool handled = QListView::viewportEvent(event);
    // A scroll bar coming or going changes the viewport's width alone.
    if (event->type() == QEvent::Resize)
        layoutCells();
    return handled;
}

void VendorCardGrid::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    // The keypad modifier counts as plain, so the keypad's Enter also opens a card.
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain) {
        if (current.isValid())
            emit openRequested(current);
        // Accepted even with no current card, so the key does not travel on to a parent.
        event->accept();
        return;
    }
    // The Menu key or Shift+F10 opens the card menu at the centre of the current card, mapped to
    // screen coordinates.
    if (event->key() == Qt::Key_Menu ||
        (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        if (current.isValid())
            emit menuRequested(current, viewport()->mapToGlobal(visualRect(current).center()));
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void VendorCardGrid::contextMenuEvent(QContextMenuEvent *event)
{
    // A keyboard-raised context menu uses the current card, not the event position.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const QModelIndex current = currentIndex();
        if (current.isValid())
            emit menuRequested(current, viewport()->mapToGlobal(visualRect(current).center()));
        return;
    }
    // The event position is in the view's coordinates, so it is mapped into the viewport for
    // indexAt(). A right-click first makes that card current. A right-click on empty space does
    // nothing.
    const QModelIndex index = indexAt(viewport()->mapFrom(this, event->pos()));
    if (index.isValid()) {
        setCurrentIndex(index);
        emit menuRequested(index, event->globalPos());
    }
}

// ---- VendorsView ----

VendorsView::VendorsView(DataStore &store, QWidget *parent)
    : VendorsView(std::make_unique<VendorsModel>(store), parent)
{
}

VendorsView::VendorsView(std::unique_ptr<VendorsModel> model, QWidget *parent)
    : QWidget(parent), m_model(std::move(model))
{
    setObjectName(QStringLiteral("VendorsView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(cardSpacing);

    auto *add = addContactButton(this);
    add->setObjectName(QStringLiteral("addContact"));
    m_add = add;
    connect(add, &QAbstractButton::clicked, this,
            [this] { OverviewStyle::afterClick(this, [this] { m_model->addContact(); }); });
    m_header = new ScreenHeader(VendorsModel::title, VendorsModel::subtitle, add, this);
    layout->addWidget(m_header);

    // The chip strip scrolls sideways when the chips do not fit.
    m_chipStrip = new QScrollArea(this);
    m_chipStrip->setObjectName(QStringLiteral("vendorTypeChips"));
    m_chipStrip->setFrameShape(QFrame::NoFrame);
    m_chipStrip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipStrip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipStrip->setWidgetResizable(true);
    m_chipStrip->setFocusPolicy(Qt::NoFocus);
    m_chipStrip->viewport()->setAutoFillBackground(false);
    auto *chipHolder = new QWidget;
    chipHolder->setAutoFillBackground(false);
    m_chipRow = new QHBoxLayout(chipHolder);
    m_chipRow->setContentsMargins(2, 2, 2, 2);
    m_chipRow->setSpacing(8);
    m_chipStrip->setWidget(chipHolder);
    // A throwaway chip supplies the height. The extra 4 pixels cover the chip row's 2-pixel
    // margins above and below.
    const int chipHeight = TypeFilterChip(QStringLiteral("All (0)"), false, nullptr).sizeHint().height();
    m_chipStrip->setFixedHeight(chipHeight + 4);
    layout->addWidget(m_chipStrip);

    m_grid = new VendorCardGrid(this);
    // The grid shows the proxy, so every index it emits is a proxy index. IdRole passes through to
    // the list's data.
    m_grid->setModel(&m_model->cards());
    layout->addWidget(m_grid, 1);
    connect(m_grid, &VendorCardGrid::openRequested, this, [this](const QModelIndex &index) {
        // The id is read now, so the deferred action holds a string rather than a model index that
        // a refresh might invalidate before it runs.
        const QString id = index.data(VendorCardList::IdRole).toString();
        OverviewStyle::afterClick(this, [this, id] { m_model->openDetail(id); });
    });
    connect(m_grid, &VendorCardGrid::menuRequested, this, &VendorsView::showCardMenu);

    // The empty state.
    m_empty = new QWidget(this);
    m_empty->setObjectName(QStringLiteral("vendorsEmpty"));
    auto *empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(0, 64, 0, 64);
    empty->setSpacing(14);
    auto *icon = new QLabel(m_empty);
    // Drawn once, at the widget's pixel ratio when it is built.
    icon->setPixmap(IconRegistry::pixmap(QStringLiteral("person.2.badge.gearshape"), Palette::inkMuted(), 42,
                                         devicePixelRatioF()));
    empty->addWidget(icon, 0, Qt::AlignHCenter);
    empty->addWidget(
        plainLabel(VendorsModel::emptyTitle, Fonts::text(17, QFont::DemiBold), Palette::ink(), m_empty), 0,
        Qt::AlignHCenter);
    QLabel *hint = plainLabel(VendorsModel::emptyHint, Fonts::text(13.5), Palette::inkSecondary(), m_empty);
    hint->setAlignment(Qt::AlignHCenter);
    empty->addWidget(hint, 0, Qt::AlignHCenter);
    empty->addSpacing(4);
    auto *emptyAdd = addContactButton(m_empty);
    emptyAdd->setObjectName(QStringLiteral("emptyAddContact"));
    m_emptyAdd = emptyAdd;
    connect(emptyAdd, &QAbstractButton::clicked, this,
            [this] { OverviewStyle::afterClick(this, [this] { m_model->addContact(); }); });
    empty->addWidget(emptyAdd, 0, Qt::AlignHCenter);
    empty->addStretch(1);
    // Both take stretch 1. render() shows only one of the grid and the empty state at a time.
    layout->addWidget(m_empty, 1);

    connect(m_model.get(), &VendorsModel::changed, this, &VendorsView::render);
    // A new accent repaints the cards, which the delegate draws from the theme.
    connect(&Theme::current(), &Theme::accentChanged, m_grid->viewport(), qOverload<>(&QWidget::update));
    // Builds the chips and picks grid or empty state before the first show.
    render();
}

VendorsView::~VendorsView() = default;

QMenu *VendorsView::cardMenu() const
{
    return m_menu;
}

void VendorsView::renderChips()
{
    const QList<VendorsModel::Chip> &chips = m_model->chips();
    // Chips are rebuilt only when their labels change; a new selection
    // repaints them, so focus stays on the chip the user pressed.
    bool same = chips.size() == m_chips.size();
    for (qsizetype i = 0; same && i < chips.size(); ++i)
        same = m_chips.at(i)->text() == chips.at(i).label;
    if (same) {
        for (qsizetype i = 0; i < chips.size(); ++i)
            static_cast<TypeFilterChip *>(m_chips.at(i))->setSelected(chips.at(i).selected);
        return;
    }
    for (QAbstractButton *chip : std::as_const(m_chips))
        chip->deleteLater();
    m_chips.clear();
    // This removes the layout items, including the old stretch. Deleting a widget item leaves its
    // widget alone; the chips were already scheduled for deletion above.
    while (QLayoutItem *item = m_chipRow->takeAt(0))
        delete item;
    // Tab order runs from Add Contact through the chips in order, then to the grid, then to the
    // empty state's button.
    QWidget *previous = m_add;
    for (const VendorsModel::Chip &c : chips) {
        auto *chip = new TypeFilterChip(c.label, c.selected, m_chipRow->parentWidget());
        chip->setObjectName(QStringLiteral("vendorTypeChip"));
        connect(chip, &QAbstractButton::clicked, this,
                [this, type = c.type] { m_model->selectFilter(type); });
        m_chipRow->addWidget(chip, 0, Qt::AlignVCenter);
        setTabOrder(previous, chip);
        previous = chip;
        m_chips.append(chip);
        // The holder is already visible, so a newly added child needs an explicit show().
        chip->show();
    }
    m_chipRow->addStretch(1);
    setTabOrder(previous, m_grid);
    setTabOrder(m_grid, m_emptyAdd);
}

void VendorsView::render()
{
    renderChips();
    const bool empty = m_model->emptyStateShown();
    m_grid->setVisible(!empty);
    m_empty->setVisible(empty);
    // After a reset, the grid has no current card. The first shown card becomes current, so Return
    // and the menu keys work at once.
    if (!empty && !m_grid->currentIndex().isValid())
        m_grid->setCurrentIndex(m_model->cards().index(0, 0));
    // Repaints the cards, such as after a re-sort that moved rows without a reset.
    m_grid->viewport()->update();
}

void VendorsView::showCardMenu(const QModelIndex &index, const QPoint &globalPos)
{
    const QString id = index.data(VendorCardList::IdRole).toString();
    // Only one card menu at a time. Closing the old one also deletes it, because of the attribute
    // set below.
    if (m_menu)
        m_menu->close();
    auto *menu = new ActionMenu(this);
    menu->setObjectName(QStringLiteral("vendorCardMenu"));
    // Frees the menu once it closes, whichever way it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setToolTipsVisible(true);
    menu->addAction(IconRegistry::icon(QStringLiteral("pencil")), VendorsModel::editText, this, [this, id] {
        OverviewStyle::afterClick(this, [this, id] { m_model->editContact(id); });
    });
    QAction *merge = menu->addAction(
        IconRegistry::icon(QStringLiteral("arrow.triangle.merge")), VendorsModel::mergeText, this,
        [this, id] { OverviewStyle::afterClick(this, [this, id] { m_model->mergeWith(id); }); });
    merge->setToolTip(VendorsModel::mergeTip);
    menu->addSeparator();
    QAction *remove =
        menu->addAction(IconRegistry::tinted(QStringLiteral("trash"), StyledButton::systemRed(), 16),
                        VendorsModel::removeText, this, [this, id] {
                            OverviewStyle::afterClick(this, [this, id] { m_model->removeContact(id); });
                        });
    remove->setObjectName(QStringLiteral("removeContact"));
    ActionMenu::setDestructive(remove);
    m_menu = menu;
    // popup() does not block. The chosen action runs later through afterClick with the captured
    // id.
    menu->popup(globalPos);
}

} // namespace kestova
