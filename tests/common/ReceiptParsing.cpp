/*
 * Runs receipt text through the same steps the import uses and hands back results that tests can
 * compare directly. parsedReceipt calls the quick parse with empty hints. invoiceOfText and
 * bookedReceipt first pass the text through settledOrNone, which runs the rule parse and then
 * settles it; they then build either invoice lines or full records from the settled parse. When
 * the rules cannot read the text, a failed expectation is recorded and the returned struct keeps
 * its default members.
 */
#include "common/ReceiptParsing.h"

#include "kestova/import/ReceiptInterpreter.h"
#include "kestova/reading/QuickParse.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestova::test {

namespace RI = ReceiptInterpreter;

ParsedReceipt parsedReceipt(const QString &text, const QString &region)
{
    return ReceiptFieldMapper::quickParse(text, ReceiptFieldMapper::ParseHints::empty(), region);
}

namespace {

// None when the rules could not read the text (which fails the test).
std::optional<ParsedReceipt> settledOrNone(const QString &text, const QString &region)
{
    std::optional<ParsedReceipt> parse = RI::quickRuleParse(text, region);
    EXPECT_TRUE(parse) << qPrintable(text);
    // Settling runs only on a parse the rules produced.
    if (parse)
        RI::settleParse(*parse, text, region);
    return parse;
}

} // namespace

QStringList invoiceLineTexts(const QList<Invoice::LineItem> &items)
{
    QStringList out;
    for (const Invoice::LineItem &line : items)
        out.append(QStringLiteral("%1 x %2 %3").arg(line.qty).arg(line.rate, 0, 'f', 2).arg(line.desc));
    return out;
}

ReadInvoice invoiceOfText(const QString &text, const QString &region)
{
    ReadInvoice out;
    const std::optional<ParsedReceipt> parse = settledOrNone(text, region);
    if (!parse)
        return out;
    out.parse = *parse;
    // A missing amount is passed as zero; a present one is first rounded to two decimals.
    const double amount = out.parse.amount ? RI::round2(*out.parse.amount) : 0;
    const RI::InvoiceLines lines = RI::invoiceLines(out.parse, amount);
    Invoice invoice;
    invoice.items = lines.items;
    invoice.taxRate = lines.taxRate;
    out.lines = invoiceLineTexts(lines.items);
    out.rate = lines.taxRate;
    // The total is compared in whole cents, rounded to the nearest, so a computed 19.999999
    // becomes 2000.
    out.totalCents = std::llround(invoice.total() * 100);
    return out;
}

BookedReceipt bookedReceipt(const QString &text, const QString &region)
{
    BookedReceipt out;
    const std::optional<ParsedReceipt> parse = settledOrNone(text, region);
    if (!parse)
        return out;
    out.parse = *parse;
    RI::RecordInputs in;
    // Fixed ids, a fixed fallback number and a fixed date make the records the same on every run,
    // so tests can compare them exactly.
    in.txId = QStringLiteral("tx-1");
    in.invoiceId = QStringLiteral("inv-1");
    in.invoiceNumberFallback = QStringLiteral("OCR-1000");
    in.today = QStringLiteral("2024-05-01");
    in.rawText = text;
    const RI::ReceiptRecords records = RI::buildRecords(out.parse, in);
    out.txn = records.txn;
    out.invoice = records.invoice;
    // When the records carry no invoice, the lines stay empty.
    if (out.invoice)
        out.lines = invoiceLineTexts(out.invoice->items);
    return out;
}

} // namespace kestova::test
