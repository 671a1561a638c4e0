/*
 * Gives a box a same-line test and a JSON form. sameLine compares vertical centres against a
 * tolerance. toJson writes x, y, w and h as numbers, and fromJson reads the same four keys back,
 * reporting errors under the given path.
 */
#include "nelka/NelkaBox.h"

#include "nelka/NelkaJson.h"

#include <cmath>

namespace nelka {

bool NelkaBox::sameLine(const NelkaBox &other, double tolerance) const
{
    // The test is strict, so centres exactly one tolerance apart are different lines; e.g. centres
    // 10 and 14 with tolerance 4 are not on the same line.
    return std::abs(centerY() - other.centerY()) < tolerance;
}

QJsonObject NelkaBox::toJson() const
{
    return QJsonObject{{QStringLiteral("x"), jsonNumber(x, QStringLiteral("x"))},
                       {QStringLiteral("y"), jsonNumber(y, QStringLiteral("y"))},
                       {QStringLiteral("w"), jsonNumber(w, QStringLiteral("w"))},
                       {QStringLiteral("h"), jsonNumber(h, QStringLiteral("h"))}};
}

NelkaBox NelkaBox::fromJson(const QJsonObject &object, const QString &path)
{
    const JsonReader r(object, path);
    return NelkaBox{r.number(QStringLiteral("x")), r.number(QStringLiteral("y")),
                    r.number(QStringLiteral("w")), r.number(QStringLiteral("h"))};
}

} // namespace nelka
