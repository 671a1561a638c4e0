/*
 * Shows the analysis history in a window-modal sheet. It has a header with the title, a Clear
 * History link and Done, then either an empty-state panel or a list view drawn by
 * AnalysisRunDelegate. The delegate measures and paints with one layout routine: called with a
 * null painter it only measures, called with a real one it draws, so sizes and drawing agree.
 * Clicks, Space and Return toggle a run through the model. Clearing goes through a confirmation
 * box whose Clear button asks the model to empty the store's history. The model's historyChanged
 * signal then drives render.
 */
#include "kestova/screens/overview/AnalysisHistorySheet.h"

#include "kestova/components/InsightTagChip.h"
#include "kestova/components/LinkButton.h"
#include "kestova/components/PlainLabel.h"
#include "kestova/components/SheetFit.h"
#include "kestova/screens/overview/OverviewStyle.h"
#include "kestova/store/DataStore.h"
#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestova {

namespace {

using HistoryKind = AnalysisHistoryModel::Kind;

constexpr int listRowPadding = 20; // the list's rows, left and right
constexpr int runPadding = 10;     // a run header, top and bottom
constexpr int cardPadH = 12;
constexpr int cardPadV = 8;
constexpr int cardGap = 8;      // between the cards of one run
constexpr int blockBottom = 10; // under a run's last card
// Fixed width of the field-name column in a change line; longer names wrap within it.
constexpr int fieldColumn = 72;
constexpr int changeGap = 6;
// Side of the square arrow icon between the old and new values.
constexpr int arrowSize = 9;

HistoryKind kindOf(const QModelIndex &index)
{
    // An invalid index counts as a run, so the row after the last one reads as the start of a new
    // block.
    return index.isValid() ? HistoryKind(index.data(AnalysisHistoryModel::KindRole).toInt())
                           : HistoryKind::run;
}

// Whether the row ends its run's block (the next row is a run, or none).
bool endsBlock(const QModelIndex &index)
{
    const QModelIndex next = index.sibling(index.row() + 1, 0);
    // The last row has no next sibling, so it always ends its block.
    return !next.isValid() || kindOf(next) == HistoryKind::run;
}

// Height of `text` wrapped into `width`, and drawn there when painting.
int textBlock(QPainter *painter, const QString &text, const QFont &font, const QColor &color,
              const QRect &area, bool struck = false)
{
    QFont f = font;
    f.setStrikeOut(struck);
    const QFontMetrics metrics(f);
    // TextWrapAnywhere breaks a word that is too long for the width inside itself, so no text runs
    // past the area.
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextWrapAnywhere;
    // Measured against a very tall rectangle, so the height is not capped. The width is at least
    // 1, so an empty area still measures.
    const QRect bounds =
        metrics.boundingRect(QRect(area.left(), area.top(), std::max(1, area.width()), 100000), flags, text);
    // Empty text still takes one line's height, so a blank value keeps its line.
    const int height = std::max(bounds.height(), metrics.height());
    if (painter) {
        painter->setFont(f);
        painter->setPen(color);
        // Drawn into the measured height, so what is painted fills exactly what was measured.
        painter->drawText(QRect(area.left(), area.top(), area.width(), height), flags, text);
    }
    return height;
}

// The room under a row: between cards, under a run's last card, none under a run header.
int gapAfter(const QModelIndex &index)
{
    if (kindOf(index) == HistoryKind::run)
        return 0;
    return endsBlock(index) ? blockBottom : cardGap;
}

} // namespace

QSize AnalysisRunDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Heights follow the wrapped text, so they are measured at the list's width.
    QStyleOptionViewItem measured = option;
    // Measuring at the viewport's width makes the wrapped heights follow the list's current width,
    // whatever width the option carries.
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        measured.rect.setWidth(view->viewport()->width());
    // The gap is part of the row's size but nothing is drawn in it, so it shows as space between
    // cards. A 60-point card followed by another card of its run gets a 68-point row.
    return QSize(measured.rect.width(), layout(nullptr, measured, index) + gapAfter(index));
}

void AnalysisRunDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    // Measured first, without painting, so the card behind the text can be filled before the text
    // is drawn over it.
    const int height = layout(nullptr, option, index);
    if (kindOf(index) != HistoryKind::run) {
        // A detail sits on a pale rounded card.
        QColor fill = Palette::line();
        fill.setAlphaF(0.4);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        // The card covers only the measured height, which leaves the gap below it bare.
        painter->drawRoundedRect(
            QRectF(row.left() + listRowPadding, row.top(), row.width() - 2 * listRowPadding, height), 10, 10);
    }
    layout(painter, option, index);
    // A divider closes each run's block.
    if (endsBlock(index)) {
        // The divider sits at the bottom of the gap, half a point up, so a 1-point line lands on
        // one pixel row.
        const qreal y = row.top() + height + gapAfter(index) - 0.5;
        painter->setPen(QPen(Palette::line(), 1));
        painter->drawLine(QPointF(row.left(), y), QPointF(row.right() + 1, y));
    }
    painter->restore();
}

int AnalysisRunDelegate::layout(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    const QRect row = option.rect;
    const int left = row.left() + listRowPadding;
    // The content is at least 40 points wide, even in a very narrow list.
    const int width = std::max(40, row.width() - 2 * listRowPadding);
    int height = 0;

    switch (kindOf(index)) {
    case HistoryKind::run: {
        const bool expanded = index.data(AnalysisHistoryModel::ExpandedRole).toBool();
        const QString enriched = index.data(AnalysisHistoryModel::EnrichedTextRole).toString();
        // The text stops short of the chevron: 12 points for the chevron and 10 for room.
        const int textWidth = width - 10 - 12;
        int y = row.top() + runPadding;
        y += textBlock(painter, index.data().toString(), Fonts::text(14, QFont::DemiBold), Palette::ink(),
                       QRect(left, y, textWidth, 0));
        if (!enriched.isEmpty()) {
            y += 3;
            const QFont small = Fonts::text(11);
            // The magnifier icon is a square one small-text line high.
            const int icon = QFontMetrics(small).height();
            if (painter)
                painter->drawPixmap(QRect(left, y, icon, icon),
                                    IconRegistry::pixmap(QStringLiteral("doc.text.magnifyingglass"),
                                                         Palette::inkMuted(), icon,
                                                         painter->device()->devicePixelRatioF()));
            y += textBlock(painter, enriched, small, Palette::inkMuted(),
                           QRect(left + icon + 4, y, textWidth - icon - 4, 0));
        }
        // The height runs from the row's top to below the last text, plus the bottom padding.
        height = y + runPadding - row.top();
        if (painter) {
            // The chevron points down while the run is unfolded.
            const int size = 12;
            // Centred vertically on the measured header and right-aligned to the content width.
            const QPointF centre(left + width - size / 2.0, row.top() + height / 2.0);
            painter->save();
            painter->translate(centre);
            painter->rotate(expanded ? 90 : 0);
            painter->drawPixmap(QRectF(-size / 2.0, -size / 2.0, size, size).toRect(),
                                IconRegistry::pixmap(QStringLiteral("chevron.right"), Palette::inkMuted(),
                                                     size, painter->device()->devicePixelRatioF()));
            painter->restore();
            // The list has no selection, so this dotted ring is the only sign of which run Space
            // or Return will toggle.
            if (option.state & QStyle::State_HasFocus) {
                QColor ring = Palette::inkMuted();
                ring.setAlphaF(0.5);
                painter->setPen(QPen(ring, 1.5, Qt::DotLine));
                painter->setBrush(Qt::NoBrush);
                painter->drawRoundedRect(QRectF(row.left() + 4, row.top() + 2, row.width() - 8, height - 4),
                                         6, 6);
            }
        }
        break;
    }
    case HistoryKind::receiptChange: {
        const int inner = width - 2 * cardPadH;
        const int x = left + cardPadH;
        int y = row.top() + cardPadV;
        y += textBlock(painter, index.data().toString(), Fonts::text(13, QFont::DemiBold), Palette::ink(),
                       QRect(x, y, inner, 0));
        const QVariantList lines = index.data(AnalysisHistoryModel::FieldChangesRole).toList();
        // Old and new values share what is left after the field column, the arrow and three gaps.
        // An inner width of 380 gives (380 − 72 − 18 − 9) / 2 = 140; the value never drops below
        // 20.
        const int valueWidth = std::max(20, (inner - fieldColumn - 3 * changeGap - arrowSize) / 2);
        const QFont value = Fonts::mono(11, QFont::DemiBold);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QStringList parts = lines[i].toStringList();
            // A malformed line is skipped and takes no space.
            if (parts.size() != 3)
                continue;
            // The first line sits 6 points under the merchant; later lines are 5 points apart.
            y += i == 0 ? changeGap : 5;
            int cx = x;
            const int fieldHeight = textBlock(painter, parts[0], Fonts::text(11, QFont::Medium),
                                              Palette::inkSecondary(), QRect(cx, y, fieldColumn, 0));
            cx += fieldColumn + changeGap;
            // The old value takes its own width, at most half of the room.
            const int oldWidth = std::min(valueWidth, QFontMetrics(value).horizontalAdvance(parts[1]) + 1);
            const int oldHeight =
                textBlock(painter, parts[1], value, Palette::inkMuted(), QRect(cx, y, oldWidth, 0), true);
            cx += oldWidth + changeGap;
            if (painter) {
                const int lineHeight = QFontMetrics(value).height();
                painter->drawPixmap(QRect(cx, y + (lineHeight - arrowSize) / 2, arrowSize, arrowSize),
                                    IconRegistry::pixmap(QStringLiteral("arrow.right"), Palette::inkMuted(),
                                                         arrowSize, painter->device()->devicePixelRatioF()));
            }
            cx += arrowSize + changeGap;
            // The new value takes whatever is left, up to the card's inner right edge.
            const int newHeight =
                textBlock(painter, parts[2], value, Palette::greenDeep(), QRect(cx, y, x + inner - cx, 0));
            // Each line is as tall as its tallest wrapped part.
            y += std::max({fieldHeight, oldHeight, newHeight});
        }
        height = y + cardPadV - row.top();
        break;
    }
    case HistoryKind::insight: {
        const auto tag = Insight::Tag(index.data(AnalysisHistoryModel::TagRole).toInt());
        const QSize chip = InsightTagChip::naturalSize(tag);
        const int x = left + cardPadH;
        const int textX = x + chip.width() + 10;
        const int textWidth = width - 2 * cardPadH - chip.width() - 10;
        int y = row.top() + cardPadV;
        y += textBlock(painter, index.data().toString(), Fonts::text(13, QFont::DemiBold), Palette::ink(),
                       QRect(textX, y, textWidth, 0));
        y += 2;
        y += textBlock(painter, index.data(AnalysisHistoryModel::ImpactRole).toString(),
                       Fonts::mono(12, QFont::DemiBold), Palette::greenDeep(), QRect(textX, y, textWidth, 0));
        // The card is at least as tall as the chip, so a short title and impact do not crop it.
        height = std::max(y, row.top() + cardPadV + chip.height()) + cardPadV - row.top();
        if (painter)
            InsightTagChip::paintChip(*painter, QRectF(QPointF(x, row.top() + cardPadV), QSizeF(chip)), tag);
        break;
    }
    }

    return height;
}

