/*
 * Loads, checks, runs and saves a random-forest classifier kept as JSON. fromJson checks the
 * format, the version, that inputs equal the expected feature names, at least two unique classes
 * and every tree node, throwing FileError on any fault. load adds the file read and a size limit,
 * and tryLoad turns FileError into nullptr. Prediction walks each tree from node 0 to a leaf and
 * averages the leaves' class probabilities. predict takes named inputs, while classProbability
 * takes a positional vector and one label.
 */
#include "nelka/NelkaForest.h"

#include "nelka/NelkaFiles.h"
#include "nelka/PrivateFiles.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

#include <cmath>

namespace nelka {

namespace {

const QString kFormat = QStringLiteral("nelka-forest");
constexpr int kVersion = 1;
// Far above any model the trainer makes; a larger file is not ours.
constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

// Every validation failure goes through here as a FileError, the one exception tryLoad catches.
[[noreturn]] void refuse(const QString &why)
{
    throw NelkaForest::FileError(why);
}

// Keeps the file's order and refuses non-lists, non-text or empty entries, and any name given
// twice.
QStringList uniqueStrings(const QJsonValue &value, const QString &what)
{
    if (!value.isArray())
        refuse(QStringLiteral("%1 is not a list").arg(what));
    QStringList out;
    QSet<QString> seen;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isString() || element.toString().isEmpty())
            refuse(QStringLiteral("%1 holds a non-text or empty entry").arg(what));
        const QString s = element.toString();
        if (seen.contains(s))
            refuse(QStringLiteral("%1 names \"%2\" twice").arg(what, s));
        seen.insert(s);
        out.append(s);
    }
    return out;
}

int index(const QJsonValue &value, const QString &what)
{
    // JSON numbers are doubles; an index must be a whole number in int range.
    if (!value.isDouble())
        refuse(QStringLiteral("%1 is not a number").arg(what));
    const double d = value.toDouble();
    // The upper bound keeps the cast to int in range; e.g. 3.0 passes, while 3.5, -1 and NaN are
    // refused.
    if (!std::isfinite(d) || d != std::floor(d) || d < 0 || d > 1e9)
        refuse(QStringLiteral("%1 is not a valid index").arg(what));
    return static_cast<int>(d);
}

NelkaForest::Tree readTree(const QJsonValue &value, int treeIndex, int inputCount, int classCount)
{
    const QString where = QStringLiteral("tree %1").arg(treeIndex);
    if (!value.isArray() || value.toArray().isEmpty())
        refuse(QStringLiteral("%1 has no nodes").arg(where));
    const QJsonArray nodes = value.toArray();
    NelkaForest::Tree tree;
    tree.reserve(nodes.size());
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const QString at = QStringLiteral("%1 node %2").arg(where).arg(i);
        if (!nodes.at(i).isObject())
            refuse(QStringLiteral("%1 is not an object").arg(at));
        const QJsonObject o = nodes.at(i).toObject();
        NelkaForest::Node node;
        // A node with "p" is a leaf holding one probability per class; any other node is a split
        // that must have "f", "t", "l" and "r".
        if (o.contains(QStringLiteral("p"))) {
            const QJsonValue p = o.value(QStringLiteral("p"));
            if (!p.isArray() || p.toArray().size() != classCount)
                refuse(QStringLiteral("%1 has a leaf of the wrong size").arg(at));
            for (const QJsonValue &v : p.toArray()) {
                // Non-number entries become NaN, so the single range check below refuses them too.
                const double d = v.isDouble() ? v.toDouble() : std::nan("");
                if (!std::isfinite(d) || d < 0.0 || d > 1.0)
                    refuse(QStringLiteral("%1 has a probability outside 0..1").arg(at));
                node.leaf.append(d);
            }
        } else {
            node.feature = index(o.value(QStringLiteral("f")), at + QStringLiteral(" feature"));
            // Feature indices are bounded here, which lets predict and classProbability index
            // their inputs without checking again.
            if (node.feature >= inputCount)
                refuse(QStringLiteral("%1 names an input that does not exist").arg(at));
            const QJsonValue t = o.value(QStringLiteral("t"));
            if (!t.isDouble() || !std::isfinite(t.toDouble()))
                refuse(QStringLiteral("%1 has no finite threshold").arg(at));
            node.threshold = t.toDouble();
            node.left = index(o.value(QStringLiteral("l")), at + QStringLiteral(" left"));
            node.right = index(o.value(QStringLiteral("r")), at + QStringLiteral(" right"));
            // Children after their parent: no cycles, every walk ends.
            if (node.left <= i || node.right <= i || node.left >= nodes.size() || node.right >= nodes.size())
                refuse(QStringLiteral("%1 has a child out of range").arg(at));
        }
        tree.append(node);
    }
    return tree;
}

} // namespace

