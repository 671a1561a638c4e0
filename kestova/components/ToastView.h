#pragma once

#include <QWidget>

class QLabel;

namespace kestova {

// The dark capsule banner with a gold check mark and one short message.
// The widget keeps room around the capsule for its shadow (capsuleRect()).
class ToastView : public QWidget {
    Q_OBJECT
public:
    explicit ToastView(const QString &message, QWidget *parent = nullptr);

    QString message() const;
    void setMessage(const QString &message);

    // The capsule inside the widget; the rest is shadow.
    QRect capsuleRect() const;
    static QMargins shadowMargins();

    QSize sizeHint() const override;
    // The height the toast needs at a given width (the text wraps).
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_icon;
    QLabel *m_text;
};

} // namespace kestova
