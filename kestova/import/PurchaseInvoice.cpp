/*
 * Keeps the invoice made from an itemised receipt in step with its transaction after a reading or
 * edit. `follow` compares the transaction before and after, hands a changed total to `followTotal`
 * and a changed date to `followDate`, and edits the invoice in place. `subtotalFor` supplies the
 * whole-cent subtotal that reproduces the new total.
 */
#include "kestova/import/PurchaseInvoice.h"

#include "kestova/model/Ids.h"
#include "kestova/model/InvoiceAmounts.h"

#include <cmath>

namespace kestova::PurchaseInvoice {

namespace {

const QString adjustmentLine = QStringLiteral("Adjustment");

// The whole-cent subtotal that the invoice's rate takes to `target` cents,
// else the nearest one.
double subtotalFor(double target, double taxRate)
{
    const auto totalOf = [&](double subtotal) {
        return subtotal + InvoiceAmounts::roundHalfAway(subtotal * taxRate / 100.0);
    };
    // Worked cents: target 1100 at rate 10 gives nearest 1000, and totalOf(1000) = 1000 + 100 =
    // 1100, so step 0 matches; the ±1 and ±2 cent steps cover totals the per-cent tax rounding
    // skips.
    const double nearest = InvoiceAmounts::roundHalfAway(target / (1.0 + taxRate / 100.0));
    for (const double step : {0.0, -1.0, 1.0, -2.0, 2.0}) {
        if (totalOf(nearest + step) == target)
            return nearest + step;
    }
    return nearest;
}

bool followTotal(Invoice &invoice, double total)
{
    // Totals are compared in whole cents, so 12.345 becomes 1235.
    const double target = InvoiceAmounts::roundHalfAway(total * 100.0);
    if (!std::isfinite(target) || InvoiceAmounts::totalCents(invoice) == target)
        return false;
    Invoice settled = invoice;
    // Dropping an existing trailing adjustment first lets the new one replace it instead of
    // stacking on it.
    if (!settled.items.isEmpty() && settled.items.constLast().desc == adjustmentLine)
        settled.items.removeLast();
    const double rest = subtotalFor(target, settled.taxRate) - InvoiceAmounts::subtotalCents(settled);
    if (rest != 0)
        settled.items.append(Invoice::LineItem{Ids::uuid(), adjustmentLine, 1, rest / 100.0});
    if (settled == invoice)
        return false;
    invoice = std::move(settled);
    return true;
}

bool followDate(Invoice &invoice, const QString &from, const QString &to)
{
    bool changed = false;
    for (QString *day : {&invoice.issueDate, &invoice.dueDate}) {
        if (*day == from) {
            *day = to;
            changed = true;
        }
    }
    if (invoice.paidDate == from) {
        invoice.paidDate = to;
        changed = true;
    }
    return changed;
}

} // namespace

std::optional<double> totalOf(const Transaction &txn)
{
    const double printed = txn.printedAmount();
    // A total within half a cent of zero counts as no total, so the invoice is left alone.
    if (!std::isfinite(printed) || std::abs(printed) <= 0.005)
        return std::nullopt;
    return -printed;
}

bool follow(Invoice &invoice, const Transaction &before, const Transaction &after)
{
    bool changed = false;
    const std::optional<double> total = totalOf(after);
    if (total && totalOf(before) != total)
        changed = followTotal(invoice, *total);
    if (before.date != after.date && !after.date.isEmpty())
        changed = followDate(invoice, before.date, after.date) || changed;
    return changed;
}

} // namespace kestova::PurchaseInvoice
