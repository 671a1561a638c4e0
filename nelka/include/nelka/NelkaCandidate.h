#pragma once

#include "nelka/NelkaBox.h"
#include "nelka/NelkaCandidateFamily.h"

#include <QHash>
#include <QString>

#include <optional>

namespace nelka {

// Feature name to value; an absent name reads as 0.
using FeatureDictionary = QHash<QString, double>;

// One candidate value of a receipt, with the words that may label it and its
// own features. Built per extraction and discarded.
struct NelkaCandidate {
    NelkaCandidateFamily family = NelkaCandidateFamily::money;
    // The money token's amount; absent for other families.
    std::optional<double> value;
    QString text;
    QString labelText;
    qint64 lineID = 0;
    std::optional<NelkaBox> box;
    FeatureDictionary features;

    // The feature's value, 0 when absent.
    double feature(const QString &name) const { return features.value(name, 0.0); }
};

} // namespace nelka
