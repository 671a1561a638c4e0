#pragma once

#include <QtGlobal>

namespace nelka {

// What a row-split retraining decided and on which numbers.
struct NelkaRetrainOutcome {
    bool promoted = false;
    double candidateAccuracy = 0;
    double previousAccuracy = 0;
    qint64 trainedOn = 0;
    qint64 evaluatedOn = 0;

    bool operator==(const NelkaRetrainOutcome &) const = default;
};

} // namespace nelka
