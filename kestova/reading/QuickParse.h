#pragma once

#include "kestova/services/ParsedReceipt.h"

#include <QString>

namespace kestova::ReceiptFieldMapper {

struct ItemTrace;

// Hints a caller may give the quick parse. The application passes the shared
// empty value; no rule reads them. A diagnostic run may ask for the item
// reader's record of why each line became what it did.
struct ParseHints {
    ItemTrace *itemTrace = nullptr;

    static const ParseHints &empty()
    {
        static const ParseHints hints;
        return hints;
    }
};

// The recognised text of one receipt read into a parse result by rules alone:
// clean lines, every extractor once, money fields settled against each other,
// and a confidence for each field the rules could judge. Pure; never fails.
ParsedReceipt quickParse(const QString &text, const ParseHints &hints, const QString &region);

// A copy without values that cannot be right: a merchant or payment method that
// is one of the items, tax parts above the tax, a subtotal above the total, tax
// amounts as large as the total or subtotal. Only ever empties fields.
ParsedReceipt sanitized(const ParsedReceipt &receipt);

} // namespace kestova::ReceiptFieldMapper
