/*
 * Builds the subscriptions screen from a SubscriptionsModel: a header with the accent add button,
 * a grid of three stat cards and a grid of subscription cards. Each time the model emits changed,
 * render clears and refills both grids from it. It wires each card's Manage button to the model's
 * manage with that card's id. It also chains keyboard focus from the add button through every
 * Manage button in card order. Both kinds of button hand their model call to
 * OverviewStyle::afterClick instead of making it directly.
 */
#include "kestova/screens/planning/SubscriptionsView.h"

#include "kestova/components/AdaptiveGrid.h"
#include "kestova/components/CardSurface.h"
#include "kestova/components/ControlLook.h"
#include "kestova/components/Divider.h"
#include "kestova/components/FrequencyChip.h"
#include "kestova/components/InitialChip.h"
#include "kestova/components/PlainLabel.h"
#include "kestova/components/ScreenHeader.h"
#include "kestova/components/ShrinkingLabel.h"
#include "kestova/components/StatCard.h"
#include "kestova/components/StyledButton.h"
#include "kestova/screens/overview/OverviewStyle.h"
#include "kestova/screens/planning/PlanningStyle.h"
#include "kestova/store/DataStore.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestova {

namespace {

// "Manage": a small grey rounded button drawn here; Return clicks it.
class ManageButton : public QPushButton {
public:
    explicit ManageButton(QWidget *parent) : QPushButton(QStringLiteral("Manage"), parent)
    {
        // manageButton finds the button inside a card by this object name.
        setObjectName(QStringLiteral("manageSubscription"));
        setFont(Fonts::text(12.5, QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // The width is the text's advance plus 26, 13 on each side, and the height is the font
        // height plus 14, 7 above and below.
        return QSize(metrics.horizontalAdvance(text()) + 26, metrics.height() + 14);
    }
    // Kept equal to sizeHint so the layout cannot squeeze the button below its text.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // ControlLook::clickOnReturn gets the first chance at the key; any key it declines goes to
        // the normal button handling.
        if (!ControlLook::clickOnReturn(*this, event))
            QPushButton::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ControlLook::dimIfDisabled(painter, *this);
        // Inset by half a pixel so the 1-pixel border falls on whole pixels instead of blurring
        // across two.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(Palette::line(), 1));
        // The fill switches to the border colour only while the button is held down.
        painter.setBrush(isDown() ? Palette::line() : Palette::canvas());
        painter.drawRoundedRect(box, 9, 9);
        painter.setPen(Palette::inkSecondary());
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
        // The focus ring uses the same radius of 9 as the box, so it follows its corners.
        if (hasFocus())
            ControlLook::paintFocusRing(painter, QRectF(rect()), 9);
    }
};

// Builds one card's widgets and hands its Manage button back through `manage`, so the caller can
// connect it and place it in the tab order. The returned frame carries no id; render sets that.
QWidget *subscriptionCard(const SubscriptionsModel::Card &card, QAbstractButton *&manage, QWidget *parent)
{
    auto *frame = new CardFrame(CardSurface::ordinaryRadius, parent);
    frame->setObjectName(QStringLiteral("subscriptionCard"));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);

    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(new InitialChip(card.initial, card.colorHex, 38, frame), 0, Qt::AlignTop);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    // One line each: a long name or plan ends in an ellipsis, never wraps.
    auto *name = new ShrinkingLabel(card.name, Fonts::text(15, QFont::DemiBold), Palette::ink(), 1.0, frame);
    name->setObjectName(QStringLiteral("subscriptionName"));
    auto *plan = new ShrinkingLabel(card.plan, Fonts::text(12.5), Palette::inkMuted(), 1.0, frame);
    QLabel *since = plainLabel(card.since, Fonts::text(11), Palette::inkMuted(), frame);
    // The date line wraps instead of eliding, unlike the name and plan above it.
    since->setWordWrap(true);
    text->addWidget(name);
    text->addWidget(plan);
    text->addWidget(since);
    top->addLayout(text, 1);
    top->addSpacing(6);
    top->addWidget(new FrequencyChip(card.frequency, frame), 0, Qt::AlignTop);
    column->addLayout(top);
    column->addWidget(makeDivider(frame));

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(2);
    QLabel *amount = plainLabel(card.amount, Fonts::mono(18, QFont::DemiBold), Palette::ink(), frame);
    amount->setObjectName(QStringLiteral("subscriptionAmount"));
    // Amount and suffix share a baseline so the large mono figure and the small suffix read as one
    // line. The stretch after them pushes Manage to the right edge.
    bottom->addWidget(amount, 0, Qt::AlignBaseline);
    QLabel *suffix = plainLabel(card.suffix, Fonts::text(12), Palette::inkMuted(), frame);
    suffix->setObjectName(QStringLiteral("subscriptionSuffix"));
    bottom->addWidget(suffix, 0, Qt::AlignBaseline);
    bottom->addStretch(1);
    manage = new ManageButton(frame);
    bottom->addWidget(manage, 0, Qt::AlignVCenter);
    column->addLayout(bottom);
    return frame;
}

} // namespace

