#pragma once

#include <QList>

#include <optional>

// The relations a receipt's own figures keep with each other, used to judge
// between readings of its total and subtotal: the item rows come to the
// subtotal (or, with what stands between them, to the total); the subtotal
// with the charges, the tax on top, the discounts and the rounding printed
// between it and the total comes to the total; what was tendered less the
// change is what was paid. A reading that keeps more of these than the one
// the labels chose takes its place; where nothing can be checked, the
// labels' choice stands. No word decides here: only the amounts and the
// kinds of figure their labels name.
namespace kestova::ReceiptFieldMapper {

// One amount printed among a receipt's figures, by what its label names.
struct SumsFigure {
    enum class Kind {
        total,       // a total, or an amount to pay
        subtotal,    // a subtotal, or a total before the tax
        tax,         // a tax added on top
        includedTax, // a tax said to be inside the prices
        charge,      // a service charge, a tip, a fee or a levy
        discount,    // money taken off the bill
        rounding,    // a rounding of the amount due
        tender,      // cash or a card handed over
        change,      // change given back
    };
    Kind kind = Kind::total;
    qint64 line = 0;
    double value = 0;      // as printed, without its sign
    bool negative = false; // printed with a minus or in brackets

    friend bool operator==(const SumsFigure &, const SumsFigure &) = default;
};

// One reading of a bill: its total and the subtotal it builds on, each with
// the line it was read from (none for an amount worked out).
struct SumsReading {
    std::optional<double> total;
    std::optional<qint64> totalLine;
    std::optional<double> subtotal;
    std::optional<qint64> subtotalLine;
    // The total was worked out as the tender less the change: that relation
    // is where it came from, not a check of it.
    bool fromTender = false;
    // The subtotal is a total printed above the total (the sum before a tip
    // or a rounding), which may hold the tax.
    bool baseIsTotal = false;

    friend bool operator==(const SumsReading &, const SumsReading &) = default;
};

// The tax the receipt prints in a table or on tax lines, with the sums of
// the table's net and gross columns where every row prints them: the table
// comes to the total (its gross, or its net with its tax), or the tax taken
// on top of the subtotal does.
struct SumsTaxes {
    double tax = 0;
    std::optional<double> net;
    std::optional<double> gross;

    friend bool operator==(const SumsTaxes &, const SumsTaxes &) = default;
};

// How a reading fares: the relations it keeps, and those that could be
// checked and fail.
struct SumsCheck {
    int kept = 0;
    int broken = 0;
};
// `figures` in line order; `rows` is what the item rows come to, when rows
// were read; `taxes` the printed tax table, when there is one.
SumsCheck checkReading(const SumsReading &reading, const QList<SumsFigure> &figures,
                       std::optional<double> rows, const std::optional<SumsTaxes> &taxes = std::nullopt);

// The reading the receipt's arithmetic bears out, with the charges and the
// rounding printed between its subtotal (or its rows) and its total that
// the arithmetic took in.
struct SumsChoice {
    SumsReading reading;
    QList<SumsFigure> charges;
    std::optional<SumsFigure> rounding;
};
// `today` is the reading the labels chose. The others are built from the
// figures: each printed total as the total, on each printed subtotal or
// total above it or on none, and the tender less the change. One of them
// replaces `today` only with another total and by keeping more relations;
// on a tie `today` stays.
SumsChoice chooseReading(const SumsReading &today, const QList<SumsFigure> &figures,
                         std::optional<double> rows, const std::optional<SumsTaxes> &taxes = std::nullopt);

} // namespace kestova::ReceiptFieldMapper
