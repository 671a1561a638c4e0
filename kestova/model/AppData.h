#pragma once

#include "kestova/model/AnalysisRun.h"
#include "kestova/model/AppSettings.h"
#include "kestova/model/Budget.h"
#include "kestova/model/ImportRecord.h"
#include "kestova/model/Invoice.h"
#include "kestova/model/LedgerDate.h"
#include "kestova/model/ParserAccuracySample.h"
#include "kestova/model/PendingDuplicate.h"
#include "kestova/model/Product.h"
#include "kestova/model/Subscription.h"
#include "kestova/model/Transaction.h"
#include "kestova/model/Vendor.h"
#include "kestova/model/VendorCorrection.h"

#include <QByteArray>
#include <QMap>

#include <functional>
#include <optional>

namespace kestova {

class JsonOutput;
class JsonWriter;
template <class T> class JsonFields;

// The whole ledger of one workspace: the unit that is stored, synced,
// backed up and held by the store. "txns", "subs", "budgets" and "settings"
// are required when read; every later key defaults to empty.
struct AppData {
    QList<Transaction> txns;
    QList<Subscription> subs;
    QList<Budget> budgets; // the user's display order
    AppSettings settings;
    QList<ImportRecord> imports;
    QList<Product> products;
    QList<Invoice> invoices;
    QList<Vendor> vendors;
    std::optional<TimeStamp> lastAnalysisDate;
    QList<AnalysisRun> analysisHistory; // newest first
    QList<VendorCorrection> vendorCorrections;
    QList<ParserAccuracySample> parserAccuracy; // oldest first
    QList<PendingDuplicate> pendingDuplicates;
    // Category the user chose per merchant, keyed by the merchant name
    // lower-cased with its words joined by single spaces.
    QMap<QString, QString> merchantCategories;

    // What a new or wiped workspace starts with: nothing but nine budgets of
    // limit 0 and the default settings.
    static AppData empty();

    // True once the ledger holds something the user made; budgets, settings
    // other than the name, histories and the category map do not count.
    bool hasUserData() const;

    static AppData fromJson(const QJsonObject &object, const JsonPath &path = {});
    static const JsonFields<AppData> &jsonFields();
    QJsonObject toJson() const;
    void writeJson(JsonWriter &out) const;
    // Every field after "txns", for a writer that writes the transactions
    // its own way first.
    void writeJsonAfterTransactions(JsonWriter &out) const;
    // The same with the cards written by `writeVendors` (text form only),
    // for a writer that holds them apart from this value.
    void writeJsonAfterTransactions(JsonWriter &out,
                                    const std::function<void(JsonOutput &)> &writeVendors) const;

    // The stored document: compact JSON text. encode() throws JsonError
    // (InvalidValue) rather than write a non-finite number; decode() throws
    // JsonError for text that is not a JSON object or any record it rejects.
    QByteArray encode() const;
    static AppData decode(const QByteArray &json);

    bool operator==(const AppData &) const = default;
};

} // namespace kestova
