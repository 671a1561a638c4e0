#pragma once

#include "kestova/model/TaxLine.h"
#include "kestova/reading/items/ItemColumns.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The tax a receipt prints, read from its tax table and its tax lines in
// any region's layout: "A 19% 8,40 1,60 10,00" under "MwSt Netto Steuer
// Brutto", "TVA 5,50% 0,31", "incl. 19% VAT on 10,00: 1,60", "8%対象
// ¥1,080 内消費税 ¥80", "CGST @ 2.5% 6.50", "PTU A 23,00% 0,84", "(incl.
// tax ¥61)" twice. Which amount of a row is the net, the tax and the gross
// is the row's own arithmetic to say (net × rate = tax, net + tax = gross),
// the header's words only where the arithmetic cannot; a rate is never an
// amount, and a figure printed without the tax ("ex VAT", "Total HT",
// "Netto") is never the tax.
namespace kestova::ReceiptFieldMapper {

// One row of the table, or one tax line read as one.
struct TaxTableRow {
    qsizetype line = 0;
    // The tax's name as shown ("MwSt", "TVA", "CGST"): the row's own, else
    // the table header's, else the region's.
    QString label;
    std::optional<double> rate;
    std::optional<double> net;
    double tax = 0;
    std::optional<double> gross;

    friend bool operator==(const TaxTableRow &, const TaxTableRow &) = default;
};

struct PrintedTaxTable {
    // The rows whose tax counts, in line order: a row printed twice (a
    // table and a tax line repeating it) and the table's own sum row once.
    QList<TaxTableRow> rows;
    // The sum of the tax column; absent when nothing names a tax amount.
    std::optional<double> tax;
    // The tax is one line's amount, printed without a rate or columns (or a
    // line naming the tax's total): worth no more than the totals' own
    // reading of the tax.
    bool lone = false;
    // The sums of the net and gross columns, when every row shows them (or
    // the receipt prints one figure without the tax, "Goods (ex VAT)").
    std::optional<double> net;
    std::optional<double> gross;
    // The receipt's one rate: the rate of every row, or the sum of the
    // rates of a tax split into parts ("CGST 2.5%" and "SGST 2.5%": 5).
    // None when rows of one tax name two rates (goods of two rates).
    std::optional<double> rate;
    // The tax's name as printed; the parts' names joined by "/" when there
    // are several ("CGST/SGST").
    std::optional<QString> label;
    // One line per tax name and rate, the highest rate first.
    QList<TaxLine> breakdown;

    friend bool operator==(const PrintedTaxTable &, const PrintedTaxTable &) = default;
};

// `total` is the receipt's total as read, if any: a single amount beside a
// rate that is more than that rate of the total is no tax ("TOTAL WITH GST
// @ 6% 77.20"). `region` names the tax of rows that print no name.
PrintedTaxTable printedTaxTable(const QStringList &lines, const NumberStyle &style,
                                std::optional<double> total, const QString &region);

// The one rate of a receipt's tax lines, each a (tax's name, rate): the rate
// every line names, or the sum of the rates of a tax split into parts of
// their own ("cgst" 2.5 and "sgst" 2.5: 5); none when one name comes with two
// rates (goods of two rates) or the rate is 0.
std::optional<double> oneRateOf(const QList<std::pair<QString, double>> &rates);

// The tax to settle the receipt's figures on: the table's, unless it is one
// lone line and the totals read a tax of their own, or the totals' tax takes
// their subtotal to their total and the table's does not.
std::optional<double> taxAsPrinted(const PrintedTaxTable &table, std::optional<double> readTax,
                                   std::optional<double> subtotal, std::optional<double> total);

} // namespace kestova::ReceiptFieldMapper
