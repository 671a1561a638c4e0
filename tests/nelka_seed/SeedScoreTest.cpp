/*
 * Compares overall scores for the engine with and without the bundled seed model, on held-out
 * synthetic documents. It also checks that the manifest records the seeded score as a percentage.
 */
#include "nelka/Nelka.h"
#include "nelka/NelkaResources.h"
#include "nelka/NelkaSeed.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace nelka;

// The seed model against the same engine without a model, on synthetic
// documents neither was built from; the manifest carries the seed's score.
TEST(NelkaSeedScore, SeedModelBeatsHeuristicsOnHeldOutDocuments)
{
    const QString dir = NelkaResources::bundleDirectory();
    const std::optional<NelkaSchema> schema = Nelka::schemaFromBundle(dir);
    ASSERT_TRUE(schema.has_value());
    const QList<NelkaDoc> docs = NelkaSeed::heldOutDocuments();

    const Nelka heuristic(*schema);
    Nelka seeded(*schema);
    const QString modelPath = NelkaResources::path(NelkaResources::coreModelFile);
    seeded.setModel(std::make_shared<const NelkaClassifier>(NelkaClassifier::fromFile(modelPath)));

    const double without = NelkaSeed::overallScore(heuristic, docs);
    const double with = NelkaSeed::overallScore(seeded, docs);
    std::printf("held-out overall: heuristics %.3f, seed model %.3f\n", without, with);
    // The seed model must lead the heuristics by more than 0.05 of overall score.
    EXPECT_GT(with, without + 0.05);

    QFile manifest(NelkaResources::path(NelkaResources::manifestFile));
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    const QJsonObject m = QJsonDocument::fromJson(manifest.readAll()).object();
    // toInt(-1) turns a missing or non-integer entry into -1.
    EXPECT_EQ(m.value(QStringLiteral("nelka_overall_pct")).toInt(-1), NelkaSeed::percent(with));
}
