/*
 * Describes a record shape to the model server. property finds a declared property by a linear
 * scan. toJsonSchema renders all properties as compact JSON text whose member order follows the
 * declaration order.
 */
#include "kestova/language_model/GenerationSchema.h"

#include "kestova/language_model/JsonText.h"

namespace kestova {

const GenerationSchema::Property *GenerationSchema::property(QStringView name) const
{
    // The first match wins, so with duplicate names the earlier declaration is returned. Gives
    // nullptr when no name matches.
    for (const Property &p : properties)
        if (p.name == name)
            return &p;
    return nullptr;
}

QByteArray GenerationSchema::toJsonSchema() const
{
    using namespace JsonText;
    QList<std::pair<QString, QByteArray>> props;
    QList<QByteArray> required;
    for (const Property &p : properties) {
        const QByteArray base =
            p.type == ValueType::Double ? QByteArrayLiteral("\"number\"") : QByteArrayLiteral("\"string\"");
        // For example, an optional Double becomes ["number","null"], while a required one stays
        // "number". Under JSON Schema, additionalProperties false below forbids any member not
        // listed.
        const QByteArray type = p.optional ? array({base, QByteArrayLiteral("\"null\"")}) : base;
        props.append({p.name, object({{QStringLiteral("type"), type},
                                      {QStringLiteral("description"), quoted(p.description)}})});
        required.append(quoted(p.name));
    }
    return object({{QStringLiteral("title"), quoted(typeName)},
                   {QStringLiteral("description"), quoted(description)},
                   {QStringLiteral("type"), QByteArrayLiteral("\"object\"")},
                   {QStringLiteral("properties"), object(props)},
                   {QStringLiteral("required"), array(required)},
                   {QStringLiteral("additionalProperties"), QByteArrayLiteral("false")}});
}

} // namespace kestova
