/*
 * Builds, reads and writes the whole ledger as one JSON object. Reading goes through a static
 * field table of required and optional keys, which is also handed markReceiptInvoices. Writing
 * puts the keys in a fixed order with "txns" first, so a writer that streams transactions itself
 * can call writeJsonAfterTransactions and still produce the same layout. encode() and decode()
 * wrap these as compact text.
 */
#include "kestova/model/AppData.h"

#include "kestova/model/JsonFields.h"
#include "kestova/model/JsonWriter.h"
#include "kestova/model/LedgerSnapshot.h"

#include <QHash>
#include <QRegularExpression>

namespace kestova {

namespace {

// Ledgers written before invoices made from receipts were marked: such an
// invoice is the one a queue row or a parked receipt links to, or, once its
// row went with its transaction, one numbered as the import numbers those it
// makes ("OCR-" and four digits; the editor's numbers never take that shape)
// and sent to nobody.
void markReceiptInvoices(AppData &data)
{
    // With no invoices and nothing parked there is nothing to mark, so the scan of the import
    // queue is skipped.
    if (data.invoices.isEmpty() && data.pendingDuplicates.isEmpty())
        return;
    // Built first so that each invoice costs one hash lookup rather than a pass over the queue. A
    // row with no linked transaction maps to an empty id, which still marks its invoice. If two
    // rows link the same invoice, the later row's transaction wins.
    QHash<QString, QString> linked; // invoice id -> transaction id
    for (const ImportRecord &row : std::as_const(data.imports)) {
        if (row.linkedInvId)
            linked.insert(*row.linkedInvId, row.linkedTxnId.value_or(QString()));
    }
    // The anchors make the whole number match: "OCR-0042" matches, while "OCR-42" and "XOCR-0042"
    // do not.
    static const QRegularExpression importNumber(QStringLiteral("^OCR-[0-9]{4}$"));
    for (Invoice &invoice : data.invoices) {
        // An invoice that already has a mark, even an empty one, is left as it is, so a second run
        // changes nothing.
        if (invoice.purchaseTxnId)
            continue;
        // A queue link wins over the number rule, and it applies even to an invoice that has an
        // email.
        if (const auto it = linked.constFind(invoice.id); it != linked.cend())
            invoice.purchaseTxnId = *it;
        else if (invoice.email.isEmpty() && importNumber.match(invoice.number).hasMatch())
            invoice.purchaseTxnId = QString();
    }
    // A parked duplicate carries its own invoice and transaction, so the invoice takes the id of
    // the transaction it was parked with.
    for (PendingDuplicate &parked : data.pendingDuplicates) {
        if (parked.invoice && !parked.invoice->purchaseTxnId)
            parked.invoice->purchaseTxnId = parked.txn.id;
    }
}

} // namespace

AppData AppData::empty()
{
    AppData data;
    // Display order of the starting budgets, each with limit 0.
    for (const char *category : {"SaaS & Software", "Cloud & Infra", "Contractors", "Payroll", "Office",
                                 "Marketing", "Hardware", "Travel", "Other"})
        data.budgets.append(Budget{QString::fromUtf8(category), 0});
    return data;
}

bool AppData::hasUserData() const
{
    // Budgets are left out because empty() always fills them; counting them would make a fresh
    // workspace report user data.
    return !txns.isEmpty() || !subs.isEmpty() || !invoices.isEmpty() || !vendors.isEmpty() ||
           !products.isEmpty() || !imports.isEmpty() || !settings.name.isEmpty() ||
           !pendingDuplicates.isEmpty();
}

const JsonFields<AppData> &AppData::jsonFields()
{
    // Built once on first use and shared by every read.
    static const JsonFields<AppData> fields{
        {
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
        },
        &markReceiptInvoices};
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
    // Transactions go first; everything after them is shared with writers that write transactions
    // their own way, so all paths give one key order.
    out.put("txns", txns);
    writeJsonAfterTransactions(out);
}

void AppData::writeJsonAfterTransactions(JsonWriter &out) const
{
    writeJsonAfterTransactions(out, {});
}

void AppData::writeJsonAfterTransactions(JsonWriter &out,
                                         const std::function<void(JsonOutput &)> &writeVendors) const
{
    out.put("subs", subs);
    out.put("budgets", budgets);
    out.put("settings", settings);
    out.put("imports", imports);
    out.put("products", products);
    out.put("invoices", invoices);
    // When a callback is given, the vendors come from it as text and this value's own vendors list
    // is not written.
    if (writeVendors)
        out.putText("vendors", writeVendors);
    else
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
