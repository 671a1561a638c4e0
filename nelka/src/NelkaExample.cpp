#include "nelka/NelkaExample.h"

#include "nelka/NelkaJson.h"

#include <QJsonArray>

namespace nelka {

QJsonObject NelkaExample::toJson() const
{
    QJsonObject values;
    for (auto it = features.cbegin(); it != features.cend(); ++it)
        values.insert(it.key(), jsonNumber(it.value(), QStringLiteral("features.") + it.key()));
    QJsonObject object;
    object.insert(QStringLiteral("features"), values);
    object.insert(QStringLiteral("label"), label);
    if (field)
        object.insert(QStringLiteral("field"), *field);
    return object;
}

NelkaExample NelkaExample::fromJson(const QJsonObject &object, const QString &path)
{
    const JsonReader reader(object, path);
    NelkaExample example;
    const QJsonObject values = reader.objectAt(QStringLiteral("features"));
    const QString featuresPath = reader.pathOf(QStringLiteral("features"));
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (!it->isDouble())
            throw JsonError(JsonError::Kind::wrongType, featuresPath + QLatin1Char('.') + it.key(),
                            QStringLiteral("expected a number"));
        example.features.insert(it.key(), it->toDouble());
    }
    example.label = reader.string(QStringLiteral("label"));
    example.field = reader.optionalString(QStringLiteral("field"));
    return example;
}

QJsonArray NelkaExample::toJsonArray(const QList<NelkaExample> &examples)
{
    QJsonArray array;
    for (const NelkaExample &example : examples)
        array.append(example.toJson());
    return array;
}

QList<NelkaExample> NelkaExample::fromJsonArray(const QJsonArray &array, const QString &path)
{
    QList<NelkaExample> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QString at = QStringLiteral("%1[%2]").arg(path).arg(i);
        out.append(fromJson(jsonObjectElement(array.at(i), at), at));
    }
    return out;
}

} // namespace nelka
