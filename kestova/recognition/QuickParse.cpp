#include "kestova/recognition/QuickParse.h"

#include "kestova/recognition/BillFigures.h"
#include "kestova/recognition/CategoryHint.h"
#include "kestova/recognition/DocumentDate.h"
#include "kestova/recognition/ExtractedMerchant.h"
#include "kestova/recognition/LineItems.h"
#include "kestova/recognition/MappedContact.h"
#include "kestova/recognition/MappedFinancials.h"
#include "kestova/recognition/MappedIDs.h"
#include "kestova/recognition/OCRTextCleanup.h"
#include "kestova/recognition/PaymentMethod.h"
#include "kestova/recognition/PrintedTaxTable.h"
#include "kestova/recognition/RegionalTables.h"
#include "kestova/recognition/SplitPayments.h"
#include "kestova/recognition/TaxParts.h"
#include "kestova/recognition/TextNormalizers.h"

#include <QSet>

#include <cmath>

using namespace Qt::StringLiterals;

namespace kestova::ReceiptFieldMapper {

namespace {

// The extractor's own confidence when the settled value is still its value;
// 0.75 when settling changed it.
double settledConfidence(const FieldResult &extracted, double settled)
{
    if (extracted.value && std::abs(*extracted.value - settled) < 0.005) {
        return extracted.confidence;
    }
    return 0.75;
}

// The total's line prints money given back ("TOTAL REFUND", "-12.50",
// "12.50-"); a label whose amount stands on a line of its own below it is
// read with that line.
bool refundTotal(const QStringList &lines, qint64 lineIndex)
{
    if (lineIndex < 0 || lineIndex >= lines.size())
        return false;
    if (printedAsRefund(lines.at(lineIndex)))
        return true;
    if (digitCount(lines.at(lineIndex)) > 0)
        return false;
    for (qint64 j = lineIndex + 1; j < lines.size() && j <= lineIndex + 3; ++j) {
        if (digitCount(lines.at(j)) > 0)
            return printedAsRefund(lines.at(j));
    }
    return false;
}

} // namespace

ParsedReceipt quickParse(const QString &text, const ParseHints &hints, const QString &region)
{
    const QStringList lines = normalizedLines(text);
    // How the receipt writes its money, read once for every figure reader.
    const NumberStyle style = numberStyleOf(lines);
    const MappedFinancials fin = mapFinancials(lines, region, style);
    const ExtractedMerchant named = extractMerchant(lines);
    const MappedIDs ids = mapIDs(lines);
    const TextResult date = mapDate(lines, region);
    const TextResult method = mapPaymentMethod(lines);
    const QString merchant = trimOCRField(named.name.value_or(u"Unknown Merchant"_s));
    const MappedContact contact = contactDetails(lines);
    const std::optional<CardInfo> card = mapCard(lines);
    const QList<ParsedPayment> payments = mapTenders(lines);
    const TaxParts parts = taxParts(lines, fin.tax.value, style);

    // The tax as printed: the sum of the tax table's tax column, of the tax
    // lines at their rates, or of several tax lines; a rate is no amount, and
    // a figure without the tax ("ex VAT") no tax.
    const PrintedTaxTable table = printedTaxTable(lines, style, fin.total.value, region);
    const std::optional<double> taxToReconcile =
        taxAsPrinted(table, parts.tax, fin.subtotal.value, fin.total.value);
    const bool tableTax = table.tax && taxToReconcile == table.tax;
    QList<TaxLine> breakdown = tableTax ? table.breakdown : QList<TaxLine>{};
    // Made whole at once: assigned into an empty optional, the optimiser
    // (GCC 12 at -O3 with sanitizers) takes the empty payload for one read.
    std::optional<QString> taxLabel = parts.label               ? parts.label
                                      : tableTax && table.label ? table.label
                                      : taxToReconcile          ? std::make_optional(u"Tax"_s)
                                                                : std::nullopt;
    std::optional<double> total = fin.total.value;
    if (payments.size() >= 2 && std::all_of(payments.cbegin(), payments.cend(), [](const ParsedPayment &p) {
            return p.amount && *p.amount > 0;
        })) {
        double sum = 0;
        for (const ParsedPayment &p : payments) {
            sum += *p.amount;
        }
        sum = roundedToCents(sum);
        if (!total || std::abs(*total - sum) >= 0.01) {
            total = sum;
        }
    }
    // A service charge stands between the subtotal and the tax, and a
    // rounding between the figures and the amount paid: the figures are
    // settled on the subtotal with the charge and on the total before its
    // rounding, and a tax printed beside them stands when they add up to
    // within a rounding.
    const BillFigures bill = billFigures(lines, style, total);
    const std::optional<double> serviceCharge = bill.serviceCharge;
    const double charge = serviceCharge.value_or(0);
    const double rounding = bill.rounding.value_or(0);
    const std::optional<double> chargedSubtotal =
        fin.subtotal.value ? std::optional<double>(roundedToCents(*fin.subtotal.value + charge))
                           : std::nullopt;
    const std::optional<double> unrounded =
        total ? std::optional<double>(roundedToCents(*total - rounding)) : std::nullopt;
    ReconciledTotals rec = reconcile(unrounded, chargedSubtotal, taxToReconcile);
    if ((charge > 0 || rounding != 0) && unrounded && chargedSubtotal && taxToReconcile &&
        std::abs(*chargedSubtotal + *taxToReconcile - *unrounded) <= 0.05) {
        rec = ReconciledTotals{unrounded, chargedSubtotal, taxToReconcile, false};
    }
    std::optional<double> subtotal = rec.subtotal && charge > 0
                                         ? std::optional<double>(roundedToCents(*rec.subtotal - charge))
                                         : rec.subtotal;
    std::optional<double> tax = rec.tax;

    ParsedReceipt out;
    if (rec.adjusted) {
        breakdown.clear();
    } else {
        out.cityTax = parts.city;
        out.stateTax = parts.state;
        out.federalTax = parts.federal;
    }

    // Prices that include the tax: derive the net amount and the tax from the total.
    const auto profile = taxProfiles().constFind(region);
    if (profile != taxProfiles().cend() && profile->isTaxInclusive && total && !subtotal) {
        bool derived = false;
        if (tax && *tax > 0.005 && *tax < *total) {
            subtotal = roundedToCents(*total - *tax);
            derived = true;
        } else if (profile->standardRatePercent > 0) {
            const double r = profile->standardRatePercent;
            subtotal = roundedToCents(*total / (1 + r / 100));
            tax = roundedToCents(*total - *subtotal);
            if (breakdown.isEmpty()) {
                TaxLine line;
                line.label = profile->label;
                line.ratePercent = r;
                line.amount = *tax;
                breakdown.append(line);
            }
            derived = true;
        }
        if (derived && !taxLabel) {
            taxLabel = profile->label;
        }
    }

    out.documentType = u"receipt"_s;
    out.merchant = merchant;
    out.merchantAddress = contact.address;
    out.merchantPhone = contact.phone;
    out.merchantEmail = contact.email;
    out.merchantWebsite = contact.website;
    out.documentNotes = contact.notes;
    out.billedToName = contact.billedToName;
    out.billedToOrg = contact.billedToOrg;
    out.invoiceNumber = ids.invoice.value;
    out.receiptNumber = ids.receipt.value;
    out.amount = total;
    out.subtotal = subtotal;
    out.taxAmount = tax;
    out.taxLabel = taxLabel;
    out.taxRegion = region;
    out.currencyCode = currencyCode(region);
    out.merchantTaxId = merchantTaxId(lines, region);
    out.taxBreakdown = breakdown;
    out.date = date.value;
    out.paymentMethod = method.value;
    if (card) {
        out.cardType = card->brand;
        out.cardLastFour = card->lastFour;
    }
    out.payments = payments;

    if (total) {
        out.fieldConfidence.insert(u"amount"_s, settledConfidence(fin.total, *total));
    }
    if (subtotal) {
        out.fieldConfidence.insert(u"subtotal"_s, settledConfidence(fin.subtotal, *subtotal));
    }
    if (tax) {
        out.fieldConfidence.insert(u"taxAmount"_s, settledConfidence(fin.tax, *tax));
    }
    if (named.name) {
        out.fieldConfidence.insert(u"merchant"_s, std::min(named.score / 5.0, 1.0));
    }
    if (date.value) {
        out.fieldConfidence.insert(u"date"_s, date.confidence);
    }
    if (ids.invoice.value) {
        out.fieldConfidence.insert(u"invoiceNumber"_s, ids.invoice.confidence);
    }
    if (ids.receipt.value) {
        out.fieldConfidence.insert(u"receiptNumber"_s, ids.receipt.confidence);
    }
    if (method.value) {
        out.fieldConfidence.insert(u"paymentMethod"_s, method.confidence);
    }

    out.category = categoryHint(merchant, lines);
    ItemSums sums;
    sums.subtotal = subtotal;
    sums.total = total;
    sums.tax = tax;
    sums.serviceCharge = serviceCharge;
    out.lineItems = readItemBlock(lines, sums, hints.itemTrace).rows;
    out.serviceCharge = serviceCharge;
    out.taxRate = tableTax && !table.breakdown.isEmpty() ? table.rate : bill.printedRate;
    // A discount the bill takes off below its subtotal and above its total.
    if (fin.subtotal.lineIndex) {
        for (const BillFigures::Discount &d : bill.discounts) {
            if (d.line > *fin.subtotal.lineIndex && (!fin.total.lineIndex || d.line < *fin.total.lineIndex)) {
                out.discount = d.amount;
                break;
            }
        }
    }
    out.taxIncluded = bill.taxIncluded;
    out.subtotalPrinted = subtotal && fin.subtotal.value && std::abs(*subtotal - *fin.subtotal.value) < 0.005;
    // Money given back: the total keeps its minus.
    if (total && fin.total.lineIndex && refundTotal(lines, *fin.total.lineIndex))
        out.amount = -*total;
    return out;
}

ParsedReceipt sanitized(const ParsedReceipt &receipt)
{
    ParsedReceipt out = receipt;
    QSet<QString> itemKeys;
    for (const ParsedLineItem &item : receipt.lineItems) {
        if (!item.isNote) {
            const QString key = alphanumericLowercased(item.description);
            if (graphemeCount(key) >= 3) {
                itemKeys.insert(key);
            }
        }
    }
    if (!out.merchant.isEmpty() && itemKeys.contains(alphanumericLowercased(out.merchant))) {
        out.merchant.clear();
    }
    if (out.paymentMethod && itemKeys.contains(alphanumericLowercased(*out.paymentMethod))) {
        out.paymentMethod.reset();
    }
    if (receipt.taxAmount) {
        for (std::optional<double> *part : {&out.stateTax, &out.cityTax, &out.federalTax}) {
            if (*part && **part > *receipt.taxAmount + 0.005) {
                part->reset();
            }
        }
    }
    if (out.amount && out.subtotal && *out.subtotal > *out.amount + 0.005) {
        out.subtotal.reset();
    }
    for (std::optional<double> *value : {&out.taxAmount, &out.cityTax, &out.stateTax, &out.federalTax}) {
        if (!*value) {
            continue;
        }
        if ((out.amount && **value >= *out.amount - 0.005) ||
            (out.subtotal && **value >= *out.subtotal - 0.005)) {
            value->reset();
        }
    }
    return out;
}

} // namespace kestova::ReceiptFieldMapper
