/*
 * Builds AppData and Transaction values for tests and benchmarks. fullTransaction() fills every
 * field with fixed values. generateLedger() creates vendors first, then transactions that name
 * those vendors, then import rows linked to the first transactions, and then fixed-size
 * subscriptions, products, invoices and analysis runs. Every random value comes from the one
 * generator seeded by `seed`, drawn in a fixed order. cachedLedger() keeps one generated ledger
 * per count for the whole process, built with the default seed.
 */
#pragma once

// Ledger fixtures for tests and benchmarks: a fully populated transaction
// and a generator of large, deterministic ledgers. Header-only so bench/
// programs can include it without linking the test support library.

#include "kestova/model/AppData.h"
#include "kestova/model/Transaction.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>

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
    // The second tender has no amount, so an empty optional is part of the fixture.
    t.payments = {PaymentTender{QStringLiteral("P-1"), QStringLiteral("Cash"), 10.0},
                  PaymentTender{QStringLiteral("P-2"), QStringLiteral("Visa 4242"), std::nullopt}};
    // The amount is negative, matching how generateLedger stores expenses (income is positive
    // there).
    t.amount = -23.75;
    t.status = Transaction::Status::Review;
    t.deductible = true;
    // The note contains non-ASCII characters: an em dash and é.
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
    // The second line item has no SKU, zero quantities and amounts, and its last flag set, unlike
    // the first.
    t.lineItems = {TransactionLineItem{QStringLiteral("L-1"), QStringLiteral("SKU1"), QStringLiteral("Latte"),
                                       2, 4.5, 9, false},
                   TransactionLineItem{QStringLiteral("L-2"), {}, QStringLiteral("Thanks!"), 0, 0, 0, true}};
    t.currencyCode = QStringLiteral("USD");
    t.taxRegion = QStringLiteral("US");
    t.originalCurrency = QStringLiteral("EUR");
    t.originalAmount = -21.9;
    // This rate is 23.75 / 21.9, so the original amount converts to the transaction's amount.
    t.conversionRate = 1.0844748858447488;
    t.currencyReviewed = true;
    t.merchantTaxId = QStringLiteral("12-3456789");
    t.taxBreakdown = {TaxLine{QStringLiteral("State"), 6.25, 1.25},
                      TaxLine{QStringLiteral("City"), std::nullopt, 0.5}};
    ParsedFieldSnapshot s;
    // The parsed snapshot differs from the edited values: the merchant is misspelt and the tax
    // breakdown has a different label and rate.
    s.merchant = QStringLiteral("Blue Botle");
    s.amount = 23.75;
    s.date = QStringLiteral("2024-03-05");
    s.taxBreakdown = QList<TaxLine>{TaxLine{QStringLiteral("Tax"), 8.0, 2.25}};
    t.originalParsedFields = s;
    t.pinnedFields = {QStringLiteral("merchant"), QStringLiteral("category")};
    t.rawOCRText = QStringLiteral("BLUE BOTTLE\nLatte 2 x 4.50\nTOTAL 23.75");
    // One token has a box but no value, and the other has a value but no box, so both optionals
    // are set in one case and empty in the other.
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

