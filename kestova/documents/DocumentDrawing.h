#pragma once

#include "kestova/documents/DocumentLayout.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;

namespace kestova {

// The drawing kit the report and the invoice page share: the page and its
// rows, and text measuring and drawing. Every document text goes through
// here, measured and drawn with documentFont(), so the preview, the PDF and
// the printed sheet agree on what each line shows.
namespace DocumentDrawing {

// The tallest a brand's logo is drawn, in points.
constexpr qreal maxLogoHeight = 56;

using RowPainter = std::function<void(QPainter &painter, const QRectF &rect)>;

// An empty white page `width` points wide with `inset` points on every side.
DocumentLayout page(qreal width, qreal inset);
// A row `height` points tall, painted by `paint`, showing `texts`.
DocumentRow row(qreal height, RowPainter paint = {}, QStringList texts = {});
// A band of `color` `thickness` points tall across the column, with
// `spaceBelow` points under it.
DocumentRow band(qreal thickness, const QColor &color, qreal spaceBelow = 0);

// `font` as documents use it: each character drawn with the glyph the font
// maps it to, without the contextual forms the font would swap in (a raised
// hyphen between capitals, brackets sized to figures, arrows for "->").
// Those forms have no character of their own, so a PDF's text layer would
// drop them: searching or copying "A-X3K9P2M7Q" or "(8.25%)" would not
// give what the page shows.
QFont documentFont(QFont font);

// The font of the name beside a brand's logo: bold, the system font when
// `family` is "System", else that family; `size` points, at most 96, and 18
// when it is not a positive number.
QFont logoNameFont(const QString &family, double size);

qreal lineHeight(const QFont &font);
qreal advance(const QFont &font, const QString &text);
// The height `text` takes wrapped into `width` with the given flags.
qreal wrappedHeight(const QFont &font, const QString &text, qreal width, int flags);
// `text` shortened to `width` with an ellipsis where `mode` puts it.
QString elided(const QFont &font, const QString &text, Qt::TextElideMode mode, qreal width);
void drawText(QPainter &painter, const QRectF &rect, int flags, const QFont &font, const QColor &color,
              const QString &text);
// Fills `rect` rounded by `radius`, never more than half a side; nothing
// when the rect has no area.
void fillRounded(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color);

} // namespace DocumentDrawing

} // namespace kestova
