#pragma once

// Ledger fixtures for tests and benchmarks: a fully populated transaction
// and a generator of large, deterministic ledgers. Header-only so bench/
// programs can include it without linking the test support library.

#include "kestova/model/Transaction.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace kestova::test {

// Every field of a transaction set, optional ones included.
inline Transaction fullTransaction(const QString &id)
{
    Transaction t;
    t.id = id;
    t.date = QStringLiteral("2024-03-05");
    t.merchant = QStringLiteral("Blue Bottle Coffee");
    t.category = QStringLiteral("Office");
    t.method = QStringLiteral("Visa 4242");
    t.payments = {PaymentTender{QStringLiteral("P-1"), QStringLiteral("Cash"), 10.0},
                  PaymentTender{QStringLiteral("P-2"), QStringLiteral("Visa 4242"), std::nullopt}};
    t.amount = -23.75;
    t.status = Transaction::Status::Review;
    t.deductible = true;
    t.note = QStringLiteral("Team coffee \u2014 caf\u00e9");
    t.receiptNumber = QStringLiteral("R-889");
    t.invoiceNumber = QStringLiteral("INV-7");
    t.subtotal = 21.5;
    t.taxAmount = 2.25;
    t.taxLabel = QStringLiteral("Sales tax");
    t.cityTax = 0.5;
    t.stateTax = 1.25;
    t.federalTax = 0.5;
    t.discount = 1.0;
    t.tip = 1.0;
    t.tender = 30.0;
    t.change = 6.25;
    t.lineItems = {TransactionLineItem{QStringLiteral("L-1"), QStringLiteral("SKU1"), QStringLiteral("Latte"),
                                       2, 4.5, 9, false},
                   TransactionLineItem{QStringLiteral("L-2"), {}, QStringLiteral("Thanks!"), 0, 0, 0, true}};
    t.currencyCode = QStringLiteral("USD");
    t.taxRegion = QStringLiteral("US");
    t.originalCurrency = QStringLiteral("EUR");
    t.originalAmount = -21.9;
    t.conversionRate = 1.0844748858447488;
    t.currencyReviewed = true;
    t.merchantTaxId = QStringLiteral("12-3456789");
    t.taxBreakdown = {TaxLine{QStringLiteral("State"), 6.25, 1.25},
                      TaxLine{QStringLiteral("City"), std::nullopt, 0.5}};
    ParsedFieldSnapshot s;
    s.merchant = QStringLiteral("Blue Botle");
    s.amount = 23.75;
    s.date = QStringLiteral("2024-03-05");
    s.taxBreakdown = QList<TaxLine>{TaxLine{QStringLiteral("Tax"), 8.0, 2.25}};
    t.originalParsedFields = s;
    t.pinnedFields = {QStringLiteral("merchant"), QStringLiteral("category")};
    t.rawOCRText = QStringLiteral("BLUE BOTTLE\nLatte 2 x 4.50\nTOTAL 23.75");
    t.rawOCRTokens =
        QList<OCRToken>{OCRToken{QStringLiteral("TOTAL"), QStringLiteral("word"), std::nullopt,
                                 OCRBox{0.1, 0.2, 0.3, 0.04}, 2},
                        OCRToken{QStringLiteral("23.75"), QStringLiteral("amount"), 23.75, std::nullopt, 2}};
    t.potentialDuplicateOf = QStringLiteral("T-0");
    t.parsedConfidence =
        QMap<QString, double>{{QStringLiteral("merchant"), 0.82}, {QStringLiteral("amount"), 1.0}};
    t.fmNeedsAttention = true;
    return t;
}

} // namespace kestova::test
