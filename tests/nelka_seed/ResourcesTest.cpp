/*
 * Checks how bundle resources are found and read. A missing file gives an empty path, and a seed
 * rows file with any bad row yields no examples. The shipped bundle must hold all five resources
 * and a schema whose fields equal the built-in receipts schema.
 */
#include "nelka/Nelka.h"
#include "nelka/NelkaResources.h"
#include "nelka/NelkaRetraining.h"
#include "nelka/NelkaSeed.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nelka;

namespace {

// Writes named files into a temporary directory that is removed along with the object. Opening
// WriteOnly truncates, so each put replaces the file.
class BundleFolder {
public:
    void put(const QString &name, const QByteArray &bytes)
    {
        QFile f(m_dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

} // namespace

TEST(NelkaResources, MissingOrBadSeedRowsGiveNone)
{
    BundleFolder empty;
    EXPECT_TRUE(NelkaResources::path(NelkaResources::schemaFile, empty.path()).isEmpty());
    EXPECT_TRUE(NelkaRetraining::seedExamples(empty.path()).isEmpty());

    BundleFolder badRows;
    // One bad row makes the whole file yield nothing.
    badRows.put(NelkaResources::seedRowsFile, R"([{"features":{"a":1},"label":"none"}, {"label":"x"}])");
    EXPECT_TRUE(NelkaRetraining::seedExamples(badRows.path()).isEmpty());
    badRows.put(NelkaResources::seedRowsFile, R"([{"features":{"a":1},"label":"none"}])");
    EXPECT_EQ(NelkaRetraining::seedExamples(badRows.path()).size(), 1);
}

TEST(NelkaResources, ShippedBundleHoldsEveryResource)
{
    const QString dir = NelkaResources::bundleDirectory();
    ASSERT_FALSE(dir.isEmpty());
    for (const QString &name :
         {NelkaResources::schemaFile, NelkaResources::negativeFile, NelkaResources::coreModelFile,
          NelkaResources::seedRowsFile, NelkaResources::manifestFile})
        EXPECT_FALSE(NelkaResources::path(name).isEmpty()) << name.toStdString();
    const std::optional<NelkaSchema> schema = Nelka::schemaFromBundle(dir);
    ASSERT_TRUE(schema.has_value());
    EXPECT_EQ(schema->fields, NelkaSchema::receipts().fields);
    // The bundled schema file must supply more than ten stop labels.
    EXPECT_GT(schema->stopLabels.size(), 10);
}
