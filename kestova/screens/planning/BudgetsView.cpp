/*
 * Builds the budgets screen from a BudgetsModel. BudgetsView owns the model, listens for its
 * changed signal and rebuilds one BudgetCard per model card in the AdaptiveGrid. Each card keeps a
 * reference to the model and a copy of its category, and turns clicks, Return, Alt+arrows and
 * drops into model intents handed to OverviewStyle::afterClick instead of calling them inside the
 * event handler. An intent can change the ledger and rebuild every card, including the one still
 * handling the event. So old cells are deleted later, and render carries keyboard focus across by
 * category name.
 */
#include "kestova/screens/planning/BudgetsView.h"

#include "kestova/components/AdaptiveGrid.h"
#include "kestova/components/CategoryDot.h"
#include "kestova/components/ControlLook.h"
#include "kestova/components/LinkButton.h"
#include "kestova/components/Pill.h"
#include "kestova/components/PlainLabel.h"
#include "kestova/components/ScreenHeader.h"
#include "kestova/components/StyledButton.h"
#include "kestova/screens/overview/OverviewStyle.h"
#include "kestova/screens/planning/PlanningStyle.h"
#include "kestova/screens/planning/ProgressBar.h"
#include "kestova/store/DataStore.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"
#include "kestova/ui/theme/Theme.h"

#include <QApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace kestova {

namespace {

} // namespace

// Lays the card out as a title row (dot, wrapped name, and a percentage chip only with a limit),
// then the bar only with a limit, then a bottom line chosen by card.setLimit. The card keeps only
// the category from the row, so every later intent names the budget by category.
BudgetCard::BudgetCard(BudgetsModel &model, const BudgetsModel::Card &card, QWidget *parent)
    : CardFrame(CardSurface::ordinaryRadius, parent), m_model(model), m_category(card.category)
{
    setObjectName(QStringLiteral("budgetCard"));
    setAccessibleName(card.category);
    // Strong focus lets Tab and clicks focus the card, which the Return and Alt+arrow handling in
    // keyPressEvent needs.
    setFocusPolicy(Qt::StrongFocus);
    // Without this the drag enter, leave and drop handlers below never run.
    setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 20, 22, 20);
    column->setSpacing(12);

    auto *title = new QHBoxLayout;
    title->setSpacing(9);
    title->addWidget(new CategoryDot(card.category, 11, this), 0, Qt::AlignVCenter);
    QLabel *name = plainLabel(card.category, Fonts::text(15, QFont::Bold), Palette::ink(), this);
    name->setObjectName(QStringLiteral("budgetCategory"));
    // A long category name breaks onto more lines instead of forcing the card wider.
    name->setWordWrap(true);
    title->addWidget(name, 1, Qt::AlignVCenter);
    if (card.hasLimit) {
        const ChipColors colors = chipColors(card.chipTone);
        auto *chip = new Pill(card.chipText, colors.background, colors.text, Fonts::text(12, QFont::Bold), 10,
                              3, this);
        chip->setObjectName(QStringLiteral("budgetChip"));
        title->addWidget(chip, 0, Qt::AlignVCenter);
    }
    column->addLayout(title);

    if (card.hasLimit) {
        auto *bar = new ProgressBar(card.barFraction, card.barColor, 10, this);
        bar->setObjectName(QStringLiteral("budgetBar"));
        column->addWidget(bar);
    }

    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    // Captures by reference and is only called inside this constructor. m_setLimit stays null when
    // the link is not added, which is how render tells whether the card has a second tab stop.
    auto addSetLimit = [&] {
        auto *button = new LinkButton(BudgetsModel::setLimitText, 12.5, this);
        button->setObjectName(QStringLiteral("setLimit"));
        connect(button, &QAbstractButton::clicked, this, [this] {
            // The deferred call captures the model and a copy of the category, not this, so it
            // never touches a card the resulting rebuild may already have discarded.
            OverviewStyle::afterClick(
                &m_model, [&model = m_model, category = m_category] { model.setLimitFor(category); });
        });
        m_setLimit = button;
        line->addWidget(button, 0, Qt::AlignVCenter);
    };
    // With leading, the link stands alone and neither the spent nor the limit label is made. With
    // trailing, the link takes the limit label's place after the spent text. With hidden, both
    // texts are shown.
    if (card.setLimit == BudgetsModel::SetLimit::leading) {
        addSetLimit();
        line->addStretch(1);
    } else {
        QLabel *spent =
            plainLabel(card.spentText, Fonts::mono(13, QFont::DemiBold), Palette::inkSecondary(), this);
        spent->setObjectName(QStringLiteral("budgetSpent"));
        line->addWidget(spent, 0, Qt::AlignVCenter);
        line->addStretch(1);
        if (card.setLimit == BudgetsModel::SetLimit::trailing) {
            addSetLimit();
        } else {
            QLabel *limit =
                plainLabel(card.limitText, Fonts::mono(13, QFont::DemiBold), Palette::inkMuted(), this);
            limit->setObjectName(QStringLiteral("budgetLimit"));
            line->addWidget(limit, 0, Qt::AlignVCenter);
        }
    }
    column->addLayout(line);
    column->addStretch(1);
}

