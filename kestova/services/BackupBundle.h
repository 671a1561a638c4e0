#pragma once

#include "kestova/model/AppData.h"

#include <QByteArray>
#include <QJsonObject>

#include <optional>

namespace kestova {

// What a backup file holds: the ledger and the account record bytes exactly
// as stored in the keyring item "user-credentials" (none when there was no
// account). Stored as {"appData": {...}, "credentials": "<Base64>"}.
struct BackupBundle {
    AppData appData;
    std::optional<QByteArray> credentials;

    static BackupBundle fromJson(const QJsonObject &object, const JsonPath &path = {});
    QJsonObject toJson() const;
    // Compact JSON text; both throw JsonError like the ledger's own coder.
    QByteArray encode() const;
    static BackupBundle decode(const QByteArray &json);

    bool operator==(const BackupBundle &) const = default;
};

} // namespace kestova
