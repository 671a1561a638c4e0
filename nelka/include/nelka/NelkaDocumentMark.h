#pragma once

#include "nelka/NelkaToken.h"

#include <QList>

namespace nelka {

// The words heading a receipt (shop name, address, registration lines), kept
// as sorted hashes. Receipts of one vendor, or of one chain printing the same
// layout, share most of them; receipts of unrelated shops share only a few
// common words. The miss ledger records the mark of the receipt each shape
// came from, so that a remembered answer is only recalled on receipts of the
// same kind.
struct NelkaDocumentMark {
    // Lines read from the top; words of at least three letters.
    static constexpr int headingLines = 8;
    static constexpr int minimumLetters = 3;
    // At least half of the two receipts' heading words are common to both.
    static constexpr double sameKindThreshold = 0.5;

    QList<quint32> words; // sorted, unique

    bool operator==(const NelkaDocumentMark &) const = default;
    bool isEmpty() const { return words.isEmpty(); }

    // The mark of normalised tokens (in reading order).
    static NelkaDocumentMark of(const QList<NelkaToken> &tokens);
    // Shared words over all words of the two (Jaccard); 0 when either is empty.
    double similarity(const NelkaDocumentMark &other) const;
    bool sameKind(const NelkaDocumentMark &other) const { return similarity(other) >= sameKindThreshold; }
};

} // namespace nelka