// The drop outline takes precedence over the focus ring, so a focused card under a drag shows only
// the outline. The 2-pixel pen is centred on a rect inset by 1 with radius()-1, so the stroke
// stays inside the widget.
void BudgetCard::paintEvent(QPaintEvent *event)
{
    CardFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outline = QRectF(rect());
    if (m_dropTarget) {
        painter.setPen(QPen(Theme::current().accentColor(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(outline.adjusted(1, 1, -1, -1), radius() - 1, radius() - 1);
    } else if (hasFocus()) {
        ControlLook::paintFocusRing(painter, outline, radius());
    }
}

// Only the left button arms a click or a drag; the press point is kept in widget coordinates.
// Other buttons go to the frame.
void BudgetCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        CardFrame::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_pressAt = event->position().toPoint();
    event->accept();
}

// A drag starts once the Manhattan distance from the press reaches the start-drag distance. With a
// distance of 10, a move of (6, 5) gives 11 and starts one, while (4, 4) gives 8 and does not.
void BudgetCard::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed ||
        (event->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before the drag so the release that ends it is not taken as a click.
    m_pressed = false;
    auto *drag = new QDrag(this);
    auto *mime = new QMimeData;
    // The category as plain text is what dropEvent on another card reads as the budget to swap
    // with.
    mime->setText(m_category);
    drag->setMimeData(mime);
    drag->setPixmap(grab());
    // With the hot spot at the press point, the card's snapshot stays under the pointer where it
    // was grabbed.
    drag->setHotSpot(m_pressAt);
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

// A click needs a press that did not become a drag, the left button, and a release inside the
// card; releasing outside drops it silently.
void BudgetCard::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click =
        m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (!click) {
        CardFrame::mouseReleaseEvent(event);
        return;
    }
    OverviewStyle::afterClick(&m_model,
                              [&model = m_model, category = m_category] { model.openCard(category); });
}

void BudgetCard::keyPressEvent(QKeyEvent *event)
{
    // Keypad Enter arrives with the keypad modifier, so that alone still counts as a plain key.
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        OverviewStyle::afterClick(&m_model,
                                  [&model = m_model, category = m_category] { model.openCard(category); });
        return;
    }
    // Alt must be the only modifier, so Alt+Shift+Left falls through to the frame. Left is step -1
    // and Right is +1; the model refuses when there is no neighbour.
    if (event->modifiers() == Qt::AltModifier &&
        (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        const int step = event->key() == Qt::Key_Left ? -1 : 1;
        OverviewStyle::afterClick(
            &m_model, [&model = m_model, category = m_category, step] { model.moveBy(category, step); });
        return;
    }
    CardFrame::keyPressEvent(event);
}

void BudgetCard::focusInEvent(QFocusEvent *event)
{
    // The repaint lets paintEvent add or remove the focus ring.
    CardFrame::focusInEvent(event);
    update();
}

void BudgetCard::focusOutEvent(QFocusEvent *event)
{
    CardFrame::focusOutEvent(event);
    update();
}

void BudgetCard::setDropTarget(bool targeted)
{
    // Only a real change repaints, since enter, leave and drop all set it.
    if (m_dropTarget == targeted)
        return;
    m_dropTarget = targeted;
    update();
}

// Any drag carrying text is accepted and outlined, even one naming this card or no budget;
// dropEvent sorts those out.
void BudgetCard::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    setDropTarget(true);
    event->acceptProposedAction();
}

void BudgetCard::dragLeaveEvent(QDragLeaveEvent *event)
{
    // Clears the outline when the drag leaves without dropping.
    setDropTarget(false);
    CardFrame::dragLeaveEvent(event);
}

void BudgetCard::dropEvent(QDropEvent *event)
{
    // At most one text is read, and an empty text counts as nothing dropped, so texts holds zero
    // or one entry.
    const QString text = event->mimeData()->hasText() ? event->mimeData()->text() : QString();
    const QStringList texts = text.isEmpty() ? QStringList() : QStringList{text};
    // The store's reorder rebuilds the cards, this one included: decide now,
    // move once the event is done (the queued call dies with the model).
    if (texts.isEmpty() || texts.first() == m_category) {
        event->ignore();
        return;
    }
    setDropTarget(false);
    event->acceptProposedAction();
    OverviewStyle::afterClick(
        &m_model, [&model = m_model, texts, category = m_category] { model.drop(texts, category); });
}

// Delegates with a fresh model over the store; the other constructor lets a caller supply its own
// model.
BudgetsView::BudgetsView(DataStore &store, QWidget *parent)
    : BudgetsView(std::make_unique<BudgetsModel>(store), parent)
{
}

BudgetsView::BudgetsView(std::unique_ptr<BudgetsModel> model, QWidget *parent)
    : QWidget(parent), m_model(std::move(model))
{
    setObjectName(QStringLiteral("BudgetsView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(PlanningStyle::gridSpacing);

    // The header places the add button, and its click is deferred through afterClick like the card
    // intents.
    auto *add = StyledButton::accent(BudgetsModel::addText);
    add->setObjectName(QStringLiteral("addCategory"));
    add->setIcon(IconRegistry::tinted(QStringLiteral("plus"), Qt::white, 13));
    m_add = add;
    connect(add, &QAbstractButton::clicked, this,
            [this] { OverviewStyle::afterClick(this, [this] { m_model->addCategory(); }); });
    m_header = new ScreenHeader(BudgetsModel::title, BudgetsModel::subtitle, add, this);
    layout->addWidget(m_header);

    m_grid = new AdaptiveGrid(300, PlanningStyle::gridSpacing);
    m_grid->setObjectName(QStringLiteral("budgetGrid"));
    layout->addLayout(m_grid);
    // The stretch keeps the grid at the top when there are few cards.
    layout->addStretch(1);

    // Every model change rebuilds the cards, and the direct call fills them the first time.
    connect(m_model.get(), &BudgetsModel::changed, this, &BudgetsView::render);
    render();
}

BudgetsView::~BudgetsView() = default;

// Every cell is a BudgetCard because render adds nothing else to the grid, which is what makes the
// static_cast hold.
QList<BudgetCard *> BudgetsView::cards() const
{
    QList<BudgetCard *> cards;
    for (QWidget *cell : m_grid->cells())
        cards.append(static_cast<BudgetCard *>(cell));
    return cards;
}

// A linear search by category. It returns null when no card matches, and the first card in grid
// order when two share a name.
BudgetCard *BudgetsView::card(const QString &category) const
{
    for (BudgetCard *card : cards()) {
        if (card->category() == category)
            return card;
    }
    return nullptr;
}

void BudgetsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only shows the application causes, such as switching to this screen, call shown; a
    // spontaneous show from the window system, such as restoring a minimized window, does not.
    if (!event->spontaneous())
        m_model->shown();
}

void BudgetsView::render()
{
    // Keeps keyboard focus on the same card across the rebuild (a reorder
    // from the keyboard moves the focused card).
    QString focused;
    // Records whether focus was on the card's Set limit link rather than the card, so focus
    // returns to the same kind of widget.
    bool focusedButton = false;
    for (BudgetCard *card : cards()) {
        if (card->hasFocus())
            focused = card->category();
        else if (card->setLimitButton() && card->setLimitButton()->hasFocus()) {
            focused = card->category();
            focusedButton = true;
        }
    }
    // render can run while one of these cards is still in its own event handler, so the cells are
    // only hidden now and deleted later.
    PlanningStyle::discardCellsLater(*m_grid);
    // Tab order runs from the add button through each card, then its link, in model order. With A
    // (no limit) then B: add, A, A's link, B.
    QWidget *previous = m_add;
    for (const BudgetsModel::Card &card : m_model->cards()) {
        auto *widget = new BudgetCard(*m_model, card, this);
        m_grid->addWidget(widget);
        widget->show();
        setTabOrder(previous, widget);
        previous = widget;
        if (widget->setLimitButton()) {
            setTabOrder(widget, widget->setLimitButton());
            previous = widget->setLimitButton();
        }
        // Focus returns by name. If the focused budget is gone, no card gets focus. If the link
        // had focus but the new card has a limit and so no link, the card itself takes focus.
        if (!focused.isEmpty() && card.category == focused) {
            if (focusedButton && widget->setLimitButton())
                widget->setLimitButton()->setFocus(Qt::OtherFocusReason);
            else
                widget->setFocus(Qt::OtherFocusReason);
        }
    }
    // The grid's size hint changes with the card count, so the enclosing layout is told to ask
    // again.
    updateGeometry();
}

} // namespace kestova
