/*
 * Converts a field definition to and from JSON, storing the type and role as their raw string
 * values. fromJson requires name and type. It throws JsonError with the key's path for an unknown
 * type or role, and sets required and requireLabel to false when they are absent.
 */
#include "nelka/NelkaField.h"

#include "nelka/NelkaJson.h"

namespace nelka {

QJsonObject NelkaField::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("type"), rawValue(type));
    o.insert(QStringLiteral("hints"), jsonStringArray(hints));
    o.insert(QStringLiteral("role"), rawValue(role));
    o.insert(QStringLiteral("required"), required);
    // sumOf is written only when present, which matches the optional read in fromJson.
    if (sumOf)
        o.insert(QStringLiteral("sumOf"), jsonStringArray(*sumOf));
    o.insert(QStringLiteral("requireLabel"), requireLabel);
    return o;
}

NelkaField NelkaField::fromJson(const QJsonObject &object, const QString &path)
{
    const JsonReader r(object, path);
    NelkaField f;
    f.name = r.string(QStringLiteral("name"));
    const QString type = r.string(QStringLiteral("type"));
    const auto parsedType = fromRawValue<NelkaFieldType>(type);
    if (!parsedType)
        throw JsonError(JsonError::Kind::invalidValue, r.pathOf(QStringLiteral("type")),
                        QStringLiteral("unknown field type \"%1\"").arg(type));
    f.type = *parsedType;
    f.hints = r.stringList(QStringLiteral("hints"));
    // A missing role leaves the field's default role; only a role that is present but unknown is
    // an error.
    if (const auto role = r.optionalString(QStringLiteral("role"))) {
        const auto parsedRole = fromRawValue<NelkaFieldRole>(*role);
        if (!parsedRole)
            throw JsonError(JsonError::Kind::invalidValue, r.pathOf(QStringLiteral("role")),
                            QStringLiteral("unknown field role \"%1\"").arg(*role));
        f.role = *parsedRole;
    }
    f.required = r.boolean(QStringLiteral("required"), false);
    f.sumOf = r.optionalStringList(QStringLiteral("sumOf"));
    f.requireLabel = r.boolean(QStringLiteral("requireLabel"), false);
    return f;
}

} // namespace nelka
