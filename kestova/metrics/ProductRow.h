#pragma once

#include "kestova/model/Product.h"

#include <QString>
#include <QtGlobal>

namespace kestova {

// One product with its sales of the selected month and of all time.
struct ProductRow {
    QString id; // the product's id, also the row's identity
    QString name;
    QString sku;
    QString platform;
    Product::Kind kind = Product::Kind::Other;
    double price = 0;
    double commissionPct = 0;
    QString color;
    qint64 curUnits = 0;
    double curGross = 0;
    double curNet = 0;
    double grossYTD = 0; // every point of the product, whatever its month
    double netYTD = 0;
};

} // namespace kestova
