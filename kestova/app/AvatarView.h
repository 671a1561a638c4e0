#pragma once

#include <QAbstractButton>
#include <QByteArray>
#include <QImage>

#include <optional>

namespace kestova {

// The user's round avatar: the profile picture when one can be decoded,
// otherwise the initials on the accent tint; a white border inside the edge
// and, when `ring` is on, the accent ring over it.
class AvatarView : public QAbstractButton {
    Q_OBJECT
public:
    explicit AvatarView(int size, QWidget *parent = nullptr);

    void setPerson(const QString &name, const std::optional<QByteArray> &imageData);
    void setRing(bool ring);
    bool ring() const { return m_ring; }
    // The settings screen's look: a hairline border instead of the white
    // one, and the person symbol when the name gives no initials.
    void setProfileLook(bool profile);
    const QString &initialsText() const { return m_initials; }
    bool showsPicture() const { return !m_picture.isNull(); }

    // Up to two initials from the words of `name` (split at spaces only).
    static QString initials(const QString &name);

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_size;
    bool m_ring = false;
    bool m_profileLook = false;
    QString m_initials;
    QImage m_picture;
    std::optional<QByteArray> m_data;
};

} // namespace kestova
