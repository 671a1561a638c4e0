/*
 * Reads JSON text in one forward pass with simdjson's on-demand parser. JsonTextDocument parses a
 * QByteArray in place when its buffer has spare room, or a padded copy when it does not, and hands
 * out the root object. JsonTextValue can consume a value it does not need, or rebuild it as a
 * QJsonValue tree for lenient fields. Helpers turn simdjson error codes into DataCorrupted errors,
 * tell an out-of-range number apart from malformed text, and decode string escapes.
 */
#include "kestova/model/JsonText.h"

namespace kestova {

// Parsing in place promises simdjson this many readable bytes past the text, so the constant may
// never be smaller than the library's own requirement.
static_assert(jsonTextPadding >= simdjson::SIMDJSON_PADDING);

namespace json_detail {

// Carries no path, because the text itself is broken rather than one value in it.
void throwText(simdjson::error_code error)
{
    throw JsonError(JsonError::Kind::DataCorrupted, QString(),
                    QStringLiteral("not JSON (%1)").arg(QLatin1String(simdjson::error_message(error))));
}

namespace {

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(std::string_view s)
{
    // "1e400" matches the grammar and so counts as out of range; "01" stops after the 0 with input
    // left over, so it does not match.
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        return i > from;
    };
    if (i < s.size() && s[i] == '-')
        ++i;
    if (i < s.size() && s[i] == '0')
        ++i;
    else if (!digits())
        return false;
    if (i < s.size() && s[i] == '.') {
        ++i;
        if (!digits())
            return false;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (!digits())
            return false;
    }
    return i == s.size();
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

void throwBadNumber(std::string_view token, const JsonPath &path)
{
    // Trailing whitespace is trimmed so that a token such as "1e400\n" still matches the grammar.
    while (!token.empty() &&
           (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' || token.back() == '\r'))
        token.remove_suffix(1);
    // Well-formed but beyond what a double holds: name where it is.
    if (isJsonNumber(token))
        throw JsonError(JsonError::Kind::DataCorrupted, path.toString(),
                        QStringLiteral("a number out of range"));
    // A token that is not a JSON number at all fails the whole document.
    throwText(simdjson::NUMBER_ERROR);
}

// Copies each run without a backslash in one step, found with memchr, then decodes exactly one
// escape and repeats.
QString unescapeJson(std::string_view body)
{
    QString out;
    out.reserve(static_cast<qsizetype>(body.size()));
    std::size_t i = 0;
    while (i < body.size()) {
        const char *found = static_cast<const char *>(std::memchr(body.data() + i, '\\', body.size() - i));
        const std::size_t stop = found ? static_cast<std::size_t>(found - body.data()) : body.size();
        if (stop > i)
            out += QString::fromUtf8(body.data() + i, static_cast<qsizetype>(stop - i));
        if (!found)
            break;
        i = stop + 1;
        // A backslash as the last byte has nothing to escape.
        if (i >= body.size())
            throwText(simdjson::STRING_ERROR);
        const char c = body[i++];
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out += QLatin1Char(c);
            break;
        case 'b':
            out += QLatin1Char('\b');
            break;
        case 'f':
            out += QLatin1Char('\f');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'u': {
            if (body.size() - i < 4)
                throwText(simdjson::STRING_ERROR);
            int unit = 0;
            for (int k = 0; k < 4; ++k) {
                const int d = hexDigit(body[i + k]);
                if (d < 0)
                    throwText(simdjson::STRING_ERROR);
                unit = unit * 16 + d;
            }
            i += 4;
            // Each escape becomes one UTF-16 unit; a surrogate pair written as two escapes lands
            // as two adjacent units and so forms the pair in the QString.
            out += QChar(static_cast<char16_t>(unit));
            break;
        }
        default:
            // Any other escaped character stands for itself, as it always
            // has for stored ledgers.
            --i;
            break;
        }
    }
    return out;
}

} // namespace json_detail

void JsonTextValue::skip(const JsonPath &path)
{
    // On-demand iteration only moves forward, so an unused value is still read through, recursing
    // into containers, before the next sibling can be reached.
    switch (type()) {
    case JsonType::Null:
        takeNull();
        break;
    case JsonType::Bool:
        toBool(path);
        break;
    case JsonType::Number:
        toDouble(path);
        break;
    case JsonType::String:
        toQString(path);
        break;
    case JsonType::Array:
        forEachElement([&](JsonTextValue &element, qsizetype) { element.skip(path); }, path);
        break;
    case JsonType::Object:
        forEachField([&](std::string_view, JsonTextValue &element) { element.skip(path); }, path);
        break;
    }
}

// Reads the value whole into Qt types so that a decoding failure afterwards leaves the text
// position past it.
QJsonValue JsonTextValue::toTree(const JsonPath &path)
{
    switch (type()) {
    case JsonType::Null:
        takeNull();
        return QJsonValue(QJsonValue::Null);
    case JsonType::Bool:
        return toBool(path);
    case JsonType::Number: {
        // Integers stay exact, as in Qt's own parser.
        int64_t i = 0;
        // get_int64 fails for a fraction or for a value beyond 64 bits; for example 3 stays qint64
        // 3, while 2.5 falls through to a double.
        if (!m_value.get_int64().get(i))
            return static_cast<qint64>(i);
        return toDouble(path);
    }
    case JsonType::String:
        return toQString(path);
    case JsonType::Array: {
        QJsonArray array;
        forEachElement([&](JsonTextValue &element, qsizetype) { array.append(element.toTree(path)); }, path);
        return array;
    }
    case JsonType::Object: {
        QJsonObject object;
        forEachField(
            [&](std::string_view key, JsonTextValue &element) {
                object.insert(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())),
                              element.toTree(path));
            },
            path);
        return object;
    }
    }
    return {};
}

// With at least jsonTextPadding free bytes after the data, the capacity passed as the third
// argument lets simdjson read the caller's buffer directly. That buffer must then stay alive and
// unchanged while the document is read.
JsonTextDocument::JsonTextDocument(const QByteArray &text)
{
    const auto size = static_cast<std::size_t>(text.size());
    simdjson::error_code error;
    // data_ptr() only reads here; Qt offers no const form.
    if (const_cast<QByteArray &>(text).data_ptr().freeSpaceAtEnd() >= jsonTextPadding) {
        error = m_parser.iterate(text.constData(), size, size + jsonTextPadding).get(m_document);
    } else {
        m_copy = simdjson::padded_string(text.constData(), size);
        error = m_parser.iterate(m_copy).get(m_document);
    }
    if (error)
        json_detail::throwText(error);
}

// Returns an object root at once. Any other root is first validated in full and checked for
// trailing bytes, so "[1," reports data corrupted, while "[1]" reports a type mismatch expecting
// an object.
JsonTextValue JsonTextDocument::rootObject()
{
    simdjson::ondemand::json_type type{};
    if (const auto error = m_document.type().get(type))
        json_detail::throwText(error);
    if (type == simdjson::ondemand::json_type::object || type == simdjson::ondemand::json_type::array) {
        simdjson::ondemand::value value;
        if (const auto error = m_document.get_value().get(value))
            json_detail::throwText(error);
        JsonTextValue root(value);
        if (type == simdjson::ondemand::json_type::object)
            return root;
        root.skip(JsonPath{});
    } else {
        // A lone scalar: well-formed or not?
        simdjson::error_code error = simdjson::SUCCESS;
        switch (type) {
        case simdjson::ondemand::json_type::string:
            error = m_document.get_raw_json_string().error();
            break;
        case simdjson::ondemand::json_type::number:
            error = m_document.get_double().error();
            break;
        case simdjson::ondemand::json_type::boolean:
            error = m_document.get_bool().error();
            break;
        default: {
            bool isNull = false;
            error = m_document.is_null().get(isNull);
            // A token that is neither a string, a number, a boolean nor null is not a JSON atom.
            if (!error && !isNull)
                error = simdjson::N_ATOM_ERROR;
        }
        }
        if (error)
            json_detail::throwText(error);
    }
    finish();
    json_detail::throwMismatch(JsonPath{}, "an object");
}

void JsonTextDocument::finish()
{
    // Past the last token there is no location left.
    const char *rest = nullptr;
    // For "5 6", reading 5 leaves a location pointing at 6, which counts as trailing content.
    if (m_document.current_location().get(rest) != simdjson::OUT_OF_BOUNDS)
        json_detail::throwText(simdjson::TRAILING_CONTENT);
}

} // namespace kestova
