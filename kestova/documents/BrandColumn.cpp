/*
 * Lays out a letterhead column once, at construction: it picks the brand line, sizes the logo and
 * the name, and measures each wrapped contact line at the given width. paint then only places and
 * draws the stored sizes, using the same width and the same DocumentDrawing measuring. Because of
 * this, the height reported before painting matches what is drawn.
 */
#include "kestova/documents/BrandColumn.h"

#include "kestova/documents/DocumentDrawing.h"
#include "kestova/documents/NelkaEmblem.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/Palette.h"

#include <QPainter>

#include <algorithm>

namespace kestova {

namespace {

constexpr qreal emblemSize = 18;
constexpr qreal logoSpacing = 10; // between the logo and its name

} // namespace

BrandColumn::BrandColumn(const QImage &logo, const QString &logoName, const QString &company,
                         QStringList contacts, const QColor &brandColor, const Style &style, qreal width)
    : m_line(!logo.isNull()       ? Line::logo
             : !company.isEmpty() ? Line::company
                                  : Line::emblem),
      m_logo(logo), m_contacts(std::move(contacts)), m_brandColor(brandColor), m_style(style), m_width(width)
{
    using namespace DocumentDrawing;
    // Only the logo line takes its font from the Style; the company and emblem lines share a fixed
    // 18 pt extra-bold font.
    m_nameFont = m_line == Line::logo ? style.logoNameFont : Fonts::text(18, QFont::ExtraBold);
    switch (m_line) {
    case Line::logo: {
        m_name = logoName;
        // The logo fills its frame unless that makes it wider than most of
        // the column.
        const qreal aspect = qreal(logo.width()) / qreal(std::max(1, logo.height()));
        qreal h = style.logoHeight;
        qreal w = h * aspect;
        if (w > width * 0.6) {
            // Example: logoHeight 56 and aspect 4 give a width of 224; in a 300-wide column this
            // is capped at 180, and the height becomes 45.
            w = width * 0.6;
            h = w / aspect;
        }
        m_logoSize = QSizeF(w, h);
        m_nameLeft = w + logoSpacing;
        if (!m_name.isEmpty())
            m_nameHeight = std::min(wrappedHeight(m_nameFont, m_name, width - m_nameLeft, style.wrapFlags),
                                    2 * lineHeight(m_nameFont));
        m_lineHeight = std::max(h, m_nameHeight);
        break;
    }
    case Line::company:
        m_name = company;
        m_nameHeight = wrappedHeight(m_nameFont, m_name, width, style.wrapFlags);
        if (style.companyLines > 0)
            m_nameHeight = std::min(m_nameHeight, style.companyLines * lineHeight(m_nameFont));
        m_lineHeight = m_nameHeight;
        break;
    case Line::emblem:
        m_name = QStringLiteral("Kestova");
        m_nameHeight = lineHeight(m_nameFont);
        m_nameLeft = emblemSize + style.emblemSpacing;
        m_lineHeight = std::max(emblemSize, m_nameHeight);
        break;
    }
    m_height = m_lineHeight;
    for (qsizetype i = 0; i < m_contacts.size(); ++i) {
        m_contactHeights.append(wrappedHeight(style.contactFont, m_contacts[i], width, style.wrapFlags));
        // Example: a 24-high brand line with contacts of 14 and 14 gives 24 + 8 + 14 + 2 + 14 =
        // 62.
        m_height += (i == 0 ? 8 : 2) + m_contactHeights.last();
    }
}

void BrandColumn::paint(QPainter &painter, const QPointF &topLeft) const
{
    const qreal left = topLeft.x();
    const qreal top = topLeft.y();
    switch (m_line) {
    case Line::logo:
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The logo is centred vertically on the line, which can be taller when the name wraps to
        // two lines.
        painter.drawImage(QRectF(left, top + (m_lineHeight - m_logoSize.height()) / 2, m_logoSize.width(),
                                 m_logoSize.height()),
                          m_logo);
        break;
    case Line::emblem:
        paintNelkaEmblem(painter, QRectF(left, top + (m_lineHeight - emblemSize) / 2, emblemSize, emblemSize),
                         m_brandColor, Palette::gold());
        break;
    case Line::company:
        break;
    }
    if (!m_name.isEmpty()) {
        painter.save();
        const QRectF nameRect(left + m_nameLeft, top + (m_lineHeight - m_nameHeight) / 2,
                              m_width - m_nameLeft, m_nameHeight);
        // The clip holds a capped name to its measured height.
        painter.setClipRect(nameRect);
        DocumentDrawing::drawText(painter, nameRect, Qt::AlignLeft | Qt::AlignVCenter | m_style.wrapFlags,
                                  m_nameFont, m_brandColor, m_name);
        painter.restore();
    }
    // This uses the same 8 and 2 spacing as the height computed in the constructor; the two must
    // change together.
    qreal y = top + m_lineHeight;
    for (qsizetype i = 0; i < m_contacts.size(); ++i) {
        y += i == 0 ? 8 : 2;
        DocumentDrawing::drawText(painter, QRectF(left, y, m_width, m_contactHeights[i]),
                                  Qt::AlignLeft | m_style.wrapFlags, m_style.contactFont,
                                  m_style.contactColor, m_contacts[i]);
        y += m_contactHeights[i];
    }
}

} // namespace kestova
