#pragma once

#include "kestova/import/ReceiptInterpreter.h"
#include "kestova/model/Invoice.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <cmath>

namespace kestova::test {

// A printed receipt read by the rules and settled as the import does: the
// parse, the invoice's lines ("2 x 9.50 NASI GORENG"), its rate and its total.
struct ReadInvoice {
    ParsedReceipt parse;
    QStringList lines;
    double rate = 0;
    qint64 totalCents = 0;
};

inline ReadInvoice invoiceOfText(const QString &text, const QString &region = QStringLiteral("MY"))
{
    namespace RI = ReceiptInterpreter;
    ReadInvoice out;
    std::optional<ParsedReceipt> parse = RI::quickRuleParse(text, region);
    EXPECT_TRUE(parse);
    if (!parse)
        return out;
    RI::settleParse(*parse, text, region);
    out.parse = *parse;
    const double amount = parse->amount ? RI::round2(*parse->amount) : 0;
    const RI::InvoiceLines lines = RI::invoiceLines(*parse, amount);
    Invoice invoice;
    invoice.items = lines.items;
    invoice.taxRate = lines.taxRate;
    for (const Invoice::LineItem &line : lines.items)
        out.lines.append(QStringLiteral("%1 x %2 %3").arg(line.qty).arg(line.rate, 0, 'f', 2).arg(line.desc));
    out.rate = lines.taxRate;
    out.totalCents = std::llround(invoice.total() * 100);
    return out;
}

} // namespace kestova::test
