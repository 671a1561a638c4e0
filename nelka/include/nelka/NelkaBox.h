#pragma once

#include <QJsonObject>

namespace nelka {

// A token's rectangle in normalised image coordinates: fractions of the image
// size, origin at the lower-left corner, y growing upwards; (x, y) is the
// lower-left corner.
struct NelkaBox {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;

    double centerX() const { return x + w * 0.5; }
    double centerY() const { return y + h * 0.5; }

    // Vertical centres closer than `tolerance`.
    bool sameLine(const NelkaBox &other, double tolerance) const;

    bool operator==(const NelkaBox &) const = default;

    QJsonObject toJson() const;
    // Throws JsonError when a key is missing or not a number.
    static NelkaBox fromJson(const QJsonObject &object, const QString &path = {});
};

} // namespace nelka
