/*
 * Builds the taxes screen from a TaxesModel: a grid of three stat cards, a card listing deductible
 * transactions painted row by row by a custom delegate, and a card of per-category write-off bars.
 * The constructor builds the layout once. render rebuilds the stat cards, the count text, the
 * expand button and the write-off entries whenever the model emits changed. fitList resizes the
 * list whenever the row model resets or gains or loses rows. The list never scrolls: its height is
 * set to rows times the delegate's fixed row height, so the card grows with its content, and the
 * header band is repainted because its outline follows the card's height.
 */
#include "kestova/screens/planning/TaxesView.h"

#include "kestova/components/AdaptiveGrid.h"
#include "kestova/components/CardSurface.h"
#include "kestova/components/ControlLook.h"
#include "kestova/components/Divider.h"
#include "kestova/components/PlainLabel.h"
#include "kestova/components/ScreenHeader.h"
#include "kestova/components/ShrinkingLabel.h"
#include "kestova/components/SideBySideRow.h"
#include "kestova/components/StatCard.h"
#include "kestova/screens/planning/PlanningStyle.h"
#include "kestova/screens/planning/ProgressBar.h"
#include "kestova/store/DataStore.h"
#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/Palette.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace kestova {

namespace {

// Horizontal and vertical padding inside each list row, the gap between row parts, and the fixed
// column width kept for the date text.
constexpr int rowPadH = 20;
constexpr int rowPadV = 13;
constexpr int taxRowGap = 12;
constexpr int dateWidth = 56;

QFont dateFont()
{
    return Fonts::text(12, QFont::DemiBold);
}
QFont taxMerchantFont()
{
    return Fonts::text(13.5, QFont::DemiBold);
}
QFont categoryFont()
{
    return Fonts::text(12);
}
QFont taxAmountFont()
{
    // Digits of one width: amounts line up down the list.
    return Fonts::mono(13, QFont::DemiBold);
}

// One deductible row: a divider line on top, then date, merchant, category
// with its dot and the amount.
class TaxRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Every row gets this one height, so uniform item sizes and fitList's arithmetic agree. It is
    // one pixel for the top divider, plus vertical padding above and below, plus the tallest of
    // the four fonts. With a tallest font height of 18, that is 1 + 13 * 2 + 18 = 45.
    static int rowHeight()
    {
        const int text =
            std::max({QFontMetrics(dateFont()).height(), QFontMetrics(taxMerchantFont()).height(),
                      QFontMetrics(categoryFont()).height(), QFontMetrics(taxAmountFont()).height()});
        return 1 + rowPadV * 2 + text;
    }

