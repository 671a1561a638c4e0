#pragma once

#include "kestova/model/Invoice.h"
#include "kestova/model/Transaction.h"
#include "kestova/services/ParsedReceipt.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kestova::test {

// A receipt's text read by the rules alone, as the quick parse reads it.
ParsedReceipt parsedReceipt(const QString &text, const QString &region = QStringLiteral("MY"));

// An invoice's lines as the tests compare them: "2 x 9.50 NASI GORENG".
QStringList invoiceLineTexts(const QList<Invoice::LineItem> &items);

// The text read by the rules and settled as the import does (a text the
// rules cannot read fails the test), with the invoice lines the import makes
// of it, their rate and their total.
struct ReadInvoice {
    ParsedReceipt parse;
    QStringList lines;
    double rate = 0;
    qint64 totalCents = 0;
};
ReadInvoice invoiceOfText(const QString &text, const QString &region = QStringLiteral("MY"));

// The settled receipt with the transaction and the invoice the import books
// from it.
struct BookedReceipt {
    ParsedReceipt parse;
    Transaction txn;
    std::optional<Invoice> invoice;
    QStringList lines; // the invoice's lines, as invoiceLineTexts gives them
};
BookedReceipt bookedReceipt(const QString &text, const QString &region = QStringLiteral("MY"));

} // namespace kestova::test
