/*
 * Lays out and paints one import-queue row from ImportQueueModel's roles, and tells which part
 * lies under a point, with a tooltip for each part. geometry is the single source of the layout.
 * paintRow and partAt, and so partUnder, all call it, so drawing and hit testing stay in step. It
 * takes trailing slots in order: trash, then rescan for failed rows only, then time, status pill
 * and amount. The thumbnail and text take what remains. The trash icon is painted only on the
 * focused row or the row whose id the hover callback returns.
 */
#include "kestova/screens/receipts/ImportRowDelegate.h"

#include "kestova/components/ChipTone.h"
#include "kestova/components/StyledButton.h"
#include "kestova/screens/receipts/ImportQueueModel.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"
#include "kestova/ui/theme/Theme.h"

#include <QPainter>

#include <cmath>

namespace kestova {

namespace {

constexpr int iconSize = 16;
// Fixed room for the time column so rows line up; longer times are elided in paintRow.
constexpr int timeWidth = 62;
constexpr int barHeight = 4;
// Caps the progress track so a wide row does not stretch the bar across the whole text area.
constexpr int maxBarWidth = 240;

QFont nameFont()
{
    return Fonts::mono(13, QFont::DemiBold);
}
QFont merchantFont()
{
    return Fonts::text(12.5);
}
QFont pillFont()
{
    return Fonts::text(12, QFont::DemiBold);
}
QFont timeFont()
{
    return Fonts::text(12);
}
QFont reasonFont()
{
    return Fonts::text(12);
}

} // namespace

// The base class gets the fixed rowHeight; hovered may be empty, and then only keyboard focus
// shows the trash.
ImportRowDelegate::ImportRowDelegate(HoveredId hovered, QObject *parent)
    : ReceiptRowDelegate(rowHeight, parent), m_hovered(std::move(hovered))
{
}

ImportRowDelegate::Geometry ImportRowDelegate::geometry(const QRect &row, const QModelIndex &index)
{
    Geometry g;
    Layout layout(row);
    g.trash = layout.takeTrailing(iconSize, iconSize);
    // Only rows that RescanRole marks as failed get a rescan slot; the others keep a default empty
    // QRect, which partAt and paintRow test for.
    if (index.data(ImportQueueModel::RescanRole).toBool())
        g.rescan = layout.takeTrailing(iconSize, iconSize);
    g.time = layout.takeTrailing(timeWidth, QFontMetrics(timeFont()).height());
    const QFontMetrics pill(pillFont());
    // The pill is its status text's width plus 20 and the font height plus 6, which gives 10
    // pixels of padding at each side and 3 above and below.
    g.pill = layout.takeTrailing(
        pill.horizontalAdvance(index.data(ImportQueueModel::StatusRole).toString()) + 20, pill.height() + 6);
    g.amount = layout.takeAmount(index.data(ImportQueueModel::AmountRole).toString());
    g.thumbnail = layout.thumbnail();
    g.text = layout.text();
    return g;
}

ImportRowDelegate::Part ImportRowDelegate::partAt(const QRect &row, const QModelIndex &index,
                                                  const QPoint &at)
{
    const Geometry g = geometry(row, index);
    // The thumbnail is tested first; the icons get 4 pixels of slack on every side, so a 16-pixel
    // icon answers over a 24 by 24 area.
    if (g.thumbnail.contains(at))
        return Part::thumbnail;
    if (!g.rescan.isEmpty() && g.rescan.adjusted(-4, -4, 4, 4).contains(at))
        return Part::rescan;
    if (g.trash.adjusted(-4, -4, 4, 4).contains(at))
        return Part::trash;
    return Part::none;
}

QString ImportRowDelegate::toolTip(Part part, const QModelIndex &index)
{
    switch (part) {
    case Part::thumbnail:
        return index.data(ImportQueueModel::HasStoredPathRole).toBool()
                   ? QStringLiteral("Click to preview")
                   : QStringLiteral("Re-import to enable preview");
    case Part::rescan:
        // Every failed row shows the rescan button; this tooltip tells whether the store can
        // actually read the file again.
        return index.data(ImportQueueModel::CanRetryRole).toBool()
                   ? QStringLiteral("Rescan this receipt")
                   : QStringLiteral("Original file not available \u2014 delete this row and re-import it");
    case Part::trash:
        return QStringLiteral("Remove this receipt");
    case Part::none:
        break;
    }
    return {};
}

int ImportRowDelegate::partUnder(const QRect &row, const QModelIndex &index, const QPoint &at) const
{
    // The base class works with plain ints, so Part is cast to int here and back in toolTipOf.
    return int(partAt(row, index, at));
}

QString ImportRowDelegate::toolTipOf(int part, const QModelIndex &index) const
{
    return toolTip(Part(part), index);
}

void ImportRowDelegate::paintRow(QPainter &painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    const Geometry g = geometry(option.rect, index);
    // Icon pixmaps are requested at the device's pixel ratio so they stay sharp on high-density
    // screens.
    const qreal dpr = painter.device()->devicePixelRatioF();
    const bool stored = index.data(ImportQueueModel::HasStoredPathRole).toBool();
    paintThumbnail(painter, g.thumbnail, stored ? QStringLiteral("doc.fill") : QStringLiteral("doc"),
                   stored ? Theme::current().accentColor() : Palette::inkMuted(), iconSize);

    // Name, merchant and the third line: the bar of the row being read, or
    // why a reading failed. A row only waiting its turn shows neither.
    const bool reading = index.data(ImportQueueModel::ReadingRole).toBool();
    const QString reason = index.data(ImportQueueModel::ReasonRole).toString();
    QList<Line> lines = {
        {index.data(ImportQueueModel::NameRole).toString(), nameFont(), Palette::ink(), Qt::ElideMiddle},
        {index.data(ImportQueueModel::MerchantRole).toString(), merchantFont(), Palette::inkMuted(),
         Qt::ElideRight, 3}};
    // While reading, the third line is a blank entry of bar height plus 2; its placed rectangle,
    // the last one paintLines returns, then gets the bar. Reading takes precedence over a reason
    // when both apply.
    if (reading)
        lines.append({QString(), QFont(), QColor(), Qt::ElideRight, 5, barHeight + 2});
    else if (!reason.isEmpty())
        lines.append({reason, reasonFont(), Palette::cautionInk(), Qt::ElideRight, 5});
    const QList<QRect> placed = paintLines(painter, g.text, lines);
    if (reading) {
        const QRect bar = placed.last();
        const QRectF track(bar.left(), bar.top() + 1, std::min(bar.width(), maxBarWidth), barHeight);
        const QColor accent = Theme::current().accentColor();
        QColor trackColor = accent;
        trackColor.setAlphaF(0.15);
        painter.setPen(Qt::NoPen);
        painter.setBrush(trackColor);
        painter.drawRoundedRect(track, barHeight / 2.0, barHeight / 2.0);
        painter.setBrush(accent);
        // An invalid progress reads as 0; the fill never drops below barHeight, so a reading that
        // has just started still shows a rounded dot, and 0.5 on a 240-wide track fills 120.
        const qreal done = std::clamp(index.data(ImportQueueModel::ProgressRole).toDouble(), 0.0, 1.0);
        QRectF fill = track;
        fill.setWidth(std::max(qreal(barHeight), track.width() * done));
        painter.drawRoundedRect(fill, barHeight / 2.0, barHeight / 2.0);
    }

    // Amount, status pill, time.
    paintAmount(painter, g.amount, index.data(ImportQueueModel::AmountRole).toString());
    const QString status = index.data(ImportQueueModel::StatusRole).toString();
    // The pill's background and text colours follow the tone that statusTone picks for the status
    // string.
    const ChipColors colors = chipColors(statusTone(status));
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.background);
    painter.drawRoundedRect(QRectF(g.pill), g.pill.height() / 2.0, g.pill.height() / 2.0);
    painter.setFont(pillFont());
    painter.setPen(colors.text);
    painter.drawText(g.pill, Qt::AlignCenter, status);
    painter.setFont(timeFont());
    painter.setPen(Palette::inkMuted());
    // The time is elided to the fixed column width before drawing, so a long value cannot spill
    // into the pill.
    painter.drawText(
        g.time, Qt::AlignRight | Qt::AlignVCenter,
        QFontMetrics(timeFont())
            .elidedText(index.data(ImportQueueModel::TimeRole).toString(), Qt::ElideRight, g.time.width()));

    // Rescan and trash.
    if (!g.rescan.isEmpty()) {
        const bool canRetry = index.data(ImportQueueModel::CanRetryRole).toBool();
        painter.drawPixmap(g.rescan.topLeft(), IconRegistry::pixmap(QStringLiteral("arrow.clockwise"),
                                                                    canRetry ? Theme::current().accentColor()
                                                                             : Palette::inkMuted(),
                                                                    iconSize, dpr));
    }
    // The callback is asked once per paint; a null callback counts as nothing hovered.
    const std::optional<QString> hovered = m_hovered ? m_hovered() : std::nullopt;
    if (isFocused(option) || (hovered && *hovered == index.data(ImportQueueModel::IdRole).toString())) {
        QColor red = StyledButton::systemRed();
        red.setAlphaF(0.7);
        painter.drawPixmap(g.trash.topLeft(),
                           IconRegistry::pixmap(QStringLiteral("trash"), red, iconSize, dpr));
    }
}

} // namespace kestova
