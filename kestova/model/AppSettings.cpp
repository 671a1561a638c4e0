#include "kestova/model/AppSettings.h"

#include "kestova/model/JsonReader.h"
#include "kestova/model/JsonWriter.h"
#include "kestova/model/RawValueTable.h"

namespace kestova {

constexpr auto connectedAccountKindTexts = rawValueTable<ConnectedAccount::Kind>({
    {ConnectedAccount::Kind::Mail, u"mail"},
    {ConnectedAccount::Kind::Bank, u"bank"},
    {ConnectedAccount::Kind::Card, u"card"},
});

QString rawValue(ConnectedAccount::Kind kind)
{
    return connectedAccountKindTexts.text(kind);
}

template <> QList<ConnectedAccount::Kind> allCases<ConnectedAccount::Kind>()
{
    return connectedAccountKindTexts.cases();
}

template <> std::optional<ConnectedAccount::Kind> fromRawValue<ConnectedAccount::Kind>(QStringView text)
{
    return connectedAccountKindTexts.find(text);
}

ConnectedAccount ConnectedAccount::fromJson(const QJsonObject &object, const JsonPath &path)
{
    const JsonReader in(object, path);
    ConnectedAccount a;
    a.name = in.require<QString>(u"name");
    a.detail = in.require<QString>(u"detail");
    a.connected = in.require<bool>(u"connected");
    a.type = in.require<Kind>(u"type");
    return a;
}

QJsonObject ConnectedAccount::toJson() const
{
    return JsonWriter::toObject(*this);
}

void ConnectedAccount::writeJson(JsonWriter &out) const
{
    out.put(u"name", name);
    out.put(u"detail", detail);
    out.put(u"connected", connected);
    out.put(u"type", type);
}

AppSettings AppSettings::fromJson(const QJsonObject &object, const JsonPath &path)
{
    const JsonReader in(object, path);
    const AppSettings d; // the defaults
    AppSettings s;
    s.name = in.require<QString>(u"name");
    s.company = in.require<QString>(u"company");
    s.email = in.require<QString>(u"email");
    s.address = in.valueOr<QString>(u"address", d.address);
    s.phone = in.valueOr<QString>(u"phone", d.phone);
    s.title = in.valueOr<QString>(u"title", d.title);
    s.currency = in.require<QString>(u"currency");
    s.twoFA = in.require<bool>(u"twoFA");
    s.biometric = in.require<bool>(u"biometric");
    s.autoLock = in.require<QString>(u"autoLock");
    s.startBalance = in.require<double>(u"startBalance");
    s.accounts = in.require<QList<ConnectedAccount>>(u"accounts");
    s.iCloudSync = in.valueOr<bool>(u"iCloudSync", d.iCloudSync);
    s.logoData = in.optional<QByteArray>(u"logoData");
    s.logoName = in.valueOr<QString>(u"logoName", d.logoName);
    s.logoNameFont = in.valueOr<QString>(u"logoNameFont", d.logoNameFont);
    s.logoLoginFont = in.valueOr<QString>(u"logoLoginFont", d.logoLoginFont);
    s.logoInvoiceFont = in.valueOr<QString>(u"logoInvoiceFont", d.logoInvoiceFont);
    s.logoReportFont = in.valueOr<QString>(u"logoReportFont", d.logoReportFont);
    s.logoNameFontSize = in.valueOr<double>(u"logoNameFontSize", d.logoNameFontSize);
    s.logoLoginFontSize = in.valueOr<double>(u"logoLoginFontSize", d.logoLoginFontSize);
    s.logoInvoiceFontSize = in.valueOr<double>(u"logoInvoiceFontSize", d.logoInvoiceFontSize);
    s.logoReportFontSize = in.valueOr<double>(u"logoReportFontSize", d.logoReportFontSize);
    s.logoDisplayHeight = in.valueOr<double>(u"logoDisplayHeight", d.logoDisplayHeight);
    s.avatarData = in.optional<QByteArray>(u"avatarData");
    s.appStoreSync = in.valueOr<bool>(u"appStoreSync", d.appStoreSync);
    s.appStoreKeyID = in.valueOr<QString>(u"appStoreKeyID", d.appStoreKeyID);
    s.appStoreIssuerID = in.valueOr<QString>(u"appStoreIssuerID", d.appStoreIssuerID);
    s.appStoreVendorNumber = in.valueOr<QString>(u"appStoreVendorNumber", d.appStoreVendorNumber);
    s.appStorePrivateKey = in.valueOr<QString>(u"appStorePrivateKey", d.appStorePrivateKey);
    s.appStoreLastSync = in.optional<QString>(u"appStoreLastSync");
    s.defaultTaxRegion = in.valueOr<QString>(u"defaultTaxRegion", d.defaultTaxRegion);
    return s;
}

QJsonObject AppSettings::toJson() const
{
    return JsonWriter::toObject(*this);
}

void AppSettings::writeJson(JsonWriter &out) const
{
    out.put(u"name", name);
    out.put(u"company", company);
    out.put(u"email", email);
    out.put(u"address", address);
    out.put(u"phone", phone);
    out.put(u"title", title);
    out.put(u"currency", currency);
    out.put(u"twoFA", twoFA);
    out.put(u"biometric", biometric);
    out.put(u"autoLock", autoLock);
    out.put(u"startBalance", startBalance);
    out.put(u"accounts", accounts);
    out.put(u"iCloudSync", iCloudSync);
    out.put(u"logoData", logoData);
    out.put(u"logoName", logoName);
    out.put(u"logoNameFont", logoNameFont);
    out.put(u"logoLoginFont", logoLoginFont);
    out.put(u"logoInvoiceFont", logoInvoiceFont);
    out.put(u"logoReportFont", logoReportFont);
    out.put(u"logoNameFontSize", logoNameFontSize);
    out.put(u"logoLoginFontSize", logoLoginFontSize);
    out.put(u"logoInvoiceFontSize", logoInvoiceFontSize);
    out.put(u"logoReportFontSize", logoReportFontSize);
    out.put(u"logoDisplayHeight", logoDisplayHeight);
    out.put(u"avatarData", avatarData);
    out.put(u"appStoreSync", appStoreSync);
    out.put(u"appStoreKeyID", appStoreKeyID);
    out.put(u"appStoreIssuerID", appStoreIssuerID);
    out.put(u"appStoreVendorNumber", appStoreVendorNumber);
    out.put(u"appStorePrivateKey", appStorePrivateKey);
    out.put(u"appStoreLastSync", appStoreLastSync);
    out.put(u"defaultTaxRegion", defaultTaxRegion);
}

} // namespace kestova
