/*
 * Paints a round avatar from one of three sources, picked at each paint: the decoded picture, the
 * person symbol (profile look with no initials), or the initials on the accent tint. Borders are
 * drawn over it, with the profile look changing which ones, then the optional accent ring and the
 * focus ring. setPerson recomputes the initials on every call but decodes the image bytes only
 * when they differ from the last bytes given. An accent change triggers a repaint because the
 * tint, text colour and ring colour are read from the theme while painting.
 */
#include "kestova/app/AvatarView.h"

#include "kestova/components/ControlLook.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"
#include "kestova/ui/theme/Theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

namespace kestova {

AvatarView::AvatarView(int size, QWidget *parent) : QAbstractButton(parent), m_size(size)
{
    setFixedSize(size, size);
    // Only the command bar's avatar is a control; it turns focus on itself.
    setFocusPolicy(Qt::NoFocus);
    connect(&Theme::current(), &Theme::accentChanged, this, qOverload<>(&QWidget::update));
}

// Example: "ada  lovelace byron" splits, with the empty part skipped, into "ada", "lovelace",
// "byron". The loop stops after two words, so the result is "AL". An empty or all-space name gives
// an empty string.
QString AvatarView::initials(const QString &name)
{
    QString out;
    int taken = 0;
    for (const QString &word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (taken == 2)
            break;
        // The first user-perceived character, whole.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
        // A letter followed by a combining accent stays together; if no boundary is found, the
        // first code unit is taken instead.
        const qsizetype end = finder.toNextBoundary();
        out += word.left(end > 0 ? end : 1);
        ++taken;
    }
    return out.toUpper();
}

void AvatarView::setPerson(const QString &name, const std::optional<QByteArray> &imageData)
{
    m_initials = initials(name);
    // Unchanged bytes skip decoding. Bytes that fail to decode leave a null image, so the initials
    // are shown.
    if (imageData != m_data) {
        m_data = imageData;
        m_picture = imageData ? QImage::fromData(*imageData) : QImage();
    }
    update();
}

void AvatarView::setRing(bool ring)
{
    m_ring = ring;
    update();
}

void AvatarView::setProfileLook(bool profile)
{
    m_profileLook = profile;
    update();
}

void AvatarView::keyPressEvent(QKeyEvent *event)
{
    // Return acts like Space, as on the other push buttons of the desktop.
    if (!ControlLook::clickOnReturn(*this, event))
        QAbstractButton::keyPressEvent(event);
}

void AvatarView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF circle(0, 0, m_size, m_size);
    const Theme &theme = Theme::current();
    if (!m_picture.isNull()) {
        QPainterPath clip;
        clip.addEllipse(circle);
        painter.setClipPath(clip);
        // Fill the square, keeping the aspect ratio; the overflow is cut.
        const QSizeF scaled = QSizeF(m_picture.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(circle.center().x() - scaled.width() / 2,
                            circle.center().y() - scaled.height() / 2, scaled.width(), scaled.height());
        painter.drawImage(target, m_picture);
        // Clipping is turned off so the borders and the focus ring drawn next are not confined to
        // the ellipse.
        painter.setClipping(false);
    } else if (m_profileLook && m_initials.isEmpty()) {
        painter.drawPixmap(circle.toRect(),
                           IconRegistry::pixmap(QStringLiteral("person.circle.fill"), Palette::inkMuted(),
                                                m_size, devicePixelRatioF()));
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.accentTint());
        painter.drawEllipse(circle);
        painter.setPen(theme.accentTextColor());
        painter.setFont(Fonts::text(13, QFont::Bold));
        painter.drawText(circle, Qt::AlignCenter, m_initials);
    }
    painter.setBrush(Qt::NoBrush);
    // The default look draws a 2-pixel white border inset by 1, so the whole stroke stays inside
    // the circle.
    if (!m_profileLook) {
        painter.setPen(QPen(Qt::white, 2));
        painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
    } else if (!m_picture.isNull() || !m_initials.isEmpty()) {
        if (!m_picture.isNull()) {
            painter.setPen(QPen(QColor(255, 255, 255, 217), 2));
            painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
        }
        painter.setPen(QPen(Palette::line(), 1));
        painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    // Drawn after the borders so the accent ring stays on top.
    if (m_ring) {
        painter.setPen(QPen(theme.accentColor(), 1.5));
        painter.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
    }
    // The constructor sets NoFocus, so this only appears where a caller has given the avatar a
    // focus policy.
    if (hasFocus())
        ControlLook::paintFocusRing(painter, circle, -1);
}

} // namespace kestova
