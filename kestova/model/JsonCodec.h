#pragma once

#include "kestova/model/JsonError.h"
#include "kestova/model/JsonListRoom.h"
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
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kestova {

template <class T> class JsonFields;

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

// Spare bytes a text buffer keeps past its end so the text reader can parse
// it in place (JsonText.h); without them it parses a copy.
inline constexpr qsizetype jsonTextPadding = 64;

enum class JsonType { Null, Bool, Number, String, Array, Object };

// One value of a QJsonValue tree, seen through the interface every reader
// source offers (JsonTextValue is the other): type(), takeNull(), the scalar
// getters, and forEachElement / forEachField for containers. The codecs
// below are written once against that interface.
class JsonTreeValue {
public:
    explicit JsonTreeValue(QJsonValue value) : m_value(std::move(value)) {}

    const QJsonValue &value() const { return m_value; }

    JsonType type() const
    {
        switch (m_value.type()) {
        case QJsonValue::Bool:
            return JsonType::Bool;
        case QJsonValue::Double:
            return JsonType::Number;
        case QJsonValue::String:
            return JsonType::String;
        case QJsonValue::Array:
            return JsonType::Array;
        case QJsonValue::Object:
            return JsonType::Object;
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            break;
        }
        return JsonType::Null;
    }
    bool takeNull() const { return type() == JsonType::Null; }
    QString toQString(const JsonPath &) const { return m_value.toString(); }
    std::string_view utf8(QByteArray &scratch, const JsonPath &) const
    {
        scratch = m_value.toString().toUtf8();
        return {scratch.constData(), static_cast<std::size_t>(scratch.size())};
    }
    double toDouble(const JsonPath &) const { return m_value.toDouble(); }
    // The exact integer, or none for a fraction or a number beyond 64 bits.
    std::optional<qint64> toInteger(const JsonPath &) const;
    bool toBool(const JsonPath &) const { return m_value.toBool(); }
    void skip(const JsonPath &) const {}

    template <class F> void forEachElement(F &&f, const JsonPath &) const
    {
        const QJsonArray array = m_value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            JsonTreeValue element(array.at(i));
            f(element, i);
        }
    }
    template <class F> void forEachField(F &&f, const JsonPath &) const
    {
        const QJsonObject object = m_value.toObject();
        QByteArray key;
        for (auto it = object.begin(); it != object.end(); ++it) {
            key = it.key().toUtf8();
            JsonTreeValue element(it.value());
            f(std::string_view(key.constData(), static_cast<std::size_t>(key.size())), element);
        }
    }

private:
    QJsonValue m_value;
};

class JsonTextValue;

// Turns one JSON value into a typed value and back. read() is handed a
// non-null value (the reader sorts out absent and null keys first); a null
// inside an array or map is a missing value. encode() refuses what JSON
// cannot hold.
template <class T> struct JsonCodec;

template <> struct JsonCodec<QString> {
    template <class V> static QString read(V &v, const JsonPath &path)
    {
        if (v.type() != JsonType::String)
            json_detail::throwMismatch(path, "a string");
        return v.toQString(path);
    }
    static QJsonValue encode(const QString &s) { return QJsonValue(s); }
};

