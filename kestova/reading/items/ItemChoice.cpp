/*
 * Checks whether a receipt's item rows, read as they stand, come to one of its figures, and if
 * not, finds the cheapest set of one to three row changes that does. Amounts are worked in whole
 * cents so sums compare exactly. ItemSums::targets supplies the figures to match.
 * chooseItemReading lists each possible change with its cent delta and cost, tries single changes,
 * then pairs and triples through an index of changes by delta, and applies the cheapest winning
 * set to the in and other flags.
 */
#include "kestova/reading/items/ItemChoice.h"

#include <QHash>

#include <cmath>
#include <cstdint>

namespace kestova::ReceiptFieldMapper {

namespace {

// Non-finite or huge amounts give nothing, which keeps llround within int64 range; 12.34 gives
// 1234.
std::optional<int64_t> centsOf(double money)
{
    if (!std::isfinite(money) || std::abs(money) > 1e13)
        return std::nullopt;
    return std::llround(money * 100.0);
}

// One change to the reading as read.
struct Change {
    qsizetype row = 0;
    int64_t delta = 0; // in cents
    // 1 for toggling a row or switching it to its other amount, 2 for bringing a left-out row in
    // at its other amount.
    int cost = 1;
    bool toggles = false; // the row goes in or out
    bool other = false;   // the row takes its other reading
};

// Up to three changes of distinct rows with the same delta, cheapest first:
// enough to find a partner outside any two rows already used.
struct Partners {
    int count = 0;
    qsizetype change[3] = {0, 0, 0};
};

} // namespace

QList<double> ItemSums::targets() const
{
    QList<double> out;
    if (subtotal)
        out.append(*subtotal);
    if (total) {
        out.append(*total);
        // With total 50, tax 5 and charge 3, the targets are 50, 45 and 42, plus the subtotal if
        // one was read.
        const double charge = serviceCharge.value_or(0);
        if (tax && *tax > 0)
            out.append(*total - *tax);
        if (charge > 0)
            out.append(*total - charge - (tax && *tax > 0 ? *tax : 0));
    }
    return out;
}

ItemChoice chooseItemReading(const QList<RowReading> &rows, const ItemSums &sums)
{
    ItemChoice out;
    out.in.reserve(rows.size());
    out.other.fill(false, rows.size());
    int64_t base = 0;
    QList<Change> changes;
    for (qsizetype k = 0; k < rows.size(); ++k) {
        const RowReading &r = rows[k];
        out.in.append(r.in);
        const std::optional<int64_t> amount = centsOf(r.amount);
        if (!amount)
            continue;
        if (r.in)
            base += *amount;
        // A doubtful row kept in can come out (minus its amount), and one left out can go in (plus
        // its amount).
        if (r.doubtful)
            changes.append({k, r.in ? -*amount : *amount, 1, true, false});
        // For a row kept in, switching readings changes the sum by the difference of the two
        // amounts; for a doubtful row left out, taking it in at its other amount both toggles and
        // switches.
        if (const std::optional<int64_t> other = r.otherAmount ? centsOf(*r.otherAmount) : std::nullopt) {
            if (r.in)
                changes.append({k, *other - *amount, 1, false, true});
            else if (r.doubtful)
                changes.append({k, *other, 2, true, true});
        }
    }
    QList<int64_t> targets;
    for (const double t : sums.targets()) {
        if (const std::optional<int64_t> c = centsOf(t))
            targets.append(*c);
    }
    const auto hits = [&](int64_t sum) {
        for (const int64_t t : targets) {
            // A sum within one cent of any target counts as a match, allowing for rounding on the
            // receipt.
            if (std::abs(sum - t) <= 1)
                return true;
        }
        return false;
    };
    // With no targets nothing can be checked, so the rows stay as read and addsUp stays false.
    if (hits(base) || targets.isEmpty()) {
        out.addsUp = hits(base);
        return out;
    }

    QList<qsizetype> best;
    int bestCost = 1 << 20;
    const auto consider = [&](std::initializer_list<qsizetype> picked) {
        int cost = 0;
        for (const qsizetype c : picked)
            cost += changes[c].cost;
        // Only a strictly cheaper set replaces the best, so among equal costs the first set found
        // is kept.
        if (cost < bestCost) {
            bestCost = cost;
            best = QList<qsizetype>(picked);
        }
    };
    // One change.
    for (qsizetype a = 0; a < changes.size(); ++a) {
        if (hits(base + changes[a].delta))
            consider({a});
    }
    // Changes by their delta, for the partners of two and three.
    QHash<int64_t, Partners> byDelta;
    // Two or more changes cost at least 2, so with a set of cost 2 or less already found they
    // cannot win.
    if (bestCost > 2) {
        byDelta.reserve(changes.size());
        for (qsizetype c = 0; c < changes.size(); ++c) {
            Partners &p = byDelta[changes[c].delta];
            bool rowTaken = false;
            for (int i = 0; i < p.count; ++i)
                rowTaken = rowTaken || changes[p.change[i]].row == changes[c].row;
            // At most three changes per delta, each on a distinct row, so a partner outside the
            // one or two rows already used can still be found.
            if (!rowTaken && p.count < 3)
                p.change[p.count++] = c;
        }
    }
    const auto partnerFor = [&](int64_t need,
                                std::initializer_list<qsizetype> used) -> std::optional<qsizetype> {
        // The exact delta is tried first, then one cent under and over.
        for (int64_t tolerance : {0, -1, 1}) {
            const auto it = byDelta.constFind(need + tolerance);
            if (it == byDelta.cend())
                continue;
            std::optional<qsizetype> cheapest;
            for (int i = 0; i < it->count; ++i) {
                const qsizetype c = it->change[i];
                bool clash = false;
                for (const qsizetype u : used)
                    clash = clash || changes[u].row == changes[c].row;
                if (!clash && (!cheapest || changes[c].cost < changes[*cheapest].cost))
                    cheapest = c;
            }
            if (cheapest)
                return cheapest;
        }
        return std::nullopt;
    };
    // Two changes.
    if (bestCost > 2) {
        for (qsizetype a = 0; a < changes.size(); ++a) {
            for (const int64_t t : targets) {
                // The partner must supply what is still missing: with base 1000, target 1250 and a
                // delta of 200, it needs 50.
                if (const std::optional<qsizetype> b = partnerFor(t - base - changes[a].delta, {a}); b)
                    consider({a, *b});
            }
        }
    }
    // Three changes, among a few hundred changeable rows only.
    constexpr qsizetype mostForThree = 300;
    // This search grows with the square of the changes times the targets, so it is skipped past
    // 300 changes.
    if (bestCost > 3 && changes.size() <= mostForThree) {
        for (qsizetype a = 0; a < changes.size(); ++a) {
            for (qsizetype b = a + 1; b < changes.size(); ++b) {
                if (changes[a].row == changes[b].row)
                    continue;
                for (const int64_t t : targets) {
                    const int64_t need = t - base - changes[a].delta - changes[b].delta;
                    if (const std::optional<qsizetype> c = partnerFor(need, {a, b}); c)
                        consider({a, b, *c});
                }
            }
        }
    }
    if (best.isEmpty())
        return out;
    // A change that both toggles and switches brings a left-out row in under its other amount.
    for (const qsizetype c : std::as_const(best)) {
        const Change &change = changes[c];
        if (change.toggles)
            out.in[change.row] = !out.in[change.row];
        if (change.other)
            out.other[change.row] = true;
    }
    out.addsUp = true;
    return out;
}

} // namespace kestova::ReceiptFieldMapper
