#include "kestova/reading/QuickParse.h"

#include "kestova/reading/BillFigures.h"
#include "kestova/reading/CategoryHint.h"
#include "kestova/reading/DocumentDate.h"
#include "kestova/reading/ExtractedMerchant.h"
#include "kestova/reading/MappedContact.h"
#include "kestova/reading/MappedFinancials.h"
#include "kestova/reading/MappedIDs.h"
#include "kestova/reading/OCRTextCleanup.h"
#include "kestova/reading/PaymentMethod.h"
#include "kestova/reading/PrintedTaxTable.h"
#include "kestova/reading/ReceiptSums.h"
#include "kestova/reading/RegexPattern.h"
#include "kestova/reading/RegionalTables.h"
#include "kestova/reading/SplitPayments.h"
#include "kestova/reading/TaxParts.h"
#include "kestova/reading/TextNormalizers.h"
#include "kestova/reading/items/ItemBlock.h"
#include "kestova/reading/items/LineItems.h"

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

// An amount marked as a credit: "12.50 CR", "12,50Cr".
bool creditMarked(const QString &line)
{
    static const RegexPattern credit(uR"re(\d\s?(?:CR|Cr|cr)\.?\s*$)re"_s);
    return credit.matches(line);
}

// The total's line prints money given back ("TOTAL REFUND", "-12.50",
// "12.50-", "12.50 CR"); a label whose amount stands on a line of its own
// below it is read with that line.
bool refundTotal(const QStringList &lines, qint64 lineIndex)
{
    if (lineIndex < 0 || lineIndex >= lines.size())
        return false;
    if (printedAsRefund(lines.at(lineIndex)) || creditMarked(lines.at(lineIndex)))
        return true;
    if (digitCount(lines.at(lineIndex)) > 0)
        return false;
    for (qint64 j = lineIndex + 1; j < lines.size() && j <= lineIndex + 3; ++j) {
        if (digitCount(lines.at(j)) > 0)
            return printedAsRefund(lines.at(j)) || creditMarked(lines.at(j));
    }
    return false;
}

