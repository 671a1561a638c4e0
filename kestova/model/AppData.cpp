#include "kestova/model/AppData.h"

#include "kestova/model/JsonFields.h"
#include "kestova/model/JsonWriter.h"
#include "kestova/model/LedgerSnapshot.h"

namespace kestova {

AppData AppData::empty()
{
    AppData data;
    for (const char *category : {"SaaS & Software", "Cloud & Infra", "Contractors", "Payroll", "Office",
                                 "Marketing", "Hardware", "Travel", "Other"})
        data.budgets.append(Budget{QString::fromUtf8(category), 0});
    return data;
}

bool AppData::hasUserData() const
{
    return !txns.isEmpty() || !subs.isEmpty() || !invoices.isEmpty() || !vendors.isEmpty() ||
           !products.isEmpty() || !imports.isEmpty() || !settings.name.isEmpty() ||
           !pendingDuplicates.isEmpty();
}

const JsonFields<AppData> &AppData::jsonFields()
{
    static const JsonFields<AppData> fields{
        jsonRequired<&AppData::txns>("txns"),
        jsonRequired<&AppData::subs>("subs"),
        jsonRequired<&AppData::budgets>("budgets"),
        jsonRequired<&AppData::settings>("settings"),
        jsonOptional<&AppData::imports>("imports"),
        jsonOptional<&AppData::products>("products"),
        jsonOptional<&AppData::invoices>("invoices"),
        jsonOptional<&AppData::vendors>("vendors"),
        jsonOptional<&AppData::lastAnalysisDate>("lastAnalysisDate"),
        jsonOptional<&AppData::analysisHistory>("analysisHistory"),
        jsonOptional<&AppData::vendorCorrections>("vendorCorrections"),
        jsonOptional<&AppData::parserAccuracy>("parserAccuracy"),
        jsonOptional<&AppData::pendingDuplicates>("pendingDuplicates"),
        jsonOptional<&AppData::merchantCategories>("merchantCategories"),
    };
    return fields;
}

AppData AppData::fromJson(const QJsonObject &object, const JsonPath &path)
{
    return jsonFields().read(object, path);
}

QJsonObject AppData::toJson() const
{
    return JsonWriter::toObject(*this);
}

void AppData::writeJson(JsonWriter &out) const
{
    out.put("txns", txns);
    writeJsonAfterTransactions(out);
}

void AppData::writeJsonAfterTransactions(JsonWriter &out) const
{
    out.put("subs", subs);
    out.put("budgets", budgets);
    out.put("settings", settings);
    out.put("imports", imports);
    out.put("products", products);
    out.put("invoices", invoices);
    out.put("vendors", vendors);
    out.put("lastAnalysisDate", lastAnalysisDate);
    out.put("analysisHistory", analysisHistory);
    out.put("vendorCorrections", vendorCorrections);
    out.put("parserAccuracy", parserAccuracy);
    out.put("pendingDuplicates", pendingDuplicates);
    out.put("merchantCategories", merchantCategories);
}

QByteArray AppData::encode() const
{
    return LedgerSnapshot(*this).encode();
}

AppData AppData::decode(const QByteArray &json)
{
    return readJsonText<AppData>(json);
}

} // namespace kestova
