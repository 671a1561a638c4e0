/*
 * Builds and refreshes the revenue screen's widgets from a RevenueModel: a header with the tab
 * switch and the primary button, then a products page (figure cards, a net-revenue bar chart, the
 * product table) and an invoices page (figure cards, the invoice table). build() creates the
 * widget tree once; render() runs at construction and on every changed() signal, showing only the
 * selected page, rebuilding the figure cards and sizing both lists to their row counts. An event
 * filter catches clicks and Return on the lists and turns them into model intents through openRow,
 * which for invoices hit-tests the row's buttons with the delegate's own geometry.
 */
#include "kestova/screens/revenue/RevenueView.h"

#include "kestova/components/AdaptiveGrid.h"
#include "kestova/components/CardSurface.h"
#include "kestova/components/ControlLook.h"
#include "kestova/components/DeltaChip.h"
#include "kestova/components/ElidedLabel.h"
#include "kestova/components/PlainLabel.h"
#include "kestova/components/ScreenHeader.h"
#include "kestova/components/ShrinkingLabel.h"
#include "kestova/components/StatCard.h"
#include "kestova/components/StyledButton.h"
#include "kestova/screens/overview/OverviewStyle.h"
#include "kestova/screens/revenue/RevenueRows.h"
#include "kestova/store/DataStore.h"
#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kestova {

namespace {

// Spacing of the screen's top-level column, of each page's sections and of the cards inside each
// figure grid.
constexpr int cardGridSpacing = 16;
// Handed to each AdaptiveGrid together with cardGridSpacing.
constexpr int figureColumnWidth = 220;

// The white capsule the tab buttons sit in, with a 1-pixel "#e4e7ee" border.
class TabTrack : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by half a pixel so the 1-pixel border falls on whole pixels; a radius of half the
        // height rounds the ends fully.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(colorFromHex("#e4e7ee"), 1));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
};