// The words a charge's line prints before its first number ("Municipality
// Fee 7%   7.00" is "Municipality Fee").
QString chargeLabel(const QString &line)
{
    qsizetype end = 0;
    while (end < line.size() && !line.at(end).isDigit())
        ++end;
    QString label = trimmedSpaces(QStringView(line).left(end));
    while (!label.isEmpty() && !label.back().isLetterOrNumber() && label.back() != u')')
        label.chop(1);
    return trimmedSpaces(label);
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
    std::optional<qint64> totalLine = fin.total.lineIndex;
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
            totalLine.reset();
        }
    }

    // The figures settled on one reading of the total and the subtotal.
    struct Settled {
        std::optional<double> total;
        std::optional<double> subtotal;
        std::optional<double> tax;
        QList<TaxLine> breakdown;
        std::optional<QString> taxLabel;
        BillFigures bill;
        bool adjusted = false;
    };
    const auto settle = [&](const SumsReading &reading, double otherCharges) {
        Settled out;
        out.total = reading.total;
        out.breakdown = breakdown;
        out.taxLabel = taxLabel;
        // A service charge stands between the subtotal and the tax, and a
        // rounding between the figures and the amount paid: the figures are
        // settled on the subtotal with the charge and on the total before its
        // rounding, and a tax printed beside them stands when they add up to
        // within a rounding.
        out.bill = billFigures(lines, style, out.total);
        const double charge = out.bill.serviceCharge.value_or(0) + otherCharges;
        const double rounding = out.bill.rounding.value_or(0);
        const std::optional<double> chargedSubtotal =
            reading.subtotal ? std::optional<double>(roundedToCents(*reading.subtotal + charge))
                             : std::nullopt;
        const std::optional<double> unrounded =
            out.total ? std::optional<double>(roundedToCents(*out.total - rounding)) : std::nullopt;
        ReconciledTotals rec = reconcile(unrounded, chargedSubtotal, taxToReconcile);
        if ((charge > 0 || rounding != 0) && unrounded && chargedSubtotal && taxToReconcile &&
            std::abs(*chargedSubtotal + *taxToReconcile - *unrounded) <= 0.05) {
            rec = ReconciledTotals{unrounded, chargedSubtotal, taxToReconcile, false};
        }
        out.subtotal = rec.subtotal && charge > 0
                           ? std::optional<double>(roundedToCents(*rec.subtotal - charge))
                           : rec.subtotal;
        out.tax = rec.tax;
        out.adjusted = rec.adjusted;
        if (rec.adjusted)
            out.breakdown.clear();

        // Prices that include the tax: derive the net amount and the tax from the total.
        const auto profile = taxProfiles().constFind(region);
        if (profile != taxProfiles().cend() && profile->isTaxInclusive && out.total && !out.subtotal) {
            bool derived = false;
            if (out.tax && *out.tax > 0.005 && *out.tax < *out.total) {
                out.subtotal = roundedToCents(*out.total - *out.tax);
                derived = true;
            } else if (profile->standardRatePercent > 0) {
                const double r = profile->standardRatePercent;
                out.subtotal = roundedToCents(*out.total / (1 + r / 100));
                out.tax = roundedToCents(*out.total - *out.subtotal);
                if (out.breakdown.isEmpty()) {
                    TaxLine line;
                    line.label = profile->label;
                    line.ratePercent = r;
                    line.amount = *out.tax;
                    out.breakdown.append(line);
                }
                derived = true;
            }
            if (derived && !out.taxLabel) {
                out.taxLabel = profile->label;
            }
        }
        return out;
    };
    const auto itemSumsOf = [](const Settled &settled, double otherCharges) {
        ItemSums sums;
        sums.subtotal = settled.subtotal;
        sums.total = settled.total;
        sums.tax = settled.tax;
        sums.serviceCharge = settled.bill.serviceCharge;
        if (otherCharges > 0)
            sums.serviceCharge = roundedToCents(sums.serviceCharge.value_or(0) + otherCharges);
        return sums;
    };

    // The labels' reading first; then the reading the receipt's own sums
    // bear out, which takes its place only by keeping more of them.
    const SumsReading labelled{total, totalLine, fin.subtotal.value, fin.subtotal.lineIndex, false, false};
    Settled settled = settle(labelled, 0);
    ItemBlockReading items = readItemBlock(lines, itemSumsOf(settled, 0), hints.itemTrace);
    std::optional<double> rows;
    for (const ParsedLineItem &row : items.rows) {
        if (!row.isNote)
            rows = rows.value_or(0) + row.amount;
    }
    if (rows)
        rows = roundedToCents(*rows);
    // The printed tax table is one more of the receipt's own sums.
    const std::optional<SumsTaxes> printedTaxes =
        tableTax ? std::optional<SumsTaxes>(SumsTaxes{*table.tax, table.net, table.gross}) : std::nullopt;
    const SumsChoice choice = chooseReading(labelled, fin.figures, rows, printedTaxes);
    // The charges the sums took in besides the service charge the bill
    // figures read.
    QList<ParsedReceipt::Charge> charges;
    double otherCharges = 0;
    {
        bool serviceSeen = false;
        for (const SumsFigure &f : choice.charges) {
            if (!serviceSeen && settled.bill.serviceCharge &&
                std::abs(*settled.bill.serviceCharge - f.value) < 0.005) {
                serviceSeen = true;
                continue;
            }
            charges.append({chargeLabel(lines.at(f.line)), f.value});
            otherCharges += f.value;
        }
    }
    // A total printed above the total the sums chose is its base; it is the
    // subtotal only where no tax was read that it may hold.
    SumsReading chosen = choice.reading;
    if (chosen.baseIsTotal && (taxToReconcile || fin.tax.value)) {
        chosen.subtotal.reset();
        chosen.subtotalLine.reset();
    }
    if (chosen != labelled || otherCharges > 0) {
        settled = settle(chosen, otherCharges);
    }
    if (chosen != labelled || otherCharges > 0) {
        items = readItemBlock(lines, itemSumsOf(settled, otherCharges), hints.itemTrace);
    }
    total = settled.total;
    totalLine = chosen.totalLine;
    const std::optional<qint64> subtotalLine = chosen.subtotalLine;
    const std::optional<double> subtotalRead = chosen.subtotal;
    std::optional<double> subtotal = settled.subtotal;
    std::optional<double> tax = settled.tax;
    QList<TaxLine> settledBreakdown = settled.breakdown;
    const BillFigures &bill = settled.bill;

    ParsedReceipt out;
    if (!settled.adjusted) {
        out.cityTax = parts.city;
        out.stateTax = parts.state;
        out.federalTax = parts.federal;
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
    out.taxLabel = settled.taxLabel;
    out.taxRegion = region;
    out.currencyCode = currencyCode(region);
    out.merchantTaxId = merchantTaxId(lines, region);
    out.taxBreakdown = settledBreakdown;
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
    out.lineItems = items.rows;
    out.serviceCharge = bill.serviceCharge;
    out.charges = charges;
    if (bill.rounding && std::abs(*bill.rounding) >= 0.005)
        out.rounding = bill.rounding;
    else if (choice.rounding)
        out.rounding = choice.rounding->negative ? -choice.rounding->value : choice.rounding->value;
    out.taxRate = tableTax && !table.breakdown.isEmpty() ? table.rate : bill.printedRate;
    // A discount the bill takes off below its subtotal and above its total.
    if (subtotalLine) {
        for (const BillFigures::Discount &d : bill.discounts) {
            if (d.line > *subtotalLine && (!totalLine || d.line < *totalLine)) {
                out.discount = d.amount;
                break;
            }
        }
    }
    out.taxIncluded = bill.taxIncluded;
    out.subtotalPrinted =
        subtotal && subtotalRead && subtotalLine && std::abs(*subtotal - *subtotalRead) < 0.005;
    // Money given back: the total keeps its minus, and so do the subtotal
    // and the taxes that make it up.
    if (total && totalLine && refundTotal(lines, *totalLine)) {
        out.amount = -*total;
        for (std::optional<double> *figure :
             {&out.subtotal, &out.taxAmount, &out.cityTax, &out.stateTax, &out.federalTax}) {
            if (*figure)
                **figure = -std::abs(**figure);
        }
        for (TaxLine &line : out.taxBreakdown)
            line.amount = -std::abs(line.amount);
    }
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
    // A refund's figures are all negative: they are compared by their size.
    if (receipt.taxAmount) {
        for (std::optional<double> *part : {&out.stateTax, &out.cityTax, &out.federalTax}) {
            if (*part && std::abs(**part) > std::abs(*receipt.taxAmount) + 0.005) {
                part->reset();
            }
        }
    }
    if (out.amount && out.subtotal && std::abs(*out.subtotal) > std::abs(*out.amount) + 0.005) {
        out.subtotal.reset();
    }
    for (std::optional<double> *value : {&out.taxAmount, &out.cityTax, &out.stateTax, &out.federalTax}) {
        if (!*value) {
            continue;
        }
        if ((out.amount && std::abs(**value) >= std::abs(*out.amount) - 0.005) ||
            (out.subtotal && std::abs(**value) >= std::abs(*out.subtotal) - 0.005)) {
            value->reset();
        }
    }
    return out;
}

} // namespace kestova::ReceiptFieldMapper
