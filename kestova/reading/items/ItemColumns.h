#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestova::ReceiptFieldMapper {

// How a receipt writes its numbers: the decimal mark of its prices, and
// whether its money has cents at all (yen, won and rupiah are printed in
// whole units). Read once from the whole receipt.
struct NumberStyle {
    bool decimalComma = false; // "12,50" and "1.234,50"
    bool wholeMoney = false;   // "¥1,280", "Rp 45.000": prices without decimals
};
NumberStyle numberStyleOf(const QStringList &lines);

// One printed line read as an item row: the amount it charges, the quantity
// and unit price its columns show, and the text that names it.
struct ItemColumns {
    double amount = 0;
    double quantity = 1;
    double unitPrice = 0;
    // Quantity and unit price were both printed and come to the amount (or
    // the line prints only "quantity × price", whose product is the amount).
    bool priced = false;
    // The line prints "quantity × price" and no amount of its own.
    bool productOnly = false;
    // The amount was read through a slip of recognition (a decimal point lost
    // between its digits): the receipt's figures decide whether it stands.
    bool uncertain = false;
    // The amount is a whole number read as cents: a row only when the figures
    // need it.
    bool centsGuess = false;
    QString name; // without row number, article code, columns, units and tax marks
    std::optional<QString> code;
    // The name is only a unit ("PCS", "UNIT"): the row may carry its name on
    // a line of its own.
    bool unitOnlyName = false;
    // Quantity and unit price columns that do not come to the amount: one of
    // the figures was misread, or a discount stands between them. The
    // receipt's figures decide which reading is the item's.
    struct Product {
        double quantity = 1;
        double unitPrice = 0;
    };
    std::optional<Product> otherReading;
};

// Which of two price columns a receipt prints first, as its column header
// says; unknown without one.
enum class ColumnOrder { unknown, quantityFirst, priceFirst };

// The line as an item row, read by its columns; none when it ends in no
// amount.
std::optional<ItemColumns> readItemColumns(const QString &line, ColumnOrder order = ColumnOrder::unknown,
                                           const NumberStyle &style = {});

// The line as the plain row patterns read it (a description and a price with
// two or more blanks between, a quantity times a price, an article code
// first): the reading of a line whose columns the reader above cannot place.
std::optional<ItemColumns> readItemPattern(const QString &line);

// The name a line of text gives an item, without row number, article code,
// units and tax marks, and the code it carries.
struct ItemName {
    QString text;
    std::optional<QString> code;
    bool unitOnly = false; // the text was only a unit
};
ItemName itemNameOf(const QString &line);

// The text without a tax's mark at its end ("NASI AYAM SST 6%" is "NASI
// AYAM"), as a part of it; the whole text when the mark is all it holds.
QStringView withoutTaxMark(QStringView text);

// The line begins with a row number or an article code: where an item's
// name printed over lines of its own begins ("1. 3301-0021 BINDER CLIP",
// "412-Laksa Soup", "9551234567012 WATER COLOUR SET").
bool startsWithCode(const QString &line);

// A name has two letters side by side or a few letters among its figures
// ("XL", "H/W 3/4 10'S", "(24PCS)"); a lone code, a unit or a letter does not.
bool namesSomething(QStringView text);

} // namespace kestova::ReceiptFieldMapper
