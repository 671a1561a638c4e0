#pragma once

#include "nelka/NelkaCandidate.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <span>
#include <stdexcept>

namespace nelka {

// A trained random-forest classifier: the model runtime behind
// `NelkaClassifier`. Immutable once built; shared between readers.
class NelkaForest {
public:
    // A split node sends a row left when its value of input `feature` is below
    // `threshold`; a leaf (feature < 0) holds one probability per class.
    struct Node {
        int feature = -1;
        double threshold = 0.0;
        int left = -1;
        int right = -1;
        QList<double> leaf;

        bool isLeaf() const { return feature < 0; }
    };
    using Tree = QList<Node>;
    using Probabilities = QMap<QString, double>;

    struct Output {
        QString name;
        bool isDictionary = false;
    };

    // A model file that cannot be read or does not hold a sound model.
    class FileError : public std::runtime_error {
    public:
        explicit FileError(const QString &message);
    };

    static const QString labelOutputName;       // "label"
    static const QString probabilityOutputName; // "labelProbability"
    static const QString coreModelFileName;     // the shipped model
    static const QString learnedModelFileName;  // the learning adapter's promoted model

    // Trusted construction (the trainer); files go through fromJson/load.
    NelkaForest(QStringList inputNames, QStringList classLabels, QList<Tree> trees);

    const QStringList &inputNames() const { return m_inputs; }
    const QStringList &classLabels() const { return m_classes; }
    const QList<Tree> &trees() const { return m_trees; }

    // The model's description: its outputs in order and its predicted output.
    QList<Output> outputs() const;
    QString predictedFeatureName() const { return labelOutputName; }

    // Class label to probability (the mean of the trees' leaves). None when the
    // row lacks one of the inputs or holds a non-finite value for it.
    std::optional<Probabilities> predict(const FeatureDictionary &row) const;
    // The probability of class `label` alone (0 for a label the model does
    // not have), from the inputs in inputNames() order: what predict() gives
    // for it, without the table of every class. None as for predict().
    std::optional<double> classProbability(std::span<const double> inputs, const QString &label) const;
    // All rows or nothing, like a batch prediction that fails on any bad row.
    std::optional<QList<Probabilities>> predictBatch(const QList<FeatureDictionary> &rows) const;
    // The most probable class; ties go to the first class in label order.
    std::optional<QString> predictLabel(const FeatureDictionary &row) const;

    // Deterministic bytes: the same forest always writes the same file.
    QByteArray toJson() const;
    void save(const QString &path) const;

    // Validates everything: structure, indices (children only point forward,
    // so every walk ends), finite numbers, leaf sizes, and input names equal
    // to `expectedInputs` in order. Throws FileError.
    static std::shared_ptr<const NelkaForest> fromJson(const QByteArray &bytes,
                                                       const QStringList &expectedInputs);
    static std::shared_ptr<const NelkaForest> load(const QString &path, const QStringList &expectedInputs);
    // The same, for callers where a bad file simply means "no model".
    static std::shared_ptr<const NelkaForest> tryLoad(const QString &path, const QStringList &expectedInputs);

private:
    QStringList m_inputs;
    QStringList m_classes;
    QList<Tree> m_trees;
};

} // namespace nelka