AnalysisHistorySheet::AnalysisHistorySheet(DataStore &store, QWidget *parent, const QLocale &locale,
                                           const QTimeZone &timeZone)
    : QDialog(parent), m_model(store, locale, timeZone)
{
    setObjectName(QStringLiteral("AnalysisHistorySheet"));
    setWindowTitle(QStringLiteral("Analysis History"));
    // Window-modal, so only the parent window is blocked while the sheet is open.
    setWindowModality(Qt::WindowModal);
    setMinimumSize(460, 520);
    SheetFit::fitWhenShown(this);
    setAutoFillBackground(true);
    // With autoFillBackground on, the Window colour becomes the sheet's background.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Palette::surface());
    setPalette(palette);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 14, 20, 14);
    header->setSpacing(16);
    header->addWidget(
        plainLabel(QStringLiteral("Analysis History"), Fonts::text(17, QFont::Bold), Palette::ink(), this));
    header->addStretch(1);
    auto *clear = new LinkButton(QStringLiteral("Clear History"), 14, this);
    clear->setFixedColor(Palette::cautionInk());
    clear->setObjectName(QStringLiteral("clearHistory"));
    m_clear = clear;
    header->addWidget(m_clear);
    auto *done = new LinkButton(QStringLiteral("Done"), 15, this);
    done->setObjectName(QStringLiteral("historyDone"));
    m_done = done;
    header->addWidget(m_done);
    layout->addLayout(header);

    layout->addWidget(OverviewStyle::divider(this));

    m_body = new QStackedWidget(this);
    // The empty state is the stack's first page and the list its second; render switches between
    // them.
    m_empty = new QWidget(m_body);
    m_empty->setObjectName(QStringLiteral("historyEmpty"));
    auto *empty = new QVBoxLayout(m_empty);
    empty->setSpacing(8);
    empty->addStretch(1);
    auto *icon = new QLabel(m_empty);
    icon->setPixmap(IconRegistry::pixmap(QStringLiteral("chart.bar.doc.horizontal"), Palette::inkMuted(), 44,
                                         devicePixelRatioF()));
    empty->addWidget(icon, 0, Qt::AlignHCenter);
    empty->addWidget(
        plainLabel(QStringLiteral("No history yet"), Fonts::text(20, QFont::Bold), Palette::ink(), m_empty),
        0, Qt::AlignHCenter);
    auto *description =
        OverviewStyle::wrappingLabel(QStringLiteral("Runs that find discrepancies will appear here."),
                                     Fonts::text(13), Palette::inkSecondary(), m_empty);
    description->setAlignment(Qt::AlignHCenter);
    empty->addWidget(description);
    empty->addStretch(1);
    m_body->addWidget(m_empty);

    m_list = new QListView(m_body);
    m_list->setObjectName(QStringLiteral("analysisRuns"));
    m_list->setModel(&m_model);
    m_list->setItemDelegate(new AnalysisRunDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    // No selection, because the rows act as toggles rather than items to pick.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // Scrolls by pixel, because rows differ widely in height.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setResizeMode(QListView::Adjust);
    // Rows vary with their wrapped text, so the delegate sizes each one.
    m_list->setUniformItemSizes(false);
    m_list->setWordWrap(true);
    // The list's viewport paints no background of its own, so the sheet's surface colour shows
    // through it.
    m_list->viewport()->setAutoFillBackground(false);
    // The filter watches the list widget itself, where its key presses arrive.
    m_list->installEventFilter(this);
    m_body->addWidget(m_list);
    layout->addWidget(m_body, 1);

    // A click on a detail row changes nothing, since toggle acts only on run rows.
    connect(m_list, &QListView::clicked, this,
            [this](const QModelIndex &index) { m_model.toggle(index.row()); });
    connect(m_clear, &QPushButton::clicked, this, &AnalysisHistorySheet::askToClear);
    // Done rejects the sheet, the same outcome as QDialog's Escape handling.
    connect(m_done, &QPushButton::clicked, this, &QDialog::reject);
    connect(&m_model, &AnalysisHistoryModel::historyChanged, this, &AnalysisHistorySheet::render);
    // Called once here, so the first view matches the store before any change arrives.
    render();
}