// Delegates to the other constructor, which then owns a model made for the given store.
SubscriptionsView::SubscriptionsView(DataStore &store, QWidget *parent)
    : SubscriptionsView(std::make_unique<SubscriptionsModel>(store), parent)
{
}

SubscriptionsView::SubscriptionsView(std::unique_ptr<SubscriptionsModel> model, QWidget *parent)
    : QWidget(parent), m_model(std::move(model))
{
    setObjectName(QStringLiteral("SubscriptionsView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(PlanningStyle::gridSpacing);

    auto *add = StyledButton::accent(SubscriptionsModel::addText);
    add->setObjectName(QStringLiteral("addSubscription"));
    add->setIcon(IconRegistry::tinted(QStringLiteral("plus"), Qt::white, 13));
    m_add = add;
    connect(add, &QAbstractButton::clicked, this, [this] {
        // Opening the sheet must not happen under the button being clicked.
        OverviewStyle::afterClick(this, [this] { m_model->addSubscription(); });
    });
    m_header = new ScreenHeader(SubscriptionsModel::title, SubscriptionsModel::subtitle, add, this);
    layout->addWidget(m_header);

    m_figures = new AdaptiveGrid(200, PlanningStyle::gridSpacing);
    m_figures->setObjectName(QStringLiteral("subscriptionFigures"));
    layout->addLayout(m_figures);
    m_grid = new AdaptiveGrid(280, PlanningStyle::gridSpacing);
    m_grid->setObjectName(QStringLiteral("subscriptionGrid"));
    layout->addLayout(m_grid);
    layout->addStretch(1);

    // render runs on every model change and once here, so the screen is filled before it is first
    // shown.
    connect(m_model.get(), &SubscriptionsModel::changed, this, &SubscriptionsView::render);
    render();
}

SubscriptionsView::~SubscriptionsView() = default;

QAbstractButton *SubscriptionsView::manageButton(const QString &id) const
{
    // Cards are matched by the subscriptionId property that render sets on each one. When no card
    // matches, the result is null.
    for (QWidget *cell : m_grid->cells()) {
        if (cell->property("subscriptionId").toString() == id)
            return cell->findChild<QAbstractButton *>(QStringLiteral("manageSubscription"));
    }
    return nullptr;
}

void SubscriptionsView::render()
{
    const SubscriptionsModel &model = *m_model;
    // The three stat cards are recreated every time, since their texts come from the model's
    // latest strings.
    m_figures->clear();
    m_figures->addWidget(new StatCard(QStringLiteral("Monthly recurring"), model.monthly()));
    m_figures->addWidget(new StatCard(QStringLiteral("Annualized"), model.annualized()));
    m_figures->addWidget(new StatCard(QStringLiteral("Active subscriptions"), model.count()));

    // Old cards leave through PlanningStyle::discardCellsLater rather than being deleted here.
    PlanningStyle::discardCellsLater(*m_grid);
    // Tab order starts at the add button and runs through each Manage button in card order.
    QWidget *previous = m_add;
    for (const SubscriptionsModel::Card &card : model.cards()) {
        QAbstractButton *manage = nullptr;
        QWidget *widget = subscriptionCard(card, manage, this);
        widget->setProperty("subscriptionId", card.id);
        m_grid->addWidget(widget);
        // Cards added after the view is already visible stay hidden unless they are shown
        // explicitly.
        widget->show();
        // The id is copied into the lambda, so a click still names its subscription after the
        // model's card list is replaced.
        connect(manage, &QAbstractButton::clicked, this, [this, id = card.id] {
            OverviewStyle::afterClick(this, [this, id] { m_model->manage(id); });
        });
        setTabOrder(previous, manage);
        previous = manage;
    }
    // The number of cards can change, so the layout is told the size hint may differ.
    updateGeometry();
}

} // namespace kestova
