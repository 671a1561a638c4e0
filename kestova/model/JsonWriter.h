#pragma once

#include "kestova/model/JsonCodec.h"
#include "kestova/model/SharedOptional.h"

namespace kestova {

// Compact JSON text appended to a byte buffer through a raw cursor: room is
// made once per value (the buffer doubles when it runs out), never byte by
// byte, and numbers are formatted without any locale. The buffer holds
// exactly the text written once this object is gone.
class JsonOutput {
public:
    explicit JsonOutput(QByteArray &text);
    ~JsonOutput();
    JsonOutput(const JsonOutput &) = delete;
    JsonOutput &operator=(const JsonOutput &) = delete;

    // At least `n` bytes of room at the cursor; write them, then advance().
    char *room(qsizetype n)
    {
        if (m_end - m_cursor < n)
            grow(n);
        return m_cursor;
    }
    void advance(char *to) { m_cursor = to; }
    // Bytes in the buffer so far, the text before this object's included.
    qsizetype written() const { return m_cursor - m_begin; }

    void put(char c)
    {
        *room(1) = c;
        ++m_cursor;
    }
    void put(const char *bytes, qsizetype n);

    // A JSON string: escapes as needed, anything outside ASCII as UTF-8, a
    // lone surrogate as its \u escape.
    void string(QStringView s);
    // The shortest text that reads back as the same double, in the form Qt
    // gives it ('g' with the shortest precision: decimal or exponent,
    // whichever is shorter, the decimal on a tie; two exponent digits at
    // least; -0 as 0). Refuses a non-finite number.
    void number(double d);
    void number(qint64 i);
    void base64(const QByteArray &bytes);

private:
    void grow(qsizetype n);

    QByteArray &m_text;
    char *m_begin = nullptr;
    char *m_cursor = nullptr;
    char *m_end = nullptr;
};

// Writes one record's fields. A record lists its fields once, in
// `void writeJson(JsonWriter &out) const`, and that list serves both forms:
//   - a QJsonObject (JsonWriter::toObject, behind every record's toJson()),
//   - compact JSON text (JsonWriter::appendText), which the whole-ledger
//     encoder uses because building a QJsonObject tree for a large ledger
//     costs far more than writing the text directly.
// put() writes a value; an empty optional writes nothing (never null). A
// value JSON cannot hold (a non-finite number) throws
// JsonError::InvalidValue naming the key path.
class JsonWriter {
public:
    JsonWriter() = default;
    // Writes the fields of one object into `out` (the braces are the caller's).
    explicit JsonWriter(JsonOutput &out) : m_out(&out) {}

    // `key` is a field's name: plain ASCII, written as it stands.
    template <std::size_t N, class T> void put(const char (&key)[N], const T &value)
    {
        const QLatin1String name(key, qsizetype(N - 1));
        try {
            if (m_out) {
                beginKey(name);
                appendValue(*m_out, value);
            } else {
                m_object.insert(name, JsonCodec<T>::encode(value));
            }
        } catch (const JsonError &e) {
            throw e.under(name);
        }
    }

    template <std::size_t N, class T> void put(const char (&key)[N], const std::optional<T> &value)
    {
        if (value)
            put(key, *value);
    }
    template <std::size_t N, class T> void put(const char (&key)[N], const SharedOptional<T> &value)
    {
        if (value)
            put(key, *value);
    }

    // Text form only: the key, then whatever `writeValue(JsonOutput &)`
    // writes as its value.
    template <std::size_t N, class F> void putText(const char (&key)[N], F &&writeValue)
    {
        const QLatin1String name(key, qsizetype(N - 1));
        try {
            beginKey(name);
            writeValue(*m_out);
        } catch (const JsonError &e) {
            throw e.under(name);
        }
    }

    QJsonObject take() { return std::move(m_object); }

    template <class R> static QJsonObject toObject(const R &record)
    {
        JsonWriter out;
        record.writeJson(out);
        return out.take();
    }

    template <class R> static void appendText(QByteArray &text, const R &record)
    {
        JsonOutput out(text);
        appendValue(out, record);
    }

    // A record as a compact JSON document.
    template <class R> static QByteArray toText(const R &record)
    {
        QByteArray text;
        appendText(text, record);
        return text;
    }

    // The text form of single values.
    static void appendValue(JsonOutput &out, const QString &s) { out.string(s); }
    static void appendValue(JsonOutput &out, double d) { out.number(d); }
    static void appendValue(JsonOutput &out, qint64 i) { out.number(i); }
    static void appendValue(JsonOutput &out, bool b) { b ? out.put("true", 4) : out.put("false", 5); }
    static void appendValue(JsonOutput &out, const QByteArray &bytes) { out.base64(bytes); }

    template <class E>
    requires std::is_enum_v<E>
    static void appendValue(JsonOutput &out, E e)
    {
        // Each case's text made once, not once per record.
        static const std::vector<std::pair<E, QString>> texts = [] {
            std::vector<std::pair<E, QString>> all;
            for (const E c : allCases<E>())
                all.emplace_back(c, rawValue(c));
            return all;
        }();
        for (const auto &[c, text] : texts) {
            if (c == e) {
                out.string(text);
                return;
            }
        }
        out.string(rawValue(e));
    }

    template <class R>
    requires requires(const R &r, JsonWriter &w) { r.writeJson(w); }
    static void appendValue(JsonOutput &out, const R &record)
    {
        out.put('{');
        JsonWriter fields(out);
        record.writeJson(fields);
        out.put('}');
    }

    // One element of an array, the one at `index` (a comma before all but the
    // first); errors name its place.
    template <class T> static void appendElement(JsonOutput &out, const T &element, qsizetype index)
    {
        if (index > 0)
            out.put(',');
        try {
            appendValue(out, element);
        } catch (const JsonError &e) {
            throw e.under(QLatin1Char('[') + QString::number(index) + QLatin1Char(']'));
        }
    }

    template <class T> static void appendValue(JsonOutput &out, const QList<T> &list)
    {
        out.put('[');
        for (qsizetype i = 0; i < list.size(); ++i)
            appendElement(out, list.at(i), i);
        out.put(']');
    }

    static void appendValue(JsonOutput &out, const QSet<QString> &set)
    {
        // Walking even an empty set's table costs more than this.
        if (set.isEmpty()) {
            out.put("[]", 2);
            return;
        }
        out.put('[');
        bool first = true;
        for (const QString &s : set) {
            if (!first)
                out.put(',');
            first = false;
            out.string(s);
        }
        out.put(']');
    }

    template <class T> static void appendValue(JsonOutput &out, const QMap<QString, T> &map)
    {
        out.put('{');
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (it != map.begin())
                out.put(',');
            out.string(it.key());
            out.put(':');
            try {
                appendValue(out, it.value());
            } catch (const JsonError &e) {
                throw e.under(it.key());
            }
        }
        out.put('}');
    }

private:
    void beginKey(QLatin1String name);

    JsonOutput *m_out = nullptr;
    bool m_first = true;
    QJsonObject m_object;
};

} // namespace kestova
