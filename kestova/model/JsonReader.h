#pragma once

#include "kestova/model/JsonCodec.h"

namespace kestova {

// The one typed reader every record decodes with. It tells the three ways a
// key can fail apart (absent, null, wrong type) and names the key path:
//   require<T>(key)      absent -> KeyNotFound, null -> ValueNotFound
//   valueOr<T>(key, d)   absent or null -> d
//   optional<T>(key)     absent or null -> no value
// In all three a value of the wrong type throws TypeMismatch; defaults cover
// absence only. T is QString, double, qint64, bool, QByteArray (Base64), an
// enumeration (raw text), a record (T::fromJson/toJson), QList<T>,
// QSet<QString> or QMap<QString, T>.
class JsonReader {
public:
    explicit JsonReader(const QJsonObject &object, const JsonPath &path = {}) : m_object(object), m_path(path)
    {
    }

    // The object of a whole JSON document; DataCorrupted when the text is
    // not JSON, TypeMismatch when it is not an object.
    static QJsonObject parseObject(const QByteArray &text);

    const QJsonObject &object() const { return m_object; }
    const JsonPath &path() const { return m_path; }

    // Present and not null.
    bool has(QStringView key) const
    {
        const auto it = m_object.constFind(key);
        return it != m_object.constEnd() && !it->isNull() && !it->isUndefined();
    }

    template <class T> T require(QStringView key) const
    {
        const auto it = m_object.constFind(key);
        if (it == m_object.constEnd())
            throw JsonError(JsonError::Kind::KeyNotFound, m_path.key(key).toString());
        const QJsonValue value = *it;
        if (value.isNull() || value.isUndefined())
            throw JsonError(JsonError::Kind::ValueNotFound, m_path.key(key).toString());
        return json_detail::readTree<T>(value, m_path.key(key));
    }

    template <class T> T valueOr(QStringView key, T fallback) const
    {
        const auto it = m_object.constFind(key);
        if (it == m_object.constEnd())
            return fallback;
        const QJsonValue value = *it;
        if (value.isNull() || value.isUndefined())
            return fallback;
        return json_detail::readTree<T>(value, m_path.key(key));
    }

    template <class T> std::optional<T> optional(QStringView key) const
    {
        const auto it = m_object.constFind(key);
        if (it == m_object.constEnd())
            return std::nullopt;
        const QJsonValue value = *it;
        if (value.isNull() || value.isUndefined())
            return std::nullopt;
        return json_detail::readTree<T>(value, m_path.key(key));
    }

private:
    QJsonObject m_object;
    JsonPath m_path;
};

} // namespace kestova
