#pragma once

#include "kestova/services/ParsedLineItem.h"

#include <QList>
#include <QString>

#include <optional>

namespace kestova {

// An item as a receipt prints it.
struct ExpectedItem {
    QString description;
    double quantity;
    double unitPrice;
    double amount;
    std::optional<QString> sku = std::nullopt;
};

// The item rows of `rows`, notes left out.
QList<ParsedLineItem> itemRowsOf(const QList<ParsedLineItem> &rows);

// `got` are `want`, in order; `what` names the case in a failure.
void expectItems(const QList<ParsedLineItem> &got, const QList<ExpectedItem> &want, const char *what);

} // namespace kestova
