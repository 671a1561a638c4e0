#pragma once

#include <QString>
#include <QtGlobal>

namespace kestova {

// Product sales of all products in one month of the six-month window.
struct ProdSeriesPoint {
    QString ym;    // "yyyy-MM", also the point's identity
    QString label; // three-letter English month name
    double net = 0;
    double gross = 0;
    qint64 units = 0;
};

} // namespace kestova