// A deterministic ledger of `transactionCount` transactions spread over the
// last three years before 2025-06, about a third of them read from receipts
// (OCR text, tokens, line items, parsed snapshot), with vendors, imports,
// subscriptions, products, invoices and an analysis history in proportion.
// The same count and seed always give the same ledger.
inline AppData generateLedger(int transactionCount, unsigned seed = 1)
{
    std::mt19937 rng(seed);
    // Reduces the raw 32-bit output modulo n, giving 0 to n-1. n must be positive.
    const auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Draws a uniform number of cents and rounds it to a whole cent, for example 1234.4 becomes
    // 1234 and then 12.34.
    const auto money = [&rng](double lo, double hi) {
        const double cents = std::uniform_real_distribution<double>(lo * 100, hi * 100)(rng);
        return std::round(cents) / 100.0;
    };
    static const QStringList categories = {"SaaS & Software", "Cloud & Infra", "Contractors",
                                           "Payroll",         "Office",        "Marketing",
                                           "Hardware",        "Travel",        "Other"};
    static const QStringList methods = {"Visa 4242", "Mastercard 5100", "Amex 3005", "Cash", "Bank transfer"};

    AppData data = AppData::empty();
    data.settings.name = QStringLiteral("Avery Quinn");
    data.settings.company = QStringLiteral("Quinn Studio");
    data.settings.email = QStringLiteral("avery@example.com");

    // One vendor per ten transactions, kept between 1 and 10000: 50 transactions give 5 vendors, 5
    // give 1, and 200000 give 10000.
    const int vendorCount = std::max(1, std::min(10000, transactionCount / 10));
    for (int v = 0; v < vendorCount; ++v) {
        Vendor vendor;
        // v is written as 8 zero-padded hex digits, and the whole id is uppercased, prefix
        // included: v = 255 gives "V-000000FF".
        vendor.id = QStringLiteral("v-%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
        vendor.details->internalId = QStringLiteral("V-%1").arg(10000 + v % 90000);
        vendor.name = QStringLiteral("Merchant %1").arg(v);
        vendor.details->email = QStringLiteral("billing@merchant%1.example").arg(v);
        vendor.details->website = QStringLiteral("merchant%1.example").arg(v);
        // Every third vendor gets a parsed snapshot copied from its own name, email and website.
        if (v % 3 == 0)
            vendor.details->originalParsedFields =
                VendorFieldSnapshot{vendor.name, vendor.details->email, {}, {}, vendor.details->website};
        data.vendors.append(vendor);
    }

    const QDate first(2022, 6, 1);
    data.txns.reserve(transactionCount);
    for (int i = 0; i < transactionCount; ++i) {
        Transaction t;
        t.id = QStringLiteral("t-%1").arg(i, 8, 16, QLatin1Char('0')).toUpper();
        // Offsets run from 0 to 1094 days after 2022-06-01, so the last possible date is
        // 2025-05-30.
        t.date = dayKey(first.addDays(pick(3 * 365)));
        t.merchant = data.vendors[pick(vendorCount)].name;
        t.category = categories[pick(categories.size())];
        t.method = methods[pick(methods.size())];
        // One transaction in eight is income, between 200 and 9000. Expenses are negative, between
        // 1 and 800, and only expenses can be deductible.
        const bool income = pick(8) == 0;
        t.amount = income ? money(200, 9000) : -money(1, 800);
        t.status = allCases<Transaction::Status>()[pick(5)];
        t.deductible = !income && pick(2) == 0;
        // One transaction in three gets receipt fields.
        if (pick(3) == 0) {
            // Read from a receipt.
            const double total = -t.amount;
            t.receiptNumber = QStringLiteral("R-%1").arg(rng() % 1000000);
            // The tax is what remains after the subtotal, so the subtotal plus the tax equals the
            // total to the cent. For a total of 10.83, 10.83 / 1.0825 = 10.0046, giving a subtotal
            // of 10.00 and tax of 0.83.
            t.subtotal = std::round(total / 1.0825 * 100) / 100;
            t.taxAmount = std::round((total - *t.subtotal) * 100) / 100;
            t.currencyCode = QStringLiteral("USD");
            t.taxRegion = QStringLiteral("US");
            t.taxBreakdown = {TaxLine{QStringLiteral("Sales tax"), 8.25, *t.taxAmount}};
            // One to four items, each with quantity 1 and a line total equal to its price. Item k
            // is on text line k + 2, after the merchant and address lines, and its tokens step
            // 0.05 down the page.
            const int items = 1 + pick(4);
            QString text = t.merchant.toUpper() + QStringLiteral("\n123 Market St\n");
            QList<OCRToken> tokens;
            for (int k = 0; k < items; ++k) {
                const double price = money(1, 60);
                t.lineItems.append(TransactionLineItem{QStringLiteral("L-%1-%2").arg(i).arg(k),
                                                       {},
                                                       QStringLiteral("Item %1").arg(k),
                                                       1,
                                                       price,
                                                       price,
                                                       false});
                text += QStringLiteral("Item %1  %2\n").arg(k).arg(price, 0, 'f', 2);
                tokens.append(OCRToken{QStringLiteral("Item"), QStringLiteral("word"), std::nullopt,
                                       OCRBox{0.08, 0.7 - 0.05 * k, 0.1, 0.02}, k + 2});
                tokens.append(OCRToken{QString::number(price, 'f', 2), QStringLiteral("amount"), price,
                                       OCRBox{0.7, 0.7 - 0.05 * k, 0.12, 0.02}, k + 2});
            }
            text += QStringLiteral("TOTAL %1\nTHANK YOU").arg(total, 0, 'f', 2);
            t.rawOCRText = text;
            t.rawOCRTokens = tokens;
            ParsedFieldSnapshot snapshot;
            snapshot.merchant = t.merchant;
            snapshot.amount = total;
            snapshot.date = t.date;
            snapshot.category = t.category;
            t.originalParsedFields = snapshot;
            t.parsedConfidence =
                QMap<QString, double>{{QStringLiteral("merchant"), 0.9}, {QStringLiteral("amount"), 0.97}};
            // A quarter of the receipt transactions pin their category.
            if (pick(4) == 0)
                t.pinnedFields.insert(QStringLiteral("category"));
        }
        data.txns.append(t);
    }

    // One import row per twenty transactions, at most 2000. Row i links to transaction i and
    // stores its negated amount with two decimals.
    for (int i = 0; i < std::min(2000, transactionCount / 20); ++i) {
        ImportRecord r;
        r.id = QStringLiteral("r-%1").arg(i, 8, 16, QLatin1Char('0')).toUpper();
        r.name = QStringLiteral("receipt-%1.pdf").arg(i);
        r.merchant = data.txns[i].merchant;
        r.amount = QString::number(-data.txns[i].amount, 'f', 2);
        r.status = QStringLiteral("Parsed");
        r.time = QStringLiteral("just now");
        r.storedPath = QStringLiteral("Receipts/receipt-%1.pdf").arg(i);
        r.linkedTxnId = data.txns[i].id;
        data.imports.append(r);
    }
    for (int i = 0; i < 12; ++i) {
        Subscription s;
        s.id = QStringLiteral("sub-%1").arg(i);
        s.name = QStringLiteral("Service %1").arg(i);
        s.plan = QStringLiteral("Team");
        s.amount = money(5, 120);
        s.dueDay = 1 + i;
        s.startDate = dayKey(QDate(2023, 1 + i, 1 + i));
        // Frequencies cycle through the first eight cases in order.
        s.frequency = allCases<RenewalFrequency>()[i % 8];
        s.initial = s.name.left(1);
        s.color = QStringLiteral("#3f6ea3");
        s.category = categories[0];
        data.subs.append(s);
    }
    for (int i = 0; i < 5; ++i) {
        Product p;
        p.id = QStringLiteral("p-%1").arg(i);
        p.name = QStringLiteral("Product %1").arg(i);
        p.sku = QStringLiteral("SKU-%1").arg(i);
        p.platform = QStringLiteral("Web");
        p.kind = allCases<Product::Kind>()[i];
        p.price = 9.99;
        p.commissionPct = 15;
        p.color = QStringLiteral("#8a5cf6");
        // Each product has 24 monthly points from 2023-01. Point m has m × 3 units and revenue m ×
        // 3 × 9.99.
        for (int m = 0; m < 24; ++m)
            p.series.append(Product::Point{monthKey(QDate(2023, 1, 1).addMonths(m)), m * 3, m * 3 * 9.99});
        data.products.append(p);
    }
    // One invoice per hundred transactions, at least one. Each has its due date equal to its issue
    // date, and client names cycle through 40.
    for (int i = 0; i < std::max(1, transactionCount / 100); ++i) {
        Invoice inv;
        inv.id = QStringLiteral("inv-%1").arg(i, 8, 16, QLatin1Char('0')).toUpper();
        inv.number = QStringLiteral("INV-%1").arg(1000 + i);
        inv.client = QStringLiteral("Client %1").arg(i % 40);
        inv.issueDate = dayKey(first.addDays(pick(3 * 365)));
        inv.dueDate = inv.issueDate;
        inv.status = allCases<Invoice::Status>()[pick(4)];
        inv.taxRate = 10;
        inv.items = {Invoice::LineItem{QStringLiteral("I-%1").arg(i), QStringLiteral("Design work"), 8, 95}};
        data.invoices.append(inv);
    }
    for (int i = 0; i < 20; ++i) {
        AnalysisRun run;
        run.id = QStringLiteral("RUN-%1").arg(i);
        run.date = 760000000.0 + i * 86400.0;
        run.insights = {Insight{QStringLiteral("I%1").arg(i), Insight::Tag::Watch,
                                QStringLiteral("Office is your largest cost"),
                                QStringLiteral("$1,200 this month"), QStringLiteral("31% of spend"),
                                QStringLiteral("See breakdown")}};
        run.receiptsEnriched = i;
        data.analysisHistory.append(run);
        data.parserAccuracy.append(ParserAccuracySample{760000000.0 + i * 3600.0, 8, i % 3});
    }
    // Equals the date of the last of the 20 runs (i = 19).
    data.lastAnalysisDate = 760000000.0 + 19 * 86400.0;
    // The key is lowercase, while the vendor is named "Merchant 1".
    data.merchantCategories.insert(QStringLiteral("merchant 1"), categories[1]);
    return data;
}

// generateLedger(transactionCount) made once per count and kept for the
// process, for benchmarks that time work over the same ledger repeatedly.
inline const AppData &cachedLedger(int transactionCount)
{
    // Entries are never removed, and std::map does not move its nodes on insert, so a reference
    // returned earlier stays valid after later counts are added.
    static std::map<int, AppData> cache;
    auto it = cache.find(transactionCount);
    if (it == cache.end())
        it = cache.emplace(transactionCount, generateLedger(transactionCount)).first;
    return it->second;
}

} // namespace kestova::test
