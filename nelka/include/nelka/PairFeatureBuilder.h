#pragma once

#include "nelka/NelkaCandidate.h"
#include "nelka/NelkaField.h"

#include <QStringList>

namespace nelka {

// The 57-number vector of one (candidate, field) pair, the hand-weighted
// heuristic over it, and the eligibility test of the heuristic route.
class PairFeatureBuilder {
public:
    PairFeatureBuilder() = delete;

    // The feature names in column order of training and of the model.
    static const QStringList &featureNames();
    static constexpr int spaceVersion = 5;

    // `sim` becomes labelSim and `simRatio` labelBest. Has exactly the 57 names.
    static FeatureDictionary features(const NelkaCandidate &candidate, const NelkaField &field, double sim,
                                      double simRatio);
    static double rolePos(const NelkaCandidate &candidate, NelkaFieldRole role);
    // In 0 to 1.
    static double heuristicScore(const FeatureDictionary &features);
    static bool eligible(const NelkaCandidate &candidate, const NelkaField &field, double labelBest);
};

} // namespace nelka
