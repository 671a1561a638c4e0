/*
 * Trains a random forest of classification trees and returns it as a NelkaForest. fit checks its
 * input, drops repeated feature names, sorts the class labels and lays the examples out as one
 * column per feature, with missing or non-finite values set to 0. Each tree then gets a row sample
 * and a feature sample drawn from one SplitMix64 seeded with randomSeed. Builder grows that tree
 * depth-first, taking the split with the largest Gini reduction. train saves the forest into a
 * private cache folder and returns the copy loaded back from that file; writeModel saves it to a
 * path the caller gives.
 */
#include "nelka/NelkaTrainer.h"

#include "SplitMix64.h"
#include "nelka/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace nelka {

namespace {

// Rounds total times fraction and keeps it within 1..total; e.g. 10 rows at 0.8 give 8, and at
// 0.01 the rounded 0 is raised to 1.
size_t subsampleSize(size_t total, double fraction)
{
    return std::clamp<size_t>(size_t(std::lround(double(total) * fraction)), 1, total);
}

// Weighted Gini impurity times the row count: n - sum(c^2)/n.
double impurity(const std::vector<double> &counts, double n)
{
    // Example: counts {3,1} with n 4 give 4 - 10/4 = 1.5, and a pure {4,0} gives 0, so lower is
    // purer.
    if (n <= 0)
        return 0.0;
    double squares = 0.0;
    for (double c : counts)
        squares += c * c;
    return n - squares / n;
}

// Grows one tree into a flat node list in which children are referenced by index; columns and
// labels are shared by all trees and only read.
struct Builder {
    const std::vector<std::vector<double>> &columns; // [feature][row]
    const std::vector<int> &labels;                  // class index per row
    int classCount;
    std::vector<int> features; // this tree's columns
    NelkaForest::Tree tree;

    // Stores class frequencies in class-index order; n is at least 1 because the root gets at
    // least one row and every split puts one or more rows on each side.
    int leaf(const std::vector<double> &counts, double n)
    {
        NelkaForest::Node node;
        for (double c : counts)
            node.leaf.append(c / n);
        tree.append(node);
        return int(tree.size() - 1);
    }

    int grow(std::vector<int> rows, int depth)
    {
        std::vector<double> counts(size_t(classCount), 0.0);
        for (int r : rows)
            counts[size_t(labels[size_t(r)])] += 1.0;
        const double n = double(rows.size());
        // A node is pure when fewer than two classes have rows.
        const bool pure = std::count_if(counts.begin(), counts.end(), [](double c) { return c > 0; }) < 2;
        if (depth >= NelkaTrainer::maxDepth || pure || rows.size() < 2)
            return leaf(counts, n);

        const double parent = impurity(counts, n);
        // A split must beat minLossReduction, not just zero, to be taken.
        double bestGain = NelkaTrainer::minLossReduction;
        int bestFeature = -1;
        double bestThreshold = 0.0;
        std::vector<int> order = rows;
        for (int f : features) {
            const std::vector<double> &col = columns[size_t(f)];
            std::stable_sort(order.begin(), order.end(),
                             [&](int a, int b) { return col[size_t(a)] < col[size_t(b)]; });
            std::vector<double> left(size_t(classCount), 0.0);
            // Walks the rows in ascending feature order, adding each row to the left counts, and
            // tries a cut only between two different values: for values [1,1,2] the only cut lies
            // after the second 1.
            for (size_t i = 0; i + 1 < order.size(); ++i) {
                left[size_t(labels[size_t(order[i])])] += 1.0;
                const double here = col[size_t(order[i])];
                const double nextValue = col[size_t(order[i + 1])];
                if (!(here < nextValue))
                    continue;
                // The left side holds the first i + 1 sorted rows.
                const double nl = double(i + 1);
                const double nr = n - nl;
                if (nl < NelkaTrainer::minChildWeight || nr < NelkaTrainer::minChildWeight)
                    continue;
                std::vector<double> right(static_cast<size_t>(classCount));
                for (size_t c = 0; c < right.size(); ++c)
                    right[c] = counts[c] - left[c];
                const double gain = parent - impurity(left, nl) - impurity(right, nr);
                // Ties keep the earlier split; a rounding-level gain is no gain.
                if (gain > bestGain + 1e-12) {
                    bestGain = gain;
                    bestFeature = f;
                    // Halves first so two huge values cannot overflow.
                    double t = here / 2 + nextValue / 2;
                    // For neighbouring doubles the midpoint can round down to here; nextValue is
                    // then used, so here still goes left (< t) and nextValue right.
                    if (!(t > here))
                        t = nextValue;
                    bestThreshold = t;
                }
            }
        }
        if (bestFeature < 0)
            return leaf(counts, n);

        std::vector<int> leftRows, rightRows;
        const std::vector<double> &col = columns[size_t(bestFeature)];
        // Rows go left only when strictly below the threshold, the same test used when the
        // threshold was chosen.
        for (int r : rows)
            (col[size_t(r)] < bestThreshold ? leftRows : rightRows).push_back(r);
        NelkaForest::Node split;
        split.feature = bestFeature;
        split.threshold = bestThreshold;
        // The split node is appended before its children, so its index is known, and it is written
        // back through tree[at] because appending children can reallocate the list.
        tree.append(split);
        const int at = int(tree.size() - 1);
        const int l = grow(std::move(leftRows), depth + 1);
        const int r = grow(std::move(rightRows), depth + 1);
        tree[at].left = l;
        tree[at].right = r;
        return at;
    }
};

} // namespace

