/*
 * Tests the storage side of learning: the per-label cap and grouping of the example corpus, and
 * its JSON form and strict decoding. On disk, NelkaStore's save and load keep unreadable files
 * aside under numbered names, map models to files by name and version, and leave the old file when
 * a save fails. Per-field accuracy in NelkaRealEval is ordered worst first. NelkaFiles and
 * PrivateFiles replace files and restrict the learned folder and file to their owner. Each row
 * helper carries a single isMaxValue feature whose value doubles as a tag for which row survived.
 */
#include "nelka/NelkaCorpus.h"
#include "nelka/NelkaFiles.h"
#include "nelka/NelkaJson.h"
#include "nelka/NelkaRealEval.h"
#include "nelka/NelkaStore.h"
#include "nelka/NelkaTrainer.h"
#include "nelka/PairFeatureBuilder.h"
#include "nelka/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include <sys/stat.h>

using namespace nelka;

namespace {

NelkaExample row(const QString &label, double value, std::optional<QString> field = std::nullopt)
{
    // Only isMaxValue is set; its value lets the tests tell which rows were kept and in what
    // order.
    return NelkaExample{{{QStringLiteral("isMaxValue"), value}}, label, std::move(field)};
}

QList<NelkaExample> rows(const QString &label, int count, int from = 0)
{
    // Values run from `from` to `from + count - 1`.
    QList<NelkaExample> out;
    for (int i = 0; i < count; ++i)
        out.append(row(label, from + i));
    return out;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(NelkaCorpusTest, CapKeepsNewestRowsPerLabel)
{
    NelkaCorpus corpus;
    corpus.add(rows(QStringLiteral("none"), 801));
    ASSERT_EQ(corpus.examples.size(), 800);
    EXPECT_EQ(corpus.examples.first().features.value(QStringLiteral("isMaxValue")), 1.0);
    EXPECT_EQ(corpus.examples.last().features.value(QStringLiteral("isMaxValue")), 800.0);

    NelkaCorpus exact;
    exact.add(rows(QStringLiteral("match"), 800));
    EXPECT_EQ(exact.examples.size(), 800);
    // Adding rows leaves the version as it was; only bumpVersion changes it.
    EXPECT_EQ(exact.version, 0);
}

TEST(NelkaCorpusTest, GroupsByLabelKeepingOrderAndCounts)
{
    // Examples empty, version 3, at most 2 rows per label. The "none" rows 1, 3 and 4 keep their
    // newest two, 3 and 4, and both "match" rows stay. Labels are grouped in the order they first
    // appear.
    NelkaCorpus corpus{{}, 3, 2};
    corpus.add({row(QStringLiteral("none"), 1), row(QStringLiteral("match"), 2),
                row(QStringLiteral("none"), 3), row(QStringLiteral("none"), 4),
                row(QStringLiteral("match"), 5)});
    const QList<NelkaExample> expected{row(QStringLiteral("none"), 3), row(QStringLiteral("none"), 4),
                                       row(QStringLiteral("match"), 2), row(QStringLiteral("match"), 5)};
    EXPECT_EQ(corpus.examples, expected);
    EXPECT_EQ(corpus.version, 3);
    EXPECT_EQ(corpus.labelCounts().value(QStringLiteral("none")), 2);
    corpus.bumpVersion();
    EXPECT_EQ(corpus.version, 4);
}

TEST(NelkaCorpusTest, EmptyAddLeavesOverfullCorpusAndZeroCapEmpties)
{
    NelkaCorpus corpus{rows(QStringLiteral("none"), 5), 1, 2};
    // An empty add does not trim: the five rows stay over the cap of 2 until rows are added.
    corpus.add({});
    EXPECT_EQ(corpus.examples.size(), 5);

    // A cap of 0 drops every row, including the one being added.
    corpus.maxPerLabel = 0;
    corpus.add({row(QStringLiteral("match"), 1)});
    EXPECT_TRUE(corpus.examples.isEmpty());
}

TEST(NelkaCorpusTest, JsonRoundTripAndOptionalField)
{
    NelkaCorpus corpus{
        {row(QStringLiteral("match"), 1.5, QStringLiteral("total")), row(QStringLiteral("none"), 0)}, 7, 800};
    const QJsonObject json = corpus.toJson();
    EXPECT_EQ(NelkaCorpus::fromJson(json), corpus);
    // The second row has no field, so its JSON object has no "field" key at all.
    EXPECT_FALSE(
        json.value(QStringLiteral("examples")).toArray().at(1).toObject().contains(QStringLiteral("field")));

    const QJsonObject nullField =
        QJsonDocument::fromJson(R"({"features":{"a":1},"label":"none","field":null})").object();
    // An explicit null field also reads as no field.
    EXPECT_EQ(NelkaExample::fromJson(nullField).field, std::nullopt);
}

TEST(NelkaCorpusTest, UndecodableCorporaReadAsDefault)
{
    // A corpus must be a JSON object with all three keys, and every example needs a label and
    // numeric features. The version must be an integer and maxPerLabel at least 0. Any miss makes
    // decodeCorpus return no value at all.
    const QList<QByteArray> bad{
        R"({"examples":[],"version":1})",
        R"({"examples":[],"maxPerLabel":800})",
        R"({"version":1,"maxPerLabel":800})",
        R"({"examples":[{"features":{"a":1}}],"version":1,"maxPerLabel":800})",
        R"({"examples":[{"label":"none"}],"version":1,"maxPerLabel":800})",
        R"({"examples":[{"features":{"a":"x"},"label":"none"}],"version":1,"maxPerLabel":800})",
        R"({"examples":[],"version":1.5,"maxPerLabel":800})",
        R"({"examples":[],"version":1,"maxPerLabel":-1})",
        R"([])",
        "not json",
    };
    for (const QByteArray &bytes : bad)
        EXPECT_EQ(NelkaStore::decodeCorpus(bytes), std::nullopt) << bytes.toStdString();
    EXPECT_TRUE(NelkaStore::decodeCorpus(R"({"examples":[],"version":1,"maxPerLabel":5})").has_value());
}

TEST(NelkaStoreTest, SaveLoadAndCorruptFileKeptAside)
{
    QTemporaryDir temp;
    // The store's folder is two levels below a folder that does not exist yet.
    const NelkaStore store(temp.filePath(QStringLiteral("a/b/Nelka")));
    EXPECT_EQ(store.loadCorpus(), NelkaCorpus{});
    // Loading a missing corpus gives the default and creates nothing; save is what creates the
    // whole folder path.
    EXPECT_FALSE(QFileInfo::exists(store.directory())) << "reading never creates the folder";

    NelkaCorpus corpus{{row(QStringLiteral("match"), 2)}, 1, 800};
    store.save(corpus);
    EXPECT_EQ(NelkaStore(store.directory()).loadCorpus(), corpus);

    writeFile(store.corpusPath(), "{\"examples\": [tru");
    // An unreadable file loads as the default corpus. The next save moves it aside to ".corrupt"
    // before writing, so its bytes can still be read.
    EXPECT_EQ(store.loadCorpus(), NelkaCorpus{});
    store.save(corpus);
    EXPECT_EQ(readFile(store.corpusPath() + QStringLiteral(".corrupt")), QByteArray("{\"examples\": [tru"));
    EXPECT_EQ(store.loadCorpus(), corpus);

    // A second bad file does not replace the first one kept aside.
    writeFile(store.corpusPath(), "x");
    store.save(corpus);
    // The next unreadable file goes to ".corrupt.2", so the first one kept aside is not
    // overwritten.
    EXPECT_EQ(readFile(store.corpusPath() + QStringLiteral(".corrupt.2")), QByteArray("x"));
    EXPECT_EQ(readFile(store.corpusPath() + QStringLiteral(".corrupt")), QByteArray("{\"examples\": [tru"));
}

TEST(NelkaStoreTest, NonFiniteFeatureFailsTheSaveAndKeepsTheOldFile)
{
    QTemporaryDir temp;
    const NelkaStore store(temp.path());
    const NelkaCorpus good{{row(QStringLiteral("match"), 2)}, 1, 800};
    store.save(good);
    const NelkaCorpus bad{{row(QStringLiteral("match"), std::numeric_limits<double>::quiet_NaN())}, 2, 800};
    // A NaN feature cannot be written as JSON, so save throws JsonError. The good file written
    // before it still loads unchanged.
    EXPECT_THROW(store.save(bad), JsonError);
    EXPECT_EQ(store.loadCorpus(), good);
}

TEST(NelkaStoreTest, FolderThatCannotBeMadeThrows)
{
    QTemporaryDir temp;
    writeFile(temp.filePath(QStringLiteral("file")), "x");
    // A path below a plain file cannot become a folder, so save throws SaveError instead of
    // failing quietly.
    const NelkaStore store(temp.filePath(QStringLiteral("file/Nelka")));
    EXPECT_THROW(store.save(NelkaCorpus{}), NelkaStore::SaveError);
}

TEST(NelkaStoreTest, ModelFilesByNameAndVersion)
{
    QTemporaryDir temp;
    const NelkaStore store(temp.path());
    EXPECT_TRUE(
        store.modelSpecURL(QStringLiteral("core"), 3).endsWith(QStringLiteral("/nelka_core_v3.mlmodel")));
    EXPECT_TRUE(
        store.modelSpecURL(QStringLiteral("core"), 10).endsWith(QStringLiteral("/nelka_core_v10.mlmodel")));
    // A missing model file and one that does not parse both load as no value.
    EXPECT_EQ(store.loadModel(QStringLiteral("core"), 3), std::nullopt);

    writeFile(store.modelSpecURL(QStringLiteral("core"), 3), "garbage");
    EXPECT_EQ(store.loadModel(QStringLiteral("core"), 3), std::nullopt);

    QList<NelkaExample> training;
    // Odd rows are "match" with isMaxValue 1 and even rows "none" with 0, enough of both labels
    // for the trainer to accept them.
    for (int i = 0; i < 12; ++i)
        training.append(row(i % 2 ? QStringLiteral("match") : QStringLiteral("none"), i % 2));
    NelkaTrainer::writeModel(training, PairFeatureBuilder::featureNames(),
                             store.modelSpecURL(QStringLiteral("core"), 4));
    EXPECT_TRUE(store.loadModel(QStringLiteral("core"), 4).has_value());
}

TEST(NelkaRealEvalTest, PerFieldWorstFirst)
{
    NelkaRealEval eval;
    eval.perFieldTotal = {
        {QStringLiteral("total"), 4}, {QStringLiteral("date"), 2}, {QStringLiteral("tax"), 0}};
    eval.perFieldCorrect = {{QStringLiteral("date"), 1}, {QStringLiteral("total"), 3}};
    // Sorted by accuracy, lowest first. A field with no total scores 0.0, and a field missing from
    // perFieldCorrect counts as 0 correct. date is 1 of 2 = 0.5 and total 3 of 4 = 0.75.
    const QList<NelkaRealEval::FieldAccuracy> expected{{QStringLiteral("tax"), 0.0, 0},
                                                       {QStringLiteral("date"), 0.5, 2},
                                                       {QStringLiteral("total"), 0.75, 4}};
    EXPECT_EQ(eval.perField(), expected);

    NelkaRealEval none;
    none.perFieldTotal = {{QStringLiteral("total"), 4}};
    ASSERT_EQ(none.perField().size(), 1);
    // With no correct counts at all, the field is still listed, at 0.0.
    EXPECT_EQ(none.perField().first().accuracy, 0.0);
}

TEST(NelkaFilesTest, DecodableFileStaysAndMissingFileIsFine)
{
    // The application's bounded reader refuses names like "f.json"; it is
    // installed whenever the learning layer is linked in, which a batched
    // build of this program does. These checks are about the plain reader.
    NelkaFiles::setReader({});
    QTemporaryDir temp;
    const QString path = temp.filePath(QStringLiteral("f.json"));
    const auto decodes = [](const QByteArray &b) { return b == "ok"; };
    // A missing file and a file that decodes are both left where they are, and both give no value.
    EXPECT_EQ(NelkaFiles::setAsideIfUndecodable(path, decodes), std::nullopt);
    writeFile(path, "ok");
    EXPECT_EQ(NelkaFiles::setAsideIfUndecodable(path, decodes), std::nullopt);
    // replace returns an empty string on success. The old file decoded, so nothing is kept aside.
    EXPECT_TRUE(NelkaFiles::replace(path, "ok2", decodes).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".corrupt")));
    EXPECT_EQ(readFile(path), QByteArray("ok2"));
}

