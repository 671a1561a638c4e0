#pragma once

#include "kestova/model/JsonCodec.h"

namespace kestova {

// Builds one record's JSON object. put() writes a value, an empty optional
// writes nothing (never null). A value JSON cannot hold (a non-finite
// number) throws JsonError::InvalidValue naming the key path.
class JsonWriter {
public:
    template <class T> void put(QStringView key, const T &value)
    {
        try {
            m_object.insert(key, JsonCodec<T>::encode(value));
        } catch (const JsonError &e) {
            throw e.under(key.toString());
        }
    }

    template <class T> void put(QStringView key, const std::optional<T> &value)
    {
        if (value)
            put(key, *value);
    }

    QJsonObject take() { return std::move(m_object); }

private:
    QJsonObject m_object;
};

} // namespace kestova
