#include "kestova/model/JsonCodec.h"
#include "kestova/model/JsonReader.h"

#include <QJsonDocument>

namespace kestova::json_detail {

void throwMismatch(const JsonPath &path, const char *expected)
{
    throw JsonError(JsonError::Kind::TypeMismatch, path.toString(),
                    QStringLiteral("expected %1").arg(QLatin1String(expected)));
}

void throwNull(const JsonPath &path)
{
    throw JsonError(JsonError::Kind::ValueNotFound, path.toString());
}

void throwCorrupted(const JsonPath &path, const QString &detail)
{
    throw JsonError(JsonError::Kind::DataCorrupted, path.toString(), detail);
}

void throwNonFinite()
{
    throw JsonError(JsonError::Kind::InvalidValue, QString(), QStringLiteral("a number that is not finite"));
}

} // namespace kestova::json_detail

namespace kestova {

qint64 JsonCodec<qint64>::decode(const QJsonValue &v, const JsonPath &path)
{
    if (!v.isDouble())
        json_detail::throwMismatch(path, "an integer");
    // Qt keeps integers exactly; a fraction or a number beyond 64 bits is
    // not an integer.
    constexpr qint64 sentinel = std::numeric_limits<qint64>::min();
    const qint64 i = v.toInteger(sentinel);
    if (i == sentinel && v.toDouble() != static_cast<double>(sentinel))
        json_detail::throwMismatch(path, "an integer");
    return i;
}

QByteArray JsonCodec<QByteArray>::decode(const QJsonValue &v, const JsonPath &path)
{
    if (!v.isString())
        json_detail::throwMismatch(path, "a Base64 string");
    const auto result =
        QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        json_detail::throwCorrupted(path, QStringLiteral("invalid Base64 text"));
    return result.decoded;
}

} // namespace kestova

namespace kestova {

QJsonObject JsonReader::parseObject(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonError(
            JsonError::Kind::DataCorrupted, QString(),
            QStringLiteral("not JSON (%1 at offset %2)").arg(error.errorString()).arg(error.offset));
    if (!doc.isObject())
        throw JsonError(JsonError::Kind::TypeMismatch, QString(), QStringLiteral("expected an object"));
    return doc.object();
}

} // namespace kestova
