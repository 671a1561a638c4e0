#pragma once

// A record's stored keys, described once and read from either source: a
// QJsonValue tree (fromJson) or JSON text in one pass (readJsonText). The
// reader walks the object's keys in the order they come, hands each value
// to its field and ignores unknown keys; afterwards a required key not seen
// fails, and an optional one keeps the record's default or its fallback.
//   jsonRequired<&R::m>(key)        absent -> KeyNotFound, null -> ValueNotFound
//   jsonOptional<&R::m>(key[, fb])  absent or null -> the default (or fb(record))
//   jsonLenient<&R::m>(key)         optional, and a damaged value costs only itself
// A value of the wrong type throws TypeMismatch, naming the key path.

#include "kestova/model/JsonCodec.h"
#include "kestova/model/JsonText.h"
#include "kestova/model/SharedOptional.h"

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace kestova {

template <class T> struct JsonField {
    std::string_view key;
    bool required = false;
    bool lenient = false;
    void (*fromTree)(T &, JsonTreeValue &, const JsonPath &) = nullptr;
    void (*fromText)(T &, JsonTextValue &, const JsonPath &) = nullptr;
    void (*fallback)(T &) = nullptr; // absent or null
};

namespace json_detail {

template <class M> struct MemberOf;
template <class R, class V> struct MemberOf<V R::*> {
    using Record = R;
    using Value = V;
};
template <class V> struct Stored {
    using type = V;
};
template <class V> struct Stored<std::optional<V>> {
    using type = V;
};
template <class V> struct Stored<SharedOptional<V>> {
    using type = V;
};

template <auto M> using RecordOf = typename MemberOf<decltype(M)>::Record;

template <auto M, class Source> void readMember(RecordOf<M> &record, Source &value, const JsonPath &path)
{
    using Value = typename Stored<typename MemberOf<decltype(M)>::Value>::type;
    record.*M = JsonCodec<Value>::read(value, path);
}

template <auto M>
JsonField<RecordOf<M>> makeField(std::string_view key, bool required, bool lenient,
                                 void (*fallback)(RecordOf<M> &))
{
    return {key, required, lenient, &readMember<M, JsonTreeValue>, &readMember<M, JsonTextValue>, fallback};
}

} // namespace json_detail

template <auto M> JsonField<json_detail::RecordOf<M>> jsonRequired(std::string_view key)
{
    return json_detail::makeField<M>(key, true, false, nullptr);
}

template <auto M>
JsonField<json_detail::RecordOf<M>> jsonOptional(std::string_view key,
                                                 void (*fallback)(json_detail::RecordOf<M> &) = nullptr)
{
    return json_detail::makeField<M>(key, false, false, fallback);
}

template <auto M> JsonField<json_detail::RecordOf<M>> jsonLenient(std::string_view key)
{
    return json_detail::makeField<M>(key, false, true, nullptr);
}

template <class T> class JsonFields {
public:
    // `finish` runs on every record read, after its fields (values that are
    // never stored, such as fresh ids).
    JsonFields(std::initializer_list<JsonField<T>> fields, void (*finish)(T &) = nullptr)
        : m_fields(fields), m_finish(finish)
    {
        if (m_fields.size() > 64)
            throw std::logic_error("a record reads at most 64 keys");
    }

    T read(const QJsonObject &object, const JsonPath &path) const
    {
        JsonTreeValue value{QJsonValue(object)};
        return read(value, path);
    }

    template <class V> T read(V &value, const JsonPath &path) const
    {
        if (value.type() != JsonType::Object)
            json_detail::throwMismatch(path, "an object");
        T record;
        std::uint64_t seen = 0;
        std::size_t next = 0;
        value.forEachField(
            [&](std::string_view key, V &element) {
                const std::size_t i = find(key, next);
                if (i == npos) {
                    element.skip(path);
                    return;
                }
                next = i + 1;
                const JsonField<T> &field = m_fields[i];
                const JsonPath at = path.key(QAnyStringView(field.key.data(), qsizetype(field.key.size())));
                if (element.takeNull()) {
                    if (field.required)
                        json_detail::throwNull(at);
                    return;
                }
                seen |= std::uint64_t(1) << i;
                if (!field.lenient) {
                    readField(field, record, element, at);
                    return;
                }
                // A damaged value must not stop the text mid-way: it is read
                // whole first (text that is not JSON still fails the
                // document), then decoded from the tree.
                JsonTreeValue tree = toTree(element, at);
                try {
                    field.fromTree(record, tree, at);
                } catch (const JsonError &) {
                    seen &= ~(std::uint64_t(1) << i);
                }
            },
            path);
        for (std::size_t i = 0; i < m_fields.size(); ++i) {
            if (seen & (std::uint64_t(1) << i))
                continue;
            const JsonField<T> &field = m_fields[i];
            if (field.required)
                throw JsonError(
                    JsonError::Kind::KeyNotFound,
                    path.key(QAnyStringView(field.key.data(), qsizetype(field.key.size()))).toString());
            if (field.fallback)
                field.fallback(record);
        }
        if (m_finish)
            m_finish(record);
        return record;
    }

private:
    static constexpr std::size_t npos = std::size_t(-1);

    // Keys usually come in the order the writer puts them: try the one after
    // the last match first.
    std::size_t find(std::string_view key, std::size_t next) const
    {
        if (next < m_fields.size() && m_fields[next].key == key)
            return next;
        for (std::size_t i = 0; i < m_fields.size(); ++i)
            if (m_fields[i].key == key)
                return i;
        return npos;
    }

    static JsonTreeValue toTree(JsonTreeValue &value, const JsonPath &) { return value; }
    static JsonTreeValue toTree(JsonTextValue &value, const JsonPath &at)
    {
        return JsonTreeValue(value.toTree(at));
    }

    template <class V>
    static void readField(const JsonField<T> &field, T &record, V &value, const JsonPath &at)
    {
        if constexpr (std::is_same_v<V, JsonTreeValue>)
            field.fromTree(record, value, at);
        else
            field.fromText(record, value, at);
    }

    std::vector<JsonField<T>> m_fields;
    void (*m_finish)(T &);
};

} // namespace kestova
