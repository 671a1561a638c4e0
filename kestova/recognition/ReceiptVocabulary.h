#pragma once

#include "kestova/recognition/TermWeight.h"

#include <QHash>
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
// The words of a printed tax table and of the tax lines around it. Which
// amount of a table row is the tax is the row's arithmetic to say; these
// words only find the rows and break a tie.

// The first word of a text that names a tax ("MwSt", "TVA", "cgst",
// "内消費税"), as printed; none when no word does. The base a tax is worked
// out on ("taxable") names none.
std::optional<QString> taxWordIn(QStringView text);

// Whether a lower-cased line may name a tax, a rate or a figure without the
// tax: a quick test that leaves out most lines before they are read word by
// word.
bool mayNameTax(QStringView lower);

// What a column of a tax table holds, as a word of its header says: "Satz",
// "taux", "%" the rate; "Netto", "HT", "imponibile", "base" the amount
// before the tax; "MwSt", "TVA", "cuota" the tax; "Brutto", "TTC", "Total"
// the amount with it; "Amount", "Betrag", "Montant" an amount the word
// leaves open. None for any other word.
enum class TaxColumn { rate, net, tax, gross, amount };
std::optional<TaxColumn> taxColumnOf(QStringView word);

// The label names an amount without its tax: "Netto", "Total HT", and a
// tax's name beside a word that leaves it out ("ex VAT", "excl. BTW", "bez
// VAT", "ohne MwSt", "hors TVA"). A total that includes the tax, a tax added
// on top ("zzgl. MwSt 1,60") and "NET TOTAL" do not.
bool namesNetOfTax(QStringView label);

// A tax split between authorities, each part on a line of its own at a rate
// of its own, all on one base, so that the parts' rates add up: "cgst" and
// "sgst", "gst" and "pst".
bool isSplitTaxPart(const QString &word);

// The name shown for a tax word a receipt printed: the spelling of the
// region's own tax label ("mwst" in "DE" is "MwSt", in "CH" "MWST"), else of
// any region's, else a short word in capitals ("sst" is "SST") and any other
// as printed.
QString taxDisplayName(const QString &word, const QString &region);

// The labels some tax terms are shown with as they stand ("gst" is "GST",
// "tax:" is "Tax"), and the names that mark the German VAT and the Indian
// GST lines with their labels, in the order they are tried.
const QHash<QString, QString> &fixedTaxLabels();
const QStringList &germanVATNames();
const QList<std::pair<QString, QString>> &indianGSTNames();

} // namespace kestova::ReceiptFieldMapper
