#pragma once

#include "kestova/model/JsonCodec.h"

namespace kestova {

// Writes one record's fields. A record lists its fields once, in
// `void writeJson(JsonWriter &out) const`, and that list serves both forms:
//   - a QJsonObject (JsonWriter::toObject, behind every record's toJson()),
//   - compact JSON text appended to a buffer (JsonWriter::appendText), which
//     the whole-ledger encoder uses because building a QJsonObject tree for
//     a large ledger costs far more than writing the text directly.
// put() writes a value; an empty optional writes nothing (never null). A
// value JSON cannot hold (a non-finite number) throws
// JsonError::InvalidValue naming the key path.
class JsonWriter {
public:
    JsonWriter() = default;

    template <class T> void put(QStringView key, const T &value)
    {
        try {
            if (m_text) {
                beginKey(key);
                appendValue(*m_text, value);
            } else {
                m_object.insert(key, JsonCodec<T>::encode(value));
            }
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

    template <class R> static QJsonObject toObject(const R &record)
    {
        JsonWriter out;
        record.writeJson(out);
        return out.take();
    }

    template <class R> static void appendText(QByteArray &text, const R &record)
    {
        text.append('{');
        JsonWriter out(text);
        record.writeJson(out);
        text.append('}');
    }

    // A record as a compact JSON document.
    template <class R> static QByteArray toText(const R &record)
    {
        QByteArray text;
        appendText(text, record);
        return text;
    }

    // The text form of single values.
    static void appendValue(QByteArray &text, const QString &s);
    static void appendValue(QByteArray &text, double d);
    static void appendValue(QByteArray &text, qint64 i);
    static void appendValue(QByteArray &text, bool b) { text.append(b ? "true" : "false"); }
    static void appendValue(QByteArray &text, const QByteArray &bytes);

    template <class E>
    requires std::is_enum_v<E>
    static void appendValue(QByteArray &text, E e) { appendValue(text, rawValue(e)); }

    template <class R>
    requires requires(const R &r, JsonWriter &w) { r.writeJson(w); }
    static void appendValue(QByteArray &text, const R &record) { appendText(text, record); }

    template <class T> static void appendValue(QByteArray &text, const QList<T> &list)
    {
        text.append('[');
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i)
                text.append(',');
            try {
                appendValue(text, list.at(i));
            } catch (const JsonError &e) {
                throw e.under(QLatin1Char('[') + QString::number(i) + QLatin1Char(']'));
            }
        }
        text.append(']');
    }

    static void appendValue(QByteArray &text, const QSet<QString> &set)
    {
        text.append('[');
        bool first = true;
        for (const QString &s : set) {
            if (!first)
                text.append(',');
            first = false;
            appendValue(text, s);
        }
        text.append(']');
    }

    template <class T> static void appendValue(QByteArray &text, const QMap<QString, T> &map)
    {
        text.append('{');
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (it != map.begin())
                text.append(',');
            appendValue(text, it.key());
            text.append(':');
            try {
                appendValue(text, it.value());
            } catch (const JsonError &e) {
                throw e.under(it.key());
            }
        }
        text.append('}');
    }

private:
    explicit JsonWriter(QByteArray &text) : m_text(&text) {}
    void beginKey(QStringView key);

    QByteArray *m_text = nullptr;
    bool m_first = true;
    QJsonObject m_object;
};

} // namespace kestova
