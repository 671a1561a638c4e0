#pragma once

#include "nelka/NelkaToken.h"

#include <QList>
#include <QString>

#include <optional>

namespace nelka {

// The true value of one field of one receipt, with the receipt's tokens: what
// learning is given.
struct NelkaCorrection {
    QString field;
    QString correctedText;
    std::optional<double> correctedNumber;
    QList<NelkaToken> input;
};

} // namespace nelka
