/*
 * Gives each sheet a text identity from its kind and carried record, which the header's operator==
 * compares together with the kind to tell whether two sheets are the same sheet.
 */
#include "kestova/store/AppSheet.h"

namespace kestova {

QString AppSheet::id() const
{
    switch (m_kind) {
    case Kind::txnEdit:
        // The record kinds read their record through the accessor matching the payload the factory
        // stored. The constructor is private and each factory pairs its kind with that type, so
        // the pointer is never null here. A transaction with id "a1" gives "txn-a1" here and
        // "detail-a1" as a detail.
        return QStringLiteral("txn-") + transaction()->id;
    case Kind::subEdit:
        return QStringLiteral("sub-") + subscription()->id;
    case Kind::budgetEdit:
        return QStringLiteral("budget-") + budget()->category;
    case Kind::productEdit:
        return QStringLiteral("product-") + product()->id;
    case Kind::invoiceEdit:
        return QStringLiteral("invoice-") + invoice()->id;
    case Kind::invoicePreview:
        return QStringLiteral("preview-") + invoice()->id;
    case Kind::detail:
        return QStringLiteral("detail-") + transaction()->id;
    case Kind::vendorEdit:
        return QStringLiteral("vendor-edit-") + vendor()->id;
    case Kind::vendorDetail:
        return QStringLiteral("vendor-detail-") + vendor()->id;
    case Kind::mergeVendor:
        return QStringLiteral("merge-vendor-") + vendor()->id;
    case Kind::txnNew:
        return QStringLiteral("txn-new");
    case Kind::subNew:
        return QStringLiteral("sub-new");
    case Kind::budgetNew:
        return QStringLiteral("budget-new");
    case Kind::productNew:
        return QStringLiteral("product-new");
    case Kind::invoiceNew:
        return QStringLiteral("invoice-new");
    case Kind::vendorNew:
        return QStringLiteral("vendor-new");
    case Kind::reports:
        return QStringLiteral("reports");
    }
    // Reached only for a value outside the enumerators, which gives an empty id.
    return {};
}

} // namespace kestova