// "Net product revenue" with its change chip, the month's net and a note.
QWidget *netRevenueCard(const RevenueModel &model, QWidget *parent)
{
    // Built anew on each render from the model's current figures; it holds copies of the texts and
    // does not follow later changes.
    auto *card = new CardFrame(CardSurface::tileRadius, parent);
    card->setObjectName(QStringLiteral("netRevenueCard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(5);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    // Where the grid makes the card narrow (four columns in a small
    // window), the caption gives way to the change chip with an ellipsis
    // rather than being cut off mid-letter; the space it does not fill is
    // the flexible space before the chip.
    auto *caption = new ElidedLabel(QStringLiteral("Net product revenue"), Fonts::text(13, QFont::Medium),
                                    colorFromHex("#6a6f7a"), Qt::ElideRight, card);
    caption->setObjectName(QStringLiteral("netRevenueCaption"));
    // Stretch 1 gives the caption all spare width; the chip keeps its size hint.
    top->addWidget(caption, 1);
    auto *chip = new DeltaChip(model.deltaLabel(), model.deltaArrow(), model.deltaPositive(), card);
    chip->setObjectName(QStringLiteral("netRevenueDelta"));
    top->addWidget(chip);
    column->addLayout(top);
    auto *value = new ShrinkingLabel(model.netValue(), Fonts::mono(23, QFont::Bold), colorFromHex("#1b1f27"),
                                     0.6, card);
    value->setObjectName(QStringLiteral("netRevenueValue"));
    column->addWidget(value);
    column->addWidget(plainLabel(QStringLiteral("this month \u00b7 after commission"), Fonts::text(12.5),
                                 colorFromHex("#939aa6"), card));
    return card;
}

// Shared look of the plain figure cards: grey label and border, with the value in the given
// colour.
StatCard *figureCard(const QString &label, const QString &value, const QString &sub, const QColor &valueColor)
{
    StatCardLook look;
    look.valueColor = valueColor;
    look.labelColor = colorFromHex("#939aa6");
    look.border = colorFromHex("#e4e7ee");
    return new StatCard(label, value, sub, look);
}

QListView *makeList(QAbstractItemModel *rows, QAbstractItemDelegate *delegate, const QString &name,
                    QWidget *parent)
{
    auto *list = new QListView(parent);
    list->setObjectName(name);
    list->setModel(rows);
    list->setItemDelegate(delegate);
    // Reparented to the list so it is deleted with it; callers pass a delegate with no parent.
    delegate->setParent(list);
    // Every row has the same height, so the view can rely on one size hint.
    list->setUniformItemSizes(true);
    list->setFrameShape(QFrame::NoFrame);
    // No scroll bars: fitLists sets the list's height to hold every row.
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows are never selected; a current index still moves with the keyboard so Return can open
    // it.
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // StrongFocus lets the list take keyboard focus, so Return reaches the event filter and the
    // delegates' focus ring can show.
    list->setFocusPolicy(Qt::StrongFocus);
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Transparent so the card's surface shows behind the rows.
    list->viewport()->setAutoFillBackground(false);
    list->viewport()->setCursor(Qt::PointingHandCursor);
    list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    return list;
}

// `list` is an out-parameter receiving the list made for the card, which the caller keeps for
// event filtering and sizing.
CardFrame *tableCard(const QList<GridColumn> &columns, QListView *&list, QAbstractItemModel *rows,
                     QAbstractItemDelegate *delegate, const QString &name, QWidget *parent)
{
    auto *card = new CardFrame(CardSurface::ordinaryRadius, parent);
    card->setObjectName(name + QStringLiteral("Card"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new ColumnHeaderRow(columns, card));
    list = makeList(rows, delegate, name, card);
    column->addWidget(list);
    return card;
}

} // namespace

// ---- tab button ----

RevenueTabButton::RevenueTabButton(const QString &title, QWidget *parent) : QAbstractButton(parent)
{
    setText(title);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(Fonts::text(13, QFont::Medium));
}

QSize RevenueTabButton::sizeHint() const
{
    // Measured with the DemiBold weight used when checked, so the button keeps one width selected
    // or not; 16 pixels on each side and 8 above and below.
    const QFontMetrics metrics(Fonts::text(13, QFont::DemiBold));
    return {metrics.horizontalAdvance(text()) + 32, metrics.height() + 16};
}

void RevenueTabButton::keyPressEvent(QKeyEvent *event)
{
    // Keys that ControlLook::clickOnReturn does not handle get the standard button handling.
    if (!ControlLook::clickOnReturn(*this, event))
        QAbstractButton::keyPressEvent(event);
}

void RevenueTabButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ControlLook::dimIfDisabled(painter, *this);
    const QRectF box(rect());
    QFont font = this->font();
    // The checked tab is an accent capsule with white semibold text; unchecked tabs draw only grey
    // text over the track's white.
    if (isChecked()) {
        QPainterPath capsule;
        capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.fillPath(capsule, Theme::current().accentColor());
        font.setWeight(QFont::DemiBold);
        painter.setPen(Qt::white);
    } else {
        painter.setPen(colorFromHex("#5a5f6a"));
    }
    painter.setFont(font);
    painter.drawText(box, Qt::AlignCenter, text());
    // The focus ring follows the capsule's shape.
    if (hasFocus())
        ControlLook::paintFocusRing(painter, box, box.height() / 2);
}

// ---- chart ----

ProductNetBars::ProductNetBars(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("productNetBars"));
    // Fixed height; bars are at most 120 points, which leaves room for the value above and the
    // month label below.
    setFixedHeight(170);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProductNetBars::setBars(const QList<RevenueModel::Bar> &bars)
{
    // Bar heights arrive already in points, computed by the model; this only stores them and
    // schedules a repaint.
    m_bars = bars;
    update();
}

QColor ProductNetBars::paleGreen()
{
    // The colour of unselected bars: the chart green moved 55 % toward white in Oklab.
    return mixOklab(rgbComponents(QStringLiteral("#1f6f5c")), whiteComponents(), 0.55);
}

namespace {

QFont barValueFont()
{
    return Fonts::mono(11, QFont::DemiBold);
}
QFont barLabelFont()
{
    return Fonts::text(12, QFont::DemiBold);
}

} // namespace

QList<QRectF> ProductNetBars::barRects() const
{
    QList<QRectF> rects;
    if (m_bars.isEmpty())
        return rects;
    constexpr qreal spacing = 14;
    // Bars share the width equally after 14-pixel gaps, each at least 1 pixel wide: 600 pixels and
    // six bars give (600 − 70) ÷ 6 ≈ 88.3 per bar.
    const qreal slot = std::max<qreal>((width() - spacing * (m_bars.size() - 1)) / m_bars.size(), 1);
    const qreal labelHeight = QFontMetricsF(barLabelFont()).height();
    // All bars stand on one baseline that leaves the month label's height plus 8 pixels beneath
    // it.
    const qreal bottom = height() - labelHeight - 8;
    for (qsizetype i = 0; i < m_bars.size(); ++i) {
        const qreal h = m_bars[i].height;
        // Each bar rises from the baseline by its model height, at x = i × (slot + 14).
        rects.append(QRectF(i * (slot + spacing), bottom - h, slot, h));
    }
    return rects;
}

void ProductNetBars::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QList<QRectF> rects = barRects();
    const QFont valueFont = barValueFont();
    const QFont labelFont = barLabelFont();
    const qreal valueHeight = QFontMetricsF(valueFont).height();
    const qreal labelHeight = QFontMetricsF(labelFont).height();
    for (qsizetype i = 0; i < rects.size(); ++i) {
        const QRectF &bar = rects[i];
        QPainterPath path;
        // The radius is capped at half the bar's size, so a 4-point bar stays a rounded shape
        // rather than a distorted one.
        path.addRoundedRect(bar, std::min<qreal>(4, bar.height() / 2), std::min<qreal>(4, bar.width() / 2));
        painter.fillPath(path, m_bars[i].selected ? colorFromHex("#1f6f5c") : paleGreen());
        painter.setFont(valueFont);
        painter.setPen(colorFromHex("#939aa6"));
        // The value sits 8 pixels above the bar, 7 pixels wider on each side, but its top never
        // goes above y = 14.
        const QRectF valueRect(bar.left() - 7, std::max<qreal>(14, bar.top() - 8 - valueHeight),
                               bar.width() + 14, valueHeight);
        painter.drawText(
            valueRect, Qt::AlignCenter,
            QFontMetricsF(valueFont).elidedText(m_bars[i].value, Qt::ElideRight, valueRect.width()));
        painter.setFont(labelFont);
        painter.setPen(colorFromHex("#6a6f7a"));
        // Month label 8 pixels below the baseline, in the bar's own width.
        painter.drawText(QRectF(bar.left(), bar.bottom() + 8, bar.width(), labelHeight), Qt::AlignCenter,
                         m_bars[i].label);
    }
}