AnalysisHistorySheet::~AnalysisHistorySheet() = default;

bool AnalysisHistorySheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Space (and Return) unfold the focused run.
        if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (m_list->currentIndex().isValid())
                m_model.toggle(m_list->currentIndex().row());
            // The key is consumed even with no current row, so the view never handles Space or
            // Return itself.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QMessageBox *AnalysisHistorySheet::confirmation() const
{
    // An answered confirmation waits for its deletion.
    return m_confirm && m_confirm->isVisible() ? m_confirm.data() : nullptr;
}

void AnalysisHistorySheet::askToClear()
{
    // A second request while a box is showing does nothing.
    if (confirmation())
        return;
    auto *box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("clearHistoryConfirmation"));
    // The box deletes itself after any answer, so each request builds a fresh one.
    connect(box, &QDialog::finished, box, &QObject::deleteLater);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(AnalysisHistoryModel::clearTitle);
    box->setText(AnalysisHistoryModel::clearTitle);
    box->setInformativeText(AnalysisHistoryModel::clearMessage);
    m_confirmClear = box->addButton(QStringLiteral("Clear History"), QMessageBox::DestructiveRole);
    m_confirmCancel = box->addButton(QMessageBox::Cancel);
    m_confirmCancel->setText(QStringLiteral("Cancel"));
    // Clearing cannot be undone: Return and Escape both keep the history.
    box->setDefaultButton(m_confirmCancel);
    box->setEscapeButton(m_confirmCancel);
    // Only the Clear button acts; Cancel, Escape and closing the box all leave the history as it
    // is.
    connect(box, &QMessageBox::buttonClicked, this, [this](QAbstractButton *button) {
        if (button == m_confirmClear)
            m_model.clearHistory();
    });
    m_confirm = box;
    box->open();
}

void AnalysisHistorySheet::render()
{
    // Clear is hidden when there is nothing to clear.
    m_clear->setVisible(!m_model.isEmpty());
    m_body->setCurrentWidget(m_model.isEmpty() ? m_empty : static_cast<QWidget *>(m_list));
    // A run is made current so Space and Return work without a click first. A row that is already
    // current is left alone.
    if (!m_model.isEmpty() && !m_list->currentIndex().isValid())
        m_list->setCurrentIndex(m_model.index(0));
}

} // namespace kestova
