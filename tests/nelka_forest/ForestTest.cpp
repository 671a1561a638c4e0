/*
 * Tests that the tree-forest learner trains, saves, reloads and classifies as expected. Rows are
 * built over the feature-name list from PairFeatureBuilder, with every listed feature at 0 unless
 * a test sets it. They are trained through NelkaTrainer's fit, train or writeModel, and read back
 * through NelkaClassifier::fromFile or NelkaForest::tryLoad. The tests cover the order in which
 * training errors are reported, byte-identical repeat training, the depth bound, and how batch and
 * single-row classification treat bad rows. Damaged or truncated model files must be refused
 * without a crash.
 */
#include "nelka/NelkaClassifier.h"
#include "nelka/NelkaForest.h"
#include "nelka/NelkaTrainer.h"
#include "nelka/PairFeatureBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

using namespace nelka;
using Code = NelkaTrainer::TrainingError::Code;

namespace {

// Every helper and test takes the feature order from this one list, so rows and trained inputs
// line up.
const QStringList &names()
{
    return PairFeatureBuilder::featureNames();
}

// All 57 features at 0, with a few set.
FeatureDictionary row(std::initializer_list<std::pair<const char *, double>> values)
{
    // Zeros go in first, so each named override takes the place of its zero rather than adding a
    // second key.
    FeatureDictionary d;
    for (const QString &n : names())
        d.insert(n, 0.0);
    for (const auto &[k, v] : values)
        d.insert(QString::fromLatin1(k), v);
    return d;
}

NelkaExample example(FeatureDictionary f, const char *label)
{
    // The third member is left empty; these tests never attach a field to a row.
    return NelkaExample{std::move(f), QString::fromLatin1(label), std::nullopt};
}

// "match" exactly when the candidate is the largest amount on the receipt,
// with noise in other features; deterministic.
QList<NelkaExample> separable(int count)
{
    QList<NelkaExample> out;
    for (int i = 0; i < count; ++i) {
        // Every third row (i = 0, 3, 6, ...) is a match, so 60 rows give 20 "match" and 40 "none".
        // yPos and nChars vary only with i, so each call returns the same rows.
        const bool match = i % 3 == 0;
        out.append(example(row({{"isMaxValue", match ? 1.0 : 0.0},
                                {"yPos", double((i * 37) % 100) / 100.0},
                                {"nChars", double((i * 11) % 17)}}),
                           match ? "match" : "none"));
    }
    return out;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // An unopenable file reads as empty; callers check for that instead of for an error.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // ASSERT_TRUE inside a void helper returns only from the helper; the calling test keeps
    // running, and its later checks fail instead.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

TEST(NelkaTrainer, ErrorsInTheirOrder)
{
    const auto one = QList<NelkaExample>{example(row({}), "match")};
    const auto allNone = QList<NelkaExample>{example(row({}), "none"), example(row({{"yPos", 1}}), "none")};
    // Returns the code of the TrainingError that fit throws, or an empty optional when fit
    // succeeds.
    auto code = [](const QList<NelkaExample> &ex, const QStringList &n) {
        try {
            NelkaTrainer::fit(ex, n);
        } catch (const NelkaTrainer::TrainingError &e) {
            return std::optional<Code>(e.code());
        }
        return std::optional<Code>();
    };
    // A missing feature list is reported as noFeatures even when there are no examples at all, so
    // that check comes before the data checks.
    EXPECT_EQ(code({}, {}), Code::noFeatures);
    EXPECT_EQ(code(allNone, {}), Code::noFeatures);
    // With features given, no rows, one row, or rows of a single label all fail as notEnoughData.
    EXPECT_EQ(code({}, names()), Code::notEnoughData);
    EXPECT_EQ(code(one, names()), Code::notEnoughData);
    EXPECT_EQ(code(allNone, names()), Code::notEnoughData);
    // One row per label is enough, even when the rows carry no features; absent features are
    // trained as 0.0.
    EXPECT_EQ(code({example({}, "match"), example({}, "none")}, names()), std::nullopt);

    // Nothing is written when a check fails.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.mlmodel"));
    // writeModel runs the same checks before it touches the disk, so a failing set leaves no file
    // at the target path.
    EXPECT_THROW(NelkaTrainer::writeModel(one, names(), path), NelkaTrainer::TrainingError);
    EXPECT_FALSE(QFile::exists(path));
}

TEST(NelkaTrainer, LearnsSeparableRowsAndIsRepeatable)
{
    const auto rows = separable(60);
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.mlmodel"));
    const QString b = dir.filePath(QStringLiteral("b.mlmodel"));
    // writeModel returns the path it wrote. Writing the same rows twice must give identical bytes,
    // so training has no random or time-dependent input.
    EXPECT_EQ(NelkaTrainer::writeModel(rows, names(), a), a);
    NelkaTrainer::writeModel(rows, names(), b);
    const QByteArray bytes = readAll(a);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(bytes, readAll(b));

    const NelkaClassifier classifier = NelkaClassifier::fromFile(a);
    EXPECT_EQ(classifier.probName(), QStringLiteral("labelProbability"));
    EXPECT_EQ(classifier.className(), QStringLiteral("label"));
    // ASSERT rather than EXPECT, because the loop below walks the trees and a wrong count makes
    // the later checks meaningless.
    ASSERT_EQ(classifier.model()->trees().size(), NelkaTrainer::treeCount);
    EXPECT_EQ(classifier.model()->classLabels(), (QStringList{"match", "none"}));
    for (const auto &tree : classifier.model()->trees()) {
        // Depth 6 at most: no path longer than 6 splits.
        std::function<int(int)> depth = [&](int at) {
            return tree[at].isLeaf() ? 0 : 1 + std::max(depth(tree[at].left), depth(tree[at].right));
        };
        EXPECT_LE(depth(0), NelkaTrainer::maxDepth);
    }

    // The largest-amount feature alone decides the label in the training rows, so setting it gives
    // "match" with probability above 0.5. Leaving it at 0 gives "none".
    const auto match = classifier.classify(row({{"isMaxValue", 1}, {"yPos", 0.5}}));
    EXPECT_EQ(match.first, QStringLiteral("match"));
    EXPECT_GT(match.second, 0.5);
    EXPECT_EQ(classifier.classify(row({{"yPos", 0.5}})).first, QStringLiteral("none"));
    const auto p = classifier.probabilities(row({{"isMaxValue", 1}}));
    // The per-class probabilities of one row add up to 1 within floating-point error.
    EXPECT_NEAR(p.value("match") + p.value("none"), 1.0, 1e-9);
}

TEST(NelkaTrainer, MissingAndExtraFeatures)
{
    // Absent names train as 0.0; names not in the list are ignored; a name
    // listed twice is one input.
    const QStringList list{"a", "b", "a"};
    const QList<NelkaExample> rows{
        example({{"a", 1.0}, {"zzz", 5.0}}, "match"), example({}, "none"),
        example({{"a", 1.0}, {"b", std::numeric_limits<double>::quiet_NaN()}}, "match"),
        example({{"b", 2.0}}, "none")};
    // The name list is cut down to its distinct names in first-seen order. "zzz" is not listed and
    // is ignored, and a NaN in a listed feature still trains.
    const auto forest = NelkaTrainer::train(rows, list);
    ASSERT_TRUE(forest);
    EXPECT_EQ(forest->inputNames(), (QStringList{"a", "b"}));
    const QString file =
        QDir(NelkaTrainer::temporaryDirectory()).filePath(QStringLiteral("nelka-4-3.mlmodel"));
    EXPECT_TRUE(QFile::exists(file));
    // 0x0077 covers Qt's group and other permission bits, so the trainer's temporary directory
    // must be open to its owner only.
    EXPECT_EQ(QFileInfo(NelkaTrainer::temporaryDirectory()).permissions() & 0x0077,
              QFileDevice::Permissions());
    EXPECT_EQ(forest->predictLabel({{"a", 1.0}, {"b", 0.0}}), QStringLiteral("match"));
    EXPECT_EQ(forest->predictLabel({{"a", 0.0}, {"b", 0.0}}), QStringLiteral("none"));
}

TEST(NelkaClassifier, BatchAndPerRowRoutes)
{
    // A classifier built straight from the in-memory result of fit, without any file.
    const NelkaClassifier c(NelkaTrainer::fit(separable(30), names()));
    // An empty batch gives an empty result rather than an error.
    EXPECT_TRUE(c.matchProbabilities({}, QStringLiteral("match")).isEmpty());

    FeatureDictionary bad = row({{"isMaxValue", 1}});
    // One listed feature is removed, so this row is incomplete.
    bad.remove(QStringLiteral("stopRowFrac"));
    FeatureDictionary nan = row({});
    nan.insert(QStringLiteral("yPos"), std::numeric_limits<double>::quiet_NaN());
    // The same good rows, alone and mixed with bad ones, show that a row lacking a feature or
    // holding NaN scores 0.0 in place. The good rows around it keep exactly the values they get
    // without the bad rows.
    const auto good = c.matchProbabilities({row({{"isMaxValue", 1}}), row({})}, QStringLiteral("match"));
    const auto mixed =
        c.matchProbabilities({row({{"isMaxValue", 1}}), bad, nan, row({})}, QStringLiteral("match"));
    ASSERT_EQ(good.size(), 2);
    ASSERT_EQ(mixed.size(), 4);
    EXPECT_GT(good[0], 0.5);
    EXPECT_EQ(mixed[0], good[0]);
    EXPECT_EQ(mixed[1], 0.0);
    EXPECT_EQ(mixed[2], 0.0);
    EXPECT_EQ(mixed[3], good[1]);
    // Asking for a label the model does not have gives 0.0 for each row.
    EXPECT_EQ(c.matchProbabilities({row({})}, QStringLiteral("maybe")), QList<double>{0.0});

    EXPECT_TRUE(c.probabilities(bad).isEmpty());
    // For a row it cannot score, probabilities is empty and classify falls back to "none" with
    // 0.0.
    EXPECT_EQ(c.classify(bad), std::make_pair(QStringLiteral("none"), 0.0));

    // Copies share the model.
    const NelkaClassifier copy = c;
    EXPECT_EQ(copy.model().get(), c.model().get());
}

TEST(NelkaForest, DamagedFilesAreRefused)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.mlmodel"));
    NelkaTrainer::writeModel(separable(30), names(), good);
    const QByteArray bytes = readAll(good);
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    // The untouched file must load, so each refusal below is caused by its edit alone.
    ASSERT_TRUE(NelkaForest::tryLoad(good, names()));

    // Each edit works on its own copy of the parsed root and is written back as compact JSON.
    auto edited = [&](auto edit) {
        QJsonObject o = root;
        edit(o);
        return QJsonDocument(o).toJson(QJsonDocument::Compact);
    };
    // Edits the first node of tree 0 of the wanted kind. A node holding "p" is a leaf, whose first
    // probability is replaced; any other node is a split, whose "t" value is replaced.
    auto editNode = [&](const QJsonValue &value, bool leaf) {
        return edited([&](QJsonObject &o) {
            QJsonArray trees = o["trees"].toArray();
            QJsonArray nodes = trees[0].toArray();
            for (qsizetype i = 0; i < nodes.size(); ++i) {
                QJsonObject n = nodes[i].toObject();
                if (n.contains("p") != leaf)
                    continue;
                if (leaf) {
                    QJsonArray p = n["p"].toArray();
                    p[0] = value;
                    n["p"] = p;
                } else {
                    n["t"] = value;
                }
                nodes[i] = n;
                break;
            }
            trees[0] = nodes;
            o["trees"] = trees;
        });
    };
    // Sets one key on node 0 of tree 0, the root, which these tests expect to be a split.
    auto splitField = [&](const char *key, const QJsonValue &value) {
        return edited([&](QJsonObject &o) {
            QJsonArray trees = o["trees"].toArray();
            QJsonArray nodes = trees[0].toArray();
            QJsonObject n = nodes[0].toObject();
            n[key] = value;
            nodes[0] = n;
            trees[0] = nodes;
            o["trees"] = trees;
        });
    };
    QStringList renamed = names();
    // Renaming one feature or swapping the first two must be refused, so the loader checks names
    // and their order, not just their count.
    renamed[3] = QStringLiteral("famSomethingElse");
    QStringList reordered = names();
    reordered.swapItemsAt(0, 1);

    // Each case fails a different check: bytes that are not JSON, a root that is not an object,
    // non-finite or out-of-range values, feature names or classes that do not match, missing
    // trees, bad feature or child indexes, and a wrong version or format tag. Index 57 is one past
    // the end of the 57-name list.
    const QList<std::pair<const char *, QByteArray>> cases{
        {"empty", QByteArray()},
        {"truncated", bytes.left(bytes.size() / 2)},
        {"not JSON", QByteArray("\x00\xff garbage", 10)},
        {"a list", QByteArray("[]")},
        {"NaN threshold", QByteArray(bytes).replace(",\"t\":", ",\"t\":NaN,\"x\":")},
        {"leaf over 1", editNode(1.5, true)},
        {"leaf not a number", editNode("x", true)},
        {"missing threshold", editNode(QJsonValue(), false)},
        {"wrong feature names",
         edited([&](QJsonObject &o) { o["inputs"] = QJsonArray::fromStringList(renamed); })},
        {"reordered names",
         edited([&](QJsonObject &o) { o["inputs"] = QJsonArray::fromStringList(reordered); })},
        {"56 names",
         edited([&](QJsonObject &o) { o["inputs"] = QJsonArray::fromStringList(names().mid(1)); })},
        {"one class", edited([&](QJsonObject &o) { o["classes"] = QJsonArray{"match"}; })},
        {"no trees", edited([&](QJsonObject &o) { o["trees"] = QJsonArray(); })},
        {"empty tree", edited([&](QJsonObject &o) { o["trees"] = QJsonArray{QJsonArray()}; })},
        {"feature out of range", splitField("f", 57)},
        {"negative feature", splitField("f", -1)},
        {"fractional feature", splitField("f", 1.5)},
        {"self loop", splitField("l", 0)},
        {"child past the end", splitField("r", 100000)},
        {"other version", edited([&](QJsonObject &o) { o["version"] = 2; })},
        {"other format", edited([&](QJsonObject &o) { o["format"] = "x"; })},
    };
    // SCOPED_TRACE names the case in any failure message. Each case overwrites the same file, and
    // it must be refused by both tryLoad and fromFile, the latter by throwing FileError.
    for (const auto &[what, content] : cases) {
        SCOPED_TRACE(what);
        const QString path = dir.filePath(QStringLiteral("bad.mlmodel"));
        writeAll(path, content);
        EXPECT_FALSE(NelkaForest::tryLoad(path, names()));
        EXPECT_THROW(NelkaClassifier::fromFile(path), NelkaForest::FileError);
    }
    EXPECT_FALSE(NelkaForest::tryLoad(dir.filePath(QStringLiteral("missing.mlmodel")), names()));
    // Every prefix of a good file is refused without a crash.
    for (qsizetype n = 0; n < bytes.size(); n += std::max<qsizetype>(1, bytes.size() / 40)) {
        writeAll(dir.filePath(QStringLiteral("cut.mlmodel")), bytes.left(n));
        EXPECT_FALSE(NelkaForest::tryLoad(dir.filePath(QStringLiteral("cut.mlmodel")), names()));
    }
}
