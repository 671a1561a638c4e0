/*
 * Builds the synthetic seed bundle: training and held-out receipt documents, seed rows split by
 * stride, a trained core model, and a manifest. write() reads the schema from the source folder,
 * copies the schema and negative files, writes the rows, trains the model from the training part
 * of those rows, reloads it, and records a hash-based lock id with optional score details.
 */
#include "nelka/NelkaSeed.h"

#include "nelka/Nelka.h"
#include "nelka/NelkaJson.h"
#include "nelka/NelkaResources.h"
#include "nelka/NelkaRetraining.h"
#include "nelka/NelkaSyntheticReceipts.h"
#include "nelka/NelkaTrainer.h"
#include "nelka/NelkaTrainingRows.h"
#include "nelka/PairFeatureBuilder.h"
#include "nelka/PrivateFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace nelka {

namespace {

// QSaveFile writes to a temporary file and replaces the target only on commit. A failed open, a
// short write or a failed commit throws, and the target is then not replaced.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw std::runtime_error(("cannot write " + path).toStdString());
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + path).toStdString());
    return f.readAll();
}

QByteArray jsonBytes(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

} // namespace

QList<NelkaDoc> NelkaSeed::trainingDocuments()
{
    return NelkaSyntheticReceipts::documents(0, trainingDocumentCount);
}

QList<NelkaDoc> NelkaSeed::heldOutDocuments()
{
    return NelkaSyntheticReceipts::documents(heldOutFirst, heldOutCount);
}

QList<NelkaExample> NelkaSeed::seedRows(const NelkaSchema &schema)
{
    return NelkaTrainingRows(schema).fromDocuments(trainingDocuments());
}

// Drops every index that is a multiple of holdoutStride. With a stride of 5, indices 1 to 4 and 6
// to 9 are kept.
QList<NelkaExample> NelkaSeed::trainingPart(const QList<NelkaExample> &rows)
{
    QList<NelkaExample> out;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i % holdoutStride != 0)
            out.append(rows[i]);
    }
    return out;
}

// Takes exactly the indices trainingPart drops, 0, 5, 10 and so on with a stride of 5, so the two
// parts never overlap and together cover all rows.
QList<NelkaExample> NelkaSeed::holdoutPart(const QList<NelkaExample> &rows)
{
    QList<NelkaExample> out;
    for (qsizetype i = 0; i < rows.size(); i += holdoutStride)
        out.append(rows[i]);
    return out;
}

double NelkaSeed::overallScore(const Nelka &engine, const QList<NelkaDoc> &documents)
{
    const auto extract = [&engine](const QList<NelkaToken> &tokens) { return engine.extract(tokens); };
    // Rebuilds a candidate from only the extracted text and number, so the truth comparison sees
    // the same inputs it would see for a raw candidate.
    const auto matches = [](const NelkaField &field, const NelkaValue &value, const NelkaFieldValue &truth) {
        NelkaCandidate found;
        found.text = value.text;
        found.value = value.number;
        return Nelka::candidateMatchesTruth(found, field.type, truth);
    };
    return NelkaRetraining::evaluate(documents, engine.schema(), extract, matches).overall;
}

// Rounds to the nearest whole percent, so 0.875 becomes 88.
int NelkaSeed::percent(double overall)
{
    return int(std::lround(overall * 100.0));
}

// Runs a fresh engine that holds its own shared copy of the model and scores it on the held-out
// documents.
int NelkaSeed::heldOutPercent(const NelkaSchema &schema, const NelkaClassifier &model)
{
    Nelka engine(schema);
    engine.setModel(std::make_shared<const NelkaClassifier>(model));
    return percent(overallScore(engine, heldOutDocuments()));
}

// The id is the first 4 bytes of the model's SHA-256 digest as 8 hex characters, so any change to
// the model bytes normally changes it.
QString NelkaSeed::lockId(const QByteArray &modelBytes)
{
    const QByteArray digest = QCryptographicHash::hash(modelBytes, QCryptographicHash::Sha256);
    return QStringLiteral("nelka-seed-") + QString::fromLatin1(digest.left(4).toHex());
}

void NelkaSeed::write(const QString &sourceDirectory, const QString &directory, const Scorer &score)
{
    // A missing or unreadable schema stops the run before anything is written.
    const std::optional<NelkaSchema> schema = Nelka::schemaFromBundle(sourceDirectory);
    if (!schema)
        throw std::runtime_error(("no readable schema in " + sourceDirectory).toStdString());
    if (const QString why = PrivateFiles::makeFolder(directory); !why.isEmpty())
        throw std::runtime_error(("cannot create " + directory + " (" + why + ")").toStdString());
    const QDir dir(directory);
    for (const QString &name : {NelkaResources::schemaFile, NelkaResources::negativeFile})
        writeFile(dir.filePath(name), readFile(QDir(sourceDirectory).filePath(name)));

    // The rows go through their file form before training, exactly as the
    // retrain job reads them.
    const QByteArray rowBytes = NelkaExample::listToJson(seedRows(*schema));
    writeFile(dir.filePath(NelkaResources::seedRowsFile), rowBytes);
    // Training uses the parsed copy of the written bytes, not the in-memory rows, so it sees
    // whatever the JSON round trip keeps.
    const QList<NelkaExample> rows = NelkaExample::listFromJson(rowBytes);

    const QString modelPath = dir.filePath(NelkaResources::coreModelFile);
    NelkaTrainer::writeModel(trainingPart(rows), PairFeatureBuilder::featureNames(), modelPath);
    // The model is reloaded from disk, so the score and the lock id both describe the written
    // file.
    const NelkaClassifier model = NelkaClassifier::fromFile(modelPath);

    QJsonObject manifest{{QStringLiteral("lock_id"), lockId(readFile(modelPath))},
                         {QStringLiteral("seed_documents"), trainingDocumentCount},
                         {QStringLiteral("seed_rows"), rows.size()},
                         {QStringLiteral("trained_rows"), trainingPart(rows).size()},
                         {QStringLiteral("holdout_stride"), holdoutStride},
                         {QStringLiteral("feature_space_version"), PairFeatureBuilder::spaceVersion}};
    // The score entry is added only when a scorer is supplied.
    if (score)
        manifest.insert(QStringLiteral("nelka_overall_pct"), score(*schema, model));
    writeFile(dir.filePath(NelkaResources::manifestFile), jsonBytes(manifest));
}

} // namespace nelka