    // Only the height is derived; the width is a fixed nominal value.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return QSize(200, rowHeight());
    }

    // Lays the row out from right to left: the amount first at its full width, then the category
    // and its coloured dot, then the merchant elided into whatever space is left between the date
    // column and the dot. The date always takes the leftmost dateWidth pixels.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect;
        // A one-pixel divider runs along each row's top edge; the content starts below it, which
        // is why the vertical adjustment adds 1.
        painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), Palette::line());
        const QRect content = r.adjusted(rowPadH, 1 + rowPadV, -rowPadH, -rowPadV);
        const QString amount = index.data(TaxRowsModel::AmountRole).toString();
        const QString category = index.data(TaxRowsModel::CategoryRole).toString();

        // right tracks the right edge of the space still free; each part drawn subtracts its width
        // plus a gap.
        int right = content.right() + 1;
        const QFontMetrics amountMetrics(taxAmountFont());
        const int amountWidth = amountMetrics.horizontalAdvance(amount);
        painter->setFont(taxAmountFont());
        painter->setPen(Palette::ink());
        painter->drawText(QRect(right - amountWidth, content.top(), amountWidth, content.height()),
                          Qt::AlignVCenter | Qt::AlignRight, amount);
        right -= amountWidth + taxRowGap;

        // The category gets at most a third of the row; the merchant the rest.
        const QFontMetrics categoryMetrics(categoryFont());
        // Example: a content width of 600 allows the category at most 200 pixels. A longer name is
        // cut with an ellipsis, and only the measured width of the result is used, so a short
        // category takes less.
        const int categoryRoom = std::max(0, content.width() / 3);
        const QString categoryText = categoryMetrics.elidedText(category, Qt::ElideRight, categoryRoom);
        const int categoryWidth = categoryMetrics.horizontalAdvance(categoryText);
        painter->setFont(categoryFont());
        painter->setPen(Palette::inkSecondary());
        painter->drawText(QRect(right - categoryWidth, content.top(), categoryWidth, content.height()),
                          Qt::AlignVCenter | Qt::AlignLeft, categoryText);
        // Six pixels separate the category text from the dot; the 8 by 8 dot sits left of that
        // gap, centred vertically on the content.
        right -= categoryWidth + 6;
        const QRectF dot(right - 8, content.center().y() - 3.5, 8, 8);
        painter->setPen(Qt::NoPen);
        // The dot's colour comes from the category name through the same call the write-off bars
        // use, so a category has one colour on both cards.
        painter->setBrush(categoryColor(category));
        painter->drawRoundedRect(dot, 2, 2);
        // Clears the dot's width, an 8 pixel margin and the usual row gap, leaving the merchant's
        // right limit.
        right -= 8 + 8 + taxRowGap;

        painter->setFont(dateFont());
        painter->setPen(Palette::inkMuted());
        painter->drawText(QRect(content.left(), content.top(), dateWidth, content.height()),
                          Qt::AlignVCenter | Qt::AlignLeft, index.data(TaxRowsModel::DateRole).toString());
        // The merchant starts after the fixed date column and a gap. Its width is clamped to zero
        // when the right-hand parts already fill the row, so neither elidedText nor the rect gets
        // a negative width.
        const int merchantLeft = content.left() + dateWidth + taxRowGap;
        const QFontMetrics merchantMetrics(taxMerchantFont());
        const QString merchant = merchantMetrics.elidedText(
            index.data(Qt::DisplayRole).toString(), Qt::ElideRight, std::max(0, right - merchantLeft));
        painter->setFont(taxMerchantFont());
        painter->setPen(Palette::ink());
        painter->drawText(
            QRect(merchantLeft, content.top(), std::max(0, right - merchantLeft), content.height()),
            Qt::AlignVCenter | Qt::AlignLeft, merchant);
        // Undoes the font, pen, brush and render hint set above, leaving the view's painter as it
        // was handed in.
        painter->restore();
    }
};

// The header band of the list card: a light fill whose top follows the
// card's rounded corners.
class HeaderBand : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Paints a rounded rectangle the size of the whole parent card, shifted up by this band's own
    // y so it lines up in card coordinates. It then clips that shape to the band's rect, so only
    // the part behind the band is filled. When the band reaches the card's bottom, as with an
    // empty list and no button, the lower corners are rounded as well.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inside the card's outline, so an empty list's card keeps its
        // rounded bottom corners too.
        const qreal radius = CardSurface::ordinaryRadius - 1;
        // Without a parent, the outline is made taller than the band by the radius, so its bottom
        // corners fall outside the clip and only the top ones show.
        const QWidget *card = parentWidget();
        // The one-pixel inset keeps the fill inside the card's border line.
        const QRectF outline =
            QRectF(0, -y(), width(), card ? card->height() : height() + radius).adjusted(1, 1, -1, -1);
        QPainterPath path;
        path.addRoundedRect(outline, radius, radius);
        QPainterPath clip;
        clip.addRect(QRectF(rect()));
        painter.setPen(Qt::NoPen);
        painter.setBrush(colorFromHex(QStringLiteral("#f7f9fc")));
        painter.drawPath(path.intersected(clip));
    }
};

// The plain "Show all" / "Show less" button across the card.
class ExpandButton : public QPushButton {
public:
    // Expanding horizontally and fixed vertically, so the button spans the card's width and keeps
    // the height from sizeHint.
    explicit ExpandButton(QWidget *parent) : QPushButton(parent)
    {
        setObjectName(QStringLiteral("showAllDeductibles"));
        setFont(Fonts::text(13, QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // Text size plus 28 pixels each way; a 17 pixel font height gives a 45 pixel tall button.
        return QSize(metrics.horizontalAdvance(text()) + 28, metrics.height() + 28);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // When ControlLook::clickOnReturn reports the key handled, the default QPushButton
        // handling is skipped.
        if (!ControlLook::clickOnReturn(*this, event))
            QPushButton::keyPressEvent(event);
    }
    // Draws only the centred text, with no button frame or fill; a focus ring inset 6 by 3 pixels
    // appears only while the button has focus.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(font());
        painter.setPen(Palette::inkSecondary());
        painter.drawText(rect(), Qt::AlignCenter, text());
        if (hasFocus())
            ControlLook::paintFocusRing(painter, QRectF(rect()).adjusted(6, 3, -6, -3), 8);
    }
};

} // namespace

