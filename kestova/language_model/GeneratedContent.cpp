/*
 * Turns the model's raw answer into a checked record: fromJson parses the bytes, walks the
 * schema's properties in declaration order and files each accepted value into one of two hashes by
 * its type. text and number later look values up by property name. One failed check discards the
 * whole answer; no partial record is kept.
 */
#include "kestova/language_model/GeneratedContent.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

namespace kestova {

std::optional<GeneratedContent> GeneratedContent::fromJson(const QByteArray &json,
                                                           const GenerationSchema &schema)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // A parse error and a top-level array or scalar both yield nothing, so the per-property checks
    // only ever run on an object.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();

    GeneratedContent content;
    for (const GenerationSchema::Property &p : schema.properties) {
        const QJsonValue value = object.value(p.name);
        // A missing key and an explicit null are treated alike, because toJsonSchema makes
        // optional properties nullable rather than omittable.
        if (value.isUndefined() || value.isNull()) {
            if (!p.optional)
                return std::nullopt;
            continue;
        }
        switch (p.type) {
        case GenerationSchema::ValueType::Text: {
            if (!value.isString())
                return std::nullopt;
            QString text = value.toString();
            if (text.size() > maxTextLength)
                return std::nullopt;
            content.m_texts.insert(p.name, std::move(text));
            break;
        }
        case GenerationSchema::ValueType::Double: {
            if (!value.isDouble())
                return std::nullopt;
            const double number = value.toDouble();
            // NaN and the infinities are rejected. With maxMagnitude at 1e12, a value of 2e12
            // fails, while -999999999999.99 passes.
            if (!std::isfinite(number) || std::fabs(number) > maxMagnitude)
                return std::nullopt;
            content.m_numbers.insert(p.name, number);
            break;
        }
        }
    }
    return content;
}

std::optional<QString> GeneratedContent::text(const QString &name) const
{
    const auto it = m_texts.constFind(name);
    if (it == m_texts.cend())
        return std::nullopt;
    return *it;
}

std::optional<double> GeneratedContent::number(const QString &name) const
{
    const auto it = m_numbers.constFind(name);
    if (it == m_numbers.cend())
        return std::nullopt;
    return *it;
}

} // namespace kestova
