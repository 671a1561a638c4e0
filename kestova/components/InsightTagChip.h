#pragma once

#include "kestova/components/Pill.h"
#include "kestova/model/Insight.h"

class QPainter;

namespace kestova {

// The upper-case pill naming an insight's kind, in the kind's colours, at its
// natural size.
class InsightTagChip : public Pill {
    Q_OBJECT
public:
    explicit InsightTagChip(Insight::Tag tag, QWidget *parent = nullptr);

    Insight::Tag tag() const { return m_tag; }

    // "OPPORTUNITY", "WATCH", "HEADS-UP".
    static QString label(Insight::Tag tag);
    static QColor textColor(Insight::Tag tag);
    static QColor fillColor(Insight::Tag tag);

    static constexpr qreal cornerRadius = 7;
    static QFont chipFont();
    // The chip's natural size, and the chip drawn into `bounds`; for lists
    // that paint their rows rather than hold widgets.
    static QSize naturalSize(Insight::Tag tag);
    static void paintChip(QPainter &painter, const QRectF &bounds, Insight::Tag tag);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Insight::Tag m_tag;
};

} // namespace kestova
