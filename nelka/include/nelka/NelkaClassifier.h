#pragma once

#include "nelka/NelkaCandidate.h"
#include "nelka/NelkaForest.h"
#include "nelka/PairFeatureBuilder.h"

#include <QList>
#include <QString>

#include <memory>
#include <utility>

namespace nelka {

// Turns feature dictionaries into class probabilities with one loaded model.
// Copies share the model; a wrapper never changes after construction.
class NelkaClassifier {
public:
    explicit NelkaClassifier(std::shared_ptr<const NelkaForest> model);

    // Loads a model file whose inputs are the 57 candidate features; throws
    // NelkaForest::FileError unchanged.
    static NelkaClassifier fromFile(const QString &path);

    const std::shared_ptr<const NelkaForest> &model() const { return m_model; }
    const QString &probName() const { return m_probName; }
    const QString &className() const { return m_className; }

    // One probability of `label` per row, in row order; 0 where a row cannot
    // be predicted.
    QList<double> matchProbabilities(const QList<FeatureDictionary> &rows, const QString &label) const;
    // The same for pair vectors, read by column rather than by name.
    QList<double> columnMatchProbabilities(const QList<PairFeatureBuilder::PairVector> &rows,
                                           const QString &label) const;
    // The whole dictionary; empty on any failure.
    NelkaForest::Probabilities probabilities(const FeatureDictionary &row) const;
    // (label, confidence) of the most probable class, ("none", 0) without one.
    std::pair<QString, double> classify(const FeatureDictionary &row) const;

private:
    std::shared_ptr<const NelkaForest> m_model;
    QString m_probName;
    QString m_className;
    // The pair vector's column of each model input; empty when an input is
    // not a pair feature (no row can be predicted then).
    QList<qsizetype> m_columns;
};

} // namespace nelka
