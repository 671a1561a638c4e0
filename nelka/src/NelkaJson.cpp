/*
 * Reads typed values out of Qt JSON objects and reports every failure as a JsonError that carries
 * a kind and a dotted path, such as "entries.total[3]", to the bad value. JsonReader wraps one
 * object and a path prefix; each getter looks up a key, checks its type and builds the error path
 * with pathOf. The required getters throw on a missing or null key, while the optional ones and
 * the ones with a fallback treat both as absent. The free helpers do the same checks for array
 * elements and for numbers about to be written.
 */
#include "nelka/NelkaJson.h"

#include <cmath>

namespace nelka {

namespace {

// Names a value's JSON type for error details; Undefined, which is what a lookup of an absent key
// yields, falls through to "nothing".
QString describe(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a Boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

// Always throws, so callers can use it as the last step of a failed check; the detail reads like
// "expected a string, found a number".
[[noreturn]] void wrongType(const QString &path, const char *expected, const QJsonValue &value)
{
    throw JsonError(JsonError::Kind::wrongType, path,
                    QStringLiteral("expected %1, found %2").arg(QLatin1String(expected), describe(value)));
}

// Each element is checked in order and the first non-string throws with an indexed path, for
// example "names[2]" for the third element of "names".
QStringList readStringArray(const QJsonValue &value, const QString &path)
{
    if (!value.isArray())
        wrongType(path, "an array of strings", value);
    const QJsonArray array = value.toArray();
    QStringList out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue element = array.at(i);
        if (!element.isString())
            wrongType(QStringLiteral("%1[%2]").arg(path).arg(i), "a string", element);
        out.append(element.toString());
    }
    return out;
}

} // namespace

// The exception text is "path: detail", with "(root)" in place of an empty path; kind and path are
// also kept apart so callers can inspect them without parsing the text.
JsonError::JsonError(Kind kind, const QString &path, const QString &detail)
    : std::runtime_error(
          (QStringLiteral("%1: %2").arg(path.isEmpty() ? QStringLiteral("(root)") : path, detail))
              .toStdString()),
      m_kind(kind), m_path(path)
{
}

JsonReader::JsonReader(const QJsonObject &object, QString path) : m_object(object), m_path(std::move(path)) {}

// An empty prefix means the reader sits on the root object, so "tax" stays "tax"; under "totals"
// it becomes "totals.tax".
QString JsonReader::pathOf(const QString &key) const
{
    return m_path.isEmpty() ? key : m_path + QLatin1Char('.') + key;
}

// An explicit null counts as absent, so every optional getter and fallback getter treats it
// exactly like a missing key.
bool JsonReader::has(const QString &key) const
{
    const auto it = m_object.constFind(key);
    return it != m_object.constEnd() && !it->isNull();
}

// Both a missing key and a null throw missingKey, told apart only by the detail text.
QJsonValue JsonReader::required(const QString &key) const
{
    const auto it = m_object.constFind(key);
    if (it == m_object.constEnd())
        throw JsonError(JsonError::Kind::missingKey, pathOf(key), QStringLiteral("missing key"));
    if (it->isNull())
        throw JsonError(JsonError::Kind::missingKey, pathOf(key),
                        QStringLiteral("null where a value is needed"));
    return *it;
}

double JsonReader::number(const QString &key) const
{
    const QJsonValue v = required(key);
    if (!v.isDouble())
        wrongType(pathOf(key), "a number", v);
    const double d = v.toDouble();
    if (!std::isfinite(d))
        throw JsonError(JsonError::Kind::invalidValue, pathOf(key), QStringLiteral("not a finite number"));
    return d;
}

std::optional<double> JsonReader::optionalNumber(const QString &key) const
{
    if (!has(key))
        return std::nullopt;
    return number(key);
}

qint64 JsonReader::integer(const QString &key) const
{
    const QJsonValue v = required(key);
    if (!v.isDouble())
        wrongType(pathOf(key), "an integer", v);
    const double d = v.toDouble();
    const qint64 i = v.toInteger(0);
    // toInteger returns the default 0 for a non-integral double, so the comparison catches it: 3.5
    // gives i = 0, and 0 != 3.5 throws, while 3.0 gives 3 and passes.
    if (!std::isfinite(d) || static_cast<double>(i) != d)
        throw JsonError(JsonError::Kind::wrongType, pathOf(key), QStringLiteral("expected an integer"));
    return i;
}

QString JsonReader::string(const QString &key) const
{
    const QJsonValue v = required(key);
    if (!v.isString())
        wrongType(pathOf(key), "a string", v);
    return v.toString();
}

std::optional<QString> JsonReader::optionalString(const QString &key) const
{
    if (!has(key))
        return std::nullopt;
    return string(key);
}

// Missing or null yields the fallback; any present value that is not a Boolean throws rather than
// being coerced.
bool JsonReader::boolean(const QString &key, bool fallback) const
{
    if (!has(key))
        return fallback;
    const QJsonValue v = m_object.value(key);
    if (!v.isBool())
        wrongType(pathOf(key), "a Boolean", v);
    return v.toBool();
}

QStringList JsonReader::stringList(const QString &key, const QStringList &fallback) const
{
    if (!has(key))
        return fallback;
    return readStringArray(m_object.value(key), pathOf(key));
}

std::optional<QStringList> JsonReader::optionalStringList(const QString &key) const
{
    if (!has(key))
        return std::nullopt;
    return readStringArray(m_object.value(key), pathOf(key));
}

QJsonArray JsonReader::array(const QString &key) const
{
    const QJsonValue v = required(key);
    if (!v.isArray())
        wrongType(pathOf(key), "an array", v);
    return v.toArray();
}

QJsonObject JsonReader::objectAt(const QString &key) const
{
    const QJsonValue v = required(key);
    if (!v.isObject())
        wrongType(pathOf(key), "an object", v);
    return v.toObject();
}

std::optional<QJsonObject> JsonReader::optionalObject(const QString &key) const
{
    if (!has(key))
        return std::nullopt;
    return objectAt(key);
}

QJsonObject jsonObjectElement(const QJsonValue &value, const QString &path)
{
    if (!value.isObject())
        wrongType(path, "an object", value);
    return value.toObject();
}

// JSON text has no form for NaN or infinity, so such a value is rejected here, with the caller's
// path, before it reaches a document.
QJsonValue jsonNumber(double value, const QString &path)
{
    if (!std::isfinite(value))
        throw JsonError(JsonError::Kind::invalidValue, path,
                        QStringLiteral("refusing to write a non-finite number"));
    return QJsonValue(value);
}

QJsonArray jsonStringArray(const QStringList &list)
{
    QJsonArray out;
    for (const QString &s : list)
        out.append(s);
    return out;
}

} // namespace nelka
