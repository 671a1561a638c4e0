/*
 * Draws a contact type as a pill: a rounded box in the type's background colour, with a small icon
 * at the left and the upper-cased type word after it. look() maps each type to its label, symbol
 * and two colours. sizeFor() measures that label in the chip's font to size the box. paint() draws
 * at any point, so the widget's paintEvent and any other painter share one drawing. Icons come
 * from a cache keyed by type and device pixel ratio that lasts for the whole run.
 */
#include "kestova/screens/vendors/VendorTypeChip.h"

#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>

#include <QPainterPath>
#include <algorithm>

namespace kestova {

namespace {

// Logical pixels shared by sizeFor() and paint(). Width is padH + icon + gap + label + padH, so
// changing one value here changes both the measurement and the drawing together.
constexpr qreal typeIconSize = 9;
constexpr qreal gap = 4;
constexpr qreal padH = 9;
constexpr qreal padV = 4;
constexpr qreal radius = 6;

// Used both to measure and to draw the label, so the measured width matches the drawn text.
QFont labelFont()
{
    QFont font = Fonts::text(9.5, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    return font;
}

// The icons of the five types at the chip's size, drawn once.
const QPixmap &iconPixmap(Vendor::VendorType type, qreal dpr)
{
    // The key is the type and the ratio in hundredths, so a ratio of 1.5 gives 150. Each screen
    // ratio gets its own pixmap, drawn at the right resolution. The static is built on first use
    // and never cleared.
    static QHash<QPair<int, int>, QPixmap> cache;
    const auto key = qMakePair(int(type), qRound(dpr * 100));
    auto it = cache.find(key);
    if (it == cache.end()) {
        const VendorTypeChip::Look look = VendorTypeChip::look(type);
        it =
            cache.insert(key, IconRegistry::pixmap(look.symbol, look.foreground, int(typeIconSize + 1), dpr));
    }
    return *it;
}

} // namespace

VendorTypeChip::VendorTypeChip(Vendor::VendorType type, QWidget *parent) : QWidget(parent), m_type(type)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The accessible name is the plain type word, not the upper-cased label.
    setAccessibleName(rawValue(type));
}

void VendorTypeChip::setType(Vendor::VendorType type)
{
    m_type = type;
    setAccessibleName(rawValue(type));
    // The label width depends on the type, so sizeHint() changes and the layout must ask again.
    updateGeometry();
    update();
}

VendorTypeChip::Look VendorTypeChip::look(Vendor::VendorType type)
{
    const QString label = rawValue(type).toUpper();
    switch (type) {
    case Vendor::VendorType::Vendor:
        return {label, QStringLiteral("building.2"), colorFromHex(QStringLiteral("#8a6b1f")),
                colorFromHex(QStringLiteral("#f4eede"))};
    case Vendor::VendorType::Contractor:
        return {label, QStringLiteral("person.badge.key"), colorFromHex(QStringLiteral("#9a4f30")),
                colorFromHex(QStringLiteral("#f6e7e0"))};
    case Vendor::VendorType::Client:
        return {label, QStringLiteral("person.crop.circle.badge.checkmark"),
                colorFromHex(QStringLiteral("#154f3d")), colorFromHex(QStringLiteral("#e7f1ec"))};
    case Vendor::VendorType::Subscription:
        return {label, QStringLiteral("arrow.triangle.2.circlepath"), colorFromHex(QStringLiteral("#3366cc")),
                colorFromHex(QStringLiteral("#e8f0ff"))};
    case Vendor::VendorType::Other:
        return {label, QStringLiteral("ellipsis.circle"), colorFromHex(QStringLiteral("#6a6f7a")),
                colorFromHex(QStringLiteral("#ffffff"))};
    }
    // Reached only for a value outside the five cases: black on white with no symbol.
    return {label, QString(), QColor(Qt::black), QColor(Qt::white)};
}

QSize VendorTypeChip::sizeFor(Vendor::VendorType type)
{
    const QFontMetricsF metrics(labelFont());
    const qreal width = padH + typeIconSize + gap + metrics.horizontalAdvance(look(type).label) + padH;
    const qreal height = padV + std::max(metrics.height(), typeIconSize) + padV;
    // toSize() rounds to the nearest pixel, so a width of 70.4 becomes 70. The extra pixel gives
    // back the fraction lost, so the last letter is not cut.
    return QSizeF(width, height).toSize() + QSize(1, 0);
}

void VendorTypeChip::paint(QPainter &painter, const QPointF &at, Vendor::VendorType type)
{
    const Look l = look(type);
    const QSize size = sizeFor(type);
    const QRectF box(at, QSizeF(size));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(l.background);
    painter.drawRoundedRect(box, radius, radius);
    // A painter with no device falls back to ratio 1.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap &icon = iconPixmap(type, dpr);
    const QSizeF iconBox(typeIconSize + 1, typeIconSize + 1);
    // The icon's left edge sits at padH, centred vertically. The source rect is the whole pixmap,
    // so a high-ratio pixmap is scaled into the logical icon box.
    painter.drawPixmap(QRectF(QPointF(box.left() + padH, box.center().y() - iconBox.height() / 2), iconBox),
                       icon, QRectF(icon.rect()));
    painter.setPen(l.foreground);
    painter.setFont(labelFont());
    // The text starts after the icon and gap and takes the rest of the width less the right
    // padding, over the full height for vertical centring.
    const QRectF text(box.left() + padH + typeIconSize + gap, box.top(),
                      box.width() - padH * 2 - typeIconSize - gap, box.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, l.label);
    // Restores the caller's pen, brush and font, which matters when a delegate paints many chips
    // with one painter.
    painter.restore();
}

void VendorTypeChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Draws at the origin. The fixed size policy and a sizeHint equal to sizeFor() make the chip
    // fill the widget exactly.
    paint(painter, QPointF(0, 0), m_type);
}

} // namespace kestova
