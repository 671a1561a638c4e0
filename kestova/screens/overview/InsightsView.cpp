/*
 * Builds the insights screen's widgets and keeps them in step with an InsightsModel. The widgets
 * are two stat cards, the clickable last-analysis card, and one card per insight with an action
 * button. render runs on the model's changed signal; it refills the texts and rebuilds every
 * insight card, carrying keyboard focus over by the action's position. Clicking the last-analysis
 * card goes through the model and comes back as historyRequested, which opens at most one
 * AnalysisHistorySheet at a time.
 */
#include "kestova/screens/overview/InsightsView.h"

#include "kestova/components/AdaptiveGrid.h"
#include "kestova/components/CardSurface.h"
#include "kestova/components/ControlLook.h"
#include "kestova/components/InsightTagChip.h"
#include "kestova/components/LinkButton.h"
#include "kestova/components/PlainLabel.h"
#include "kestova/components/ScreenHeader.h"
#include "kestova/components/ShrinkingLabel.h"
#include "kestova/components/StatCard.h"
#include "kestova/screens/overview/AnalysisHistorySheet.h"
#include "kestova/screens/overview/OverviewStyle.h"
#include "kestova/store/DataStore.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"
#include "kestova/ui/theme/Theme.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace kestova {

using OverviewStyle::wrappingLabel;

namespace {

// The accent dot before the last-analysis date.
class AccentDot : public QWidget {
public:
    explicit AccentDot(QWidget *parent) : QWidget(parent)
    {
        // The size is fixed at 9 by 9 pixels, so the ellipse painted over rect() is a circle.
        // Clicks pass through the dot to the card behind it.
        setFixedSize(9, 9);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The colour is read from the theme at paint time, so an accent change only needs a
        // repaint.
        connect(&Theme::current(), &Theme::accentChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::current().accentColor());
        painter.drawEllipse(QRectF(rect()));
    }
};

// "See breakdown →" on the accent tint.
class InsightActionButton : public LinkButton {
public:
    InsightActionButton(const QString &text, QWidget *parent) : LinkButton(text, 13, parent) {}

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // The width is the text's advance plus 28 pixels and the height is its line height plus
        // 18. That leaves 14 pixels of tint at each side and 9 above and below.
        return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + 28)),
                     int(std::ceil(metrics.height() + 18)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ControlLook::dimIfDisabled(painter, *this);
        const Theme &theme = Theme::current();
        QColor fill = theme.accentTint();
        // While pressed, the tint is darkened by a factor of 106, about six percent.
        if (isDown())
            fill = fill.darker(106);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
        painter.setPen(theme.accentTextColor());
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
        if (showsFocusRing())
            ControlLook::paintFocusRing(painter, QRectF(rect()), 10);
    }
};

QLabel *muted(const QString &text, qreal size, QFont::Weight weight, QWidget *parent)
{
    QLabel *label = plainLabel(text, Fonts::text(size, weight), Palette::inkMuted(), parent);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Inside a button a label would take the button's text colour.
    label->setForegroundRole(QPalette::WindowText);
    return label;
}

} // namespace

