#pragma once

#include "kestova/recognition/TermWeight.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>

// The words receipts print for their figures, in one place: what labels a
// total, a subtotal, a tax, a service charge, a tender, change, a rounding, a
// discount, a deposit or a count, in English and in the languages of the tax
// regions, with the short forms tills print. Every rule that reads a figure's
// label (the totals, the tax breakdown, the line clean-up, the receipt zones,
// the field specs and the item reader) takes its words from here, so a word
// one reader knows the others know too.
//
// Two kinds of word list live here. The weighted term lists the totals and
// field specs have always scored with (found as substrings, as they were),
// and the vocabulary proper, read word by word: a label names a figure by its
// whole words, never by a word's first letters, so an item named "POT",
// "DELI" or "HANDWASH" names nothing.
namespace kestova::ReceiptFieldMapper {

// The kinds of figure a receipt prints besides its items.
enum class Figure {
    total,    // a total, amount or sum
    subtotal, // the sum of the items before tax and charges
    tax,      // a tax amount or a tax summary row
    rounding, // rounding and adjustments
    tender,   // what was paid: cash, a card, a payment
    change,   // change given
    balance,  // a balance or amount due
    count,    // a count of items or a total quantity
    discount, // money taken off
    charge,   // a service charge, tip, delivery or other fee added to the bill
    deposit,  // a deposit on bottles or crates, charged with the goods
};

// Everything the words of one label say (the text before a line's amount,
// or a whole line), read in one pass over it.
struct LabelReading {
    // The figure the label names: the label's own, or that of the text before
    // its colon ("CARD TYPE : VISA", "TOTAL QTY: 7"). None for an item's name.
    std::optional<Figure> figure;
    // A charge added to the bill: "SERVICE CHARGE 12%", "SVC CHG", "S/C 10%",
    // "Caj perkhidmatan", "Servizio", "Bedienung 10%".
    bool serviceCharge = false;
    // Money taken off: "DISC 20%", "Member discount", "Rabatt".
    bool discount = false;
    // Every word that names the figure also names goods ("CASH", "CARD",
    // "TIP", "BAR", "NETT", "FEES", "PROMO"): the line's place among the
    // other lines tells whether it is a figure or an item.
    bool goodsWords = false;
    // "CHG" with nothing beside it to tell a charge from change: the label
    // names a figure (read as change), which one only the lines around tell.
    bool unsettled = false;
    // The tax is part of the amount: "incl. VAT", "inkl. MwSt", "IVA
    // inclusa", "termasuk cukai", "内税", "PTU" of a fiscal receipt.
    bool includesTax = false;
    // A refund: "TOTAL REFUND", "REFUND DUE", "Erstattung".
    bool refund = false;
    // A "%" stands in the label.
    bool rate = false;
    // A figure word heads a thing's name: "TAX FORMS" is a form, not a tax.
    bool goodsName = false;
    // The amount the tax is worked out on, neither the tax nor the total:
    // "TAXABLE", "SPRZEDAZ OPODATKOWANA A".
    bool taxBase = false;
    // A figure's word heads the label and a word naming no figure follows it
    // ("TAX FREE BAG", "ROUNDING BRUSH", "DISCOUNT CARD HOLDER"): as much a
    // thing's name as a figure's label; the receipt's sums tell which.
    bool nameAfterFigure = false;
    // Every figure the label's words name, one bit each ("SUMA PTU" names a
    // total and a tax).
    uint32_t named = 0;
    bool names(Figure f) const { return named & (1u << unsigned(f)); }

