#include "kestova/reading/ReceiptSums.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace kestova::ReceiptFieldMapper {

namespace {

using Kind = SumsFigure::Kind;

// Two amounts agree to the cent: a sum of printed parts may be a cent off
// its printed total, never more.
bool sumsAgree(double a, double b)
{
    return std::abs(a - b) < 0.015;
}

// Readings tried at most: the latest printed totals, each on the nearest
// figures above it. Bills print a handful of totals; a text of hundreds
// tries no more.
constexpr qsizetype kTotalsTried = 6;
constexpr qsizetype kBasesTried = 4;

// The figures printed between two lines (both left out) that take a
// subtotal to a total, by kind.
struct SumsBetween {
    double charges = 0;
    double discounts = 0;
    double rounding = 0;
    double taxSum = 0;
    double taxLargest = 0;
    int taxes = 0;
    QList<SumsFigure> chargeFigures;
    std::optional<SumsFigure> roundingFigure;
};

SumsBetween sumsBetween(const QList<SumsFigure> &figures, qint64 after, qint64 before)
{
    SumsBetween out;
    for (const SumsFigure &f : figures) {
        if (f.line <= after || f.line >= before)
            continue;
        switch (f.kind) {
        case Kind::charge:
            out.charges += f.value;
            out.chargeFigures.append(f);
            break;
        case Kind::discount:
            out.discounts += f.value;
            break;
        case Kind::rounding:
            out.rounding += f.negative ? -f.value : f.value;
            if (!out.roundingFigure)
                out.roundingFigure = f;
            break;
        case Kind::tax:
            out.taxSum += f.value;
            out.taxLargest = std::max(out.taxLargest, f.value);
            ++out.taxes;
            break;
        default:
            break;
        }
    }
    return out;
}

// Which kinds of figure between them take `base` to `total`.
enum SumsPart : unsigned { partCharges = 1, partTax = 2, partDiscounts = 4, partRounding = 8 };

// The parts that take `base` to `total`, the fewest first; none when no
// choice of them does. A tax printed as several lines with their sum among
// them ("CGST", "SGST", "TOTAL TAX") counts as its largest line.
std::optional<unsigned> sumsReach(double base, const SumsBetween &b, double total)
{
    const double taxes[] = {b.taxSum, b.taxLargest};
    for (unsigned count = 0; count <= 4; ++count) {
        for (unsigned parts = 0; parts < 16; ++parts) {
            if (unsigned(std::popcount(parts)) != count)
                continue;
            if (((parts & partCharges) && b.chargeFigures.isEmpty()) || ((parts & partTax) && b.taxes == 0) ||
                ((parts & partDiscounts) && b.discounts == 0) ||
                ((parts & partRounding) && !b.roundingFigure))
                continue;
            const double withoutTax = base + ((parts & partCharges) ? b.charges : 0) -
                                      ((parts & partDiscounts) ? b.discounts : 0) +
                                      ((parts & partRounding) ? b.rounding : 0);
            for (const double tax : taxes) {
                if (sumsAgree(withoutTax + ((parts & partTax) ? tax : 0), total))
                    return parts;
                if (!(parts & partTax) || b.taxes < 2)
                    break;
            }
        }
    }
    return std::nullopt;
}

// The reading's total line, or past every line for a total read from nowhere.
qint64 sumsTotalLine(const SumsReading &r)
{
    return r.totalLine.value_or(std::numeric_limits<qint64>::max());
}

// `later` is `today`'s total carried forward by a rounding or a charge
// printed between the two totals, and by nothing else.
bool carriedForward(const SumsReading &today, const SumsReading &later, const QList<SumsFigure> &figures)
{
    if (!today.total || !today.totalLine || !later.total || !later.totalLine ||
        *later.totalLine <= *today.totalLine)
        return false;
    const std::optional<unsigned> parts =
        sumsReach(*today.total, sumsBetween(figures, *today.totalLine, *later.totalLine), *later.total);
    return parts && *parts != 0 && !(*parts & (partTax | partDiscounts));
}

} // namespace

