#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

class QMimeData;

namespace kestova {

// The logo's drop target: a rounded, dashed field that shows the logo at its
// display height, or "Drop image here"; while a picture hovers it takes the
// accent's tint and a solid border.
class LogoDropZone : public QWidget {
    Q_OBJECT
public:
    explicit LogoDropZone(QWidget *parent = nullptr);

    void setLogo(const QImage &logo, qreal displayHeight);
    // Whether a drag carries something to take, and taking it.
    void setHandlers(std::function<bool(const QMimeData *)> accepts,
                     std::function<bool(const QMimeData *)> drop);
    bool isTargeted() const { return m_targeted; }
    const QImage &logo() const { return m_logo; }

    QSize sizeHint() const override { return {240, 80}; }
    QSize minimumSizeHint() const override { return {120, 80}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setTargeted(bool targeted);

    QImage m_logo;
    qreal m_height = 48;
    bool m_targeted = false;
    std::function<bool(const QMimeData *)> m_accepts;
    std::function<bool(const QMimeData *)> m_drop;
};

} // namespace kestova
