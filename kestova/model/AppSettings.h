#pragma once

#include "kestova/model/ConnectedAccount.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace kestova {

class JsonWriter;
template <class T> class JsonFields;

// The workspace settings kept inside the ledger. Nine keys are required when
// read; the rest default as below so older ledgers keep loading. A present
// text stays as it is, even when empty.
struct AppSettings {
    QString name;
    QString company;
    QString email;
    QString address;
    QString phone;
    QString title;
    QString currency = QStringLiteral("USD"); // ISO 4217
    bool twoFA = false;
    bool biometric = false;
    // "Never", "30 seconds", "1 minute", "5 minutes", "10 minutes",
    // "15 minutes", "30 minutes", "1 hour" or "custom:<minutes>:<seconds>".
    QString autoLock = QStringLiteral("5 minutes");
    double startBalance = 0;
    QList<ConnectedAccount> accounts;
    bool iCloudSync = false;
    std::optional<QByteArray> logoData; // encoded image
    QString logoName;
    // "System" is the platform's font; anything else a family name. For the
    // command bar, sign-in screens, invoices and reports.
    QString logoNameFont = QStringLiteral("System");
    QString logoLoginFont = QStringLiteral("System");
    QString logoInvoiceFont = QStringLiteral("System");
    QString logoReportFont = QStringLiteral("System");
    double logoNameFontSize = 17;
    double logoLoginFontSize = 18;
    double logoInvoiceFontSize = 18;
    double logoReportFontSize = 18;
    double logoDisplayHeight = 48;
    std::optional<QByteArray> avatarData; // encoded image
    bool appStoreSync = false;
    QString appStoreKeyID;
    QString appStoreIssuerID;
    QString appStoreVendorNumber;
    QString appStorePrivateKey;
    std::optional<QString> appStoreLastSync;
    QString defaultTaxRegion = QStringLiteral("US");

    static AppSettings fromJson(const QJsonObject &object, const JsonPath &path = {});
    static const JsonFields<AppSettings> &jsonFields();
    QJsonObject toJson() const;
    void writeJson(JsonWriter &out) const;
    bool operator==(const AppSettings &) const = default;
};

} // namespace kestova
