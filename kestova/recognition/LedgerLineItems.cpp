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
    const TextPieces words = piecesOf(description);
    return letterCount(description) > 0 && std::all_of(words.cbegin(), words.cend(), [](QStringView w) {
               return letterCount(w) == 0 ? !isArticleNumber(w) : isTaxCode(w) || letterCount(w) == 1;
           });
}

// A row the reader kept whose name is a figure's label only: words that
// name goods too ("BAR", "CARD", "PROMO") were read as items by their place.
bool figureLabelOnly(const QString &description)
{
    return isFigureRow(description) && !readLabel(description).goodsWords;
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
            if (underKeptItem && !figureLabelOnly(row.description) &&
                !isNoItemText(lowercased(row.description)))
                kept.append(row);
            continue;
        }
        // A tax summary's code row is never negative: "PD  -3.80" is a price down.
        underKeptItem = usableAmount(row) &&
                        (isItemDiscount(row.description, row.amount) || !figureLabelOnly(row.description)) &&
                        !(taxCodeOnly(row.description) && row.amount >= 0);
        if (underKeptItem)
            kept.append(row);
    }
    out.lineItems = kept;
    return out;
}

} // namespace kestova::ReceiptFieldMapper
