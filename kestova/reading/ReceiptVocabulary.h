#pragma once

#include "kestova/reading/TermWeight.h"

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
// Whether a text holds any such letter, or a mark or sign of those scripts
// (㈱, full-width forms): the quick test before looking for their words.
bool holdsUnspacedScript(QStringView text);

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
// A currency named in words or by its code ("EURO", "USD", "złoty", "lira"):
// part of a figure's label, saying nothing of the figure ("SUMME EURO",
// "ZU ZAHLEN EURO 12,30"). Codes of two letters ("RM", "Rp", "kr", "TL",
// "zł") and signs ("₺") are no word of a label anyway.
bool isCurrencyWord(QStringView lowerWord);

// Whether any word of a label names a charge the bill adds, whatever else
// the label holds: "Municipality Fee", "Tourism levy", "Propina", "SVC".
// Where the line stands (among the figures, between the subtotal and the
// total) is the caller's to weigh.
bool namesCharge(QStringView label);

// The marks printed right before an amount without cents: the yen, the
// won, the rupiah, and the codes of currencies without minor units.
const QStringList &wholeMoneyMarks();

// ---------------------------------------------------------------------------
// Words that tell that a number beside them is no money. Each lower-cased
// word may say several of these things at once.
enum NumberWordKind : unsigned {
    // A measure or count printed after its number: "0,75 l", "1,25 kg",
    // "2,00 Stk", "2,50 h".
    unitAfter = 1,
    // A measure printed before its number: "Litres: 42,37".
    unitBefore = 2,
    // The label of a time of day: "Zeit 18.42", "Tijd: 09.14", "Saat 14.05".
    timeLabel = 4,
    // The label of a date: "Datum 03.07.", "Fecha 12.03".
    dateLabel = 8,
    // A word of opening hours: a day's name ("Mo", "Sa", "lun"), "Uhr",
    // "open", "geöffnet", "horario".
    hoursWord = 16,
    // A word between the two ends of a range: "to", "bis", "a", "tot".
    rangeJoiner = 32,
    // The mark of a time of day printed after it: "Uhr", "h", "am", "pm".
    timeMark = 64,
};
// What a lower-cased word says of the numbers beside it (NumberWordKind
// bits; 0 for any other word).
unsigned numberWordKinds(QStringView lowerWord);

// ---------------------------------------------------------------------------
// The words of the totals reader, found as parts of the lower-cased line.

// A rounding of the amount due: "rounding", "round off", "rnd adj".
const QStringList &roundingTerms();
// A line that settles the bill: cash, a card, a payment, the change.
const QStringList &settlementTerms();
// Money taken off the bill: "discount", "coupon", "less".
const QStringList &discountTerms();
// A tax summary table's heading: a tax's name ("gst", "mwst") a few marks
// before a heading word ("summ", "analys", "breakdown").
const QStringList &taxSummaryTaxNames();
const QStringList &taxSummaryHeadings();
// What a total says of the tax: that it includes it ("incl", "ttc") or
// leaves it out ("excl", "before tax", "net of", "ht"); and the words of an
// amount still to pay ("payable") and of what it is said of ("total",
// "amount", "balance").
const QStringList &totalIncludesWords();
const QStringList &totalExcludesWords();
const QStringList &payableWords();
const QStringList &payableHeads();

// The words of the payment readers.
struct PhraseName {
    QString phrase; // lower case
    QString name;   // as the ledger shows it
};
// Phrases that name how a receipt was paid anywhere in its text ("apple
// pay", "paid in cash", "change due").
const QList<PhraseName> &paymentMethodPhrases();
// The first words of a method after "paid by" ("cash", "visa", "debit").
const QList<PhraseName> &paymentMethodStarts();
// Card brands.
const QList<PhraseName> &cardBrandNames();
// A line that ends the tenders of a split payment ("balance").
const QStringList &splitTenderEndTerms();

// The words of the number shapes' labels, whole words of any case.
// A tax or company registration number's own names ("GST", "ABN", "KvK").
const QStringList &taxRegistrationWords();
// Words that name a registration number only with a number word after them
// ("tax", "reg", "company"), and the number words ("id", "no", "code").
const QStringList &registrationHeads();
const QStringList &numberWords();
// A phone's label: phoneLabels() below.
// What a document's or a record's number is named after ("bill",
// "invoice", "order", "member").
const QStringList &documentWords();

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

// ---------------------------------------------------------------------------
// The words of a receipt's shop, its people and its places, of its dates, its
// column labels, its field specs and its category, in the regions' languages:
// what the merchant, the address shapes, the date, the line clean-up, the
// field-spec registry and the category hint read. Lower case unless said.

