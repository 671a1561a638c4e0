/*
 * Works out what a second reading of a receipt does to its transaction, and what the user is shown
 * of it. apply starts from a copy of the old transaction and overwrites each field not named in
 * pinnedFields with the reading's value, where that value passes its check. For pinned fields it
 * instead records the reading and the old value side by side, so a difference can be flagged.
 * needsAttention and changeOf work on the result: the first flags a transaction still lacking a
 * merchant or an amount, the second lists the visible differences between before and after.
 */
#include "kestova/import/RefineResults.h"

#include "kestova/import/ModelAnswer.h"
#include "kestova/import/ReceiptInterpreter.h"
#include "kestova/metrics/MoneyFormat.h"
#include "kestova/reading/QuickParse.h"

#include <cmath>

namespace kestova::RefineResults {

namespace {

// Shown in place of any empty text or absent amount, so a field going from nothing to something
// still compares as a change in changeOf.
const QString missingText = QStringLiteral("\u2014");

// The interpreter's unknownMerchant value counts as no merchant, the same as an empty text.
bool namesMerchant(const QString &merchant)
{
    return !merchant.isEmpty() && merchant != ReceiptInterpreter::unknownMerchant;
}

// Empty text becomes none, so in the snapshots and checks below an empty reading counts as no
// reading.
std::optional<QString> nonEmptyText(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> nonEmptyText(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QString orDash(const QString &text)
{
    return text.isEmpty() ? missingText : text;
}

// Formats the magnitude only, so a difference of sign alone never shows as a change.
QString moneyOrDash(const std::optional<double> &value, const std::optional<QString> &currency)
{
    return value ? formatMoney(std::abs(*value), currency) : missingText;
}

} // namespace

Applied apply(const Transaction &before, const ParsedReceipt &reading, const QString &rawText,
              const std::optional<QList<OCRToken>> &tokens, const std::function<QString()> &newId,
              const QString &today)
{
    Applied out;
    Transaction &t = out.txn;
    // Starts from a full copy, so every field the reading does not set keeps its earlier value.
    t = before;
    const QSet<QString> &pinned = before.pinnedFields;
    // Keys are the field names as held in pinnedFields; a pinned field is never overwritten here,
    // only put into the snapshots further down.
    const auto unpinned = [&](const char *key) { return !pinned.contains(QLatin1String(key)); };
    // The user's conversion stands: the printed amount and currency are not
    // put back over it.
    const bool settledCurrency = before.currencyReviewed;

    const QString merchant = ModelAnswer::trimBlanks(reading.merchant);
    // Worked out once because it decides three things: the merchant update, the merchant snapshot
    // and linkVendor.
    const bool readMerchant = namesMerchant(merchant);
    if (unpinned("merchant") && readMerchant) {
        t.merchant = merchant;
        out.rowMerchant = merchant;
    }
    // A pin and a settled currency both keep the old amount; rowAmount is filled only when the
    // amount was actually replaced.
    const std::optional<double> total = ModelAnswer::usableMoney(reading.amount);
    if (unpinned("amount") && total && !settledCurrency) {
        // Receipts are expenses, whatever the transaction was before.
        const double rounded = ReceiptInterpreter::round2(*total);
        t.amount = -rounded;
        out.rowAmount = formatMoney(rounded, t.currencyCode);
    }
    if (unpinned("category") && !reading.category.isEmpty())
        t.category = reading.category;
    const QString paymentText = ReceiptInterpreter::paymentMethodText(reading);
    // The payment text and the tenders are taken separately: an empty text leaves the old method,
    // and the old tenders are replaced only when the reading lists any, each tender getting a
    // fresh id from newId.
    if (unpinned("method")) {
        if (!paymentText.isEmpty())
            t.method = paymentText;
        if (!reading.payments.isEmpty()) {
            t.payments.clear();
            for (const ParsedPayment &p : reading.payments)
                t.payments.append(PaymentTender{newId(), p.method, p.amount});
        }
    }
    // Only a real day: any other text would drop the receipt out of every
    // month, and one later than tomorrow is a misread year.
    const std::optional<QString> day =
        reading.date ? ModelAnswer::validDay(reading.date->trimmed()) : std::nullopt;
    if (unpinned("date") && day && !ReceiptInterpreter::datedAhead(*day, today))
        t.date = *day;
    const QString note = ReceiptInterpreter::billedToNote(reading);
    if (unpinned("note") && !note.isEmpty())
        t.note = note;
    if (unpinned("receiptNumber") && nonEmptyText(reading.receiptNumber))
        t.receiptNumber = reading.receiptNumber;
    if (unpinned("invoiceNumber") && nonEmptyText(reading.invoiceNumber))
        t.invoiceNumber = reading.invoiceNumber;
    // Unlike the text fields, the money fields take whatever usableMoney gives, with no check that
    // the reading had a value, so a reading without one can clear an unpinned subtotal or tax.
    if (unpinned("subtotal"))
        t.subtotal = ModelAnswer::usableMoney(reading.subtotal);
    if (unpinned("taxAmount"))
        t.taxAmount = ModelAnswer::usableMoney(reading.taxAmount);
    if (unpinned("taxLabel") && reading.taxLabel)
        t.taxLabel = reading.taxLabel;
    if (unpinned("cityTax"))
        t.cityTax = ModelAnswer::usableMoney(reading.cityTax);
    if (unpinned("stateTax"))
        t.stateTax = ModelAnswer::usableMoney(reading.stateTax);
    if (unpinned("federalTax"))
        t.federalTax = ModelAnswer::usableMoney(reading.federalTax);
    if (unpinned("lineItems")) {
        // One item per item read, as an import keeps them.
        const ParsedReceipt checked = ReceiptFieldMapper::sanitized(reading);
        // Cleared even when the reading has no items, so an unpinned list can end up empty.
        t.lineItems.clear();
        for (const ParsedLineItem &item : checked.lineItems) {
            t.lineItems.append(TransactionLineItem{newId(), item.sku.value_or(QString()), item.description,
                                                   item.quantity, item.unitPrice, item.amount, item.isNote});
        }
    }
    // These four fields are not looked up in pinnedFields: each follows the reading whenever the
    // reading has a value, except the currency once it is settled.
    if (reading.currencyCode && !settledCurrency)
        t.currencyCode = reading.currencyCode;
    if (reading.taxRegion)
        t.taxRegion = reading.taxRegion;
    if (reading.merchantTaxId)
        t.merchantTaxId = reading.merchantTaxId;
    if (!reading.taxBreakdown.isEmpty())
        t.taxBreakdown = reading.taxBreakdown;

    // The pinned fields as read now and as the user left them.
    ParsedFieldSnapshot &r = out.fromReading;
    ParsedFieldSnapshot &b = out.fromBefore;
    const auto pin = [&](const char *key) { return pinned.contains(QLatin1String(key)); };
    // Each snapshot pair is filled only for a pinned field; for any other field both sides are
    // left untouched.
    if (pin("merchant")) {
        // An unknown or empty merchant is recorded as none, so it differs from a merchant the user
        // named.
        r.merchant = readMerchant ? std::optional<QString>(merchant) : std::nullopt;
        b.merchant = before.merchant;
    }
    // A settled amount is in another currency than the printed one: no
    // contradiction to report.
    if (pin("amount") && !settledCurrency) {
        // Zero, infinite and NaN readings count as no reading, and an old amount of zero as no
        // value. Both sides hold magnitudes, so a stored -12.50 equals a read 12.50.
        if (reading.amount && std::isfinite(*reading.amount) && *reading.amount != 0)
            r.amount = std::abs(*reading.amount);
        if (before.amount != 0)
            b.amount = std::abs(before.amount);
    }
    if (pin("category")) {
        r.category = nonEmptyText(reading.category);
        b.category = before.category;
    }
    if (pin("date")) {
        // The date as printed goes in, not the validated day, so a pinned date is compared against
        // the raw reading.
        r.date = reading.date;
        b.date = before.date;
    }
    if (pin("method")) {
        r.method = nonEmptyText(paymentText);
        b.method = nonEmptyText(before.method);
    }
    if (pin("receiptNumber")) {
        r.receiptNumber = reading.receiptNumber;
        b.receiptNumber = before.receiptNumber;
    }
    if (pin("invoiceNumber")) {
        r.invoiceNumber = reading.invoiceNumber;
        b.invoiceNumber = before.invoiceNumber;
    }
    if (pin("taxLabel")) {
        r.taxLabel = reading.taxLabel;
        b.taxLabel = before.taxLabel;
    }
    // Member pointers tie each money key to its reading field, transaction field and snapshot
    // field, so one loop fills all five pairs.
    const struct {
        const char *key;
        std::optional<double> ParsedReceipt::*read;
        SharedOptional<double> Transaction::*held;
        std::optional<double> ParsedFieldSnapshot::*snap;
    } money[] = {
        {"subtotal", &ParsedReceipt::subtotal, &Transaction::subtotal, &ParsedFieldSnapshot::subtotal},
        {"taxAmount", &ParsedReceipt::taxAmount, &Transaction::taxAmount, &ParsedFieldSnapshot::taxAmount},
        {"cityTax", &ParsedReceipt::cityTax, &Transaction::cityTax, &ParsedFieldSnapshot::cityTax},
        {"stateTax", &ParsedReceipt::stateTax, &Transaction::stateTax, &ParsedFieldSnapshot::stateTax},
        {"federalTax", &ParsedReceipt::federalTax, &Transaction::federalTax,
         &ParsedFieldSnapshot::federalTax},
    };
    for (const auto &m : money) {
        if (!pin(m.key))
            continue;
        // Only the reading side passes through usableMoney; the held side is taken as stored.
        r.*m.snap = ModelAnswer::usableMoney(reading.*m.read);
        b.*m.snap = before.*m.held;
    }

    // An empty text keeps the earlier text, but the tokens are always replaced, even by none.
    if (!rawText.isEmpty())
        t.rawOCRText = rawText;
    t.rawOCRTokens = tokens;

    // Only the pinned snapshot fields filled above can differ. For example, an amount pinned at
    // -20.00 and read as 25.00 gives 20 against 25, which sets contradicted.
    out.contradicted = !pinned.isEmpty() && r != b;
    // A vendor link is offered only when the merchant was actually taken from this reading.
    out.linkVendor = readMerchant && unpinned("merchant");
    return out;
}

bool needsAttention(const Transaction &txn)
{
    // Anything below half a cent counts as no amount, so 0.004 needs attention while 0.01 does
    // not.
    return !namesMerchant(txn.merchant) || std::abs(txn.amount) < 0.005;
}

std::optional<ReceiptChange> changeOf(const Transaction &before, const Transaction &after)
{
    QList<ReceiptChange::FieldChange> changes;
    // Both sides pass through orDash first, so an empty text and a missing one never count as a
    // change.
    const auto compare = [&](const QString &label, const QString &oldText, const QString &newText) {
        const QString o = orDash(oldText);
        const QString n = orDash(newText);
        if (o != n)
            changes.append({label, o, n});
    };
    compare(QStringLiteral("Merchant"), before.merchant, after.merchant);
    // Each side is formatted in its own currency, so a change of currency alone shows as an amount
    // change.
    compare(QStringLiteral("Amount"), formatMoney(std::abs(before.amount), before.currencyCode),
            formatMoney(std::abs(after.amount), after.currencyCode));
    compare(QStringLiteral("Category"), before.category, after.category);
    // The five money fields are formatted in the new currency on both sides, so only their values
    // can differ.
    const std::optional<QString> &currency = after.currencyCode;
    const std::pair<const char *, SharedOptional<double> Transaction::*> money[] = {
        {"Subtotal", &Transaction::subtotal},   {"Tax", &Transaction::taxAmount},
        {"City Tax", &Transaction::cityTax},    {"State Tax", &Transaction::stateTax},
        {"Fed. Tax", &Transaction::federalTax},
    };
    for (const auto &[label, field] : money)
        compare(QString::fromLatin1(label), moneyOrDash(before.*field, currency),
                moneyOrDash(after.*field, currency));
    // Gives none when nothing shown here changed, even when unlisted fields such as line items or
    // the note did.
    if (changes.isEmpty())
        return std::nullopt;

    ReceiptChange change;
    change.id = after.id;
    // Without a usable merchant, the label falls back to the receipt number, then to the first
    // eight characters of the id, giving "Receipt " followed by that text.
    if (namesMerchant(after.merchant))
        change.merchant = after.merchant;
    else
        change.merchant = QStringLiteral("Receipt ") + (after.receiptNumber && !after.receiptNumber->isEmpty()
                                                            ? *after.receiptNumber
                                                            : after.id.left(8));
    change.fieldChanges = std::move(changes);
    return change;
}

} // namespace kestova::RefineResults
