// Plain record edits behind the editors: each changes the ledger, saves at
// once and tells the user.
#include "kestova/store/DataStore.h"

#include "kestova/model/Ids.h"
#include "kestova/model/LedgerDate.h"
#include "kestova/reading/RegionalTables.h"
#include "kestova/store/LedgerValidation.h"

#include <algorithm>
#include <cmath>

namespace kestova {

namespace {

// Replaces the first record with the same id; false when there is none.
template <class Record> bool replaceById(QList<Record> &list, const Record &record)
{
    for (Record &existing : list) {
        if (existing.id == record.id) {
            // The whole stored record takes the caller's value, fields left unedited included.
            existing = record;
            return true;
        }
    }
    // Every caller here ignores this result, so an edit whose id is absent leaves the list as it
    // was without notice.
    return false;
}

// Returns a pointer to the first matching record inside the list, so the caller edits the stored
// record itself; nullptr when no record has the id.
template <class Record> Record *findById(QList<Record> &list, const QString &id)
{
    for (Record &record : list) {
        if (record.id == id)
            return &record;
    }
    return nullptr;
}

} // namespace

// Swaps the two budgets rather than moving one: with [Food, Rent, Travel], dragging Travel onto
// Food gives [Travel, Rent, Food]. No toast follows.
void DataStore::moveBudget(const QString &dragged, const QString &onto)
{
    // First budget with that category, or -1, which the guard below treats as "do nothing".
    auto indexOf = [&](const QString &category) -> qsizetype {
        for (qsizetype i = 0; i < m_data.budgets.size(); ++i) {
            if (m_data.budgets[i].category == category)
                return i;
        }
        return -1;
    };
    const qsizetype from = indexOf(dragged);
    const qsizetype to = indexOf(onto);
    if (from < 0 || to < 0 || from == to)
        return;
    // The save follows only when mutateData returns true.
    if (!mutateData([&](AppData &data) { data.budgets.swapItemsAt(from, to); }))
        return;
    saveNow();
}

// Only an empty budget list is filled, with the budgets of AppData::empty(); an existing list,
// even one the user trimmed, is kept.
void DataStore::seedDefaultBudgets()
{
    if (!m_data.budgets.isEmpty())
        return;
    if (!mutateData([](AppData &data) { data.budgets = AppData::empty().budgets; }))
        return;
    saveNow();
}

// A new invoice goes to the front of the list; an edited one keeps its place.
void DataStore::saveInvoice(const Invoice &invoice, bool isNew)
{
    if (!mutateData([&](AppData &data) {
            if (isNew)
                data.invoices.prepend(invoice);
            else
                replaceById(data.invoices, invoice);
        }))
        return;
    saveNow();
    confirmEdit(isNew ? QStringLiteral("Invoice created") : QStringLiteral("Invoice updated"));
}

void DataStore::deleteInvoice(const QString &id)
{
    // removeIf drops every invoice carrying the id, not just the first.
    if (!mutateData(
            [&](AppData &data) { data.invoices.removeIf([&](const Invoice &i) { return i.id == id; }); }))
        return;
    saveNow();
    confirmEdit(QStringLiteral("Invoice deleted"));
}

void DataStore::clearAnalysisHistory()
{
    if (!mutateData([](AppData &data) {
            data.analysisHistory.clear();
            data.lastAnalysisDate.reset();
        }))
        return;
    // Runs only after mutateData succeeded, so the store's date is cleared only together with the
    // ledger's.
    setLastAnalysisDate(std::nullopt);
    saveNow();
}

void DataStore::markInvoicePaid(const Invoice &invoice)
{
    // The guards read the stored copy, while the revenue below is built from the caller's invoice.
    Invoice *stored = findById(m_data.invoices, invoice.id);
    if (!stored)
        return;
    // Paying a paid invoice again would book its revenue twice; a receipt's
    // invoice documents a purchase, which brings in no revenue at all.
    if (stored->status == Invoice::Status::Paid || stored->documentsPurchase())
        return;
    // One day key serves both the revenue date and the invoice's paidDate, so the two always
    // match.
    const QString today = dayKey(m_clock.now());
    Transaction revenue;
    revenue.id = Ids::transactionId();
    revenue.date = today;
    // For invoice number 14 the merchant reads "<client> — 14" and the note "Invoice 14 paid".
    revenue.merchant = invoice.client + QStringLiteral(" \u2014 ") + invoice.number;
    revenue.category = QStringLiteral("Revenue");
    revenue.method = QStringLiteral("Wire");
    revenue.amount = invoice.total();
    revenue.status = Transaction::Status::Posted;
    revenue.note = QStringLiteral("Invoice ") + invoice.number + QStringLiteral(" paid");
    // The revenue transaction goes to position 0 of the ledger, and the invoice change rides on
    // the same writeTransaction call.
    if (!writeTransaction({TxnWrite::Kind::prepend, 0, std::move(revenue)}, [&](AppData &data) {
            // Looked up again in the data being written instead of reusing `stored`, which points
            // into m_data.
            Invoice *target = findById(data.invoices, invoice.id);
            target->status = Invoice::Status::Paid;
            target->paidDate = today;
        }))
        return;
    saveNow();
    confirmEdit(QStringLiteral("Marked paid \u2014 revenue recorded"));
}

void DataStore::saveSubscription(const Subscription &sub, bool isNew)
{
    // New subscriptions are appended, unlike invoices, which are prepended.
    if (!mutateData([&](AppData &data) {
            if (isNew)
                data.subs.append(sub);
            else
                replaceById(data.subs, sub);
        }))
        return;
    saveNow();
    confirmEdit(isNew ? QStringLiteral("Subscription added") : QStringLiteral("Subscription updated"));
}

void DataStore::cancelSubscription(const QString &id)
{
    if (!mutateData(
            [&](AppData &data) { data.subs.removeIf([&](const Subscription &s) { return s.id == id; }); }))
        return;
    saveNow();
    confirmEdit(QStringLiteral("Subscription cancelled"));
}

void DataStore::saveBudget(const QString &category, double limit)
{
    // Updates the limit of the first budget with this category; otherwise a new one is appended,
    // so saving "Food" at 300 twice leaves one budget.
    if (!mutateData([&](AppData &data) {
            for (Budget &budget : data.budgets) {
                if (budget.category == category) {
                    budget.limit = limit;
                    return;
                }
            }
            data.budgets.append(Budget{category, limit});
        }))
        return;
    saveNow();
    confirmEdit(QStringLiteral("Budget saved"));
}

void DataStore::removeBudget(const QString &category)
{
    // The category's transactions stay as they are; removeBudgetAndExpenses takes them out too.
    if (!mutateData([&](AppData &data) {
            data.budgets.removeIf([&](const Budget &b) { return b.category == category; });
        }))
        return;
    saveNow();
    confirmEdit(QStringLiteral("Budget removed"));
}

void DataStore::removeBudgetAndExpenses(const QString &category)
{
    // The expenses are taken out where they stand, in one pass.
    InPlaceWrites writes;
    // Positions are collected from m_data before the write, so each take write names an index in
    // the ledger as it stands now.
    const QList<Transaction> &txns = m_data.txns;
    for (qsizetype i = 0; i < txns.size(); ++i) {
        // Only expenses (negative amounts) go; revenue and zero-amount entries in the category
        // stay.
        if (txns.at(i).amount < 0 && txns.at(i).category == category)
            writes.txns.append({TxnWrite::Kind::take, i, {}});
    }
    if (!writeInPlace(std::move(writes), [&](AppData &data) {
            data.budgets.removeIf([&](const Budget &b) { return b.category == category; });
        }))
        return;
    saveNow();
    confirmEdit(QStringLiteral("Budget and expenses removed"));
}

void DataStore::saveProduct(const Product &product, bool isNew)
{
    // New products are appended at the end of the list.
    if (!mutateData([&](AppData &data) {
            if (isNew)
                data.products.append(product);
            else
                replaceById(data.products, product);
        }))
        return;
    saveNow();
    confirmEdit(isNew ? QStringLiteral("Product added") : QStringLiteral("Product updated"));
}

void DataStore::deleteProduct(const QString &id)
{
    if (!mutateData(
            [&](AppData &data) { data.products.removeIf([&](const Product &p) { return p.id == id; }); }))
        return;
    saveNow();
    confirmEdit(QStringLiteral("Product removed"));
}

void DataStore::saveContact(const Vendor &vendor, bool isNew)
{
    // The card index follows the one card's write, so the next receipt or
    // merge does not build it again.
    VendorIndex index = std::exchange(m_vendorIndex, VendorIndex());
    if (!mutateData([&](AppData &data) {
            if (isNew) {
                data.vendors.append(vendor);
                index.appended(vendor);
                return;
            }
            // An edited card whose id is gone changes neither the list nor the index.
            const auto it = std::find_if(data.vendors.cbegin(), data.vendors.cend(),
                                         [&](const Vendor &v) { return v.id == vendor.id; });
            if (it == data.vendors.cend())
                return;
            // The position lets the index update the same slot the vendor list did.
            const qsizetype at = it - data.vendors.cbegin();
            data.vendors[at] = vendor;
            index.replaced(at, vendor);
        }))
        return;
    m_vendorIndex = std::move(index);
    saveNow();
    confirmEdit(isNew ? QStringLiteral("Contact added") : QStringLiteral("Contact updated"));
}

void DataStore::deleteContact(const QString &id)
{
    VendorIndex index = std::exchange(m_vendorIndex, VendorIndex());
    if (!mutateData([&](AppData &data) {
            // Walking backwards lets each removal shift only entries already visited, so every
            // index.removed call gets a position that is valid for the index at that moment; every
            // card with the id is removed.
            for (qsizetype at = data.vendors.size() - 1; at >= 0; --at) {
                if (data.vendors.at(at).id == id) {
                    data.vendors.removeAt(at);
                    index.removed(at);
                }
            }
        }))
        return;
    m_vendorIndex = std::move(index);
    saveNow();
    confirmEdit(QStringLiteral("Contact removed"));
}

DataStore::Conversion DataStore::convertAmount(double base, double rate)
{
    // Also refuses NaN and infinities, which would make the ledger unwritable.
    if (!std::isfinite(rate) || !(rate > 0))
        return {std::nullopt, QStringLiteral("the rate must be a number above zero")};
    // The result is rounded to cents: base 12.34 at rate 1.1 gives 13.574, then round(1357.4) =
    // 1357, so 13.57. A negative base keeps its sign.
    const double converted = std::round(rate * base * 100.0) / 100.0;
    if (!std::isfinite(converted) || std::abs(converted) > maxStoredMagnitude)
        return {std::nullopt, QStringLiteral("that rate makes the amount too large")};
    // A slip of the decimal point (or a rate like 1e-310) would wipe the
    // expense out without a trace.
    if (converted == 0 && base != 0)
        return {std::nullopt, QStringLiteral("that rate rounds the amount to zero")};
    return {converted, {}};
}

void DataStore::convertForeignReceipt(const QString &txnId, double rate)
{
    // An unknown id does nothing.
    const std::optional<qsizetype> at = txnPosition(txnId);
    if (!at)
        return;
    const Transaction *found = &m_data.txns.at(*at);
    // From the printed amount each time, so a second rate does not compound;
    // before the first, the amount as the readings and the user left it.
    const double base = found->printedAmount();
    // A refused rate changes nothing and says nothing here: the rate
    // field's hint already tells why.
    const Conversion conversion = convertAmount(base, rate);
    if (!conversion.amount)
        return;
    const double converted = *conversion.amount;
    // Without a currency for the default tax region this is nullopt, and the transaction's
    // currency code is cleared.
    const std::optional<QString> home = ReceiptFieldMapper::currencyCode(m_data.settings.defaultTaxRegion);
    Transaction t = *found;
    // Recording the base is what gives later conversions the same starting amount.
    t.originalAmount = base;
    t.amount = converted;
    t.conversionRate = rate;
    t.currencyCode = home;
    t.currencyReviewed = true;
    if (!writeTransaction({TxnWrite::Kind::replace, *at, std::move(t)}, [](AppData &) {}))
        return;
    // Saved through scheduleCommit rather than saveNow, and with no toast.
    scheduleCommit();
}

void DataStore::keepOriginalCurrency(const QString &txnId)
{
    const std::optional<qsizetype> at = txnPosition(txnId);
    if (!at)
        return;
    Transaction t = m_data.txns.at(*at);
    // The amount stays as it is; only the currency code becomes the home one and the foreign
    // amount and currency are dropped.
    t.currencyCode = ReceiptFieldMapper::currencyCode(m_data.settings.defaultTaxRegion);
    t.originalCurrency.reset();
    t.originalAmount.reset();
    t.currencyReviewed = true;
    if (!writeTransaction({TxnWrite::Kind::replace, *at, std::move(t)}, [](AppData &) {}))
        return;
    scheduleCommit();
}

} // namespace kestova
