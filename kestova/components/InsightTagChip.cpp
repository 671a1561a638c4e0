/*
 * Draws the chip of an insight's tag, either as a widget or straight into a painter for lists that
 * paint their rows. label, fillColor, textColor and chipFont give each tag's look. naturalSize and
 * paintChip combine them with the fixed padding, and the widget's paintEvent calls paintChip, so
 * both ways draw the same chip. The Pill base receives the same text, colours, font and padding
 * through setLook.
 */
#include "kestova/components/InsightTagChip.h"

#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Fonts.h"

#include <QPainter>

#include <cmath>

namespace kestova {

namespace {
// Padding on each side, shared by naturalSize, the widget's look and the base constructor.
constexpr qreal hPadding = 9;
constexpr qreal vPadding = 4;
} // namespace

QFont InsightTagChip::chipFont()
{
    QFont font = Fonts::text(10.5, QFont::Bold);
    // The added letter spacing is part of chipFont, so naturalSize measures the text as it is
    // drawn.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return font;
}

QSize InsightTagChip::naturalSize(Insight::Tag tag)
{
    const QFontMetricsF metrics(chipFont());
    // The width is the text advance plus 18 and the height the font height plus 8, each rounded
    // up.
    return QSize(int(std::ceil(metrics.horizontalAdvance(label(tag)) + 2 * hPadding)),
                 int(std::ceil(metrics.height() + 2 * vPadding)));
}

void InsightTagChip::paintChip(QPainter &painter, const QRectF &bounds, Insight::Tag tag)
{
    // Saved and restored, so a list's painter leaves with its own state.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor(tag));
    painter.drawRoundedRect(bounds, cornerRadius, cornerRadius);
    painter.setPen(textColor(tag));
    painter.setFont(chipFont());
    painter.drawText(bounds, Qt::AlignCenter | Qt::TextSingleLine, label(tag));
    painter.restore();
}

InsightTagChip::InsightTagChip(Insight::Tag tag, QWidget *parent)
    : Pill(QString(), {}, {}, {}, hPadding, vPadding, parent), m_tag(tag)
{
    setLook(label(tag), fillColor(tag), textColor(tag), chipFont(), hPadding, vPadding);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void InsightTagChip::paintEvent(QPaintEvent *)
{
    // A rounded tag rather than the capsule of the other pills.
    QPainter painter(this);
    // Replaces the base's painting with the rounded-corner chip.
    paintChip(painter, QRectF(rect()), m_tag);
}

QString InsightTagChip::label(Insight::Tag tag)
{
    // The label is the tag's raw value in upper case.
    return rawValue(tag).toUpper();
}

QColor InsightTagChip::textColor(Insight::Tag tag)
{
    switch (tag) {
    case Insight::Tag::Opportunity:
        return colorFromHex(QStringLiteral("#154f3d"));
    case Insight::Tag::Watch:
        return colorFromHex(QStringLiteral("#8a6b1f"));
    case Insight::Tag::HeadsUp:
        return colorFromHex(QStringLiteral("#9a4f30"));
    }
    // A tag value outside the switch gets an invalid colour.
    return {};
}

QColor InsightTagChip::fillColor(Insight::Tag tag)
{
    switch (tag) {
    case Insight::Tag::Opportunity:
        return colorFromHex(QStringLiteral("#e7f1ec"));
    case Insight::Tag::Watch:
        return colorFromHex(QStringLiteral("#f4eede"));
    case Insight::Tag::HeadsUp:
        return colorFromHex(QStringLiteral("#f6e7e0"));
    }
    return {};
}

} // namespace kestova
