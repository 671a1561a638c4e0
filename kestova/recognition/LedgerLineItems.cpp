#include "kestova/recognition/LedgerLineItems.h"

#include "kestova/recognition/ItemWords.h"
#include "kestova/recognition/QuickParse.h"
#include "kestova/recognition/TextNormalizers.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace kestova::ReceiptFieldMapper {

namespace {

// A short code with numbers and nothing else, neither a name nor an article
// number: the code and rate of a tax summary row ("SR 6 6.00", "SR @ A",
// "S 6"), which the row patterns read as an item.
bool taxCodeOnly(const QString &description)
{
    const QStringList words = splitOnSpaces(description);
    return namesNothing(description) && letterCount(description) > 0 &&
           std::none_of(words.cbegin(), words.cend(), [](const QString &w) { return isArticleNumber(w); });
}

bool usableAmount(const ParsedLineItem &row)
{
    return std::isfinite(row.amount) && std::isfinite(row.quantity) && std::isfinite(row.unitPrice);
}

} // namespace

ParsedReceipt ledgerLineItems(const ParsedReceipt &receipt)
{
    ParsedReceipt out = sanitized(receipt);
    QList<ParsedLineItem> kept;
    bool underKeptItem = false;
    for (const ParsedLineItem &row : std::as_const(out.lineItems)) {
        if (row.isNote) {
            // Notes go with the row above them.
            if (underKeptItem && !isFigureRow(row.description) && !isNoItemText(lowercased(row.description)))
                kept.append(row);
            continue;
        }
        // A tax summary's code row is never negative: "PD  -3.80" is a price down.
        underKeptItem = usableAmount(row) &&
                        (isItemDiscount(row.description, row.amount) || !isFigureRow(row.description)) &&
                        !(taxCodeOnly(row.description) && row.amount >= 0);
        if (underKeptItem)
            kept.append(row);
    }
    out.lineItems = kept;
    return out;
}

} // namespace kestova::ReceiptFieldMapper
