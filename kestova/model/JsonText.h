#pragma once

// Reading JSON text in one pass, straight into records: no QJsonDocument
// tree in between. JsonTextValue offers the same interface as JsonTreeValue,
// so the codecs and the record field tables serve both.

#include "kestova/model/JsonCodec.h"

#include <simdjson.h>

#if defined(__x86_64__) && !(defined(__SSE4_2__) && defined(__PCLMUL__))
#error "build with the SIMD flags kestova/CMakeLists.txt sets for the model sources"
#endif

#include <cstring>

namespace kestova {

namespace json_detail {
[[noreturn]] void throwText(simdjson::error_code error);
[[noreturn]] void throwBadNumber(std::string_view token, const JsonPath &path);
// The text between a string's quotes, escapes resolved. A \u escape gives
// its UTF-16 unit as it stands, so a lone surrogate survives; an unknown
// escape such as \q gives the character itself.
QString unescapeJson(std::string_view body);
} // namespace json_detail

class JsonTextValue {
public:
    explicit JsonTextValue(simdjson::ondemand::value value) : m_value(value) {}

    JsonType type()
    {
        simdjson::ondemand::json_type t{};
        if (const auto error = m_value.type().get(t))
            json_detail::throwText(error);
        switch (t) {
        case simdjson::ondemand::json_type::array:
            return JsonType::Array;
        case simdjson::ondemand::json_type::object:
            return JsonType::Object;
        case simdjson::ondemand::json_type::number:
            return JsonType::Number;
        case simdjson::ondemand::json_type::string:
            return JsonType::String;
        case simdjson::ondemand::json_type::boolean:
            return JsonType::Bool;
        case simdjson::ondemand::json_type::null:
            break;
        }
        return JsonType::Null;
    }

    // True, and the value used up, when it is null.
    bool takeNull()
    {
        if (type() != JsonType::Null)
            return false;
        bool isNull = false;
        if (const auto error = m_value.is_null().get(isNull))
            json_detail::throwText(error);
        if (!isNull)
            json_detail::throwText(simdjson::N_ATOM_ERROR);
        return true;
    }

    QString toQString(const JsonPath &)
    {
        const std::string_view body = takeStringBody();
        if (std::memchr(body.data(), '\\', body.size()))
            return json_detail::unescapeJson(body);
        return QString::fromUtf8(body.data(), static_cast<qsizetype>(body.size()));
    }

    std::string_view utf8(QByteArray &scratch, const JsonPath &)
    {
        const std::string_view body = takeStringBody();
        if (!std::memchr(body.data(), '\\', body.size()))
            return body;
        scratch = json_detail::unescapeJson(body).toUtf8();
        return {scratch.constData(), static_cast<std::size_t>(scratch.size())};
    }

    double toDouble(const JsonPath &path)
    {
        double d = 0;
        if (const auto error = m_value.get_double().get(d))
            numberError(error, path);
        return d;
    }

    std::optional<qint64> toInteger(const JsonPath &path)
    {
        int64_t i = 0;
        if (!m_value.get_int64().get(i))
            return i;
        // "3.0" and "1e2" are integers too; a fraction or a number beyond
        // 64 bits is not.
        const double d = toDouble(path);
        constexpr double limit = 9223372036854775808.0; // 2^63
        if (d != std::trunc(d) || d < -limit || d >= limit)
            return std::nullopt;
        return static_cast<qint64>(d);
    }

    bool toBool(const JsonPath &)
    {
        bool b = false;
        if (const auto error = m_value.get_bool().get(b))
            json_detail::throwText(error);
        return b;
    }

    // Reads and drops the value, so what is skipped is still checked.
    void skip(const JsonPath &path);
    // Reads the whole value into a tree.
    QJsonValue toTree(const JsonPath &path);

    template <class F> void forEachElement(F &&f, const JsonPath &)
    {
        simdjson::ondemand::array array;
        if (const auto error = m_value.get_array().get(array))
            json_detail::throwText(error);
        qsizetype i = 0;
        for (auto item : array) {
            simdjson::ondemand::value element;
            if (const auto error = std::move(item).get(element))
                json_detail::throwText(error);
            JsonTextValue value(element);
            f(value, i++);
        }
    }

    template <class F> void forEachField(F &&f, const JsonPath &)
    {
        simdjson::ondemand::object object;
        if (const auto error = m_value.get_object().get(object))
            json_detail::throwText(error);
        QByteArray scratch;
        for (auto item : object) {
            simdjson::ondemand::field field;
            if (const auto error = std::move(item).get(field))
                json_detail::throwText(error);
            const std::string_view key = keyOf(field, scratch);
            JsonTextValue value(field.value());
            f(key, value);
        }
    }

private:
    // The bytes between the quotes, read in place; the value is used up.
    std::string_view takeStringBody()
    {
        const std::string_view token = m_value.raw_json_token();
        simdjson::ondemand::raw_json_string raw;
        if (const auto error = m_value.get_raw_json_string().get(raw))
            json_detail::throwText(error);
        // The token runs to the next structural character: the closing
        // quote may be followed by white space.
        std::size_t end = token.size();
        while (end > 1 && token[end - 1] != '"')
            --end;
        if (end < 2)
            json_detail::throwText(simdjson::STRING_ERROR);
        return token.substr(1, end - 2);
    }

    static std::string_view keyOf(simdjson::ondemand::field &field, QByteArray &scratch)
    {
        // The text after the opening quote; the first quote not escaped ends it.
        const char *start = field.key().raw();
        const char *p = start;
        while (*p != '"' && *p != '\\')
            ++p;
        if (*p == '"')
            return {start, static_cast<std::size_t>(p - start)};
        while (*p != '"')
            p += *p == '\\' ? 2 : 1;
        scratch = json_detail::unescapeJson({start, static_cast<std::size_t>(p - start)}).toUtf8();
        return {scratch.constData(), static_cast<std::size_t>(scratch.size())};
    }

    [[noreturn]] void numberError(simdjson::error_code error, const JsonPath &path)
    {
        if (error == simdjson::NUMBER_ERROR)
            json_detail::throwBadNumber(m_value.raw_json_token(), path);
        json_detail::throwText(error);
    }

    simdjson::ondemand::value m_value;
};

// One document of JSON text, parsed where it lies when the buffer has room
// for the parser's padding (jsonTextPadding bytes past the end), else from a
// padded copy. The text must outlive the document.
class JsonTextDocument {
public:
    explicit JsonTextDocument(const QByteArray &text);
    JsonTextDocument(const JsonTextDocument &) = delete;
    JsonTextDocument &operator=(const JsonTextDocument &) = delete;

    // The whole document as T: TypeMismatch when it is valid JSON but not an
    // object, DataCorrupted when it is not JSON or has text after its end.
    template <class T> T read()
    {
        JsonTextValue root = rootObject();
        T value = JsonCodec<T>::read(root, JsonPath{});
        finish();
        return value;
    }

private:
    JsonTextValue rootObject();
    void finish();

    simdjson::ondemand::parser m_parser;
    simdjson::padded_string m_copy;
    simdjson::ondemand::document m_document;
};

// Reads a whole stored document of text as T.
template <class T> T readJsonText(const QByteArray &text)
{
    JsonTextDocument document(text);
    return document.read<T>();
}

} // namespace kestova
