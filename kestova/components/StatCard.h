#pragma once

#include "kestova/ui/theme/Palette.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <optional>

class QLabel;

namespace kestova {

class ShrinkingLabel;

// How a stat card is coloured; the defaults are the plain white card.
struct StatCardLook {
    QColor valueColor = Palette::ink();
    QColor labelColor = Palette::inkMuted();
    // Absent (or empty): a white card.
    std::optional<QList<QColor>> gradient;
    QColor border = Palette::line();
};

// A summary card: a caption, one large figure and an optional note, on white
// or on a top-to-bottom gradient, with a 1-pixel border and radius 16.
class StatCard : public QWidget {
    Q_OBJECT
public:
    using Look = StatCardLook;

    StatCard(const QString &label, const QString &value, const std::optional<QString> &sub = std::nullopt,
             const Look &look = Look(), QWidget *parent = nullptr);

    QString label() const;
    QString value() const;
    std::optional<QString> sub() const;
    const Look &look() const { return m_look; }

    ShrinkingLabel *valueLabel() const { return m_value; }
    QLabel *subLabel() const { return m_sub; }

    static constexpr qreal radius = 16;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
    QLabel *m_label;
    ShrinkingLabel *m_value;
    QLabel *m_sub = nullptr;
};

} // namespace kestova
