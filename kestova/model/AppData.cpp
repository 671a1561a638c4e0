#include "kestova/model/AppData.h"

#include "kestova/model/JsonReader.h"
#include "kestova/model/JsonWriter.h"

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

AppData AppData::fromJson(const QJsonObject &object, const JsonPath &path)
{
    const JsonReader in(object, path);
    AppData d;
    d.txns = in.require<QList<Transaction>>(u"txns");
    d.subs = in.require<QList<Subscription>>(u"subs");
    d.budgets = in.require<QList<Budget>>(u"budgets");
    d.settings = in.require<AppSettings>(u"settings");
    d.imports = in.valueOr<QList<ImportRecord>>(u"imports", {});
    d.products = in.valueOr<QList<Product>>(u"products", {});
    d.invoices = in.valueOr<QList<Invoice>>(u"invoices", {});
    d.vendors = in.valueOr<QList<Vendor>>(u"vendors", {});
    d.lastAnalysisDate = in.optional<double>(u"lastAnalysisDate");
    d.analysisHistory = in.valueOr<QList<AnalysisRun>>(u"analysisHistory", {});
    d.vendorCorrections = in.valueOr<QList<VendorCorrection>>(u"vendorCorrections", {});
    d.parserAccuracy = in.valueOr<QList<ParserAccuracySample>>(u"parserAccuracy", {});
    d.pendingDuplicates = in.valueOr<QList<PendingDuplicate>>(u"pendingDuplicates", {});
    d.merchantCategories = in.valueOr<QMap<QString, QString>>(u"merchantCategories", {});
    return d;
}

QJsonObject AppData::toJson() const
{
    return JsonWriter::toObject(*this);
}

void AppData::writeJson(JsonWriter &out) const
{
    out.put(u"txns", txns);
    out.put(u"subs", subs);
    out.put(u"budgets", budgets);
    out.put(u"settings", settings);
    out.put(u"imports", imports);
    out.put(u"products", products);
    out.put(u"invoices", invoices);
    out.put(u"vendors", vendors);
    out.put(u"lastAnalysisDate", lastAnalysisDate);
    out.put(u"analysisHistory", analysisHistory);
    out.put(u"vendorCorrections", vendorCorrections);
    out.put(u"parserAccuracy", parserAccuracy);
    out.put(u"pendingDuplicates", pendingDuplicates);
    out.put(u"merchantCategories", merchantCategories);
}

QByteArray AppData::encode() const
{
    QByteArray text;
    // Roughly what a ledger takes per record; saves most regrowth.
    text.reserve(4096 + txns.size() * 640 + vendors.size() * 200);
    JsonWriter::appendText(text, *this);
    return text;
}

AppData AppData::decode(const QByteArray &json)
{
    return fromJson(JsonReader::parseObject(json));
}

} // namespace kestova
