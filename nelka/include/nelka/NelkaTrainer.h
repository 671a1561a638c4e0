#pragma once

#include "nelka/NelkaExample.h"
#include "nelka/NelkaForest.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>

namespace nelka {

// Trains the candidate classifier. Fixed parameters and seed, so the same
// rows always give the same model (and the same file bytes).
class NelkaTrainer {
public:
    NelkaTrainer() = delete;

    class TrainingError : public std::exception {
    public:
        enum class Code { notEnoughData, noFeatures };
        explicit TrainingError(Code code) : m_code(code) {}
        Code code() const { return m_code; }
        const char *what() const noexcept override;
        bool operator==(const TrainingError &other) const { return m_code == other.m_code; }

    private:
        Code m_code;
    };

    static constexpr int maxDepth = 6;
    static constexpr int treeCount = 10;
    static constexpr double minLossReduction = 0.0;
    static constexpr double minChildWeight = 0.1;
    static constexpr quint64 randomSeed = 42;
    static constexpr double rowSubsample = 0.8;
    static constexpr double columnSubsample = 0.8;

    // Trains in memory; throws TrainingError. Non-finite feature values train
    // as 0, the value a missing feature takes.
    static std::shared_ptr<const NelkaForest> fit(const QList<NelkaExample> &examples,
                                                  const QStringList &featureNames);

    // Trains and writes the model file at `path`; returns `path`. Nothing is
    // written when a check fails; a write failure throws NelkaForest::FileError.
    static QString writeModel(const QList<NelkaExample> &examples, const QStringList &featureNames,
                              const QString &path);

    // Writes "nelka-<examples>-<names>.mlmodel" in the private temporary
    // directory and loads it back.
    static std::shared_ptr<const NelkaForest> train(const QList<NelkaExample> &examples,
                                                    const QStringList &featureNames);

    // Per-user training directory (owner-only), not the shared temp folder.
    static QString temporaryDirectory();
    static QString temporaryFileName(qsizetype exampleCount, qsizetype featureCount);
};

} // namespace nelka
