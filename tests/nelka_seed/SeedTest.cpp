/*
 * Checks the seed pipeline: synthetic receipts are fixed by their index, the holdout takes every
 * seventh row, and the shipped bundle can be rebuilt from its own seed rows. The last test
 * retrains on the training part of the bundled rows. It compares the resulting model file byte for
 * byte with the shipped one, and checks the manifest's lock id and row counts against what this
 * code computes.
 */
#include "nelka/Nelka.h"
#include "nelka/NelkaResources.h"
#include "nelka/NelkaRetraining.h"
#include "nelka/NelkaSeed.h"
#include "nelka/NelkaSyntheticReceipts.h"
#include "nelka/NelkaTrainer.h"
#include "nelka/NelkaTrainingRows.h"
#include "nelka/PairFeatureBuilder.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nelka;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(NelkaSyntheticReceipts, SameIndexSameDocumentAndAboutHalfBoxed)
{
    // Documents depend only on their index, so a later range or a single index reproduces the same
    // documents.
    const QList<NelkaDoc> docs = NelkaSyntheticReceipts::documents(0, 200);
    EXPECT_EQ(NelkaSyntheticReceipts::documents(150, 50), docs.mid(150));
    EXPECT_EQ(NelkaSyntheticReceipts::document(7), docs[7]);
    int boxed = 0;
    for (const NelkaDoc &doc : docs) {
        // A bool adds as 0 or 1, so this counts the documents that carry tokens.
        boxed += doc.tokens.has_value();
        for (const char *key : {"merchant", "address", "date", "total", "subtotal"})
            EXPECT_TRUE(doc.fields.contains(QString::fromUtf8(key))) << key;
        // The total is printed.
        const double total = *doc.fields.value(QStringLiteral("total")).number();
        // The total must appear in the text with two decimals; for example, 12.5 appears as 12.50.
        EXPECT_TRUE(doc.text.contains(QString::number(total, 'f', 2))) << doc.text.toStdString();
        if (doc.tokens) {
            for (const NelkaToken &t : *doc.tokens) {
                ASSERT_TRUE(t.box.has_value());
                EXPECT_TRUE(t.box->x >= 0 && t.box->x + t.box->w <= 1 && t.box->y >= 0 &&
                            t.box->y + t.box->h <= 1)
                    << t.text.toStdString();
            }
        }
    }
    // Of the 200 documents, between 71 and 129 must carry boxed tokens.
    EXPECT_GT(boxed, 70);
    EXPECT_LT(boxed, 130);
    // Held-out documents are others.
    EXPECT_NE(NelkaSeed::heldOutDocuments().first(), docs.first());
}

TEST(NelkaSeed, HoldoutSplitByPosition)
{
    QList<NelkaExample> rows;
    for (int i = 0; i < 15; ++i)
        rows.append(NelkaExample{{{QStringLiteral("i"), double(i)}}, QStringLiteral("none"), {}});
    QList<double> kept;
    for (const NelkaExample &r : NelkaSeed::trainingPart(rows))
        kept.append(r.features.value(QStringLiteral("i")));
    // Rows 0, 7 and 14 are held out, which is every seventh row starting from the first.
    EXPECT_EQ(kept, (QList<double>{1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13}));
    EXPECT_EQ(NelkaSeed::holdoutPart(rows).size(), 3);
}

// The bundle the build generated is what this code makes: the seed rows start
// with the rows of the first training documents, and the model is exactly the
// model trained (here, again) on the rows not held out.
TEST(NelkaSeed, ShippedBundleIsReproducible)
{
    const QString dir = NelkaResources::bundleDirectory();
    const std::optional<NelkaSchema> schema = Nelka::schemaFromBundle(dir);
    ASSERT_TRUE(schema.has_value());
    const QList<NelkaExample> rows = NelkaRetraining::seedExamples(dir);
    ASSERT_GT(rows.size(), 1000);

    // The seed rows must begin with the rows built from synthetic documents 0 to 11.
    const QList<NelkaExample> firstRows =
        NelkaTrainingRows(*schema).fromDocuments(NelkaSyntheticReceipts::documents(0, 12));
    ASSERT_LT(firstRows.size(), rows.size());
    EXPECT_EQ(rows.mid(0, firstRows.size()), firstRows);

    QTemporaryDir tmp;
    const QString again =
        NelkaTrainer::writeModel(NelkaSeed::trainingPart(rows), PairFeatureBuilder::featureNames(),
                                 tmp.filePath(QStringLiteral("again.mlmodel")));
    const QByteArray shipped = readAll(NelkaResources::path(NelkaResources::coreModelFile));
    // Training must be deterministic, so retraining on the same rows gives an identical model
    // file.
    EXPECT_EQ(readAll(again), shipped);

    const QJsonObject manifest =
        QJsonDocument::fromJson(readAll(NelkaResources::path(NelkaResources::manifestFile))).object();
    EXPECT_EQ(manifest.value(QStringLiteral("lock_id")).toString(), NelkaSeed::lockId(shipped));
    EXPECT_EQ(manifest.value(QStringLiteral("seed_rows")).toInteger(), rows.size());
    // The held-out count is the row count divided by 7, rounded up. For example, 15 rows give (15
    // + 6) / 7 = 3 held out and 12 trained.
    EXPECT_EQ(manifest.value(QStringLiteral("trained_rows")).toInteger(),
              rows.size() - (rows.size() + 6) / 7);
}
