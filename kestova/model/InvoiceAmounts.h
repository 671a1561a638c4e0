#pragma once

#include "kestova/model/Invoice.h"

namespace kestova {

// An invoice's figures, computed in whole cents so the printed lines add up
// to the printed subtotal and the booked revenue is what the client reads:
// each line is qty × rate rounded to the cent (halves away from zero), the
// subtotal is the sum of the lines, the tax is subtotal × taxRate / 100
// rounded alike, and the total (Invoice::total) is subtotal + tax. Cents are
// whole-valued doubles: exact up to 2^53, and no overflow for huge amounts.
struct InvoiceAmounts {
    static double lineCents(const Invoice::LineItem &item);
    static double subtotalCents(const Invoice &invoice);
    static double taxCents(const Invoice &invoice);
    static double totalCents(const Invoice &invoice);

    // The same figures in money (cents / 100).
    static double lineAmount(const Invoice::LineItem &item) { return lineCents(item) / 100.0; }
    static double subtotal(const Invoice &invoice) { return subtotalCents(invoice) / 100.0; }
    static double tax(const Invoice &invoice) { return taxCents(invoice) / 100.0; }

    // `value` rounded to a whole number, halves away from zero, reading it as
    // the decimal it was typed as (1.005 × 100 is a half, not 100.4999…).
    static double roundHalfAway(double value);
};

} // namespace kestova
