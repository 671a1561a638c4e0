/*
 * Builds the dashboard widgets once and refills them from OverviewModel on every changed() signal.
 * build() lays out the header, the key-figure grid, two side-by-side rows of cards and the
 * full-width insights card, and keeps pointers to each widget that render() later fills. render()
 * sets texts and series, switches the spend card between its empty state and the donut, and
 * deletes and recreates the category, renewal and insight rows each time. The two link buttons
 * defer navigation through OverviewStyle::afterClick and reach the model only through a QPointer.
 */
#include "kestova/screens/overview/OverviewView.h"

#include "kestova/components/AdaptiveGrid.h"
#include "kestova/components/CardSurface.h"
#include "kestova/components/CardTitle.h"
#include "kestova/components/CashFlowChart.h"
#include "kestova/components/CategoryDot.h"
#include "kestova/components/DueChip.h"
#include "kestova/components/InitialChip.h"
#include "kestova/components/InsightTagChip.h"
#include "kestova/components/KPICard.h"
#include "kestova/components/LinkButton.h"
#include "kestova/components/PlainLabel.h"
#include "kestova/components/RevenueBars.h"
#include "kestova/components/SideBySideRow.h"
#include "kestova/components/SpendDonut.h"
#include "kestova/screens/common/ScreenContext.h"
#include "kestova/screens/overview/OverviewStyle.h"
#include "kestova/store/DataStore.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"
#include "kestova/ui/theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace kestova {

using OverviewStyle::wrappingLabel;

namespace {

constexpr int rowSpacing = 16;
constexpr int sideCardWidth = 320;

// Only valid for widgets whose layout is a box layout, as the cards from OverviewStyle::card are.
QBoxLayout *column(QWidget *widget)
{
    return static_cast<QBoxLayout *>(widget->layout());
}

// A filled circle of the legend.
class LegendDot : public QWidget {
public:
    LegendDot(std::function<QColor()> color, QWidget *parent) : QWidget(parent), m_color(std::move(color))
    {
        // A square size keeps the painted ellipse a circle.
        setFixedSize(8, 8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The colour is fetched on every paint, so a repaint after an accent change draws the
        // current accent.
        painter.setBrush(m_color());
        painter.drawEllipse(QRectF(rect()));
    }

private:
    std::function<QColor()> m_color;
};

QWidget *legendItem(const QString &text, std::function<QColor()> color, QWidget *parent)
{
    auto *item = new QWidget(parent);
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new LegendDot(std::move(color), item), 0, Qt::AlignVCenter);
    row->addWidget(plainLabel(text, Fonts::text(12), Palette::inkSecondary(), item), 0, Qt::AlignVCenter);
    return item;
}

// The row goes into the card's column with its stretch already added, so widgets callers append
// sit at the right edge, as the legend and link buttons do.
QHBoxLayout *titleRow(QWidget *card, const QString &title)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new CardTitle(title, card), 0, Qt::AlignVCenter);
    row->addStretch(1);
    column(card)->addLayout(row);
    return row;
}

} // namespace

// Passes only the context's clock, so the model uses its default, the system time zone.
OverviewView::OverviewView(DataStore &store, ScreenContext &context, QWidget *parent)
    : OverviewView(std::make_unique<OverviewModel>(store, context.clock()), parent)
{
}

OverviewView::OverviewView(DataStore &store, QWidget *parent)
    : OverviewView(store, ScreenContext::system(), parent)
{
}

OverviewView::OverviewView(std::unique_ptr<OverviewModel> model, QWidget *parent)
    : QWidget(parent), m_model(std::move(model))
{
    setObjectName(QStringLiteral("OverviewView"));
    // build() must run before the connection and the first render(), which write through the
    // widget pointers it sets.
    build();
    connect(m_model.get(), &OverviewModel::changed, this, &OverviewView::render);
    // A repaint is enough on an accent change, since the legend dots read the accent while
    // painting.
    connect(&Theme::current(), &Theme::accentChanged, this, qOverload<>(&QWidget::update));
    // Fills the widgets with the values the model computed in its own constructor.
    render();
}

