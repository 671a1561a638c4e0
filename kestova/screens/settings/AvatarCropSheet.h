#pragma once

#include <QDialog>
#include <QImage>
#include <QPointF>

#include <optional>

class QPushButton;

namespace kestova {

class CropCanvas;

// "Adjust Photo": the photo under a dimmed veil with a round window. Drag
// (or the arrow keys) moves it; the wheel, a pinch or + and − zoom it
// between 0.4× and 8×. "Use Photo" hands the 76 × 76 round PNG of what the
// window shows to photoConfirmed() and closes; "Cancel" and Escape close.
class AvatarCropSheet : public QDialog {
    Q_OBJECT
public:
    static inline const QString hint = QStringLiteral("Drag to reposition  \u00B7  Scroll or pinch to zoom");

    explicit AvatarCropSheet(const QImage &photo, QWidget *parent = nullptr);

    CropCanvas *canvas() const { return m_canvas; }
    QPushButton *useButton() const { return m_use; }
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    void photoConfirmed(const QByteArray &png);

private:
    void usePhoto();

    CropCanvas *m_canvas;
    QPushButton *m_use;
    QPushButton *m_cancel;
};

// The square canvas of the crop sheet; scale and offset change at the end of
// a drag or pinch, on each wheel step and on each key.
class CropCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal dragThreshold = 10;
    static constexpr qreal keyStep = 10;
    static constexpr qreal keyZoomStep = 0.1;

    explicit CropCanvas(const QImage &photo, QWidget *parent = nullptr);

    qreal scale() const { return m_scale; }
    QPointF offset() const { return m_offset; }
    // The committed framing, as "Use Photo" renders it.
    QImage cropped() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    void zoomBy(qreal delta);

    QImage m_photo;
    qreal m_scale = 1.0;
    QPointF m_offset;
    // A drag or pinch under way.
    std::optional<QPointF> m_pressAt;
    QPointF m_dragDelta;
    bool m_dragging = false;
    qreal m_pinch = 1.0;
};

} // namespace kestova
