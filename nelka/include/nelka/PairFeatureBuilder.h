#pragma once

#include "nelka/NelkaCandidate.h"
#include "nelka/NelkaField.h"

#include <QStringList>

#include <array>

namespace nelka {

// The 57-number vector of one (candidate, field) pair, the hand-weighted
// heuristic over it, and the eligibility test of the heuristic route.
class PairFeatureBuilder {
public:
    PairFeatureBuilder() = delete;

    // The feature names in column order of training and of the model.
    static const QStringList &featureNames();
    static constexpr int spaceVersion = 5;
    static constexpr int featureCount = 57;

    // A pair's features by column, in featureNames() order.
    using PairVector = std::array<double, featureCount>;
    // The columns of the named features (others ignored); every other
    // column 0. Of a candidate's own features: what it brings to every field
    // it is paired with.
    static PairVector columnsOf(const FeatureDictionary &features);
    // The pair's vector from the candidate's own columns: `sim` becomes
    // labelSim and `simRatio` labelBest.
    static PairVector pairVector(const PairVector &candidateColumns, const NelkaCandidate &candidate,
                                 const NelkaField &field, double sim, double simRatio);

    // The same as a dictionary: has exactly the 57 names.
    static FeatureDictionary features(const NelkaCandidate &candidate, const NelkaField &field, double sim,
                                      double simRatio);
    static double rolePos(const NelkaCandidate &candidate, NelkaFieldRole role);
    // In 0 to 1; the same value from the vector as from its dictionary.
    static double heuristicScore(const FeatureDictionary &features);
    static double heuristicScore(const PairVector &features);
    static bool eligible(const NelkaCandidate &candidate, const NelkaField &field, double labelBest);
};

} // namespace nelka
