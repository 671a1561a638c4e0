/*
 * Paints and drives the logo drop target, while the owner's two handlers from setHandlers decide
 * what a drag may carry and what a drop does. On drag enter, accepts is asked; a yes accepts the
 * action and switches on the targeted look, which leave and drop switch off. paintEvent draws the
 * rounded field, then either the logo scaled into it or the icon with "Drop image here".
 */
#include "kestova/screens/settings/LogoDropZone.h"

#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Theme.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

namespace kestova {

LogoDropZone::LogoDropZone(QWidget *parent) : QWidget(parent)
{
    setAcceptDrops(true);
    setFixedHeight(80);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Logo drop area"));
}

void LogoDropZone::setLogo(const QImage &logo, qreal displayHeight)
{
    m_logo = logo;
    m_height = displayHeight;
    update();
}

void LogoDropZone::setHandlers(std::function<bool(const QMimeData *)> accepts,
                               std::function<bool(const QMimeData *)> drop)
{
    m_accepts = std::move(accepts);
    m_drop = std::move(drop);
}

void LogoDropZone::setTargeted(bool targeted)
{
    if (targeted == m_targeted)
        return;
    m_targeted = targeted;
    update();
}

void LogoDropZone::dragEnterEvent(QDragEnterEvent *event)
{
    // With no handler, or a no, the drag is ignored and no drop reaches this widget.
    if (m_accepts && m_accepts(event->mimeData())) {
        event->acceptProposedAction();
        setTargeted(true);
    }
}

void LogoDropZone::dragLeaveEvent(QDragLeaveEvent *)
{
    setTargeted(false);
}

void LogoDropZone::dropEvent(QDropEvent *event)
{
    // Cleared first, so the look resets whether or not the drop is taken.
    setTargeted(false);
    if (m_drop && m_drop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void LogoDropZone::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &theme = Theme::current();
    // Inset by 1 px so the 2 px targeted border is not clipped at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    painter.fillPath(shape, m_targeted ? theme.accentTint() : QColor(QStringLiteral("#eef1f6")));
    QPen border(m_targeted ? theme.accentTextColor() : QColor(QStringLiteral("#e4e7ee")), m_targeted ? 2 : 1);
    if (!m_targeted)
        border.setDashPattern({5, 4});
    painter.setPen(border);
    painter.drawPath(shape);

    if (!m_logo.isNull()) {
        // The live preview at the height the slider sets, aspect kept.
        const qreal height = std::min<qreal>(m_height, box.height() - 4);
        QSizeF size = QSizeF(m_logo.size()).scaled(QSizeF(box.width() - 16, height), Qt::KeepAspectRatio);
        const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2,
                            size.width(), size.height());
        QPainterPath clip;
        clip.addRoundedRect(target, 9, 9);
        painter.setClipPath(clip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_logo);
        return;
    }
    const QColor ink = m_targeted ? theme.accentTextColor() : QColor(QStringLiteral("#939aa6"));
    const QPixmap symbol =
        IconRegistry::pixmap(QStringLiteral("photo.badge.arrow.down"), ink, 20, devicePixelRatioF());
    const QFont font = Fonts::text(11);
    const int textHeight = QFontMetrics(font).height();
    // Icon (20), gap (5) and one text line are centred as one block.
    const qreal top = box.center().y() - (20 + 5 + textHeight) / 2.0;
    painter.drawPixmap(QPointF(box.center().x() - 10, top), symbol);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(box.left(), top + 25, box.width(), textHeight), Qt::AlignHCenter | Qt::AlignTop,
                     QStringLiteral("Drop image here"));
}

} // namespace kestova