// NelkaClassifier compares output names against these to find the probability output.
const QString NelkaForest::labelOutputName = QStringLiteral("label");
const QString NelkaForest::probabilityOutputName = QStringLiteral("labelProbability");
const QString NelkaForest::coreModelFileName = QStringLiteral("nelka_core.mlmodel");
const QString NelkaForest::learnedModelFileName = QStringLiteral("nelka_core_learned.mlmodel");

NelkaForest::FileError::FileError(const QString &message)
    : std::runtime_error(QStringLiteral("nelka model: %1").arg(message).toStdString())
{
}

NelkaForest::NelkaForest(QStringList inputNames, QStringList classLabels, QList<Tree> trees)
    : m_inputs(std::move(inputNames)), m_classes(std::move(classLabels)), m_trees(std::move(trees))
{
}

// Always the same pair: the label output and the dictionary-valued probability output.
QList<NelkaForest::Output> NelkaForest::outputs() const
{
    return {Output{labelOutputName, false}, Output{probabilityOutputName, true}};
}

std::optional<NelkaForest::Probabilities> NelkaForest::predict(const FeatureDictionary &row) const
{
    QList<double> x;
    x.reserve(m_inputs.size());
    // Values are read in the model's input order; a missing or non-finite value makes the whole
    // row unpredictable.
    for (const QString &name : m_inputs) {
        const auto it = row.constFind(name);
        if (it == row.constEnd() || !std::isfinite(it.value()))
            return std::nullopt;
        x.append(it.value());
    }
    QList<double> sum(m_classes.size(), 0.0);
    for (const Tree &tree : m_trees) {
        int at = 0;
        while (!tree.at(at).isLeaf()) {
            const Node &node = tree.at(at);
            // Values below the threshold go left; equal or higher values go right.
            at = x.at(node.feature) < node.threshold ? node.left : node.right;
        }
        const QList<double> &leaf = tree.at(at).leaf;
        for (qsizetype c = 0; c < sum.size(); ++c)
            sum[c] += leaf.at(c);
    }
    Probabilities out;
    // The guard only avoids dividing by zero; with no trees every class stays at 0.
    const double n = m_trees.isEmpty() ? 1.0 : double(m_trees.size());
    for (qsizetype c = 0; c < m_classes.size(); ++c)
        out.insert(m_classes.at(c), sum.at(c) / n);
    return out;
}

std::optional<double> NelkaForest::classProbability(std::span<const double> inputs,
                                                    const QString &label) const
{
    // A vector of the wrong length or with any non-finite value gives nullopt, while an unknown
    // label gives 0.0.
    if (qsizetype(inputs.size()) != m_inputs.size())
        return std::nullopt;
    for (const double x : inputs) {
        if (!std::isfinite(x))
            return std::nullopt;
    }
    // The table keeps the last class of a name.
    const qsizetype c = m_classes.lastIndexOf(label);
    if (c < 0)
        return 0.0;
    double sum = 0.0;
    for (const Tree &tree : m_trees) {
        int at = 0;
        while (!tree.at(at).isLeaf()) {
            const Node &node = tree.at(at);
            at = inputs[size_t(node.feature)] < node.threshold ? node.left : node.right;
        }
        sum += tree.at(at).leaf.at(c);
    }
    const double n = m_trees.isEmpty() ? 1.0 : double(m_trees.size());
    return sum / n;
}

// All or nothing: the first row predict cannot handle makes the whole batch nullopt.
std::optional<QList<NelkaForest::Probabilities>>
NelkaForest::predictBatch(const QList<FeatureDictionary> &rows) const
{
    QList<Probabilities> out;
    out.reserve(rows.size());
    for (const FeatureDictionary &row : rows) {
        auto p = predict(row);
        if (!p)
            return std::nullopt;
        out.append(std::move(*p));
    }
    return out;
}

