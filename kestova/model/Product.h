#pragma once

#include "kestova/model/JsonPath.h"
#include "kestova/model/RawValue.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace kestova {

class JsonWriter;
template <class T> class JsonFields;

// Something the business sells, with its monthly sales. Every key of a
// product and of its points is required.
struct Product {
    enum class Kind { PaidApp, Subscription, InAppPurchase, PhysicalProduct, Service, Other };

    // One month of sales.
    struct Point {
        QString ym; // month key
        qint64 units = 0;
        double gross = 0;

        static Point fromJson(const QJsonObject &object, const JsonPath &path = {});
        static const JsonFields<Point> &jsonFields();
        QJsonObject toJson() const;
        void writeJson(JsonWriter &out) const;
        bool operator==(const Point &) const = default;
    };

    QString id;
    QString name;
    QString sku;
    QString platform;
    Kind kind = Kind::Other;
    double price = 0;
    double commissionPct = 0; // net = gross × (1 − commissionPct / 100)
    QString color;
    QList<Point> series; // stored order, not sorted

    static Product fromJson(const QJsonObject &object, const JsonPath &path = {});
    static const JsonFields<Product> &jsonFields();
    QJsonObject toJson() const;
    void writeJson(JsonWriter &out) const;
    bool operator==(const Product &) const = default;
};

QString rawValue(Product::Kind kind);
template <> std::optional<Product::Kind> fromRawValue<Product::Kind>(QStringView text);
template <> QList<Product::Kind> allCases<Product::Kind>();

} // namespace kestova
