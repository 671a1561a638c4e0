/*
 * Converts ConnectedAccount::Kind to and from its stored word through one table, and defines how
 * ConnectedAccount and AppSettings are read from and written to JSON. Each type reads through a
 * static field table built on first use. Required keys must be present, while optional ones fall
 * back to the member defaults in the header. writeJson puts every key in the same order as the
 * table. A key renamed in one place but not the other would be written under one name and looked
 * for under another.
 */
#include "kestova/model/AppSettings.h"

#include "kestova/model/JsonFields.h"
#include "kestova/model/JsonWriter.h"
#include "kestova/model/RawValueTable.h"

namespace kestova {

// The text, case list and lookup below all come from these rows. A new Kind needs one row here to
// be written or read.
constexpr auto connectedAccountKindTexts = rawValueTable<ConnectedAccount::Kind>({
    {ConnectedAccount::Kind::Mail, u"mail"},
    {ConnectedAccount::Kind::Bank, u"bank"},
    {ConnectedAccount::Kind::Card, u"card"},
});

// The stored word for a kind; for example, Kind::Bank is written as "bank".
QString rawValue(ConnectedAccount::Kind kind)
{
    return connectedAccountKindTexts.text(kind);
}

template <> QList<ConnectedAccount::Kind> allCases<ConnectedAccount::Kind>()
{
    return connectedAccountKindTexts.cases();
}

// Returns an optional, so a reader can reject a word that matches no row instead of guessing a
// kind.
template <> std::optional<ConnectedAccount::Kind> fromRawValue<ConnectedAccount::Kind>(QStringView text)
{
    return connectedAccountKindTexts.find(text);
}

const JsonFields<ConnectedAccount> &ConnectedAccount::jsonFields()
{
    // All four keys are required, so an account stored without any one of them is rejected.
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

// The same four keys as the table; each must match the name the table reads.
void ConnectedAccount::writeJson(JsonWriter &out) const
{
    out.put("name", name);
    out.put("detail", detail);
    out.put("connected", connected);
    out.put("type", type);
}

const JsonFields<AppSettings> &AppSettings::jsonFields()
{
    // Nine keys are required and fail the record when missing: name, company, email, currency,
    // twoFA, biometric, autoLock, startBalance and accounts. Every other key is optional, so older
    // ledgers still load; for example, a ledger without logoNameFontSize loads 17, and one without
    // defaultTaxRegion loads "US".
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

// Every member is put, optional ones included, so a saved ledger carries the current value of each
// setting rather than relying on defaults when it is read back.
void AppSettings::writeJson(JsonWriter &out) const
{
    out.put("name", name);
    out.put("company", company);
    out.put("email", email);
    out.put("address", address);
    out.put("phone", phone);
    out.put("title", title);
    out.put("currency", currency);
    out.put("twoFA", twoFA);
    out.put("biometric", biometric);
    out.put("autoLock", autoLock);
    out.put("startBalance", startBalance);
    out.put("accounts", accounts);
    out.put("iCloudSync", iCloudSync);
    out.put("logoData", logoData);
    out.put("logoName", logoName);
    out.put("logoNameFont", logoNameFont);
    out.put("logoLoginFont", logoLoginFont);
    out.put("logoInvoiceFont", logoInvoiceFont);
    out.put("logoReportFont", logoReportFont);
    out.put("logoNameFontSize", logoNameFontSize);
    out.put("logoLoginFontSize", logoLoginFontSize);
    out.put("logoInvoiceFontSize", logoInvoiceFontSize);
    out.put("logoReportFontSize", logoReportFontSize);
    out.put("logoDisplayHeight", logoDisplayHeight);
    out.put("avatarData", avatarData);
    out.put("appStoreSync", appStoreSync);
    out.put("appStoreKeyID", appStoreKeyID);
    out.put("appStoreIssuerID", appStoreIssuerID);
    out.put("appStoreVendorNumber", appStoreVendorNumber);
    out.put("appStorePrivateKey", appStorePrivateKey);
    out.put("appStoreLastSync", appStoreLastSync);
    out.put("defaultTaxRegion", defaultTaxRegion);
}

} // namespace kestova