std::optional<QString> NelkaForest::predictLabel(const FeatureDictionary &row) const
{
    const auto p = predict(row);
    if (!p || p->isEmpty())
        return std::nullopt;
    // Only a strictly greater value replaces best, so on a tie the entry met first in iteration
    // order wins.
    auto best = p->constBegin();
    for (auto it = p->constBegin(); it != p->constEnd(); ++it)
        if (it.value() > best.value())
            best = it;
    return best.key();
}

// Writes the same layout fromJson reads: leaves as "p", splits as "f", "t", "l" and "r", under
// format and version keys.
QByteArray NelkaForest::toJson() const
{
    QJsonArray trees;
    for (const Tree &tree : m_trees) {
        QJsonArray nodes;
        for (const Node &node : tree) {
            QJsonObject o;
            if (node.isLeaf()) {
                QJsonArray p;
                for (double d : node.leaf)
                    p.append(d);
                o.insert(QStringLiteral("p"), p);
            } else {
                o.insert(QStringLiteral("f"), node.feature);
                o.insert(QStringLiteral("t"), node.threshold);
                o.insert(QStringLiteral("l"), node.left);
                o.insert(QStringLiteral("r"), node.right);
            }
            nodes.append(o);
        }
        trees.append(nodes);
    }
    QJsonObject root;
    root.insert(QStringLiteral("format"), kFormat);
    root.insert(QStringLiteral("version"), kVersion);
    root.insert(QStringLiteral("inputs"), QJsonArray::fromStringList(m_inputs));
    root.insert(QStringLiteral("classes"), QJsonArray::fromStringList(m_classes));
    root.insert(QStringLiteral("trees"), trees);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

void NelkaForest::save(const QString &path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        refuse(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    // A model learned from the user's receipts is the user's alone.
    PrivateFiles::restrict(file);
    // Write and commit are checked together. Without a commit, QSaveFile discards its temporary
    // file and the target stays as it was.
    const QByteArray bytes = toJson();
    if (file.write(bytes) != bytes.size() || !file.commit())
        refuse(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

std::shared_ptr<const NelkaForest> NelkaForest::fromJson(const QByteArray &bytes,
                                                         const QStringList &expectedInputs)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        refuse(QStringLiteral("not a model file"));
    const QJsonObject root = doc.object();
    // A missing or non-text format fails this comparison too.
    if (root.value(QStringLiteral("format")).toString() != kFormat)
        refuse(QStringLiteral("not a model file"));
    // A missing or non-integer version reads as -1 and is refused.
    if (root.value(QStringLiteral("version")).toInt(-1) != kVersion)
        refuse(QStringLiteral("unknown model version"));
    const QStringList inputs = uniqueStrings(root.value(QStringLiteral("inputs")), QStringLiteral("inputs"));
    // Inputs must equal the expected features exactly and in order, because classProbability reads
    // its vector by position.
    if (inputs != expectedInputs)
        refuse(QStringLiteral("inputs differ from the expected features"));
    const QStringList classes =
        uniqueStrings(root.value(QStringLiteral("classes")), QStringLiteral("classes"));
    if (classes.size() < 2)
        refuse(QStringLiteral("fewer than two classes"));
    const QJsonValue treesValue = root.value(QStringLiteral("trees"));
    if (!treesValue.isArray() || treesValue.toArray().isEmpty())
        refuse(QStringLiteral("no trees"));
    const QJsonArray treeArray = treesValue.toArray();
    QList<Tree> trees;
    trees.reserve(treeArray.size());
    for (qsizetype t = 0; t < treeArray.size(); ++t)
        trees.append(readTree(treeArray.at(t), int(t), int(inputs.size()), int(classes.size())));
    return std::make_shared<const NelkaForest>(inputs, classes, std::move(trees));
}

std::shared_ptr<const NelkaForest> NelkaForest::load(const QString &path, const QStringList &expectedInputs)
{
    const std::optional<QByteArray> bytes = NelkaFiles::read(path);
    if (!bytes)
        refuse(QStringLiteral("cannot read %1").arg(path));
    // The size limit is checked only after the whole file has been read.
    if (bytes->size() > kMaxFileBytes)
        refuse(QStringLiteral("%1 is too large").arg(path));
    return fromJson(*bytes, expectedInputs);
}

std::shared_ptr<const NelkaForest> NelkaForest::tryLoad(const QString &path,
                                                        const QStringList &expectedInputs)
{
    try {
        return load(path, expectedInputs);
    } catch (const FileError &) {
        return nullptr;
    }
}

} // namespace nelka
