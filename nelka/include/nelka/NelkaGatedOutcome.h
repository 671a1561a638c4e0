#pragma once

#include <QMap>
#include <QString>

namespace nelka {

// What a document-split retraining decided, with the per-field accuracy
// change of the candidate over the incumbent.
struct NelkaGatedOutcome {
    bool promoted = false;
    double candidateAccuracy = 0;
    double previousAccuracy = 0;
    qint64 trainedOn = 0;
    qint64 evaluatedOn = 0;
    QMap<QString, double> perFieldDelta;

    bool operator==(const NelkaGatedOutcome &) const = default;
};

} // namespace nelka
