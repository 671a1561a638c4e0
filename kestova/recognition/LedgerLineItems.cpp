#include "kestova/recognition/LedgerLineItems.h"

#include "kestova/recognition/QuickParse.h"
#include "kestova/recognition/RegexPattern.h"
#include "kestova/recognition/TextNormalizers.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace kestova::ReceiptFieldMapper {

namespace {

// Words that only ever label a receipt's figures. Tax names of the regions
// the parser knows, with their abbreviations.
const RegexPattern &figureWordsRegex()
{
    static const RegexPattern pattern(
        uR"re(\b(?:sub\s*-?\s*total|total|totals|amount\s+due|balance\s+due|balance|rounding|round(?:ing)?\s*adj\w*|rnd\s*adj\w*|change|tender|tendered|cash|paid|payment|gst|vat|sst|hst|pst|qst|tax|taxes|taxable|iva|tva|mwst|ust|btw|cgst|sgst|igst|cess|discount|savings)\b)re"_s,
        RegexPattern::Case::Insensitive);
    return pattern;
}

// A rate as a tax summary prints it: "@ 6%", "(@6 %)".
const RegexPattern &ratePrintRegex()
{
    static const RegexPattern pattern(uR"re(@\s*\d{1,2}(?:[.,]\d{1,3})?\s*%)re"_s,
                                      RegexPattern::Case::Sensitive);
    return pattern;
}

bool usableAmount(const ParsedLineItem &row)
{
    return std::isfinite(row.amount) && std::isfinite(row.quantity) && std::isfinite(row.unitPrice) &&
           row.amount >= 0;
}

} // namespace

bool isFigureRow(const QString &description)
{
    if (figureWordsRegex().matches(description) || ratePrintRegex().matches(description))
        return true;
    // A percentage beside no more than a short code ("SR 6%", "T1 8.25 %")
    // is a tax line; an item names itself ("Milk 2%").
    return description.contains(u'%') && letterCount(description) <= 3;
}

bool itemsMatch(double itemSum, qsizetype count, double target)
{
    return std::abs(itemSum - target) <= 0.01 * double(count) + 1e-6;
}

ParsedReceipt ledgerLineItems(const ParsedReceipt &receipt)
{
    ParsedReceipt out = sanitized(receipt);
    QList<ParsedLineItem> kept;
    bool underKeptItem = false;
    double sum = 0;
    qsizetype count = 0;
    for (const ParsedLineItem &row : std::as_const(out.lineItems)) {
        if (row.isNote) {
            if (underKeptItem)
                kept.append(row);
            continue;
        }
        underKeptItem = usableAmount(row) && !isFigureRow(row.description);
        if (!underKeptItem)
            continue;
        kept.append(row);
        sum += row.amount;
        ++count;
    }

    bool agrees = false;
    const double discount = out.discount && std::isfinite(*out.discount) ? std::abs(*out.discount) : 0.0;
    for (const std::optional<double> &target : {out.subtotal, out.amount}) {
        if (!target || !std::isfinite(*target) || *target <= 0)
            continue;
        if (itemsMatch(sum, count, *target) || (discount > 0 && itemsMatch(sum - discount, count, *target)))
            agrees = true;
    }
    // Without a total nothing says the items are all there, nor what an
    // invoice of them should come to.
    if (!out.amount || *out.amount <= 0 || count == 0 || !agrees)
        kept.clear();
    out.lineItems = kept;
    return out;
}

} // namespace kestova::ReceiptFieldMapper
