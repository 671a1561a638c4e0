/*
 * Converts a training example to and from a JSON object: its named numeric features, its label and
 * an optional field. It also converts whole lists to and from compact JSON array bytes. Read
 * errors are thrown as JsonError carrying the path of the failing element, such as "[3]" for the
 * fourth row.
 */
#include "nelka/NelkaExample.h"

#include "nelka/NelkaJson.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace nelka {

QJsonObject NelkaExample::toJson() const
{
    QJsonObject featureObject;
    for (auto it = features.cbegin(); it != features.cend(); ++it)
        featureObject.insert(it.key(), jsonNumber(it.value(), QStringLiteral("features.") + it.key()));
    QJsonObject o{{QStringLiteral("features"), featureObject}, {QStringLiteral("label"), label}};
    // The field key is written only when set; fromJson reads it back as optional.
    if (field)
        o.insert(QStringLiteral("field"), *field);
    return o;
}

NelkaExample NelkaExample::fromJson(const QJsonObject &object, const QString &path)
{
    const JsonReader r(object, path);
    NelkaExample e;
    const JsonReader f(r.objectAt(QStringLiteral("features")), r.pathOf(QStringLiteral("features")));
    // Every key of the features object is read through f.number, so a bad value is reported under
    // that key's path.
    const QStringList names = f.object().keys();
    for (const QString &name : names)
        e.features.insert(name, f.number(name));
    e.label = r.string(QStringLiteral("label"));
    e.field = r.optionalString(QStringLiteral("field"));
    return e;
}

QByteArray NelkaExample::listToJson(const QList<NelkaExample> &rows)
{
    QJsonArray array;
    for (const NelkaExample &row : rows)
        array.append(row.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QList<NelkaExample> NelkaExample::listFromJson(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // Parse errors carry an empty path because they are not tied to any element.
    if (error.error != QJsonParseError::NoError)
        throw JsonError(JsonError::Kind::invalidValue, QString(), error.errorString());
    if (!doc.isArray())
        throw JsonError(JsonError::Kind::wrongType, QString(), QStringLiteral("expected an array of rows"));
    const QJsonArray array = doc.array();
    QList<NelkaExample> rows;
    rows.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QString path = QStringLiteral("[%1]").arg(i);
        rows.append(fromJson(jsonObjectElement(array.at(i), path), path));
    }
    return rows;
}

} // namespace nelka
