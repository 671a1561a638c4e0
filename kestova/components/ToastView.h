#pragma once

#include <QWidget>

class QLabel;

namespace kestova {

// The dark capsule banner with one short message: a gold check mark beside
// what was done, an amber warning mark beside what failed or was refused.
// The widget keeps room around the capsule for its shadow (capsuleRect()).
class ToastView : public QWidget {
    Q_OBJECT
public:
    enum class Tone { confirmation, failure };

    explicit ToastView(const QString &message, QWidget *parent = nullptr, Tone tone = Tone::confirmation);

    QString message() const;
    void setMessage(const QString &message);
    Tone tone() const { return m_tone; }
    void setTone(Tone tone);
    // The symbol beside the message and its colour.
    QString symbol() const;
    QColor symbolColor() const;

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
    Tone m_tone = Tone::confirmation;
};

} // namespace kestova
