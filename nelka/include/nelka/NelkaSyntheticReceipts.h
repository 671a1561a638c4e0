#pragma once

#include "nelka/NelkaDoc.h"
#include "nelka/RecognizedDocument.h"

#include <QList>
#include <QString>

namespace nelka {

// Invented, labelled receipts for training the seed model and measuring it:
// shop, restaurant and invoice layouts with made-up merchants, addresses,
// dates, item lines, totals, tenders and identifiers. Document i is fixed by
// its index alone, so any range of indices gives the same documents on every
// machine. About half carry positioned tokens laid out as a recogniser would
// report them; the rest are plain text.
class NelkaSyntheticReceipts {
public:
    NelkaSyntheticReceipts() = delete;

    // Documents first .. first + count - 1.
    static QList<NelkaDoc> documents(int first, int count);
    static NelkaDoc document(int index);
    // The printed layout of document `index` as recognised lines with boxes.
    static RecognizedDocument layout(int index);
};

} // namespace nelka