    bool operator==(const LabelReading &) const = default;
};
LabelReading readReceiptLabel(QStringView label);
// The figure of the whole label, without looking before its colon.
std::optional<Figure> labelFigure(QStringView label);

// A letter of a script written without blanks between words (kana, CJK,
// hangul): one such letter is a word already.
bool isCjkLetter(QChar c);

// The words that mark a line as a possible service charge, for finding such
// lines quickly before reading them: every service and charge word of the
// vocabulary and their short forms, lower case.
const QStringList &serviceChargeMarks();

// Whether a lower-cased line holds any word of the vocabulary as a part of
// it: a quick test that leaves out most lines before they are read word by
// word (a word damaged by recognition, "T0TAL", is found only by the word
// reading).
bool mayNameFigure(QStringView lower);
// The same for the figures a bill adds or settles besides its total: a rate
// ("%"), a charge, a rounding, a discount, a tax said to be in the prices.
bool mayNameBillFigure(QStringView lower);

// ---------------------------------------------------------------------------
// The weighted term lists the totals and the field specs score with. They are
// found as substrings of the lower-cased line, as they always were.

// Built-in English label lexicons of the total, the subtotal and the tax.
const TermWeights &defaultTotalTerms();
const TermWeights &defaultSubtotalTerms();
const TermWeights &defaultTaxTerms();

// The extra terms of the regions that have their own lexicon.
struct RegionLexicon {
    TermWeights total;
    TermWeights subtotal;
    TermWeights tax;
};
// The region's lexicon, or none ("de" is not "DE").
const RegionLexicon *regionLexicon(const QString &region);
QStringList lexiconRegions();

// The lexicon and veto words of the money fields' specs: "amount" (the
// total), "subtotal", "taxAmount", "tender", "change", "discount", "tip",
// "cityTax", "stateTax", "federalTax". Empty for any other field.
struct FieldWords {
    TermWeights lexicon;
    QStringList vetoes;
};
const FieldWords &moneyFieldWords(const QString &field);

// The terms that put a line with an amount into the totals block of a
// receipt, in order.
const QStringList &totalsAnchorTerms();

// The words that make a line without an amount a possible label of an
// amount printed in a column of its own, in order.
const QStringList &columnLabelKeywords();

// The terms that name a receipt's tax in general ("sales tax", "gst"), in the
// order they are tried, and those that keep a bare "tax" from naming one
// ("tax id", "taxable").
const QStringList &genericTaxTerms();
const QStringList &bareTaxExclusions();

// ---------------------------------------------------------------------------
// The words of an item table and of the lines around it: its column headers,
// the fields of the shop's and the document's header, the headings of a
// shop's departments, the units goods are counted and measured in.

// What a column of an item table holds, as its header names it.
enum class ItemColumn { description, quantity, price, amount, code, tax, other };
// The column a word of a header names, the word lower case ("qty", "menge",
// "prix", "単価", "수량"); none for any other word.
std::optional<ItemColumn> itemColumnWord(QStringView word);
// The column words found inside a run of a script written without blanks
// ("品名単価数量金額"), in the order printed: where each starts in the run,
// and its column.
struct ColumnWordAt {
    qsizetype at = 0;
    ItemColumn column = ItemColumn::other;
};
QList<ColumnWordAt> itemColumnWordsIn(QStringView run);
// The long column words tills shorten ("QNTY", "PDT") or recognition
// damages by a letter ("Deseription"), with their columns.
const QList<std::pair<QString, ItemColumn>> &itemColumnLongForms();

// What a word of the shop's or the document's header lines says, one bit each.
enum HeaderWordKind : unsigned {
    headerRole = 1,      // a person at the till: "cashier", "Kassierer", "caissier"
    headerLegalForm = 2, // a company's legal form: "GmbH", "Sdn", "Ltd"
    headerTitle = 4,     // a word of a document's title: "tax invoice", "Kassenbon"
    headerField = 8,     // the name of a field whose value follows: "table", "Kasse", "Bon"
};
// The kinds a lower-case word has; 0 for any other word. "st" (a store's
// number, "ST# 1234") is a field word only where it is no unit: that is for
// the caller to see ("36ST", "3 st").
unsigned headerWordKinds(QStringView word);

// A line that is a department's heading and nothing else, lower case, marks
// and blanks around it allowed: "obst & gemüse", "*** crèmerie ***",
// "frutas y verduras", "青果".
bool isDepartmentHeading(QStringView lower);

// A unit goods are counted or measured in, in any letter case: "pcs", "kg",
// "Stk", "st", "l", "個", "개". A count or measure with it is a quantity,
// never money.
bool isItemUnit(QStringView word);
// A counter word of a script without blanks, printed glued after its count:
// "2個", "3点", "2개", "1병".
bool isCounterWord(QChar c);
// A word that names a quantity measured rather than money, lower case: a
// unit's name ("litres", "Liter", "kg") or a quantity's column word
// ("menge", "quantity"). A line labelled with nothing else ("Litres: 42,37")
// states a quantity.
bool isMeasureWord(QStringView word);

// The labels of an article code on a line of its own ("BARCODE:", "ITEM NO :",
// "Art.-Nr.:"), lower case, found at the start of the label.
const QStringList &itemCodeLabels();

// The words of a line that counts the items rather than charging for them
// ("3 ITEMS", "NO. OF ITEMS 4", "TOTAL QTY 7", "3 NOS"), lower case: the
// words that name a count, the words that may stand beside them, and the
// units a bare count is printed in.
struct ItemCountWords {
    QStringList counts;
    QStringList fillers;
    QStringList units;
};
const ItemCountWords &itemCountWords();

// Words that mark the part of a receipt past its totals, where no item
// stands: a tax summary's or analysis's heading, the thanks. Lower case,
// found as parts of a line.
const QStringList &pastTotalsWords();

// Phrases of text that is part of no item, beside the closing phrases:
// thanks, greetings, return and exchange policies. Lower case, found as parts
// of a line.
const QStringList &noItemPhrases();

// The ten phrases that keep a line from being a note under an item, lower case.
const QStringList &noteBarringPhrases();

// The tax codes tills print beside an amount or an article code ("SR", "ZR",
// "ES"), upper case.
const QStringList &taxCodeWords();

// Two or more words or characters of a written address in the scripts
// without blanks or with their own address words (a city, a district, a
// road: "서울특별시 강남구 테헤란로", "東京都新宿区"): the line is an
// address, and the number that ends it a house number or postcode.
bool hasAddressWords(QStringView text);

} // namespace kestova::ReceiptFieldMapper