SumsCheck checkReading(const SumsReading &reading, const QList<SumsFigure> &figures,
                       std::optional<double> rows, const std::optional<SumsTaxes> &taxes)
{
    SumsCheck out;
    if (!reading.total)
        return out;
    const double total = *reading.total;
    const qint64 totalLine = sumsTotalLine(reading);
    const auto count = [&out](bool kept) { ++(kept ? out.kept : out.broken); };
    // The subtotal and what stands between it and the total.
    if (reading.subtotal && reading.subtotalLine && *reading.subtotalLine < totalLine)
        count(sumsReach(*reading.subtotal, sumsBetween(figures, *reading.subtotalLine, totalLine), total)
                  .has_value());
    // The rows: the subtotal, or the total with what stands above it.
    if (rows)
        count((reading.subtotal && sumsAgree(*rows, *reading.subtotal)) ||
              sumsReach(*rows, sumsBetween(figures, -1, totalLine), total).has_value());
    // The printed tax table: its gross column, or its net column with its
    // tax, is the total before any rounding printed; with neither, the tax
    // on top of the subtotal may be, which only a subtotal can tell.
    if (taxes) {
        QList<double> roundings{0};
        for (const SumsFigure &f : figures) {
            if (f.kind == Kind::rounding)
                roundings.append(f.negative ? -f.value : f.value);
        }
        const auto reaches = [&](double sum) {
            return std::any_of(roundings.cbegin(), roundings.cend(),
                               [&](double r) { return sumsAgree(sum + r, total); });
        };
        if (taxes->gross || taxes->net)
            count((taxes->gross && reaches(*taxes->gross)) ||
                  (taxes->net && reaches(*taxes->net + taxes->tax)));
        else if (reading.subtotal && reaches(*reading.subtotal + taxes->tax))
            count(true);
    }
    // The tender less the change below the total. A tender without change
    // confirms only an equal total: the change may be unprinted.
    if (!reading.fromTender) {
        double tendered = 0;
        double change = 0;
        bool anyChange = false;
        QList<double> tenders;
        QList<double> roundings{0};
        for (const SumsFigure &f : figures) {
            if (f.kind == Kind::rounding)
                roundings.append(f.negative ? -f.value : f.value);
            if (reading.totalLine && f.line <= totalLine)
                continue;
            if (f.kind == Kind::tender) {
                tendered += f.value;
                tenders.append(f.value);
            } else if (f.kind == Kind::change) {
                change += f.value;
                anyChange = true;
            }
        }
        if (!tenders.isEmpty()) {
            // All tenders together, or one of them (a tender printed twice).
            tenders.prepend(tendered);
            bool paid = false;
            for (const double t : tenders) {
                for (const double r : roundings)
                    paid = paid || sumsAgree(t - change, total + r);
            }
            if (paid || anyChange)
                count(paid);
        }
    }
    return out;
}

SumsChoice chooseReading(const SumsReading &today, const QList<SumsFigure> &figures,
                         std::optional<double> rows, const std::optional<SumsTaxes> &taxes)
{
    QList<SumsReading> readings{today};
    // The latest printed totals, each on none, on today's subtotal and on
    // the nearest subtotals and totals printed above it.
    QList<const SumsFigure *> totals;
    for (auto it = figures.crbegin(); it != figures.crend() && totals.size() < kTotalsTried; ++it) {
        if (it->kind == Kind::total)
            totals.append(&*it);
    }
    for (const SumsFigure *t : totals) {
        SumsReading plain;
        plain.total = t->value;
        plain.totalLine = t->line;
        readings.append(plain);
        if (today.subtotal && today.subtotalLine && *today.subtotalLine < t->line) {
            SumsReading r = plain;
            r.subtotal = today.subtotal;
            r.subtotalLine = today.subtotalLine;
            readings.append(r);
        }
        qsizetype bases = 0;
        for (auto it = figures.crbegin(); it != figures.crend() && bases < kBasesTried; ++it) {
            if (it->line >= t->line || (it->kind != Kind::subtotal && it->kind != Kind::total))
                continue;
            SumsReading r = plain;
            r.subtotal = it->value;
            r.subtotalLine = it->line;
            r.baseIsTotal = it->kind == Kind::total;
            readings.append(r);
            ++bases;
        }
    }
    // What was handed over less the change: the run of tenders right above
    // the last change.
    for (qsizetype c = figures.size() - 1; c > 0; --c) {
        if (figures.at(c).kind != Kind::change)
            continue;
        double tendered = 0;
        qsizetype first = c;
        while (first > 0 && figures.at(first - 1).kind == Kind::tender) {
            --first;
            tendered += figures.at(first).value;
        }
        if (first < c && tendered - figures.at(c).value > 0.005) {
            SumsReading r;
            r.total = std::round((tendered - figures.at(c).value) * 100) / 100;
            r.totalLine = figures.at(first).line;
            r.fromTender = true;
            readings.append(r);
        }
        break;
    }

    SumsChoice out;
    out.reading = today;
    int bestKept = checkReading(today, figures, rows, taxes).kept;
    for (qsizetype k = 1; k < readings.size(); ++k) {
        // Only another total competes: the subtotal of the labels' total is
        // theirs to read.
        if (today.total && std::abs(*readings.at(k).total - *today.total) < 0.005)
            continue;
        const int kept = checkReading(readings.at(k), figures, rows, taxes).kept;
        // On a tie, the labels' total carried forward by a rounding or a
        // charge printed below it is the amount payable.
        const bool payableAfter =
            kept == bestKept && out.reading == today && carriedForward(today, readings.at(k), figures);
        if (kept > bestKept || payableAfter) {
            bestKept = kept;
            out.reading = readings.at(k);
        }
    }
    // What the arithmetic of the chosen reading took in between its base
    // and its total.
    const SumsReading &r = out.reading;
    if (!r.total)
        return out;
    std::optional<unsigned> parts;
    SumsBetween between;
    if (r.subtotal && r.subtotalLine && *r.subtotalLine < sumsTotalLine(r)) {
        between = sumsBetween(figures, *r.subtotalLine, sumsTotalLine(r));
        parts = sumsReach(*r.subtotal, between, *r.total);
    }
    if (!parts && rows) {
        between = sumsBetween(figures, -1, sumsTotalLine(r));
        parts = sumsReach(*rows, between, *r.total);
    }
    if (parts && (*parts & partCharges))
        out.charges = between.chargeFigures;
    if (parts && (*parts & partRounding))
        out.rounding = between.roundingFigure;
    return out;
}

} // namespace kestova::ReceiptFieldMapper