// ---- screen ----

RevenueView::RevenueView(DataStore &store, QWidget *parent)
    : RevenueView(std::make_unique<RevenueModel>(store), parent)
{
}

// render() is connected after build() has created the widgets and then called once, so the screen
// shows the model's state before any change signal.
RevenueView::RevenueView(std::unique_ptr<RevenueModel> model, QWidget *parent)
    : QWidget(parent), m_model(std::move(model))
{
    setObjectName(QStringLiteral("RevenueView"));
    build();
    connect(m_model.get(), &RevenueModel::changed, this, &RevenueView::render);
    render();
}

RevenueView::~RevenueView() = default;

void RevenueView::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(cardGridSpacing);

    // Header: the tab switch and the primary button.
    auto *trailing = new QWidget;
    auto *controls = new QHBoxLayout(trailing);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(10);
    auto *track = new TabTrack(trailing);
    track->setObjectName(QStringLiteral("revenueTabs"));
    auto *tabsRow = new QHBoxLayout(track);
    tabsRow->setContentsMargins(4, 4, 4, 4);
    tabsRow->setSpacing(2);
    // One button per tab in allRevenueTabs order; render() relies on that order when it compares
    // m_tabs[i] with allRevenueTabs[i].
    for (RevenueTab tab : allRevenueTabs) {
        auto *button = new RevenueTabButton(rawValue(tab), track);
        tabsRow->addWidget(button);
        m_tabs.append(button);
        connect(button, &QAbstractButton::clicked, this, [this, tab] {
            // A checkable button clicked while checked unchecks itself; calling render() right
            // after restores every button's check state from the model's tab, whether or not
            // selectTab signals a change.
            m_model->selectTab(tab);
            // A click on the selected tab leaves it selected.
            render();
        });
    }
    controls->addWidget(track, 0, Qt::AlignVCenter);
    // render() sets the text again, since it depends on the tab shown.
    m_primary = StyledButton::accent(m_model->primaryButtonText());
    m_primary->setObjectName(QStringLiteral("revenuePrimary"));
    m_primary->setIcon(IconRegistry::tinted(QStringLiteral("plus"), Qt::white, 13));
    // The primary intent goes through OverviewStyle::afterClick, as every row intent in openRow
    // does.
    connect(m_primary, &QAbstractButton::clicked, this,
            [this] { OverviewStyle::afterClick(this, [this] { m_model->primaryAction(); }); });
    controls->addWidget(m_primary, 0, Qt::AlignVCenter);
    m_header = new ScreenHeader(RevenueModel::title, RevenueModel::subtitle, trailing, this);
    layout->addWidget(m_header);

    // Products tab.
    m_productsTab = new QWidget(this);
    m_productsTab->setObjectName(QStringLiteral("productsTab"));
    auto *products = new QVBoxLayout(m_productsTab);
    products->setContentsMargins(0, 0, 0, 0);
    products->setSpacing(cardGridSpacing);
    // Left empty here; render() fills it with figure cards each time.
    m_productFigures = new AdaptiveGrid(figureColumnWidth, cardGridSpacing);
    m_productFigures->setObjectName(QStringLiteral("productFigures"));
    products->addLayout(m_productFigures);

    auto *chartCard = new CardFrame(CardSurface::ordinaryRadius, m_productsTab);
    chartCard->setObjectName(QStringLiteral("productChartCard"));
    auto *chartColumn = new QVBoxLayout(chartCard);
    chartColumn->setContentsMargins(22, 20, 22, 20);
    chartColumn->setSpacing(6);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(plainLabel(QStringLiteral("Net product revenue"), Fonts::text(16, QFont::Bold),
                                   colorFromHex("#1b1f27"), chartCard),
                        0, Qt::AlignBaseline);
    titleRow->addStretch(1);
    m_chartSubtitle = plainLabel(QString(), Fonts::text(12.5), colorFromHex("#939aa6"), chartCard);
    m_chartSubtitle->setObjectName(QStringLiteral("productChartTotal"));
    titleRow->addWidget(m_chartSubtitle, 0, Qt::AlignBaseline);
    chartColumn->addLayout(titleRow);
    m_chart = new ProductNetBars(chartCard);
    chartColumn->addWidget(m_chart);
    products->addWidget(chartCard);

    // The created list lands in m_productList; the delegate reads rows straight from the model's
    // product row list.
    products->addWidget(tableCard(RevenueColumns::products(), m_productList, m_model->products(),
                                  new ProductRowDelegate(*m_model->products()), QStringLiteral("productRows"),
                                  m_productsTab));
    // Both pages sit in the same column; render() shows one and hides the other.
    layout->addWidget(m_productsTab);

    // Invoices tab.
    m_invoicesTab = new QWidget(this);
    m_invoicesTab->setObjectName(QStringLiteral("invoicesTab"));
    auto *invoices = new QVBoxLayout(m_invoicesTab);
    invoices->setContentsMargins(0, 0, 0, 0);
    invoices->setSpacing(cardGridSpacing);
    m_invoiceFigures = new AdaptiveGrid(figureColumnWidth, cardGridSpacing);
    m_invoiceFigures->setObjectName(QStringLiteral("invoiceFigures"));
    invoices->addLayout(m_invoiceFigures);
    invoices->addWidget(tableCard(RevenueColumns::invoices(), m_invoiceList, m_model->invoices(),
                                  new InvoiceRowDelegate(*m_model->invoices()), QStringLiteral("invoiceRows"),
                                  m_invoicesTab));
    layout->addWidget(m_invoicesTab);
    // The stretch keeps the pages at the top when the screen is taller than them.
    layout->addStretch(1);

    // Keys arrive at the list and mouse releases at its viewport, so both carry the filter.
    for (QListView *list : {m_productList, m_invoiceList}) {
        list->installEventFilter(this);
        list->viewport()->installEventFilter(this);
    }
    // Tab order runs from the last tab button to the primary button, then through the two lists.
    setTabOrder(m_tabs.last(), m_primary);
    setTabOrder(m_primary, m_productList);
    setTabOrder(m_productList, m_invoiceList);
}

