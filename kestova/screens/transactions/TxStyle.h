#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace kestova {

// Pieces the transaction detail, editor and OCR inspector windows share.
namespace TxStyle {

// The inspector's muted text, titles and header bands.
inline const QColor muted{0x93, 0x9a, 0xa6};
inline const QColor titleInk{0x1b, 0x1f, 0x27};
inline const QColor headerFill{0xf7, 0xf9, 0xfc};

const QColor &amber();

// Sets both the label text and the input text colour.
void setTextColor(QWidget *widget, const QColor &color);
QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent);
// `symbol` at `size` pixels in `tint`, drawn for the parent's screen.
QLabel *iconLabel(const QString &symbol, const QColor &tint, int size, QWidget *parent);
// Paints the widget's background in `color`.
void fill(QWidget *widget, const QColor &color);

} // namespace TxStyle

} // namespace kestova
