/*
 * Checks how NelkaModelIdentity::make turns a learned-model folder, a shipped bundle directory and
 * two callbacks into one identity record. Each fixture test gets fresh temporary directories and
 * writes, through put, only the files its case needs. It then calls make and compares the fields:
 * source, the short hash stamp, the manifest's lock id and percentage, the corpus version, the
 * real percentage and the status text. A learned model file in the learned folder takes precedence
 * over the bundle's seed. The last test reads the real bundle directory instead of a temporary
 * one.
 */
#include "kestova/learning/NelkaModelIdentity.h"

#include "nelka/NelkaForest.h"
#include "nelka/NelkaResources.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using kestova::NelkaModelIdentity;

namespace {

// QIODevice::WriteOnly truncates, so calling put again on the same name replaces the file's
// contents. An ASSERT inside a void helper returns from the helper only, so the calling test
// carries on after a failed open.
void put(const QString &dir, const QString &name, const QByteArray &bytes)
{
    QFile f(QDir(dir).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class NelkaModelIdentityTest : public ::testing::Test {
protected:
    // Points both folders at the fixture's temporary directories and makes the status callback
    // return "available". realOverall is left unset, so realPct stays empty unless a test supplies
    // its own callback.
    NelkaModelIdentity::Inputs inputs() const
    {
        NelkaModelIdentity::Inputs in;
        in.learnedFolder = learned.path();
        in.bundleDirectory = bundle.path();
        in.fmStatus = [] { return QStringLiteral("available"); };
        return in;
    }
    QTemporaryDir learned;
    QTemporaryDir bundle;
};

} // namespace

TEST_F(NelkaModelIdentityTest, SeedWithoutManifestOrRows)
{
    const NelkaModelIdentity id = NelkaModelIdentity::make(inputs());
    EXPECT_EQ(id.source, QStringLiteral("Seed (shipped)"));
    EXPECT_EQ(id.stamp, QStringLiteral("unknown"));
    // With neither the seed rows file nor a manifest present, every optional field is empty and
    // the stamp falls back to "unknown".
    EXPECT_FALSE(id.date || id.lockId || id.synthPct || id.realPct || id.corpusVersion);
    EXPECT_EQ(id.fmStatus, QStringLiteral("available"));
}

TEST_F(NelkaModelIdentityTest, SeedStampAndManifestFields)
{
    put(bundle.path(), nelka::NelkaResources::seedRowsFile, "abc");
    struct Case {
        QByteArray manifest;
        std::optional<QString> lockId;
        std::optional<int> synthPct;
    };
    // Only a string lock_id and an integral nelka_overall_pct that fits an int are taken, and
    // extra keys are ignored. A number-typed id, a string, fractional or 1e300 percentage, a
    // top-level array and text that is not JSON all leave both fields empty.
    const Case cases[] = {
        {R"({"lock_id":"nelka-seed-1","nelka_overall_pct":91,"other":[1]})", QStringLiteral("nelka-seed-1"),
         91},
        {R"({"lock_id":7,"nelka_overall_pct":"91"})", std::nullopt, std::nullopt},
        {R"({"nelka_overall_pct":91.5})", std::nullopt, std::nullopt},
        {R"({"nelka_overall_pct":1e300})", std::nullopt, std::nullopt},
        {R"([91])", std::nullopt, std::nullopt},
        {"not json", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        // The same manifest file is overwritten on each pass, while the seed rows file written
        // above stays the same, so the stamp must not change from case to case.
        put(bundle.path(), nelka::NelkaResources::manifestFile, c.manifest);
        const NelkaModelIdentity id = NelkaModelIdentity::make(inputs());
        EXPECT_EQ(id.source, QStringLiteral("Seed (shipped)"));
        // SHA-256("abc") starts ba 78 16 bf.
        EXPECT_EQ(id.stamp, QStringLiteral("ba7816bf"));
        // A date is expected for every manifest, including unreadable ones.
        EXPECT_TRUE(id.date.has_value());
        EXPECT_EQ(id.lockId, c.lockId) << c.manifest.constData();
        EXPECT_EQ(id.synthPct, c.synthPct) << c.manifest.constData();
        EXPECT_FALSE(id.corpusVersion.has_value());
    }
}

TEST_F(NelkaModelIdentityTest, LearnedModelWinsAndCarriesTheCorpusVersion)
{
    put(bundle.path(), nelka::NelkaResources::manifestFile, R"({"lock_id":"x","nelka_overall_pct":91})");
    // An empty learned model file is enough to switch the source. Its stamp is the hash prefix of
    // zero bytes, and the bundle manifest's fields are then no longer reported.
    put(learned.path(), nelka::NelkaForest::learnedModelFileName, QByteArray());
    NelkaModelIdentity id = NelkaModelIdentity::make(inputs());
    EXPECT_EQ(id.source, QStringLiteral("Learned (on-device)"));
    EXPECT_EQ(id.stamp, QStringLiteral("e3b0c442")); // SHA-256 of nothing
    EXPECT_EQ(id.corpusVersion, 0);                  // no corpus file
    EXPECT_FALSE(id.lockId || id.synthPct);

    // A corpus with examples, version and maxPerLabel reports its own version, here 7.
    put(learned.path(), QStringLiteral("nelka_corpus.json"),
        R"({"examples":[{"features":{"a":1},"label":"none"}],"version":7,"maxPerLabel":800})");
    EXPECT_EQ(NelkaModelIdentity::make(inputs()).corpusVersion, 7);
    // A corpus missing a key is the default corpus.
    put(learned.path(), QStringLiteral("nelka_corpus.json"), R"({"examples":[],"version":7})");
    EXPECT_EQ(NelkaModelIdentity::make(inputs()).corpusVersion, 0);
}

TEST_F(NelkaModelIdentityTest, RealPercentage)
{
    // Builds inputs whose realOverall callback returns the given fraction, then reads back
    // realPct. For example, 0.875 becomes 87.5 and rounds to 88, and 0.125 becomes 12.5 and rounds
    // to 13. NaN yields no percentage, the same as nullopt.
    auto with = [&](std::optional<double> overall) {
        NelkaModelIdentity::Inputs in = inputs();
        in.realOverall = [overall] { return overall; };
        return NelkaModelIdentity::make(in).realPct;
    };
    EXPECT_EQ(with(0.875), 88);
    EXPECT_EQ(with(0.125), 13);
    EXPECT_EQ(with(0.0), 0);
    EXPECT_EQ(with(1.0), 100);
    EXPECT_EQ(with(std::nullopt), std::nullopt);
    EXPECT_EQ(with(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
}

TEST_F(NelkaModelIdentityTest, EqualityComparesEveryField)
{
    const NelkaModelIdentity a = NelkaModelIdentity::make(inputs());
    NelkaModelIdentity b = a;
    EXPECT_EQ(a, b);
    // Changing only the date makes the copy unequal, so the date takes part in operator==.
    b.date = QDateTime::fromSecsSinceEpoch(0);
    EXPECT_NE(a, b);
}

// The shipped bundle the build generates carries a manifest the identity reads.
TEST(NelkaModelIdentityShipped, ReadsTheShippedManifest)
{
    // An empty learned folder forces the seed path. fmStatus is not set here, so the test does not
    // read it.
    QTemporaryDir noLearned;
    NelkaModelIdentity::Inputs in;
    in.learnedFolder = noLearned.path();
    in.bundleDirectory = nelka::NelkaResources::bundleDirectory();
    const NelkaModelIdentity id = NelkaModelIdentity::make(in);
    EXPECT_EQ(id.source, QStringLiteral("Seed (shipped)"));
    // The exact stamp depends on the generated bundle, so only its length of 8 is pinned.
    EXPECT_EQ(id.stamp.size(), 8);
    ASSERT_TRUE(id.lockId.has_value());
    EXPECT_TRUE(id.lockId->startsWith(QStringLiteral("nelka-seed-")));
    ASSERT_TRUE(id.synthPct.has_value());
    EXPECT_GT(*id.synthPct, 50);
    EXPECT_LE(*id.synthPct, 100);
}