OverviewView::~OverviewView() = default;

void OverviewView::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(rowSpacing);

    auto *header = new QVBoxLayout;
    header->setSpacing(4);
    m_title = plainLabel(QString(), Fonts::text(27, QFont::Bold), Palette::ink(), this);
    m_title->setObjectName(QStringLiteral("overviewGreeting"));
    header->addWidget(m_title);
    m_subtitle = wrappingLabel(QString(), Fonts::text(14.5), Palette::inkSecondary(), this);
    m_subtitle->setObjectName(QStringLiteral("overviewSubtitle"));
    header->addWidget(m_subtitle);
    layout->addLayout(header);

    // Emptied and refilled with fresh KPICards in each render().
    m_kpis = new AdaptiveGrid(220, rowSpacing);
    m_kpis->setObjectName(QStringLiteral("kpiGrid"));
    layout->addLayout(m_kpis);

    m_rowOne = new SideBySideRow(buildCashFlowCard(), buildSpendCard(), sideCardWidth, rowSpacing);
    m_rowOne->setObjectName(QStringLiteral("chartRowOne"));
    layout->addLayout(m_rowOne);
    m_rowTwo = new SideBySideRow(buildRevenueCard(), buildRenewalsCard(), sideCardWidth, rowSpacing);
    m_rowTwo->setObjectName(QStringLiteral("chartRowTwo"));
    layout->addLayout(m_rowTwo);
    // The insights card spans the full width beneath both rows, and the final stretch takes any
    // spare height below it.
    layout->addWidget(buildInsightsCard());
    layout->addStretch(1);

    // Both buttons exist by now, made by buildRenewalsCard and buildInsightsCard above; Tab moves
    // from View all to Open insights.
    setTabOrder(m_viewAll, m_openInsights);
}

QWidget *OverviewView::buildCashFlowCard()
{
    QWidget *card = OverviewStyle::card(14, this);
    card->setObjectName(QStringLiteral("cashFlowCard"));
    QHBoxLayout *top = titleRow(card, QStringLiteral("Cash flow"));
    auto *legend = new QHBoxLayout;
    legend->setSpacing(14);
    legend->addWidget(legendItem(
        QStringLiteral("Revenue"), [] { return Theme::current().accentColor(); }, card));
    legend->addWidget(legendItem(
        QStringLiteral("Spend"), [] { return Palette::green(); }, card));
    top->addLayout(legend);
    column(card)->addWidget(plainLabel(QStringLiteral("Revenue vs. spend \u00b7 last 6 months"),
                                       Fonts::text(12.5), Palette::inkMuted(), card));
    // Starts empty; render() supplies the series.
    m_cashFlow = new CashFlowChart({}, card);
    column(card)->addWidget(m_cashFlow, 1);
    return card;
}

QWidget *OverviewView::buildSpendCard()
{
    QWidget *card = OverviewStyle::card(12, this);
    card->setObjectName(QStringLiteral("spendCard"));
    titleRow(card, QStringLiteral("Spend by category"));

    // The empty state, the donut and the category rows share this card; render() shows either the
    // empty state or the other two.
    m_spendEmpty = new QWidget(card);
    m_spendEmpty->setObjectName(QStringLiteral("spendEmpty"));
    // The minimum height keeps the card from collapsing when the donut and list are hidden.
    m_spendEmpty->setMinimumHeight(120);
    auto *empty = new QVBoxLayout(m_spendEmpty);
    empty->setSpacing(8);
    empty->addStretch(1);
    auto *icon = new QLabel(m_spendEmpty);
    // The pixmap is made for the device pixel ratio at build time.
    icon->setPixmap(
        IconRegistry::pixmap(QStringLiteral("chart.pie"), Palette::inkMuted(), 32, devicePixelRatioF()));
    empty->addWidget(icon, 0, Qt::AlignHCenter);
    empty->addWidget(plainLabel(QStringLiteral("No expenses this month"), Fonts::text(13),
                                Palette::inkMuted(), m_spendEmpty),
                     0, Qt::AlignHCenter);
    empty->addStretch(1);
    column(card)->addWidget(m_spendEmpty, 1);

    m_donut = new SpendDonut({}, 0, card);
    column(card)->addWidget(m_donut, 0, Qt::AlignHCenter);
    m_categories = new QWidget(card);
    m_categories->setObjectName(QStringLiteral("categoryRows"));
    auto *rows = new QVBoxLayout(m_categories);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    column(card)->addWidget(m_categories);
    column(card)->addStretch(1);
    return card;
}

