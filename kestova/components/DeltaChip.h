#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

namespace kestova {

// A change badge: arrow and label on a capsule, green when the change is good
// news, copper when bad, grey when it says neither. The caller picks the arrow.
class DeltaChip : public QWidget {
    Q_OBJECT
public:
    DeltaChip(const QString &label, const QString &arrow, std::optional<bool> positive = std::nullopt,
              QWidget *parent = nullptr);

    QString label() const { return m_label; }
    QString arrow() const { return m_arrow; }
    std::optional<bool> positive() const { return m_positive; }
    QColor background() const;
    QColor foreground() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    QString m_arrow;
    std::optional<bool> m_positive;
};

} // namespace kestova
