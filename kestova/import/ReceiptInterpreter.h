#pragma once

#include "kestova/model/Invoice.h"
#include "kestova/model/Transaction.h"
#include "kestova/services/ParsedReceipt.h"

#include <nelka/NelkaFieldValue.h>

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

// The pure half of the import: what a receipt's recognised text means for the
// ledger, decided without touching it. The store applies the results.
namespace kestova::ReceiptInterpreter {

inline const QString unknownMerchant = QStringLiteral("Unknown Merchant");

// Halves away from zero, to cents.
double round2(double value);

// The rule parser's reading of a text with its money fields completed; none
// for an empty text.
std::optional<ParsedReceipt> quickRuleParse(const QString &text, const QString &region);

// Fills one missing figure of amount, subtotal and tax from the other two
// when the result is plausible (tax at most half the subtotal).
void reconcileParsedTotals(ParsedReceipt &parse);

// The currency a receipt is printed in when it is not the home region's; none
// when the home symbol is printed or no known symbol stands beside an amount.
std::optional<QString> detectPrintedCurrency(const QString &text, const QString &region);

// "Visa + Cash", "VISA ····1234" or the parsed method; "" when none.
QString paymentMethodText(const ParsedReceipt &parse);

// Notes and billed-to party, joined with " · "; "" when neither.
QString billedToNote(const ParsedReceipt &parse);

// Values the user confirmed for exactly this receipt text, set on the parse;
// the pinned keys of the fields set.
QSet<QString> applyRealLabels(ParsedReceipt &parse, const QHash<QString, nelka::NelkaFieldValue> &labels);

// The merchant's remembered card details, set where a real label did not
// already; the pinned keys of the fields set.
QSet<QString> applyConfirmedVendorFields(ParsedReceipt &parse, const QString &merchant,
                                         const QHash<QString, nelka::NelkaFieldValue> &memory,
                                         const QSet<QString> &excluding);

// The key merchant categories are taught under: lower-cased words joined by
// single spaces.
QString merchantCategoryKey(const QString &merchant);

// Currency, totals, tax-inclusive back-calculation and the line-item
// clean-up: steps that depend only on the parse, the text and the home region.
// The printed currency when one was found.
std::optional<QString> settleParse(ParsedReceipt &parse, const QString &rawText, const QString &homeRegion);

// The lines and tax rate of the invoice made from a receipt's items: one line
// per item (and note) with its quantity and unit price as printed. The rate
// is the one the receipt prints, else its tax over its subtotal, taken as the
// region's rate or the plainest rate of at most two decimals that gives the
// tax to the cent. Prices that already hold the tax (the items come to the
// amount on their own) get no tax on top. What the items leave of `amount`
// unexplained stands on one line of its own: "Rounding" up to five cents,
// else "Adjustment". Items only when `amount` is 0.
struct InvoiceLines {
    QList<Invoice::LineItem> items;
    double taxRate = 0;
};
InvoiceLines invoiceLines(const ParsedReceipt &parse, double amount);

// Whether `day` lies later than tomorrow of `today` (day keys): a receipt is
// never dated that far ahead, so such a date is a misread one (a year read
// as 2078), not the receipt's. A day ahead allows for the time zones.
bool datedAhead(const QString &day, const QString &today);

// The new receipt's records as the rule stage first writes them.
struct ReceiptRecords {
    Transaction txn;
    std::optional<Invoice> invoice;
};

struct RecordInputs {
    QString txId;
    QString invoiceId; // used only when the parse has line items
    QString invoiceNumberFallback;
    QString today; // day key
    QString rawText;
    std::optional<QList<OCRToken>> tokens;
    QSet<QString> pinned;
    std::optional<QString> printedCurrency;
};

// The transaction in "Processing" (and the invoice of an itemised receipt,
// marked as the purchase of that transaction) built from a settled parse
// whose merchant name is final. A date later than tomorrow is not taken:
// the transaction and its invoice are dated today and the date is marked
// for the user's review.
ReceiptRecords buildRecords(const ParsedReceipt &parse, const RecordInputs &in);

} // namespace kestova::ReceiptInterpreter
