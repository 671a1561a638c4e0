#pragma once

#include "nelka/NelkaClassifier.h"
#include "nelka/NelkaDoc.h"
#include "nelka/NelkaExample.h"
#include "nelka/NelkaSchema.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace nelka {

class Nelka;

// Makes the shipped resources from the synthetic receipts: the schema and
// extra stop labels, the seed rows (through the ordinary training-row path),
// the seed model trained on the rows the retrain job does not hold out, and
// the manifest. Everything is a pure function of this code, so regenerating
// gives the same bytes.
class NelkaSeed {
public:
    NelkaSeed() = delete;

    // Synthetic documents behind the seed rows: indices 0 .. count - 1.
    static constexpr int trainingDocumentCount = 160;
    // Documents the seed model never sees, for measuring it.
    static constexpr int heldOutFirst = 1000000;
    static constexpr int heldOutCount = 120;
    // The retrain job evaluates on the rows at positions divisible by this.
    static constexpr int holdoutStride = 7;

    static QList<NelkaDoc> trainingDocuments();
    static QList<NelkaDoc> heldOutDocuments();

    // Rows of the training documents read with `schema`.
    static QList<NelkaExample> seedRows(const NelkaSchema &schema);
    // The rows at positions not divisible by `holdoutStride`, in order.
    static QList<NelkaExample> trainingPart(const QList<NelkaExample> &rows);
    static QList<NelkaExample> holdoutPart(const QList<NelkaExample> &rows);

    // "nelka-seed-" and the first 8 hex digits of the model file's SHA-256.
    static QString lockId(const QByteArray &modelBytes);

    // Share of the documents' labelled fields (those the engine's schema has)
    // that a whole extraction gets right, 0 when none is scored.
    static double overallScore(const Nelka &engine, const QList<NelkaDoc> &documents);
    // overall × 100 rounded half away from zero.
    static int percent(double overall);
    // The engine of `schema` with `model`, scored on the held-out documents.
    static int heldOutPercent(const NelkaSchema &schema, const NelkaClassifier &model);

    // Scores a model on the held-out documents, 0 to 100.
    using Scorer = std::function<int(const NelkaSchema &, const NelkaClassifier &)>;

    // Writes the bundle into `directory` (created if needed): the schema and
    // stop-label resources copied from `sourceDirectory`, the seed rows made
    // with the schema they give, the seed model and the manifest (with the
    // percentage only when `score` is given). Throws std::runtime_error, or
    // NelkaForest::FileError, on a read or write failure.
    static void write(const QString &sourceDirectory, const QString &directory, const Scorer &score);
};

} // namespace nelka