// What was learned from the user's receipts is the user's alone: the folder
// and the file are made so, and made so when an earlier version left them
// open to everyone; the folders above are not ours and stay as they are.
TEST(NelkaFilesTest, LearnedFilesAndTheirFolderAreTheUsersAlone)
{
    NelkaFiles::setReader({});
    QTemporaryDir temp;
    const QString above = temp.filePath(QStringLiteral("share"));
    const QString folder = above + QStringLiteral("/Kestova/Nelka");
    const QString path = folder + QStringLiteral("/f.json");
    // Reads the permission bits, including setuid, setgid and sticky, with lstat so a symbolic
    // link is not followed; -1 when the path does not exist.
    const auto mode = [](const QString &p) {
        struct stat st {};
        return ::lstat(QFile::encodeName(p).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    // An empty decode check is passed. The missing folders above the file are created, and each
    // folder created here is owner-only.
    EXPECT_TRUE(NelkaFiles::replace(path, "ok", {}).isEmpty());
    EXPECT_EQ(mode(above), 0700) << "made by us, for the user alone";
    EXPECT_EQ(mode(folder), 0700);
    EXPECT_EQ(mode(path), 0600);

    // Loosen all three, then replace again: the learned folder and file are tightened back, while
    // the folder above keeps its mode.
    ASSERT_EQ(::chmod(QFile::encodeName(above).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    EXPECT_TRUE(NelkaFiles::replace(path, "ok2", {}).isEmpty());
    EXPECT_EQ(mode(above), 0755) << "not ours to change";
    EXPECT_EQ(mode(folder), 0700);
    EXPECT_EQ(mode(path), 0600);

    // A folder that cannot be made says why.
    writeFile(temp.filePath(QStringLiteral("plain")), "a file");
    // makeFolder returns the system's message for the error, here ENOTDIR, because part of the
    // path is a file.
    EXPECT_EQ(PrivateFiles::makeFolder(temp.filePath(QStringLiteral("plain/Nelka"))),
              QString::fromLocal8Bit(std::strerror(ENOTDIR)));
}