QWidget *OverviewView::buildRevenueCard()
{
    QWidget *card = OverviewStyle::card(12, this);
    card->setObjectName(QStringLiteral("revenueCard"));
    QHBoxLayout *top = titleRow(card, QStringLiteral("Revenue"));
    m_revenueTotal = plainLabel(QString(), Fonts::mono(12.5, QFont::Medium), Palette::inkMuted(), card);
    m_revenueTotal->setObjectName(QStringLiteral("revenueTotal"));
    top->addWidget(m_revenueTotal, 0, Qt::AlignVCenter);
    m_revenueBars = new RevenueBars({}, card);
    column(card)->addWidget(m_revenueBars, 1);
    return card;
}

QWidget *OverviewView::buildRenewalsCard()
{
    QWidget *card = OverviewStyle::card(12, this);
    card->setObjectName(QStringLiteral("renewalsCard"));
    QHBoxLayout *top = titleRow(card, QStringLiteral("Upcoming renewals"));
    m_viewAll = new LinkButton(QStringLiteral("View all"), 12.5, card);
    m_viewAll->setObjectName(QStringLiteral("viewAllRenewals"));
    top->addWidget(m_viewAll, 0, Qt::AlignVCenter);
    // Deferred because navigation replaces this screen while its button is still handling the
    // click. The queued call is bound to the store rather than this view, so it still runs after
    // the view is gone, and the QPointer skips it if the model has been destroyed meanwhile.
    connect(m_viewAll, &QPushButton::clicked, this, [this] {
        OverviewStyle::afterClick(&m_model->store(), [model = QPointer(m_model.get())] {
            if (model)
                model->viewAllRenewals();
        });
    });
    m_renewals = new QWidget(card);
    m_renewals->setObjectName(QStringLiteral("renewalRows"));
    auto *rows = new QVBoxLayout(m_renewals);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    column(card)->addWidget(m_renewals);
    column(card)->addStretch(1);
    return card;
}

QWidget *OverviewView::buildInsightsCard()
{
    QWidget *card = OverviewStyle::card(12, this);
    card->setObjectName(QStringLiteral("insightsCard"));
    auto *top = new QHBoxLayout;
    m_insightsTitle = new CardTitle(QString(), card);
    top->addWidget(m_insightsTitle, 0, Qt::AlignVCenter);
    top->addStretch(1);
    m_openInsights = new LinkButton(QStringLiteral("Open insights"), 12.5, card);
    m_openInsights->setObjectName(QStringLiteral("openInsights"));
    top->addWidget(m_openInsights, 0, Qt::AlignVCenter);
    column(card)->addLayout(top);
    // Same deferral and guard as the View all button.
    connect(m_openInsights, &QPushButton::clicked, this, [this] {
        OverviewStyle::afterClick(&m_model->store(), [model = QPointer(m_model.get())] {
            if (model)
                model->openInsights();
        });
    });
    m_insights = new QWidget(card);
    m_insights->setObjectName(QStringLiteral("insightRows"));
    auto *rows = new QVBoxLayout(m_insights);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    column(card)->addWidget(m_insights);
    return card;
}

void OverviewView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The greeting reads the clock: a screen shown again greets afresh.
    m_title->setText(m_model->title());
}

