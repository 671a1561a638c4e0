#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <QUuid>

#include <optional>

namespace kestova {

// What one KPI card shows; the dashboard builds one per card.
struct KPISpec {
    QUuid id = QUuid::createUuid();
    QString label;
    QString value; // already formatted
    QString sub;
    QString delta;
    QString arrow;
    std::optional<bool> positive;
    QList<QPointF> spark; // in the sparkline's 119 × 30 design box
    QColor sparkColor;
};

} // namespace kestova
