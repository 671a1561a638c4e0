#pragma once

#include "kestova/model/JsonPath.h"
#include "kestova/model/RawValue.h"

#include <QJsonObject>
#include <QString>

namespace kestova {

class JsonWriter;
template <class T> class JsonFields;

// A connected account listed in the settings; its identity is its name.
struct ConnectedAccount {
    enum class Kind { Mail, Bank, Card };

    QString name;
    QString detail;
    bool connected = false;
    Kind type = Kind::Mail;

    const QString &id() const { return name; }

    // All four keys are required.
    static ConnectedAccount fromJson(const QJsonObject &object, const JsonPath &path = {});
    static const JsonFields<ConnectedAccount> &jsonFields();
    QJsonObject toJson() const;
    void writeJson(JsonWriter &out) const;
    bool operator==(const ConnectedAccount &) const = default;
};

QString rawValue(ConnectedAccount::Kind kind);
template <> std::optional<ConnectedAccount::Kind> fromRawValue<ConnectedAccount::Kind>(QStringView text);
template <> QList<ConnectedAccount::Kind> allCases<ConnectedAccount::Kind>();

} // namespace kestova
