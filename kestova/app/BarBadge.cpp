/*
 * Turns a BarButton into one of two badges. The kind, fixed at construction, picks the label,
 * object name, symbol and whether drops are accepted. restyle derives the font weight and three
 * colours from highlighted(), which means selected or drop-targeted. The receipts badge takes
 * these colours from the theme accent, the duplicates badge from the orange. The drag handlers
 * switch the drop-targeted state and pass a dropped URL list on through filesDropped.
 */
#include "kestova/app/BarBadge.h"

#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/Theme.h"

#include <QDragEnterEvent>
#include <QMimeData>

namespace kestova {

QColor BarBadge::systemOrange()
{
    return colorFromHex(QStringLiteral("#ff9500"));
}

BarBadge::BarBadge(Kind kind, QWidget *parent)
    : BarButton(kind == Kind::receipts ? QStringLiteral("Receipts") : QStringLiteral("Duplicates"), parent),
      m_kind(kind)
{
    setObjectName(kind == Kind::receipts ? QStringLiteral("receiptsBadge")
                                         : QStringLiteral("duplicatesBadge"));
    setSymbol(kind == Kind::receipts ? QStringLiteral("doc.text.viewfinder")
                                     : QStringLiteral("doc.on.doc.fill"),
              12);
    setSpacing(5);
    setPadding(12, 7);
    // Only the receipts badge registers for drops; the drag handlers check the kind again as well.
    setAcceptDrops(kind == Kind::receipts);
    restyle();
}

void BarBadge::setSelected(bool selected)
{
    m_selected = selected;
    restyle();
}

void BarBadge::setDropTargeted(bool on)
{
    m_dropTargeted = on;
    restyle();
}

void BarBadge::restyle()
{
    // Because highlighted() also covers a hovering drag, a drag that leaves keeps the highlight
    // only while the receipts section is open.
    const bool on = highlighted();
    setLabelFont(Fonts::text(13, on ? QFont::DemiBold : QFont::Medium));
    const QColor neutral = colorFromHex(QStringLiteral("#5a5f6a"));
    const QColor neutralBorder = colorFromHex(QStringLiteral("#dadee7"));
    if (m_kind == Kind::receipts) {
        const Theme &theme = Theme::current();
        setForeground(on ? theme.accentTextColor() : neutral);
        setFill(on ? theme.accentTint() : QColor(Qt::white));
        // The border is the accent at 30% alpha.
        setBorder(on ? withAlpha(theme.accentColor(), 0.3) : neutralBorder);
    } else {
        setForeground(on ? systemOrange() : neutral);
        setFill(on ? withAlpha(systemOrange(), 0.12) : QColor(Qt::white));
        setBorder(on ? withAlpha(systemOrange(), 0.3) : neutralBorder);
    }
}

void BarBadge::dragEnterEvent(QDragEnterEvent *event)
{
    // A drag without URLs is ignored, so it can never drop here.
    if (m_kind != Kind::receipts || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setDropTargeted(true);
}

void BarBadge::dragLeaveEvent(QDragLeaveEvent *event)
{
    // Clears the hover look before the base class handles the leave.
    setDropTargeted(false);
    BarButton::dragLeaveEvent(event);
}

void BarBadge::dropEvent(QDropEvent *event)
{
    // Reset first, so the look clears even when the drop is then ignored.
    setDropTargeted(false);
    const QList<QUrl> urls = event->mimeData()->urls();
    // An empty list is ignored, and filesDropped is not emitted.
    if (m_kind != Kind::receipts || urls.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit filesDropped(urls);
}

} // namespace kestova