void RevenueView::render()
{
    const RevenueModel &model = *m_model;
    const RevenueTab tab = model.tab();
    for (qsizetype i = 0; i < m_tabs.size(); ++i)
        m_tabs[i]->setChecked(allRevenueTabs[size_t(i)] == tab);
    m_primary->setText(model.primaryButtonText());
    m_productsTab->setVisible(tab == RevenueTab::products);
    m_invoicesTab->setVisible(tab == RevenueTab::invoices);

    // Figure cards are cleared and recreated on each render so they show current values and the
    // commission card can appear or vanish.
    m_productFigures->clear();
    m_productFigures->addWidget(netRevenueCard(model, this));
    m_productFigures->addWidget(figureCard(QStringLiteral("Units sold"), model.unitsValue(),
                                           QStringLiteral("this month"), colorFromHex("#1b1f27")));
    // The commission card has its own warm gradient and gold colours and is added only while the
    // model shows commission.
    if (model.commissionShown()) {
        StatCardLook look;
        look.valueColor = colorFromHex("#8a6d22");
        look.labelColor = colorFromHex("#9a7b30");
        look.gradient = QList<QColor>{colorFromHex("#fffaf0"), colorFromHex("#ffffff")};
        look.border = colorFromHex("#f0e3c4");
        auto *card = new StatCard(QStringLiteral("Commission Paid"), model.commissionValue(),
                                  model.commissionSub(), look);
        card->setObjectName(QStringLiteral("commissionCard"));
        m_productFigures->addWidget(card);
    }
    m_chartSubtitle->setText(model.chartSubtitle());
    m_chart->setBars(model.bars());

    m_invoiceFigures->clear();
    m_invoiceFigures->addWidget(figureCard(QStringLiteral("Outstanding"), model.outstanding(),
                                           QStringLiteral("sent & overdue invoices"),
                                           colorFromHex("#1b1f27")));
    m_invoiceFigures->addWidget(figureCard(QStringLiteral("Paid this month"), model.paidThisMonth(),
                                           QStringLiteral("collected from clients"),
                                           colorFromHex("#154f3d")));
    m_invoiceFigures->addWidget(figureCard(QStringLiteral("Overdue"), model.overdue(),
                                           QStringLiteral("need a follow-up"), colorFromHex("#a8543a")));
    // The lists' fixed heights follow the new row counts; updateGeometry lets the parent layout
    // pick up the changed size.
    fitLists();
    updateGeometry();
}