const char *NelkaTrainer::TrainingError::what() const noexcept
{
    // Any code other than noFeatures reports not enough data.
    return m_code == Code::noFeatures ? "nelka trainer: no features" : "nelka trainer: not enough data";
}

std::shared_ptr<const NelkaForest> NelkaTrainer::fit(const QList<NelkaExample> &examples,
                                                     const QStringList &featureNames)
{
    if (featureNames.isEmpty())
        throw TrainingError(TrainingError::Code::noFeatures);
    // At least two examples and two distinct labels are needed for a split to mean anything.
    if (examples.size() < 2)
        throw TrainingError(TrainingError::Code::notEnoughData);
    QSet<QString> labelSet;
    for (const NelkaExample &e : examples)
        labelSet.insert(e.label);
    if (labelSet.size() < 2)
        throw TrainingError(TrainingError::Code::notEnoughData);

    // A name listed twice is one column.
    QStringList inputs;
    for (const QString &name : featureNames)
        if (!inputs.contains(name))
            inputs.append(name);
    QStringList classes = labelSet.values();
    // QSet order is unspecified; sorting fixes each class's index and the order of leaf
    // probabilities.
    std::sort(classes.begin(), classes.end());

    const size_t rowCount = size_t(examples.size());
    std::vector<std::vector<double>> columns(size_t(inputs.size()), std::vector<double>(rowCount, 0.0));
    std::vector<int> labels(rowCount);
    for (size_t r = 0; r < rowCount; ++r) {
        const NelkaExample &e = examples.at(qsizetype(r));
        // Always found, since classes was built from these same labels.
        labels[r] = int(classes.indexOf(e.label));
        for (qsizetype f = 0; f < inputs.size(); ++f) {
            const double v = e.features.value(inputs.at(f), 0.0);
            columns[size_t(f)][r] = std::isfinite(v) ? v : 0.0;
        }
    }

    // All trees draw from this one generator in turn, so each tree's samples depend on the draws
    // made for the trees before it.
    SplitMix64 random(randomSeed);
    QList<NelkaForest::Tree> trees;
    for (int t = 0; t < treeCount; ++t) {
        std::vector<int> rows(rowCount);
        std::iota(rows.begin(), rows.end(), 0);
        random.sample(rows, subsampleSize(rowCount, rowSubsample));
        std::vector<int> features(size_t(inputs.size()));
        std::iota(features.begin(), features.end(), 0);
        random.sample(features, subsampleSize(features.size(), columnSubsample));
        Builder builder{columns, labels, int(classes.size()), std::move(features), {}};
        builder.grow(std::move(rows), 0);
        trees.append(std::move(builder.tree));
    }
    return std::make_shared<const NelkaForest>(inputs, classes, std::move(trees));
}

QString NelkaTrainer::writeModel(const QList<NelkaExample> &examples, const QStringList &featureNames,
                                 const QString &path)
{
    fit(examples, featureNames)->save(path);
    return path;
}

std::shared_ptr<const NelkaForest> NelkaTrainer::train(const QList<NelkaExample> &examples,
                                                       const QStringList &featureNames)
{
    const QString dir = temporaryDirectory();
    // The name depends only on the two counts; e.g. 120 examples and 14 features give
    // nelka-120-14.mlmodel.
    const QString path = QDir(dir).filePath(temporaryFileName(examples.size(), featureNames.size()));
    const auto forest = fit(examples, featureNames);
    forest->save(path);
    // Loaded back with the deduplicated input names, so the caller gets the forest as read from
    // the file.
    return NelkaForest::load(path, forest->inputNames());
}

QString NelkaTrainer::temporaryDirectory()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // Falls back to ~/.cache when Qt reports no cache location.
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.cache");
    const QString dir = QDir(base).filePath(QStringLiteral("nelka-training"));
    // Training rows come from the user's documents: keep the files private,
    // and every folder made on the way.
    if (const QString why = PrivateFiles::makeFolder(dir); !why.isEmpty())
        throw NelkaForest::FileError(QStringLiteral("cannot create %1 (%2)").arg(dir, why));
    return dir;
}

QString NelkaTrainer::temporaryFileName(qsizetype exampleCount, qsizetype featureCount)
{
    return QStringLiteral("nelka-%1-%2.mlmodel").arg(exampleCount).arg(featureCount);
}

} // namespace nelka
