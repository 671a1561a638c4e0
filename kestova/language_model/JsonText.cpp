/*
 * Builds JSON text by concatenation so that members keep the caller's order. Only quoted escapes
 * anything; object and array insert values verbatim, so callers must pass complete JSON texts.
 */
#include "kestova/language_model/JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace kestova::JsonText {

QByteArray quoted(const QString &text)
{
    // Let Qt do the escaping, then drop the surrounding brackets.
    const QByteArray wrapped = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // The compact array is ["..."]. Dropping its first and last byte leaves exactly the escaped
    // string with its quotes.
    return wrapped.mid(1, wrapped.size() - 2);
}

QByteArray object(const QList<std::pair<QString, QByteArray>> &members)
{
    QByteArray out("{");
    for (qsizetype i = 0; i < members.size(); ++i) {
        if (i > 0)
            out += ',';
        out += quoted(members[i].first);
        out += ':';
        out += members[i].second;
    }
    out += '}';
    return out;
}

QByteArray array(const QList<QByteArray> &items)
{
    QByteArray out("[");
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ',';
        out += items[i];
    }
    out += ']';
    return out;
}

} // namespace kestova::JsonText
