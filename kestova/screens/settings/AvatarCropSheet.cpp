/*
 * CropCanvas shows the photo under a dark veil with a circular window. It pans by mouse drag and
 * arrow keys and zooms by wheel, plus/minus keys and pinch, leaving all geometry to ProfilePhoto's
 * imageRect, crop and clampScale. The committed state is m_scale and m_offset. While a gesture
 * runs, m_dragDelta and m_pinch apply only to painting, and they are folded in when the gesture
 * ends. AvatarCropSheet frames the canvas between Cancel and "Use Photo"; the latter crops with
 * the committed values, encodes a PNG, emits photoConfirmed and accepts.
 */
#include "kestova/screens/settings/AvatarCropSheet.h"

#include "kestova/components/ControlLook.h"
#include "kestova/components/Divider.h"
#include "kestova/components/StyledButton.h"
#include "kestova/screens/settings/ProfilePhoto.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/Palette.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace kestova {

CropCanvas::CropCanvas(const QImage &photo, QWidget *parent) : QWidget(parent), m_photo(photo)
{
    // StrongFocus lets the canvas take focus by click and by Tab, so it receives the arrow and
    // zoom keys.
    setFixedSize(int(ProfilePhoto::canvasSize), int(ProfilePhoto::canvasSize));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::OpenHandCursor);
    setAccessibleName(QStringLiteral("Photo framing"));
}

// Uses only the committed scale and offset. A drag or pinch still in progress is not included.
QImage CropCanvas::cropped() const
{
    return ProfilePhoto::crop(m_photo, m_scale, m_offset);
}

// The step is added to the scale, not multiplied, and the result is clamped by
// ProfilePhoto::clampScale.
void CropCanvas::zoomBy(qreal delta)
{
    m_scale = ProfilePhoto::clampScale(m_scale + delta);
    update();
}

void CropCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(rect());
    painter.fillRect(square, QColor(0, 0, 0, 20));
    // While a gesture runs, the photo shows where it would go, unclamped.
    const QRectF photo = ProfilePhoto::imageRect(m_photo.size(), m_scale * m_pinch,
                                                 m_offset + (m_dragging ? m_dragDelta : QPointF()));
    // With a null photo, only the tint, the veil and the ring are painted.
    if (!m_photo.isNull())
        painter.drawImage(photo, m_photo);
    const qreal d = ProfilePhoto::cropDiameter;
    // Centers the crop circle: each side gets (canvas width − diameter) / 2 of space.
    const QRectF window((square.width() - d) / 2, (square.height() - d) / 2, d, d);
    QPainterPath veil;
    veil.addRect(square);
    QPainterPath hole;
    hole.addEllipse(window);
    // The veil is the whole square minus the circle, so only the area outside the crop window is
    // darkened.
    painter.fillPath(veil.subtracted(hole), QColor(0, 0, 0, 115));
    painter.setPen(QPen(QColor(255, 255, 255, 217), 2));
    painter.setBrush(Qt::NoBrush);
    // Insetting by 1 keeps the 2-pixel ring's outer edge on the window's boundary.
    painter.drawEllipse(window.adjusted(1, 1, -1, -1));
    if (hasFocus())
        ControlLook::paintFocusRing(painter, square, 0);
}

void CropCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Only a left press sets m_pressAt, so moves and releases without one are ignored.
    m_pressAt = event->position();
    m_dragDelta = {};
    m_dragging = false;
}

void CropCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressAt)
        return;
    const QPointF delta = event->position() - *m_pressAt;
    // Small slips of the hand move nothing.
    if (!m_dragging && std::hypot(delta.x(), delta.y()) < dragThreshold)
        return;
    // Once past the threshold, the drag stays active even if the pointer returns near its start,
    // and the delta keeps following it.
    m_dragging = true;
    m_dragDelta = delta;
    update();
}

void CropCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressAt)
        return;
    // Runs the move logic once more at the release point, so a release beyond the threshold still
    // commits its final delta.
    mouseMoveEvent(event);
    if (m_dragging)
        m_offset += m_dragDelta;
    m_pressAt.reset();
    m_dragDelta = {};
    m_dragging = false;
    update();
}

void CropCanvas::wheelEvent(QWheelEvent *event)
{
    // A pixel delta from a touchpad, else wheel notches (120 each) as ten points.
    const qreal dy = !event->pixelDelta().isNull() ? event->pixelDelta().y() : event->angleDelta().y() / 12.0;
    // 0.01 scale per point. One wheel notch is 120 / 12 = 10 points, giving +0.1; a touchpad pixel
    // delta of 5 gives +0.05.
    zoomBy(0.01 * dy);
    event->accept();
}

void CropCanvas::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        m_offset.rx() -= keyStep;
        break;
    case Qt::Key_Right:
        m_offset.rx() += keyStep;
        break;
    case Qt::Key_Up:
        m_offset.ry() -= keyStep;
        break;
    case Qt::Key_Down:
        m_offset.ry() += keyStep;
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomBy(keyZoomStep);
        // The zoom keys return here because zoomBy already repaints. Other keys go to QWidget, so
        // the dialog still receives them.
        return;
    case Qt::Key_Minus:
        zoomBy(-keyZoomStep);
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    update();
}

bool CropCanvas::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // Pinch steps multiply, so two steps of 0.1 give 1.1 × 1.1 = 1.21. The scale itself
            // stays untouched until the gesture ends.
            m_pinch *= 1.0 + gesture->value();
            update();
            return true;
        }
        if (gesture->gestureType() == Qt::EndNativeGesture) {
            // Folds the pinch into the scale with clamping and resets it to 1, so the next gesture
            // starts fresh.
            m_scale = ProfilePhoto::clampScale(m_scale * m_pinch);
            m_pinch = 1.0;
            update();
            return true;
        }
    }
    return QWidget::event(event);
}

AvatarCropSheet::AvatarCropSheet(const QImage &photo, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Adjust Photo"));
    setModal(true);
    QPalette light = palette();
    light.setColor(QPalette::Window, Palette::surface());
    setPalette(light);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // SetFixedSize sizes the dialog to its contents, which the fixed-size canvas dictates.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(22, 16, 22, 16);
    m_cancel = StyledButton::secondary(QStringLiteral("Cancel"), false, this);
    m_use = StyledButton::accent(QStringLiteral("Use Photo"), false, this);
    auto *title = new QLabel(QStringLiteral("Adjust Photo"), this);
    title->setFont(Fonts::text(15, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: #1b1f27;"));
    header->addWidget(m_cancel);
    header->addStretch();
    header->addWidget(title);
    header->addStretch();
    header->addWidget(m_use);
    layout->addLayout(header);
    layout->addWidget(makeDivider(this));
    m_canvas = new CropCanvas(photo, this);
    layout->addWidget(m_canvas);
    layout->addWidget(makeDivider(this));
    auto *hintLabel = new QLabel(hint, this);
    hintLabel->setFont(Fonts::text(11.5));
    hintLabel->setStyleSheet(QStringLiteral("color: #939aa6;"));
    hintLabel->setAlignment(Qt::AlignCenter);
    hintLabel->setContentsMargins(0, 14, 0, 14);
    layout->addWidget(hintLabel);

    // As the default button, "Use Photo" is triggered by Return. Focus starts on the canvas so the
    // arrow keys pan at once.
    m_use->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_use, &QPushButton::clicked, this, &AvatarCropSheet::usePhoto);
    m_canvas->setFocus();
}

void AvatarCropSheet::usePhoto()
{
    const QImage round = m_canvas->cropped();
    QByteArray png;
    QBuffer buffer(&png);
    // If the buffer fails to open or the PNG fails to encode, no signal is emitted, but the dialog
    // is still accepted.
    if (buffer.open(QIODevice::WriteOnly) && round.save(&buffer, "PNG"))
        emit photoConfirmed(png);
    accept();
}

} // namespace kestova