LastAnalysisCard::LastAnalysisCard(QWidget *parent) : QPushButton(parent)
{
    setObjectName(QStringLiteral("lastAnalysisCard"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Not auto-default, so focusing it inside a dialog does not make it the button that Return
    // presses.
    setAutoDefault(false);
    setAccessibleName(QStringLiteral("Last analysis"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(5);

    auto *top = new QHBoxLayout;
    top->addWidget(muted(QStringLiteral("Last analysis"), 12.5, QFont::Normal, this));
    top->addStretch(1);
    m_runs = muted(QString(), 11, QFont::Normal, this);
    m_runs->setObjectName(QStringLiteral("runCount"));
    top->addWidget(m_runs);
    m_chevron = new QLabel(this);
    m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Rendered for the widget's device pixel ratio, so the icon stays sharp on high-density
    // screens.
    m_chevron->setPixmap(
        IconRegistry::pixmap(QStringLiteral("chevron.right"), Palette::inkMuted(), 10, devicePixelRatioF()));
    top->addWidget(m_chevron);
    column->addLayout(top);

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(9);
    bottom->addWidget(new AccentDot(this), 0, Qt::AlignVCenter);
    m_date = new QLabel(this);
    m_date->setObjectName(QStringLiteral("lastAnalysisDate"));
    m_date->setTextFormat(Qt::PlainText);
    m_date->setWordWrap(true);
    m_date->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_date->setFont(Fonts::mono(16, QFont::Bold));
    m_date->setForegroundRole(QPalette::WindowText);
    bottom->addWidget(m_date, 1);
    column->addLayout(bottom);
    // Beside taller cards in its row the text stays at the top, in line
    // with theirs.
    column->addStretch(1);
}

// The run count and its chevron appear together, and only when runs exist. Without a last analysis
// the date reads InsightsModel::neverRun in muted ink; otherwise it uses full ink.
void LastAnalysisCard::setState(const std::optional<QString> &runCount,
                                const std::optional<QString> &lastAnalysis)
{
    m_runs->setText(runCount.value_or(QString()));
    m_runs->setVisible(runCount.has_value());
    m_chevron->setVisible(runCount.has_value());
    m_date->setText(lastAnalysis.value_or(InsightsModel::neverRun));
    QPalette palette = m_date->palette();
    palette.setColor(QPalette::WindowText, lastAnalysis ? Palette::ink() : Palette::inkMuted());
    m_date->setPalette(palette);
    // The new text may wrap to another line, so the grid must ask for a new height.
    updateGeometry();
}

// Size queries go to the card's layout, because QPushButton's own hints follow its button text and
// not the labels it holds.
int LastAnalysisCard::heightForWidth(int width) const
{
    return layout()->totalHeightForWidth(width);
}

QSize LastAnalysisCard::sizeHint() const
{
    return layout()->totalSizeHint();
}

QSize LastAnalysisCard::minimumSizeHint() const
{
    return layout()->totalMinimumSize();
}

// Plain Return or Enter presses the card. Keys with modifiers and all other keys go to
// QPushButton, which still handles Space.
void LastAnalysisCard::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

// Records how focus arrived so paintEvent can decide on the ring. Tab gives true; a mouse click, a
// closing popup or window activation gives false.
void LastAnalysisCard::focusInEvent(QFocusEvent *event)
{
    // The ring shows for keyboard focus, not for the window's first focus.
    m_keyboardFocus = event->reason() != Qt::ActiveWindowFocusReason &&
                      event->reason() != Qt::PopupFocusReason && event->reason() != Qt::MouseFocusReason;
    QPushButton::focusInEvent(event);
}

void LastAnalysisCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel because the 2-pixel pressed outline is drawn centred on the edge. It
    // spills one pixel outward and still lies inside the widget.
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
    CardSurface::paintSurface(painter, card, CardSurface::tileRadius);
    // While the card is held down, an accent outline at 30% opacity is drawn over the surface with
    // the same corner radius.
    if (isDown()) {
        QColor pressed = Theme::current().accentColor();
        pressed.setAlphaF(0.3);
        painter.setPen(QPen(pressed, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(card, CardSurface::tileRadius, CardSurface::tileRadius);
    }
    if (hasFocus() && m_keyboardFocus)
        ControlLook::paintFocusRing(painter, card, CardSurface::tileRadius);
}

// Makes its own model with the default locale and the system time zone.
InsightsView::InsightsView(DataStore &store, QWidget *parent)
    : InsightsView(std::make_unique<InsightsModel>(store), parent)
{
}

// The view owns the model. Widgets are built before the connections and the first render, which
// fills them from the values the model already refreshed.
InsightsView::InsightsView(std::unique_ptr<InsightsModel> model, QWidget *parent)
    : QWidget(parent), m_model(std::move(model))
{
    setObjectName(QStringLiteral("InsightsView"));
    build();
    connect(m_model.get(), &InsightsModel::changed, this, &InsightsView::render);
    connect(m_model.get(), &InsightsModel::historyRequested, this, &InsightsView::openHistory);
    render();
}

InsightsView::~InsightsView() = default;

void InsightsView::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(new ScreenHeader(
        QStringLiteral("Insights"),
        QStringLiteral("Your ledger is continuously analyzed for risks and opportunities."), nullptr, this));

    m_summary = new AdaptiveGrid(280, 16);
    m_summary->setObjectName(QStringLiteral("summaryGrid"));
    layout->addLayout(m_summary);
    m_transactions = new StatCard(QStringLiteral("Transactions analyzed"), QString());
    m_transactions->setObjectName(QStringLiteral("transactionsAnalyzed"));
    m_categories = new StatCard(QStringLiteral("Categories tracked"), QString());
    m_categories->setObjectName(QStringLiteral("categoriesTracked"));
    m_lastAnalysis = new LastAnalysisCard;
    m_summary->addWidget(m_transactions);
    m_summary->addWidget(m_categories);
    m_summary->addWidget(m_lastAnalysis);
    // A click goes to the model's showHistory, whose historyRequested signal comes back to
    // openHistory, so tests can drive the same path through the model.
    connect(m_lastAnalysis, &QPushButton::clicked, m_model.get(), &InsightsModel::showHistory);

    m_insights = new AdaptiveGrid(320, 16);
    m_insights->setObjectName(QStringLiteral("insightGrid"));
    layout->addLayout(m_insights);
    layout->addStretch(1);
}

// Collects the action buttons of all insight cards in card order, found by their object name.
// render uses this order to carry focus across a rebuild.
QList<QPushButton *> InsightsView::actionButtons() const
{
    QList<QPushButton *> buttons;
    for (QWidget *card : m_insights->cells())
        buttons += card->findChildren<QPushButton *>(QStringLiteral("insightAction"));
    return buttons;
}

void InsightsView::render()
{
    const InsightsModel &model = *m_model;
    m_transactions->valueLabel()->setText(model.transactionCount());
    m_categories->valueLabel()->setText(model.categoryCount());
    m_lastAnalysis->setState(model.runCount(), model.lastAnalysis());

    // Focus on an action survives the redraw by its position.
    const QList<QPushButton *> before = actionButtons();
    // The index is -1 when focus is on no action button, for example on the last-analysis card.
    const qsizetype focused = before.indexOf(qobject_cast<QPushButton *>(focusWidget()));

    m_insights->clear();
    // The tab chain starts at the last-analysis card, so Tab from it reaches the first action and
    // then each later card's action in turn.
    QWidget *previous = m_lastAnalysis;
    for (const Insight &insight : model.insights()) {
        QWidget *card = OverviewStyle::card(12);
        auto *column = static_cast<QBoxLayout *>(card->layout());
        column->setContentsMargins(22, 22, 22, 22);
        column->addWidget(new InsightTagChip(insight.tag, card), 0, Qt::AlignLeft);
        column->addWidget(wrappingLabel(insight.title, Fonts::text(18, QFont::Bold), Palette::ink(), card));
        column->addWidget(wrappingLabel(insight.body, Fonts::text(14), Palette::inkSecondary(), card));
        column->addSpacing(4);
        column->addStretch(1);
        column->addWidget(OverviewStyle::divider(card));
        auto *bottom = new QHBoxLayout;
        QFont impactFont = Fonts::mono(15, QFont::DemiBold);
        bottom->addWidget(plainLabel(insight.impact, impactFont, Palette::greenDeep(), card), 0,
                          Qt::AlignVCenter);
        bottom->addStretch(1);
        auto *action = new InsightActionButton(insight.action + QStringLiteral(" \u2192"), card);
        action->setObjectName(QStringLiteral("insightAction"));
        // The id is copied because the insight is an element of the model's list, which the next
        // refresh replaces.
        const QString id = insight.id;
        connect(action, &QPushButton::clicked, this, [this, id] {
            // The action runs by id through OverviewStyle::afterClick. An id no longer among the
            // model's insights does nothing.
            OverviewStyle::afterClick(&m_model->store(),
                                      [model = m_model.get(), id] { model->performAction(id); });
        });
        bottom->addWidget(action, 0, Qt::AlignVCenter);
        column->addLayout(bottom);
        m_insights->addWidget(card);
        setTabOrder(previous, action);
        previous = action;
    }
    const QList<QPushButton *> after = actionButtons();
    // Focus is restored by index. If the second action had focus and two cards remain, the new
    // second action gets focus; if only one card is left, focus is not moved.
    if (focused >= 0 && focused < after.size())
        after[focused]->setFocus();
}

AnalysisHistorySheet *InsightsView::historySheet() const
{
    // A finished sheet waits for its deletion.
    return m_sheet && m_sheet->isVisible() ? m_sheet.data() : nullptr;
}

void InsightsView::openHistory()
{
    // A second request while a sheet is showing is ignored, so at most one sheet is open.
    if (historySheet())
        return;
    m_sheet = new AnalysisHistorySheet(m_model->store(), this, m_model->locale(), m_model->timeZone());
    // The sheet is deleted after it finishes, however it closes. Until then historySheet treats
    // the hidden sheet as absent.
    connect(m_sheet, &QDialog::finished, m_sheet, &QObject::deleteLater);
    m_sheet->open();
}

} // namespace kestova
