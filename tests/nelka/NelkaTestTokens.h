#pragma once

#include "nelka/Tokenizer.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace nelka::test {

// A token classified like the tokenizer would, on `line`, optionally boxed.
inline NelkaToken tok(const char *text, qint64 line, std::optional<NelkaBox> box = std::nullopt)
{
    const QString t = QString::fromUtf8(text);
    const auto [kind, value] = Tokenizer::classify(t);
    return NelkaToken{t, kind, value, box, line};
}

inline QSet<QString> keysOf(const QHash<QString, double> &features)
{
    return QSet<QString>(features.keyBegin(), features.keyEnd());
}

inline QSet<QString> names(std::initializer_list<const char *> list)
{
    QSet<QString> out;
    for (const char *n : list)
        out.insert(QString::fromUtf8(n));
    return out;
}

// The object written in `json`; empty when the text is not one.
inline QJsonObject jsonObject(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace nelka::test
