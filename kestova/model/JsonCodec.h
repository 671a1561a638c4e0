#pragma once

#include "kestova/model/JsonError.h"
#include "kestova/model/JsonPath.h"
#include "kestova/model/RawValue.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <cmath>
#include <concepts>
#include <optional>
#include <type_traits>

namespace kestova {

// A record with the stored-form pair every ledger record has.
template <class T>
concept JsonRecord = requires(const T &t, const QJsonObject &o, const JsonPath &p)
{
    {
        T::fromJson(o, p)
        } -> std::same_as<T>;
    {
        t.toJson()
        } -> std::same_as<QJsonObject>;
};

namespace json_detail {
[[noreturn]] void throwMismatch(const JsonPath &path, const char *expected);
[[noreturn]] void throwNull(const JsonPath &path);
[[noreturn]] void throwCorrupted(const JsonPath &path, const QString &detail);
[[noreturn]] void throwNonFinite();
} // namespace json_detail

// Turns one JSON value into a typed value and back. decode() is handed a
// non-null value (the reader sorts out absent and null keys first); a null
// inside an array or map is a missing value. encode() refuses what JSON
// cannot hold.
template <class T> struct JsonCodec;

template <> struct JsonCodec<QString> {
    static QString decode(const QJsonValue &v, const JsonPath &path)
    {
        if (!v.isString())
            json_detail::throwMismatch(path, "a string");
        return v.toString();
    }
    static QJsonValue encode(const QString &s) { return QJsonValue(s); }
};

template <> struct JsonCodec<double> {
    static double decode(const QJsonValue &v, const JsonPath &path)
    {
        if (!v.isDouble())
            json_detail::throwMismatch(path, "a number");
        const double d = v.toDouble();
        // Text such as 1e400 parses to infinity; it is no amount we can keep.
        if (!std::isfinite(d))
            json_detail::throwCorrupted(path, QStringLiteral("a number out of range"));
        return d;
    }
    static QJsonValue encode(double d)
    {
        // Qt would write NaN and infinities as null, which no reader accepts.
        if (!std::isfinite(d))
            json_detail::throwNonFinite();
        return QJsonValue(d);
    }
};

template <> struct JsonCodec<qint64> {
    static qint64 decode(const QJsonValue &v, const JsonPath &path);
    static QJsonValue encode(qint64 i) { return QJsonValue(i); }
};

template <> struct JsonCodec<bool> {
    static bool decode(const QJsonValue &v, const JsonPath &path)
    {
        if (!v.isBool())
            json_detail::throwMismatch(path, "a boolean");
        return v.toBool();
    }
    static QJsonValue encode(bool b) { return QJsonValue(b); }
};

// Byte buffers are standard Base64 text.
template <> struct JsonCodec<QByteArray> {
    static QByteArray decode(const QJsonValue &v, const JsonPath &path);
    static QJsonValue encode(const QByteArray &bytes)
    {
        return QJsonValue(QString::fromLatin1(bytes.toBase64()));
    }
};

template <class E>
requires std::is_enum_v<E>
struct JsonCodec<E> {
    static E decode(const QJsonValue &v, const JsonPath &path)
    {
        if (!v.isString())
            json_detail::throwMismatch(path, "a string");
        const QString text = v.toString();
        if (auto e = fromRawValue<E>(text))
            return *e;
        json_detail::throwCorrupted(path, QStringLiteral("unknown value \"%1\"").arg(text));
    }
    static QJsonValue encode(E e) { return QJsonValue(rawValue(e)); }
};

template <JsonRecord T> struct JsonCodec<T> {
    static T decode(const QJsonValue &v, const JsonPath &path)
    {
        if (!v.isObject())
            json_detail::throwMismatch(path, "an object");
        return T::fromJson(v.toObject(), path);
    }
    static QJsonValue encode(const T &t) { return t.toJson(); }
};

template <class T> struct JsonCodec<QList<T>> {
    static QList<T> decode(const QJsonValue &v, const JsonPath &path)
    {
        if (!v.isArray())
            json_detail::throwMismatch(path, "an array");
        const QJsonArray array = v.toArray();
        QList<T> out;
        out.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            const JsonPath at = path.index(i);
            const QJsonValue element = array.at(i);
            if (element.isNull() || element.isUndefined())
                json_detail::throwNull(at);
            out.append(JsonCodec<T>::decode(element, at));
        }
        return out;
    }
    static QJsonValue encode(const QList<T> &list)
    {
        QJsonArray array;
        for (qsizetype i = 0; i < list.size(); ++i) {
            try {
                array.append(JsonCodec<T>::encode(list.at(i)));
            } catch (const JsonError &e) {
                throw e.under(QLatin1Char('[') + QString::number(i) + QLatin1Char(']'));
            }
        }
        return array;
    }
};

// A set of texts is a JSON array of distinct texts in no defined order.
template <> struct JsonCodec<QSet<QString>> {
    static QSet<QString> decode(const QJsonValue &v, const JsonPath &path)
    {
        const QList<QString> list = JsonCodec<QList<QString>>::decode(v, path);
        return QSet<QString>(list.begin(), list.end());
    }
    static QJsonValue encode(const QSet<QString> &set)
    {
        QJsonArray array;
        for (const QString &s : set)
            array.append(s);
        return array;
    }
};

// A map from text is a JSON object.
template <class T> struct JsonCodec<QMap<QString, T>> {
    static QMap<QString, T> decode(const QJsonValue &v, const JsonPath &path)
    {
        if (!v.isObject())
            json_detail::throwMismatch(path, "an object");
        const QJsonObject object = v.toObject();
        QMap<QString, T> out;
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QString key = it.key();
            const JsonPath at = path.key(key);
            const QJsonValue element = it.value();
            if (element.isNull() || element.isUndefined())
                json_detail::throwNull(at);
            out.insert(key, JsonCodec<T>::decode(element, at));
        }
        return out;
    }
    static QJsonValue encode(const QMap<QString, T> &map)
    {
        QJsonObject object;
        for (auto it = map.begin(); it != map.end(); ++it) {
            try {
                object.insert(it.key(), JsonCodec<T>::encode(it.value()));
            } catch (const JsonError &e) {
                throw e.under(it.key());
            }
        }
        return object;
    }
};

} // namespace kestova
