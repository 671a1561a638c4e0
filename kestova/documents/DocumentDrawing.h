#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace kestova {

// Text measuring and drawing the report and the invoice page share. Every
// document text goes through here, measured and drawn with documentFont(), so
// the preview, the PDF and the printed sheet agree on what each line shows.
namespace DocumentDrawing {

// The tallest a brand's logo is drawn, in points.
constexpr qreal maxLogoHeight = 56;

// `font` as documents use it: each character drawn with the glyph the font
// maps it to, without the contextual forms the font would swap in (a raised
// hyphen between capitals, brackets sized to figures, arrows for "->").
// Those forms have no character of their own, so a PDF's text layer would
// drop them: searching or copying "A-X3K9P2M7Q" or "(8.25%)" would not
// give what the page shows.
QFont documentFont(QFont font);

qreal lineHeight(const QFont &font);
qreal advance(const QFont &font, const QString &text);
// The height `text` takes wrapped into `width` with the given flags.
qreal wrappedHeight(const QFont &font, const QString &text, qreal width, int flags);
// `text` shortened to `width` with an ellipsis where `mode` puts it.
QString elided(const QFont &font, const QString &text, Qt::TextElideMode mode, qreal width);
void drawText(QPainter &painter, const QRectF &rect, int flags, const QFont &font, const QColor &color,
              const QString &text);

} // namespace DocumentDrawing

} // namespace kestova
