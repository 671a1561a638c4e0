/*
 * A dark capsule toast. The widget is larger than its capsule by shadowMargins, which leaves room
 * for a shadow drawn lower than the capsule. The constructor places the icon and the wrapping
 * white message inside margins made of the shadow room plus padding. The tone chooses the symbol
 * and its colour, and setTone redraws the icon. sizeHint gives the single-line size, and
 * heightForWidth gives the wrapped height. Both use the same constants as the layout, so the
 * reported sizes match where the layout puts the children.
 */
#include "kestova/components/ToastView.h"

#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace kestova {

namespace {
constexpr int toastPaddingH = 16;
constexpr int toastPaddingV = 11;
constexpr int iconTextGap = 8;
constexpr int toastIconSize = 15;
constexpr int shadowBlur = 18;
constexpr int shadowOffset = 8;
} // namespace

QMargins ToastView::shadowMargins()
{
    // With the shadow shifted 8 down, the margins are 18 left and right, 10 on top and 26 at the
    // bottom.
    return QMargins(shadowBlur, shadowBlur - shadowOffset, shadowBlur, shadowBlur + shadowOffset);
}

ToastView::ToastView(const QString &message, QWidget *parent, Tone tone) : QWidget(parent), m_tone(tone)
{
    setObjectName(QStringLiteral("toast"));
    // Outside the capsule and its shadow, the widget shows whatever lies beneath it.
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(shadowMargins() +
                               QMargins(toastPaddingH, toastPaddingV, toastPaddingH, toastPaddingV));
    layout->setSpacing(iconTextGap);
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("toastIcon"));
    // Rendering at the device pixel ratio keeps the 15 px symbol sharp on high-density screens.
    m_icon->setPixmap(IconRegistry::pixmap(symbol(), symbolColor(), toastIconSize, devicePixelRatioF()));
    m_icon->setFixedSize(toastIconSize, toastIconSize);
    m_text = new QLabel(message, this);
    m_text->setObjectName(QStringLiteral("toastMessage"));
    m_text->setWordWrap(true);
    m_text->setFont(Fonts::text(13.5, QFont::Medium));
    // Plain text means markup in the message is shown as typed.
    m_text->setTextFormat(Qt::PlainText);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_text->setPalette(palette);
    layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    layout->addWidget(m_text, 1, Qt::AlignVCenter);
}

void ToastView::setTone(Tone tone)
{
    // An unchanged tone keeps the current pixmap without rendering it again.
    if (tone == m_tone)
        return;
    m_tone = tone;
    m_icon->setPixmap(IconRegistry::pixmap(symbol(), symbolColor(), toastIconSize, devicePixelRatioF()));
}

QString ToastView::symbol() const
{
    return m_tone == Tone::failure ? QStringLiteral("exclamationmark.triangle.fill")
                                   : QStringLiteral("checkmark.circle.fill");
}

QColor ToastView::symbolColor() const
{
    // The amber of unsure values reads as a warning on the dark capsule.
    static const QColor amber(QStringLiteral("#f59e0b"));
    return m_tone == Tone::failure ? amber : Palette::gold();
}

QString ToastView::message() const
{
    return m_text->text();
}

void ToastView::setMessage(const QString &message)
{
    m_text->setText(message);
    // New text changes both sizeHint and heightForWidth, so the layout is asked to measure again.
    updateGeometry();
}

QRect ToastView::capsuleRect() const
{
    return rect().marginsRemoved(shadowMargins());
}

QSize ToastView::sizeHint() const
{
    const QFontMetrics metrics(m_text->font());
    const QMargins m = shadowMargins();
    const int textWidth = metrics.horizontalAdvance(m_text->text());
    // Example: text 200 wide gives 18+18+32+15+8+200+1 = 292 px, with the shadow room included.
    return QSize(m.left() + m.right() + 2 * toastPaddingH + toastIconSize + iconTextGap + textWidth + 1,
                 m.top() + m.bottom() + 2 * toastPaddingV + qMax(toastIconSize, metrics.height()));
}

int ToastView::heightForWidth(int width) const
{
    const QMargins m = shadowMargins();
    // When the toast is narrower than its fixed parts, the width passed to the label is held at 1
    // rather than zero or less.
    const int textWidth =
        qMax(1, width - m.left() - m.right() - 2 * toastPaddingH - toastIconSize - iconTextGap);
    const int textHeight = m_text->heightForWidth(textWidth);
    return m.top() + m.bottom() + 2 * toastPaddingV + qMax(toastIconSize, textHeight);
}

void ToastView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule(capsuleRect());
    // A radius of half the height gives fully round ends.
    const qreal radius = capsule.height() / 2;

    // A soft shadow: stacked translucent capsules fading outwards.
    painter.setPen(Qt::NoPen);
    // Rings run i = 18, 16, …, 2. The widest ring is fully transparent (fade 0), and at i = 2 the
    // alpha is 11. Smaller, darker rings overlap the larger ones, so the shadow deepens toward the
    // capsule.
    for (int i = shadowBlur; i > 0; i -= 2) {
        const qreal fade = 1.0 - qreal(i) / shadowBlur;
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.25 * fade * fade * 0.22)));
        const QRectF ring =
            capsule.translated(0, shadowOffset).adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0);
        painter.drawRoundedRect(ring, radius + i / 2.0, radius + i / 2.0);
    }
    painter.setBrush(Palette::toastFill());
    // The capsule is drawn last so it covers the inner shadow.
    painter.drawRoundedRect(capsule, radius, radius);
}

} // namespace kestova
