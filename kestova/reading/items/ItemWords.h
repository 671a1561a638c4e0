#pragma once

#include "kestova/reading/ReceiptVocabulary.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

#include <optional>

// What the words of a receipt line say about its items: whether a label
// names one of the receipt's figures (and which), whether a word is an
// article number, a tax code, a unit or a currency mark. Every rule that
// reads items asks here, so each idea is decided in one place.
namespace kestova::ReceiptFieldMapper {

// Pieces of one line as ranges of it, without copies: the rules read every
// line of a receipt this way.
using TextPieces = QVarLengthArray<QStringView, 24>;
// The blank-separated pieces.
TextPieces piecesOf(QStringView text);
// The runs of letters of at least `minLetters` letters.
TextPieces letterRunsOf(QStringView text, qsizetype minLetters = 2);
// Whether a set of texts holds `text`, without copying it.
bool setHolds(const QSet<QString> &set, QStringView text);

// The figure a label names (the text before a line's amount, or a whole
// line), read with the receipt vocabulary. The whole label decides, not one
// word in it: "Change" and "Cash tendered" are figures, "Oil change" and
// "Change purse" are items. Short forms of the vocabulary's closed table
// ("TTL", "AMT", "QTY", "SVC CHG", "S/TOTAL") and words damaged by
// recognition by a letter ("TOTA1", "CHANQE") count as what they stand
// for; a word is never read as a figure for its first letters ("POT",
// "DELI", "HANDWASH" name goods). A label naming a total that includes a
// tax ("GRAND TOTAL INCL. VAT") is a total.
std::optional<Figure> figureOfLabel(QStringView label);

// Everything a label says, read in one pass over it (ReceiptVocabulary.h):
// the figure it names (the label's own, or that of the text before its
// colon: "CARD TYPE : VIVA", "TOTAL QTY: 7"), whether it names a service
// charge, money taken off, and whether its figure words also name goods.
LabelReading readLabel(QStringView label);

// readLabel(label).figure is set.
bool isFigureRow(QStringView label);

// A totals, tax, fee, payment or card line: its label (the text before its
// first amount with two decimals, or the whole line) names a figure.
bool isSummaryLine(const QString &line);

// Money taken off one item, printed among the items: a negative amount under
// a discount's label ("DISC 20% -1.20", "SAVINGS -0.50").
bool isItemDiscount(QStringView label, double amount);

// A charge added to the bill: "SERVICE CHG 12%", "SVC CHG", "S/C 10%".
bool isServiceCharge(QStringView label);

// Text that is part of no item: thanks, greetings, return and exchange
// policies. `lower` is the text lower-cased.
bool isNoItemText(QStringView lower);

// No run of three letters: an article code or stock number ("4006381333931",
// "KX12 - 7"), not a name.
bool namesNothing(QStringView text);

// One word that is an article, menu or stock code rather than part of a
// name: a run of four or more digits ("4006381333931", "4011"), digits with
// at most two letters and dashes or slashes ("4410-0087", "A1-77",
// "K00300000512-"), a bracketed menu code ("(M14)").
bool isArticleNumber(QStringView word);
// The code an article-number word stands for, without brackets and trailing
// dashes, dots or colons.
QString articleNumberText(QStringView word);

// A tax code printed beside an amount or before an article code ("SR", "ZR",
// "ES"), with or without a mark ("ZR*", "SR-").
bool isTaxCode(QStringView word);
// A till flag or tax mark after a price or an article number: a single
// letter ("S", "N", "F", "T"), a tax code, or marks ("*", "*S", "#", "§").
bool isPriceFlag(QStringView word);

// A unit a quantity is counted or weighed in ("PCS", "KG", "EA", "UNIT", "個").
bool isUnitWord(QStringView word);

// A mark printed after a price for a reduced tax rate: "※", "軽", "☆".
bool isReducedRateMark(QChar c);

// The marks a price may carry for its currency, longest first: the printed
// currency symbols of the region table, the regions' currency codes, and the
// local marks written before prices ("RM", "Rp", "Rs", "S$").
const QStringList &moneyMarks();

} // namespace kestova::ReceiptFieldMapper