void OverviewView::render()
{
    // Every section is rewritten from the model on each call, so render() can run any number of
    // times.
    const OverviewModel &model = *m_model;
    m_title->setText(model.title());
    m_subtitle->setText(model.subtitle());

    // Cleared first so each render starts from an empty grid.
    m_kpis->clear();
    for (const KPISpec &spec : model.kpis())
        m_kpis->addWidget(new KPICard(spec));

    m_cashFlow->setSeries(model.series());

    // Only visibility follows spendEmpty(); the donut still gets the data below, so it is current
    // when it becomes visible.
    m_spendEmpty->setVisible(model.spendEmpty());
    m_donut->setVisible(!model.spendEmpty());
    m_categories->setVisible(!model.spendEmpty());
    m_donut->setData(model.cats(), model.totalSpend());
    auto *categoryRows = static_cast<QBoxLayout *>(m_categories->layout());
    // Old rows, with the widgets inside their nested row layouts, are deleted before new ones are
    // added; each row is a QHBoxLayout so the next clearLayout reaches its widgets.
    OverviewStyle::clearLayout(categoryRows);
    for (const OverviewModel::CategoryRow &slice : model.categoryRows()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        // Row widgets are parented to the list widget, while their layouts nest inside its column.
        row->addWidget(new CategoryDot(slice.name, 9, m_categories), 0, Qt::AlignVCenter);
        row->addWidget(plainLabel(slice.name, Fonts::text(13), Palette::inkBody(), m_categories), 1,
                       Qt::AlignVCenter);
        row->addWidget(plainLabel(slice.share, Fonts::text(12), Palette::inkMuted(), m_categories), 0,
                       Qt::AlignVCenter);
        row->addWidget(
            plainLabel(slice.amount, Fonts::mono(12.5, QFont::Medium), Palette::ink(), m_categories), 0,
            Qt::AlignVCenter);
        categoryRows->addLayout(row);
    }

    m_revenueTotal->setText(model.revenueTotal());
    m_revenueBars->setSeries(model.series());

    // Rebuilt the same way; each row's text column is a second nested box layout, which
    // clearLayout also empties.
    auto *renewalRows = static_cast<QBoxLayout *>(m_renewals->layout());
    OverviewStyle::clearLayout(renewalRows);
    for (const OverviewModel::RenewalRow &renewal : model.renewals()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(11);
        row->addWidget(new InitialChip(renewal.initial, renewal.colorHex, 34, m_renewals), 0,
                       Qt::AlignVCenter);
        auto *text = new QVBoxLayout;
        text->setSpacing(2);
        text->addWidget(
            plainLabel(renewal.name, Fonts::text(13.5, QFont::DemiBold), Palette::ink(), m_renewals));
        text->addWidget(
            plainLabel(renewal.amount, Fonts::mono(12, QFont::Medium), Palette::inkMuted(), m_renewals));
        row->addLayout(text, 1);
        // The chip gets the whole days the model computed for this renewal.
        row->addWidget(new DueChip(renewal.days, m_renewals), 0, Qt::AlignVCenter);
        renewalRows->addLayout(row);
    }

    m_insightsTitle->setText(model.insightsTitle());
    auto *insightRows = static_cast<QBoxLayout *>(m_insights->layout());
    // Only the model's first insight rows appear here, while the title above counts all insights.
    OverviewStyle::clearLayout(insightRows);
    for (const Insight &insight : model.insightRows()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        // Tag and impact align to the top because the title and body labels wrap and can grow to
        // several lines.
        row->addWidget(new InsightTagChip(insight.tag, m_insights), 0, Qt::AlignTop);
        auto *text = new QVBoxLayout;
        text->setSpacing(3);
        text->addWidget(
            wrappingLabel(insight.title, Fonts::text(13.5, QFont::DemiBold), Palette::ink(), m_insights));
        text->addWidget(wrappingLabel(insight.body, Fonts::text(12.5), Palette::inkSecondary(), m_insights));
        row->addLayout(text, 1);
        row->addWidget(
            plainLabel(insight.impact, Fonts::mono(12.5, QFont::DemiBold), Palette::greenDeep(), m_insights),
            0, Qt::AlignTop);
        insightRows->addLayout(row);
    }
    // Row counts and visibility changed, so enclosing layouts must ask for the size hint again.
    updateGeometry();
}

} // namespace kestova