template <> struct JsonCodec<double> {
    template <class V> static double read(V &v, const JsonPath &path)
    {
        if (v.type() != JsonType::Number)
            json_detail::throwMismatch(path, "a number");
        const double d = v.toDouble(path);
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
    template <class V> static qint64 read(V &v, const JsonPath &path)
    {
        if (v.type() != JsonType::Number)
            json_detail::throwMismatch(path, "an integer");
        // A fraction or a number beyond 64 bits is not an integer.
        const std::optional<qint64> i = v.toInteger(path);
        if (!i)
            json_detail::throwMismatch(path, "an integer");
        return *i;
    }
    static QJsonValue encode(qint64 i) { return QJsonValue(i); }
};

template <> struct JsonCodec<bool> {
    template <class V> static bool read(V &v, const JsonPath &path)
    {
        if (v.type() != JsonType::Bool)
            json_detail::throwMismatch(path, "a boolean");
        return v.toBool(path);
    }
    static QJsonValue encode(bool b) { return QJsonValue(b); }
};

namespace json_detail {
// Strict standard Base64; none for anything else.
std::optional<QByteArray> fromBase64(std::string_view text);
} // namespace json_detail

// Byte buffers are standard Base64 text.
template <> struct JsonCodec<QByteArray> {
    template <class V> static QByteArray read(V &v, const JsonPath &path)
    {
        if (v.type() != JsonType::String)
            json_detail::throwMismatch(path, "a Base64 string");
        QByteArray scratch;
        auto bytes = json_detail::fromBase64(v.utf8(scratch, path));
        if (!bytes)
            json_detail::throwCorrupted(path, QStringLiteral("invalid Base64 text"));
        return *std::move(bytes);
    }
    static QJsonValue encode(const QByteArray &bytes)
    {
        return QJsonValue(QString::fromLatin1(bytes.toBase64()));
    }
};

template <class E>
requires std::is_enum_v<E>
struct JsonCodec<E> {
    template <class V> static E read(V &v, const JsonPath &path)
    {
        if (v.type() != JsonType::String)
            json_detail::throwMismatch(path, "a string");
        QByteArray scratch;
        const std::string_view text = v.utf8(scratch, path);
        // The raw texts in UTF-8, made once, so a read compares bytes.
        static const std::vector<std::pair<QByteArray, E>> cases = [] {
            std::vector<std::pair<QByteArray, E>> out;
            for (const E e : allCases<E>())
                out.emplace_back(rawValue(e).toUtf8(), e);
            return out;
        }();
        for (const auto &[raw, e] : cases)
            if (std::string_view(raw.constData(), static_cast<std::size_t>(raw.size())) == text)
                return e;
        json_detail::throwCorrupted(
            path, QStringLiteral("unknown value \"%1\"")
                      .arg(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))));
    }
    static QJsonValue encode(E e) { return QJsonValue(rawValue(e)); }
};

// A record reads from a tree through its own fromJson(), and from text
// through its field table (JsonFields.h), which fromJson() shares.
template <JsonRecord T> struct JsonCodec<T> {
    template <class V> static T read(V &v, const JsonPath &path)
    {
        if constexpr (std::is_same_v<V, JsonTreeValue>) {
            if (v.type() != JsonType::Object)
                json_detail::throwMismatch(path, "an object");
            return T::fromJson(v.value().toObject(), path);
        } else {
            return T::jsonFields().read(v, path);
        }
    }
    static QJsonValue encode(const T &t) { return t.toJson(); }
};

template <class T> struct JsonCodec<QList<T>> {
    template <class V> static QList<T> read(V &v, const JsonPath &path)
    {
        if (v.type() != JsonType::Array)
            json_detail::throwMismatch(path, "an array");
        QList<T> out;
        if constexpr (constexpr qsizetype room = jsonListFrontRoom<T>; room > 0) {
            // Room made while the list is empty costs nothing; made after
            // reading, it would move every element into a new block.
            // Erasing elements at the front moves the list's start past
            // them (while one is left behind: a list erased whole starts
            // where it did). Growing at the end keeps the room, but while a
            // list fills less than two thirds of its block Qt slides it to
            // the block's front instead of growing: in a block of three
            // times the room the end comes past that point.
            out.reserve(3 * (room + 1));
            out.resize(room + 1);
            out.remove(0, room);
            out.removeFirst();
        }
        v.forEachElement(
            [&](auto &element, qsizetype i) {
                const JsonPath at = path.index(i);
                if (element.takeNull())
                    json_detail::throwNull(at);
                out.append(JsonCodec<T>::read(element, at));
            },
            path);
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
    template <class V> static QSet<QString> read(V &v, const JsonPath &path)
    {
        const QList<QString> list = JsonCodec<QList<QString>>::read(v, path);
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
    template <class V> static QMap<QString, T> read(V &v, const JsonPath &path)
    {
        if (v.type() != JsonType::Object)
            json_detail::throwMismatch(path, "an object");
        QMap<QString, T> out;
        v.forEachField(
            [&](std::string_view utf8Key, auto &element) {
                const QString key = QString::fromUtf8(utf8Key.data(), static_cast<qsizetype>(utf8Key.size()));
                const JsonPath at = path.key(key);
                if (element.takeNull())
                    json_detail::throwNull(at);
                out.insert(key, JsonCodec<T>::read(element, at));
            },
            path);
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

namespace json_detail {
// One value of a tree as T.
template <class T> T readTree(const QJsonValue &value, const JsonPath &path)
{
    JsonTreeValue v(value);
    return JsonCodec<T>::read(v, path);
}
} // namespace json_detail

} // namespace kestova