void RevenueView::fitLists()
{
    // Exactly rowCount × row height, e.g. 3 products × 69 = 207 pixels; an empty table shrinks to
    // 0 under its header.
    m_productList->setFixedHeight(m_productList->model()->rowCount() * ProductRowDelegate::rowHeight());
    m_invoiceList->setFixedHeight(m_invoiceList->model()->rowCount() * InvoiceRowDelegate::rowHeight());
}

bool RevenueView::eventFilter(QObject *watched, QEvent *event)
{
    for (QListView *list : {m_productList, m_invoiceList}) {
        if (watched == list && event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Keypad Enter carries KeypadModifier, so both plain Return and keypad Enter open a
            // row; presses with other modifiers pass on.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier)) {
                QModelIndex index = list->currentIndex();
                // With no current row, Return opens the first one.
                if (!index.isValid() && list->model()->rowCount() > 0)
                    index = list->model()->index(0, 0);
                if (index.isValid())
                    openRow(list, index, nullptr);
                // The key is consumed even when the list is empty and nothing opens.
                return true;
            }
        }
        if (watched == list->viewport() && event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // Other buttons move on to the next list and finally to the default handling.
            if (mouse->button() != Qt::LeftButton)
                continue;
            const QPoint at = mouse->position().toPoint();
            const QModelIndex index = list->indexAt(at);
            if (index.isValid())
                openRow(list, index, &at);
            // Only a release on a row is consumed; one over empty space is passed on.
            return index.isValid();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RevenueView::openRow(QListView *list, const QModelIndex &index, const QPoint *clickAt)
{
    // Rows are identified by the id stored under IdRole, so the intent acts on the record rather
    // than the row position.
    const QString id = index.data(IdRole).toString();
    // A product row has no buttons, so any click or Return opens its editor.
    if (list == m_productList) {
        OverviewStyle::afterClick(this, [this, id] { m_model->openProduct(id); });
        return;
    }
    const RevenueModel::InvoiceLine &line = m_model->invoices()->row(index.row());
    // Opening by keyboard comes with no point and always acts on the whole row; a mouse click is
    // tested against visualRect, the rectangle the delegate painted, with the same canMarkPaid
    // flag it drew with.
    const InvoiceRowDelegate::Hit hit =
        clickAt ? InvoiceRowDelegate::hit(list->visualRect(index), *clickAt, line.canMarkPaid)
                : InvoiceRowDelegate::Hit::row;
    switch (hit) {
    case InvoiceRowDelegate::Hit::preview:
        OverviewStyle::afterClick(this, [this, id] { m_model->previewInvoice(id); });
        break;
    case InvoiceRowDelegate::Hit::markPaid:
        OverviewStyle::afterClick(this, [this, id] { m_model->markPaid(id); });
        break;
    case InvoiceRowDelegate::Hit::row:
        OverviewStyle::afterClick(this, [this, id] { m_model->openInvoice(id); });
        break;
    }
}

} // namespace kestova
