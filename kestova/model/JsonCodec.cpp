/*
 * Holds the out-of-line parts of the JSON codecs. One throw helper per error kind turns a path and
 * a detail into a JsonError, so each check in the header templates stays a single call. The file
 * also reads exact integers from a Qt tree value, decodes strict Base64, and parses a whole
 * document down to its top-level object.
 */
#include "kestova/model/JsonCodec.h"
#include "kestova/model/JsonReader.h"

#include <QJsonDocument>

#include <limits>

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
    // No path is known where a single value is encoded; the QList and QMap encoders catch this and
    // add the index or key with under(), so a NaN at position 2 reports "[2]".
    throw JsonError(JsonError::Kind::InvalidValue, QString(), QStringLiteral("a number that is not finite"));
}

} // namespace kestova::json_detail

namespace kestova {

std::optional<qint64> JsonTreeValue::toInteger(const JsonPath &) const
{
    // Qt keeps integers exactly; a fraction or a number beyond 64 bits
    // converts to the sentinel.
    constexpr qint64 sentinel = std::numeric_limits<qint64>::min();
    const qint64 i = m_value.toInteger(sentinel);
    // The sentinel also comes back when the value really is the lowest qint64. Comparing as
    // doubles tells the cases apart: that value reads back equal, while 1.5 or 1e20 does not and
    // gives none.
    if (i == sentinel && m_value.toDouble() != static_cast<double>(sentinel))
        return std::nullopt;
    return i;
}

std::optional<QByteArray> json_detail::fromBase64(std::string_view text)
{
    // AbortOnBase64DecodingErrors turns any character outside the standard alphabet, or bad
    // padding, into a failed result instead of skipping it.
    const auto result = QByteArray::fromBase64Encoding(
        QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())),
        QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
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
    // A well-formed array or scalar at the top is a TypeMismatch with an empty path, not a parse
    // error.
    if (!doc.isObject())
        throw JsonError(JsonError::Kind::TypeMismatch, QString(), QStringLiteral("expected an object"));
    return doc.object();
}

} // namespace kestova
