/*
 * Converts a backup bundle to and from JSON. fromJson and toJson map the two fields through the
 * ledger's reader and writer. encode and decode add the text layer, and decode turns a parse
 * failure or a non-object root into a JsonError before fromJson sees the object.
 */
#include "kestova/services/BackupBundle.h"

#include "kestova/model/JsonReader.h"
#include "kestova/model/JsonWriter.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace kestova {

BackupBundle BackupBundle::fromJson(const QJsonObject &object, const JsonPath &path)
{
    const JsonReader r(object, path);
    BackupBundle b;
    b.appData = r.require<AppData>(u"appData");
    // A missing "credentials" key leaves the optional empty, the form a backup takes when there
    // was no account.
    b.credentials = r.optional<QByteArray>(u"credentials");
    return b;
}

QJsonObject BackupBundle::toJson() const
{
    JsonWriter w;
    w.put("appData", appData);
    w.put("credentials", credentials);
    return w.take();
}

QByteArray BackupBundle::encode() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

BackupBundle BackupBundle::decode(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonError(
            JsonError::Kind::DataCorrupted, QString(),
            QStringLiteral("not JSON (%1 at offset %2)").arg(error.errorString()).arg(error.offset));
    if (!doc.isObject())
        throw JsonError(JsonError::Kind::TypeMismatch, QString(), QStringLiteral("expected an object"));
    // The root is read with an empty path, so field errors are reported from the top of the
    // document.
    return fromJson(doc.object());
}

} // namespace kestova
