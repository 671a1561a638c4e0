#pragma once

#include "nelka/NelkaDocumentMark.h"
#include "nelka/NelkaMissLedger.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace nelka {

// What a search for the receipts of the miss ledger's unmarked shapes found.
// Per field, the unmarked shapes searched (the front of the field's list, as
// the snapshot held them) and, in the same order, the mark of the receipt
// each was found on (none: found on no receipt).
struct NelkaShapeMarks {
    using FoundMarks = QHash<QString, QList<std::optional<NelkaDocumentMark>>>;

    QHash<QString, QList<NelkaMissLedger::Shape>> unmarkedEntries;
    QHash<QString, QList<NelkaMissLedger::Shape>> unmarkedUser;
    FoundMarks foundEntries;
    FoundMarks foundUser;
};

} // namespace nelka
