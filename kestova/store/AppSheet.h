#pragma once

#include "kestova/model/Budget.h"
#include "kestova/model/Invoice.h"
#include "kestova/model/Product.h"
#include "kestova/model/Subscription.h"
#include "kestova/model/Transaction.h"
#include "kestova/model/Vendor.h"

#include <QString>

#include <variant>

namespace kestova {

// What the shell's one sheet slot shows. Editors and details carry a copy of
// their record as it was when the sheet opened; later ledger changes do not
// reach it.
class AppSheet {
public:
    enum class Kind {
        txnEdit,
        subEdit,
        budgetEdit,
        productEdit,
        invoiceEdit,
        invoicePreview,
        detail,
        vendorEdit,
        vendorDetail,
        mergeVendor,
        txnNew,
        subNew,
        budgetNew,
        productNew,
        invoiceNew,
        vendorNew,
        reports,
    };

    static AppSheet txnEdit(Transaction txn) { return AppSheet(Kind::txnEdit, std::move(txn)); }
    static AppSheet subEdit(Subscription sub) { return AppSheet(Kind::subEdit, std::move(sub)); }
    static AppSheet budgetEdit(Budget budget) { return AppSheet(Kind::budgetEdit, std::move(budget)); }
    static AppSheet productEdit(Product product) { return AppSheet(Kind::productEdit, std::move(product)); }
    static AppSheet invoiceEdit(Invoice invoice) { return AppSheet(Kind::invoiceEdit, std::move(invoice)); }
    static AppSheet invoicePreview(Invoice invoice)
    {
        return AppSheet(Kind::invoicePreview, std::move(invoice));
    }
    static AppSheet detail(Transaction txn) { return AppSheet(Kind::detail, std::move(txn)); }
    static AppSheet vendorEdit(Vendor vendor) { return AppSheet(Kind::vendorEdit, std::move(vendor)); }
    static AppSheet vendorDetail(Vendor vendor) { return AppSheet(Kind::vendorDetail, std::move(vendor)); }
    static AppSheet mergeVendor(Vendor vendor) { return AppSheet(Kind::mergeVendor, std::move(vendor)); }
    static AppSheet txnNew() { return AppSheet(Kind::txnNew, std::monostate{}); }
    static AppSheet subNew() { return AppSheet(Kind::subNew, std::monostate{}); }
    static AppSheet budgetNew() { return AppSheet(Kind::budgetNew, std::monostate{}); }
    static AppSheet productNew() { return AppSheet(Kind::productNew, std::monostate{}); }
    static AppSheet invoiceNew() { return AppSheet(Kind::invoiceNew, std::monostate{}); }
    static AppSheet vendorNew() { return AppSheet(Kind::vendorNew, std::monostate{}); }
    static AppSheet reports() { return AppSheet(Kind::reports, std::monostate{}); }

    Kind kind() const { return m_kind; }

    // Tells one sheet from another: a per-kind prefix and the record's id
    // (a budget's category), or a constant for the kinds without a record.
    // Not unique by construction: a budget named "new" shares "budget-new".
    QString id() const;

    // The carried record; null when this kind carries another type or none.
    const Transaction *transaction() const { return std::get_if<Transaction>(&m_payload); }
    const Subscription *subscription() const { return std::get_if<Subscription>(&m_payload); }
    const Budget *budget() const { return std::get_if<Budget>(&m_payload); }
    const Product *product() const { return std::get_if<Product>(&m_payload); }
    const Invoice *invoice() const { return std::get_if<Invoice>(&m_payload); }
    const Vendor *vendor() const { return std::get_if<Vendor>(&m_payload); }

    // Two sheets are the same sheet when kind and id agree.
    friend bool operator==(const AppSheet &a, const AppSheet &b)
    {
        return a.m_kind == b.m_kind && a.id() == b.id();
    }

private:
    using Payload = std::variant<std::monostate, Transaction, Subscription, Budget, Product, Invoice, Vendor>;
    AppSheet(Kind kind, Payload payload) : m_kind(kind), m_payload(std::move(payload)) {}

    Kind m_kind;
    Payload m_payload;
};

} // namespace kestova