// Builds its own TaxesModel on the store; previewCount is handed to that model and is not read by
// the view itself.
TaxesView::TaxesView(DataStore &store, qsizetype previewCount, QWidget *parent)
    : TaxesView(std::make_unique<TaxesModel>(store, previewCount), parent)
{
}

// Takes ownership of the model and builds the screen top to bottom: the header, the figures grid,
// then the list and write-off cards in one row.
TaxesView::TaxesView(std::unique_ptr<TaxesModel> model, QWidget *parent)
    : QWidget(parent), m_model(std::move(model))
{
    setObjectName(QStringLiteral("TaxesView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(PlanningStyle::gridSpacing);
    layout->addWidget(new ScreenHeader(TaxesModel::title, TaxesModel::subtitle, nullptr, this));

    // Starts empty; render fills it with the three stat cards.
    m_figures = new AdaptiveGrid(200, PlanningStyle::gridSpacing);
    m_figures->setObjectName(QStringLiteral("taxFigures"));
    layout->addLayout(m_figures);

    // The deductible transactions.
    auto *listCard = new CardFrame(CardSurface::ordinaryRadius, this);
    listCard->setObjectName(QStringLiteral("deductiblesCard"));
    auto *listColumn = new QVBoxLayout(listCard);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    auto *band = new HeaderBand(listCard);
    // Kept so fitList can repaint the band when the card's height changes.
    m_band = band;
    auto *bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(20, 15, 20, 15);
    bandRow->addWidget(plainLabel(QStringLiteral("Deductible transactions"), Fonts::text(14, QFont::Bold),
                                  Palette::ink(), band));
    bandRow->addStretch(1);
    m_count = plainLabel(QString(), Fonts::text(12), Palette::inkMuted(), band);
    m_count->setObjectName(QStringLiteral("deductibleCount"));
    bandRow->addWidget(m_count);
    listColumn->addWidget(band);

    m_list = new QListView(listCard);
    m_list->setObjectName(QStringLiteral("deductibleRows"));
    m_list->setModel(m_model->rows());
    m_list->setItemDelegate(new TaxRowDelegate(m_list));
    // Uniform sizes let the view ask the delegate for one size instead of one per row; the
    // delegate gives every row the same height anyway.
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    // Both scroll bars are off, and focus and selection are disabled. The list is only a painted,
    // fixed-height column, which fitList sizes to show every row.
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A transparent viewport lets the card's own surface show through behind the rows.
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    listColumn->addWidget(m_list);
    // Any change in row count, whether by reset, insertion or removal, resizes the list.
    connect(m_model->rows(), &QAbstractItemModel::modelReset, this, &TaxesView::fitList);
    connect(m_model->rows(), &QAbstractItemModel::rowsInserted, this, &TaxesView::fitList);
    connect(m_model->rows(), &QAbstractItemModel::rowsRemoved, this, &TaxesView::fitList);

    m_expandDivider = makeDivider(listCard);
    listColumn->addWidget(m_expandDivider);
    auto *expand = new ExpandButton(listCard);
    m_expand = expand;
    listColumn->addWidget(expand);
    // A click only toggles the model's state; the button text and the list rows change when the
    // model reports back.
    connect(expand, &QAbstractButton::clicked, this, [this] { m_model->toggleShowAll(); });

    // The write-offs per category.
    auto *writeOffCard = new CardFrame(CardSurface::ordinaryRadius, this);
    writeOffCard->setObjectName(QStringLiteral("writeOffsCard"));
    m_writeOffCard = writeOffCard;
    auto *writeOffColumn = new QVBoxLayout(writeOffCard);
    writeOffColumn->setContentsMargins(22, 20, 22, 20);
    writeOffColumn->setSpacing(14);
    writeOffColumn->addWidget(plainLabel(QStringLiteral("Write-offs by category"),
                                         Fonts::text(16, QFont::Bold), Palette::ink(), writeOffCard));
    // Owned by the write-off card's column; render empties and refills it on each model change.
    m_writeOffRows = new QVBoxLayout;
    m_writeOffRows->setSpacing(14);
    writeOffColumn->addLayout(m_writeOffRows);
    writeOffColumn->addStretch(1);

    // Both cards go into one SideBySideRow layout, which decides how they are arranged.
    m_cards = new SideBySideRow(listCard, writeOffCard, 360, PlanningStyle::gridSpacing);
    m_cards->setObjectName(QStringLiteral("taxCards"));
    layout->addLayout(m_cards);
    layout->addStretch(1);

    connect(m_model.get(), &TaxesModel::changed, this, &TaxesView::render);
    // Sizing before the first render gives the list its height before anything is shown.
    fitList();
    render();
}

TaxesView::~TaxesView() = default;

// Sets the list's fixed height to rows * rowHeight; for example, 8 rows of 45 pixels give 360. At
// zero rows the list is hidden, so the card shrinks to the band and whatever lies below it.
void TaxesView::fitList()
{
    const int rows = m_model->rows()->rowCount();
    m_list->setFixedHeight(rows * TaxRowDelegate::rowHeight());
    m_list->setVisible(rows > 0);
    // Its corners follow the card's height.
    m_band->update();
}

// Reads back what render built: for each entry widget, the first ShrinkingLabel, QLabel and
// ProgressBar found among its children. Layout items without a widget, and entries missing any of
// the three, are skipped.
QList<TaxesView::ShownWriteOff> TaxesView::shownWriteOffs() const
{
    QList<ShownWriteOff> shown;
    for (int i = 0; i < m_writeOffRows->count(); ++i) {
        QWidget *entry = m_writeOffRows->itemAt(i)->widget();
        if (!entry)
            continue;
        const auto *name = entry->findChild<ShrinkingLabel *>();
        const auto *amount = entry->findChild<QLabel *>();
        const auto *bar = entry->findChild<ProgressBar *>();
        if (name && amount && bar)
            shown.append({name->text(), amount->text(), bar->fraction()});
    }
    return shown;
}

// Rebuilds everything that depends on model values. List rows are not touched here, because the
// list view reads them from the row model itself.
void TaxesView::render()
{
    const TaxesModel &model = *m_model;
    // Clearing first keeps the grid at three cards however often changed fires.
    m_figures->clear();
    m_figures->addWidget(new StatCard(QStringLiteral("Deductible expenses YTD"), model.deductibleTotal()));
    m_figures->addWidget(new StatCard(QStringLiteral("Est. quarterly set-aside"), model.setAside()));
    m_figures->addWidget(new StatCard(QStringLiteral("Deductible transactions"), model.count(),
                                      QStringLiteral("tagged as tax-deductible")));

    m_count->setText(model.countTagged());
    // The divider and the button show and hide together.
    m_expandDivider->setVisible(model.expandShown());
    m_expand->setVisible(model.expandShown());
    m_expand->setText(model.expandText());

    // takeAt(0) returns null once the layout is empty, which ends the loop; deleting each entry
    // widget also deletes its labels and bar.
    while (QLayoutItem *item = m_writeOffRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Adds one entry per write-off. The category name and amount share a line, with the name
    // stretching or shrinking to leave room for the amount; below them is a bar filled to the
    // row's fraction in the category's colour.
    for (const TaxesModel::WriteOffRow &w : model.writeOffs()) {
        auto *entry = new QWidget(m_writeOffCard);
        auto *column = new QVBoxLayout(entry);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(new ShrinkingLabel(w.category, Fonts::text(13), Palette::inkBody(), 1.0, entry), 1);
        line->addWidget(plainLabel(w.amount, taxAmountFont(), Palette::ink(), entry));
        column->addLayout(line);
        column->addWidget(new ProgressBar(w.fraction, categoryColor(w.category), 8, entry));
        m_writeOffRows->addWidget(entry);
    }
    // The write-off card's height can change with the entry count, so the layout is told to
    // recompute.
    updateGeometry();
}

} // namespace kestova
