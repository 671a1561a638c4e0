#pragma once

#include "kestova/reading/items/ItemColumns.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace kestova::ReceiptFieldMapper {

// One amount of a receipt line and the words in front of it.
struct MoneyMatch {
    double value = 0;
    // The line's text up to the amount (currency sign excluded), trimmed of
    // spaces and tabs. The sign is not read: "Discount -5.00" gives 5 and "Discount -".
    QString label;

    friend bool operator==(const MoneyMatch &, const MoneyMatch &) = default;
};

// One amount found in a receipt's lines, with the line it is credited to.
struct MoneyCandidate {
    // The amount's own line or, for an amount taken from a bare-amount line
    // below its label, the label's line.
    qint64 lineIndex = 0;
    double value = 0;
    // The label text, the whole line when nothing stands before the amount, or
    // the whole label line for an amount taken from below.
    QString labelText;
    bool sameLine = true;

    friend bool operator==(const MoneyCandidate &, const MoneyCandidate &) = default;
};

// The amounts of one line, in reading order.
QList<MoneyMatch> moneyMatches(const QString &line);

// The amounts of all lines, by line and position. A short label line without an
// amount also takes the amount of the first bare-amount line among the next three.
QList<MoneyCandidate> moneyCandidates(const QStringList &lines);

// The same readings with each label as a range of its line rather than a copy.
// The labels of one line are overlapping prefixes of it, so copying them all
// costs the square of the line's length; extractors that only search the labels
// use these.
struct MoneyMatchSpan {
    double value = 0;
    qsizetype labelStart = 0;
    qsizetype labelLength = 0;
};
QList<MoneyMatchSpan> moneyMatchSpans(const QString &line);

// The line prints amounts and every one of them is no money by its shape
// and the words beside it: opening hours, a date with a time, a measure
// ("Open ma-za 7.30 - 18.00", "Datum 03.07.21 18.42").
bool amountsShapedAsNoMoney(const QString &line);

struct MoneyCandidateSpan {
    qint64 lineIndex = 0;
    double value = 0;
    // Range of lines[lineIndex] that is the candidate's label text.
    qsizetype labelStart = 0;
    qsizetype labelLength = 0;
    bool sameLine = true;

    QStringView labelText(const QStringList &lines) const
    {
        return QStringView(lines.at(lineIndex)).mid(labelStart, labelLength);
    }
    MoneyCandidate toCandidate(const QStringList &lines) const
    {
        return {lineIndex, value, lines.at(lineIndex).mid(labelStart, labelLength), sameLine};
    }
};
QList<MoneyCandidateSpan> moneyCandidateSpans(const QStringList &lines);

// The amounts of a line read by the receipt's number style: as above when
// its money has cents, else its whole amounts ("¥1,280", "Rp 45.000",
// "9,950"): numbers grouped in thousands by the receipt's mark, or a plain
// number beside a currency mark or ending a labelled line. Dates, times,
// rates, codes, phone numbers and counts ("2個", "600ML") are none.
QList<MoneyMatchSpan> moneyMatchSpans(const QString &line, const NumberStyle &style);
// The candidates of all lines read by the receipt's number style.
QList<MoneyCandidateSpan> moneyCandidateSpans(const QStringList &lines, const NumberStyle &style);

} // namespace kestova::ReceiptFieldMapper
