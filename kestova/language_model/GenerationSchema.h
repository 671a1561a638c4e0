#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace kestova {

// The shape the language model is asked to fill: a record description and
// its properties in declaration order, each with the guide text that tells
// the model what belongs there.
struct GenerationSchema {
    enum class ValueType { Text, Double };

    struct Property {
        QString name;
        QString description;
        ValueType type = ValueType::Text;
        bool optional = true;
    };

    QString typeName;
    QString description;
    QList<Property> properties;

    const Property *property(QStringView name) const;

    // A JSON schema with the properties in declaration order. Every property
    // is listed as required so the server always emits it; an optional one
    // may be null, which reads back as absent.
    QByteArray toJsonSchema() const;
};

} // namespace kestova
