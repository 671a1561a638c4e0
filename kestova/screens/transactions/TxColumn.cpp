/*
 * Gives each sort column its header title and the direction it starts in: date and amount start
 * descending, and the other four start ascending.
 */
#include "kestova/screens/transactions/TxColumn.h"

namespace kestova {

QString txColumnTitle(TxColumn column)
{
    switch (column) {
    case TxColumn::date:
        return QStringLiteral("Date");
    case TxColumn::merchant:
        return QStringLiteral("Merchant");
    case TxColumn::category:
        return QStringLiteral("Category");
    case TxColumn::method:
        return QStringLiteral("Method");
    case TxColumn::status:
        return QStringLiteral("Status");
    case TxColumn::amount:
        return QStringLiteral("Amount");
    }
    // Reached only by a value outside the enum; it gives an empty title.
    return {};
}

bool txColumnStartsAscending(TxColumn column)
{
    return column != TxColumn::date && column != TxColumn::amount;
}

} // namespace kestova
