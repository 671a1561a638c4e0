#pragma once

#include <QString>

namespace nelka {

// What the real-data gate decided, on which numbers, and why in one line.
struct NelkaRealGateOutcome {
    bool promoted = false;
    double realCandidate = 0;
    double realPrevious = 0;
    double synthCandidate = 0;
    double synthPrevious = 0;
    qint64 trainedOn = 0;
    qint64 realEvaluatedOn = 0;
    qint64 synthEvaluatedOn = 0;
    QString reason;

    bool operator==(const NelkaRealGateOutcome &) const = default;
};

} // namespace nelka
