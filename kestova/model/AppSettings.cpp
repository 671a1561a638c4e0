#include "kestova/model/AppSettings.h"

#include "kestova/model/JsonFields.h"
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

const JsonFields<ConnectedAccount> &ConnectedAccount::jsonFields()
{
    static const JsonFields<ConnectedAccount> fields{
        jsonRequired<&ConnectedAccount::name>("name"),
        jsonRequired<&ConnectedAccount::detail>("detail"),
        jsonRequired<&ConnectedAccount::connected>("connected"),
        jsonRequired<&ConnectedAccount::type>("type"),
    };
    return fields;
}

ConnectedAccount ConnectedAccount::fromJson(const QJsonObject &object, const JsonPath &path)
{
    return jsonFields().read(object, path);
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

const JsonFields<AppSettings> &AppSettings::jsonFields()
{
    static const JsonFields<AppSettings> fields{
        jsonRequired<&AppSettings::name>("name"),
        jsonRequired<&AppSettings::company>("company"),
        jsonRequired<&AppSettings::email>("email"),
        jsonOptional<&AppSettings::address>("address"),
        jsonOptional<&AppSettings::phone>("phone"),
        jsonOptional<&AppSettings::title>("title"),
        jsonRequired<&AppSettings::currency>("currency"),
        jsonRequired<&AppSettings::twoFA>("twoFA"),
        jsonRequired<&AppSettings::biometric>("biometric"),
        jsonRequired<&AppSettings::autoLock>("autoLock"),
        jsonRequired<&AppSettings::startBalance>("startBalance"),
        jsonRequired<&AppSettings::accounts>("accounts"),
        jsonOptional<&AppSettings::iCloudSync>("iCloudSync"),
        jsonOptional<&AppSettings::logoData>("logoData"),
        jsonOptional<&AppSettings::logoName>("logoName"),
        jsonOptional<&AppSettings::logoNameFont>("logoNameFont"),
        jsonOptional<&AppSettings::logoLoginFont>("logoLoginFont"),
        jsonOptional<&AppSettings::logoInvoiceFont>("logoInvoiceFont"),
        jsonOptional<&AppSettings::logoReportFont>("logoReportFont"),
        jsonOptional<&AppSettings::logoNameFontSize>("logoNameFontSize"),
        jsonOptional<&AppSettings::logoLoginFontSize>("logoLoginFontSize"),
        jsonOptional<&AppSettings::logoInvoiceFontSize>("logoInvoiceFontSize"),
        jsonOptional<&AppSettings::logoReportFontSize>("logoReportFontSize"),
        jsonOptional<&AppSettings::logoDisplayHeight>("logoDisplayHeight"),
        jsonOptional<&AppSettings::avatarData>("avatarData"),
        jsonOptional<&AppSettings::appStoreSync>("appStoreSync"),
        jsonOptional<&AppSettings::appStoreKeyID>("appStoreKeyID"),
        jsonOptional<&AppSettings::appStoreIssuerID>("appStoreIssuerID"),
        jsonOptional<&AppSettings::appStoreVendorNumber>("appStoreVendorNumber"),
        jsonOptional<&AppSettings::appStorePrivateKey>("appStorePrivateKey"),
        jsonOptional<&AppSettings::appStoreLastSync>("appStoreLastSync"),
        jsonOptional<&AppSettings::defaultTaxRegion>("defaultTaxRegion"),
    };
    return fields;
}

AppSettings AppSettings::fromJson(const QJsonObject &object, const JsonPath &path)
{
    return jsonFields().read(object, path);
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