// Lines that are boilerplate rather than the shop's name, found as parts of
// the lower-cased line ("receipt", "thank you", "www.").
const QStringList &merchantSkipWords();
// The money words a line naming the shop never holds.
const QStringList &merchantMoneyWords();
// The openings of a phrase that runs on from the line above ("at ", "of ").
const QStringList &nameJoiningPrefixes();
// Labels of a web domain that name no brand ("survey", "rewards").
const QStringList &domainStopWords();

// A registered business's legal form, as printed: `anywhere` as whole words
// of the name ("gmbh", "sdn bhd", "s.a.", "ltd"; its points optional where
// the form has three letters or more, its blanks any); `lastWord` only as the
// name's last word, printed in capitals ("AB", "AG", "KG", "SA"); `firstWord`
// only as its first word ("pt", "cv"); `unspaced` anywhere in the scripts
// written without blanks ("株式会社", "(주)").
struct LegalForms {
    QStringList anywhere;
    QStringList lastWord;
    QStringList firstWord;
    QStringList unspaced;
};
const LegalForms &legalForms();

// Labels of the person who served or owns the shop ("cashier", "es bediente
// sie", "inh.", "担当"): a line holding one names a person, not the shop.
// Whole words, or parts of the line in the scripts written without blanks.
const QStringList &personLabels();
// Words that a branch, store or till number follows ("Filiale 212", "Branch
// 7", "Şube 14", "Kasse 3").
const QStringList &branchWords();
// The labels of the shop's own registration number and of a tax number, as
// whole words ("co", "reg", "hrb"; "gst", "ust", "tva").
const QStringList &registrationLabels();
const QStringList &taxNumberLabels();
// The labels of a phone or fax number ("tel", "telefon", "tél").
const QStringList &phoneLabels();

// Words that name a street, a building or a district, whole words ("jalan",
// "str", "rue", "calle", "ulica", "cad").
const QStringList &streetWords();
// Endings of street names written as one word ("Damstraat", "Storgatan",
// "Marktplatz").
const QStringList &streetEndings();
// Street words that open a street line before its name ("Jalan Mawar, ...",
// "Calle Mayor 5").
const QStringList &streetFirstWords();
// Words of a numbered premises ("No. 5", "Lot 7", "Unit 3", "Level 2").
const QStringList &premisesWords();
// The words of a label or a legal form that keep a line out of an address.
const QStringList &addressOutsideWords();
// Countries, states and provinces printed as the last line of an address.
const QStringList &countryAndStateNames();
// The units of an address in the scripts written without blanks: prefecture,
// city, ward, street ("都", "区", "丁目", "시", "구", "로").
const QStringList &cjkAddressUnits();

// A month's name or its abbreviation in the regions' languages: a written
// month is any form from the abbreviation up to the full name ("sept",
// "janv.", "märz").
struct MonthName {
    QString abbreviation;
    QString full;
    int month = 0;
};
const QList<MonthName> &monthNames();
// The abbreviations of the month names above, each once.
const QStringList &monthAbbreviations();
// The month a written word names, or none.
std::optional<int> monthOfName(QStringView word);
// Weekdays and their abbreviations that stand before a date ("Sat", "Mo",
// "lun").
const QStringList &weekdayNames();

// The lexicon and veto words of the text fields' specs: "date",
// "invoiceNumber", "receiptNumber", "paymentMethod" and "merchant" (whose
// vetoes are the department headings that begin the items). Empty for any
// other field.
const FieldWords &textFieldWords(const QString &field);

// Ten expense categories and their lower-case keywords (services, shops and
// brands), in the order that decides first matches and ties.
struct CategoryKeywords {
    QString category;
    QStringList keywords;
};
const QList<CategoryKeywords> &categoryKeywords();

// The tax names only the regions that write the day before the month print,
// as printed ("GST", "MwSt", "TVA"): a receipt holding one reads its numeric
// dates day first.
const QStringList &dayFirstTaxNames();

// A list of words as an alternation of a regular expression, the longer
// before the shorter: each word literal, or as `pattern` writes it.
QString wordAlternation(const QStringList &words, QString (*pattern)(const QString &) = nullptr);

// The word, or the two words, of a label that name its figure, as printed
// ("SUMME" of "SUMME EUR 12,30", "SUB TOTAL" of "SUB TOTAL 9.00"): what a
// trace shows as having decided. Empty when the label names none.
QString figureWordOf(QStringView label);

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
