#include "kestova/screens/receipts/ImportRowDelegate.h"

#include "kestova/components/ChipTone.h"
#include "kestova/components/ControlLook.h"
#include "kestova/components/StyledButton.h"
#include "kestova/screens/receipts/ImportQueueModel.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"
#include "kestova/ui/theme/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kestova {

namespace {

constexpr int iconSize = 16;
constexpr int timeWidth = 62;
constexpr int barHeight = 4;
constexpr int maxBarWidth = 240;

QFont nameFont()
{
    return Fonts::mono(13, QFont::DemiBold);
}
QFont merchantFont()
{
    return Fonts::text(12.5);
}
QFont amountFont()
{
    return Fonts::mono(14, QFont::DemiBold);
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

ImportRowDelegate::ImportRowDelegate(HoveredId hovered, QObject *parent)
    : QStyledItemDelegate(parent), m_hovered(std::move(hovered))
{
}

ImportRowDelegate::Geometry ImportRowDelegate::geometry(const QRect &row, const QModelIndex &index)
{
    Geometry g;
    const QRect inner = row.adjusted(insetH, insetV, -insetH, -insetV);
    const int midY = inner.center().y();
    const auto centred = [midY](int x, int width, int height) {
        return QRect(x, midY - height / 2, width, height);
    };
    int right = inner.right() + 1;
    g.trash = centred(right - iconSize, iconSize, iconSize);
    right = g.trash.left() - spacing;
    if (index.data(ImportQueueModel::RescanRole).toBool()) {
        g.rescan = centred(right - iconSize, iconSize, iconSize);
        right = g.rescan.left() - spacing;
    }
    g.time = centred(right - timeWidth, timeWidth, QFontMetrics(timeFont()).height());
    right = g.time.left() - spacing;
    const QFontMetrics pill(pillFont());
    const int pillWidth = pill.horizontalAdvance(index.data(ImportQueueModel::StatusRole).toString()) + 20;
    g.pill = centred(right - pillWidth, pillWidth, pill.height() + 6);
    right = g.pill.left() - spacing;
    const QFontMetrics amount(amountFont());
    const int amountWidth = amount.horizontalAdvance(index.data(ImportQueueModel::AmountRole).toString()) + 1;
    g.amount = centred(right - amountWidth, amountWidth, amount.height());
    right = g.amount.left() - 8; // the spacer's least width

    g.thumbnail = centred(inner.left(), 38, 46);
    const int textLeft = g.thumbnail.right() + 1 + spacing;
    g.text = QRect(textLeft, inner.top(), std::max(0, right - textLeft), inner.height());
    return g;
}

ImportRowDelegate::Part ImportRowDelegate::partAt(const QRect &row, const QModelIndex &index,
                                                  const QPoint &at)
{
    const Geometry g = geometry(row, index);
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

QSize ImportRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), rowHeight);
}

void ImportRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    const Geometry g = geometry(row, index);
    const qreal dpr = painter->device()->devicePixelRatioF();

    if (index.row() > 0)
        painter->fillRect(QRect(row.left(), row.top(), row.width(), 1), Palette::line());

    // Thumbnail.
    const bool stored = index.data(ImportQueueModel::HasStoredPathRole).toBool();
    const QRectF tile(g.thumbnail);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Palette::canvas());
    painter->drawRoundedRect(tile, 7, 7);
    const QColor docColor = stored ? Theme::current().accentColor() : Palette::inkMuted();
    const QPixmap doc = IconRegistry::pixmap(stored ? QStringLiteral("doc.fill") : QStringLiteral("doc"),
                                             docColor, iconSize, dpr);
    painter->drawPixmap(QPointF(tile.center().x() - iconSize / 2.0, tile.center().y() - iconSize / 2.0), doc);
    painter->setPen(QPen(Palette::line(), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);

    // Name, merchant and the third line.
    const QFontMetrics nameMetrics(nameFont());
    const QFontMetrics merchantMetrics(merchantFont());
    const QFontMetrics reasonMetrics(reasonFont());
    // The third line: the bar of the row being read, or why a reading failed.
    const bool reading = index.data(ImportQueueModel::ReadingRole).toBool();
    const QString reason = index.data(ImportQueueModel::ReasonRole).toString();
    const bool third = reading || !reason.isEmpty();
    const int thirdHeight = reading ? barHeight + 2 : reasonMetrics.height();
    const int block = nameMetrics.height() + 3 + merchantMetrics.height() + (third ? 5 + thirdHeight : 0);
    int y = g.text.top() + (g.text.height() - block) / 2;
    const int width = g.text.width();
    painter->setFont(nameFont());
    painter->setPen(Palette::ink());
    painter->drawText(
        QRect(g.text.left(), y, width, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        nameMetrics.elidedText(index.data(ImportQueueModel::NameRole).toString(), Qt::ElideMiddle, width));
    y += nameMetrics.height() + 3;
    painter->setFont(merchantFont());
    painter->setPen(Palette::inkMuted());
    painter->drawText(QRect(g.text.left(), y, width, merchantMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      merchantMetrics.elidedText(index.data(ImportQueueModel::MerchantRole).toString(),
                                                 Qt::ElideRight, width));
    y += merchantMetrics.height() + 5;
    if (reading) {
        const QRectF track(g.text.left(), y + 1, std::min(width, maxBarWidth), barHeight);
        const QColor accent = Theme::current().accentColor();
        QColor trackColor = accent;
        trackColor.setAlphaF(0.15);
        painter->setPen(Qt::NoPen);
        painter->setBrush(trackColor);
        painter->drawRoundedRect(track, barHeight / 2.0, barHeight / 2.0);
        painter->setBrush(accent);
        const qreal done = std::clamp(index.data(ImportQueueModel::ProgressRole).toDouble(), 0.0, 1.0);
        QRectF fill = track;
        fill.setWidth(std::max(qreal(barHeight), track.width() * done));
        painter->drawRoundedRect(fill, barHeight / 2.0, barHeight / 2.0);
    } else if (!reason.isEmpty()) {
        painter->setFont(reasonFont());
        painter->setPen(Palette::cautionInk());
        painter->drawText(QRect(g.text.left(), y, width, reasonMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          reasonMetrics.elidedText(reason, Qt::ElideRight, width));
    }

    // Amount, status pill, time.
    painter->setFont(amountFont());
    painter->setPen(Palette::inkBody());
    painter->drawText(g.amount, Qt::AlignRight | Qt::AlignVCenter,
                      index.data(ImportQueueModel::AmountRole).toString());
    const QString status = index.data(ImportQueueModel::StatusRole).toString();
    const ChipColors colors = chipColors(statusTone(status));
    painter->setPen(Qt::NoPen);
    painter->setBrush(colors.background);
    painter->drawRoundedRect(QRectF(g.pill), g.pill.height() / 2.0, g.pill.height() / 2.0);
    painter->setFont(pillFont());
    painter->setPen(colors.text);
    painter->drawText(g.pill, Qt::AlignCenter, status);
    painter->setFont(timeFont());
    painter->setPen(Palette::inkMuted());
    painter->drawText(
        g.time, Qt::AlignRight | Qt::AlignVCenter,
        QFontMetrics(timeFont())
            .elidedText(index.data(ImportQueueModel::TimeRole).toString(), Qt::ElideRight, g.time.width()));

    // Rescan and trash.
    if (!g.rescan.isEmpty()) {
        const bool canRetry = index.data(ImportQueueModel::CanRetryRole).toBool();
        painter->drawPixmap(g.rescan.topLeft(), IconRegistry::pixmap(QStringLiteral("arrow.clockwise"),
                                                                     canRetry ? Theme::current().accentColor()
                                                                              : Palette::inkMuted(),
                                                                     iconSize, dpr));
    }
    const bool focused =
        (option.state & QStyle::State_HasFocus) && option.widget && option.widget->hasFocus();
    const std::optional<QString> hovered = m_hovered ? m_hovered() : std::nullopt;
    if (focused || (hovered && *hovered == index.data(ImportQueueModel::IdRole).toString())) {
        QColor red = StyledButton::systemRed();
        red.setAlphaF(0.7);
        painter->drawPixmap(g.trash.topLeft(),
                            IconRegistry::pixmap(QStringLiteral("trash"), red, iconSize, dpr));
    }
    if (focused)
        ControlLook::paintFocusRing(*painter, QRectF(row.adjusted(6, 4, -6, -3)), 10);
    painter->restore();
}

} // namespace kestova
