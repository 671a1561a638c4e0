#pragma once

#include "nelka/NelkaClassifier.h"
#include "nelka/NelkaForest.h"
#include "nelka/PairFeatureBuilder.h"

#include <QList>

#include <memory>

namespace nelka::test {

// A classifier whose "match" probability for a row is probabilities[k - 1]
// when the row's `feature` (digitRun unless named) is k (1, 2, ...), and 0 otherwise. Lets a test give
// each candidate the probability it needs.
inline std::shared_ptr<const NelkaClassifier>
probabilityModel(const QList<double> &probabilities, const QString &feature = QStringLiteral("digitRun"))
{
    const int column = int(PairFeatureBuilder::featureNames().indexOf(feature));
    NelkaForest::Tree tree;
    auto leaf = [](double match) {
        NelkaForest::Node n;
        n.leaf = {match, 1.0 - match};
        return n;
    };
    // A chain: node 2k splits at k + 1.5; its left child (2k + 1) is the leaf
    // of digitRun k + 1, its right child the next split.
    tree.append(NelkaForest::Node{column, 0.5, 1, 2, {}});
    tree.append(leaf(0.0));
    for (qsizetype k = 0; k < probabilities.size(); ++k) {
        const int at = int(tree.size());
        tree.append(NelkaForest::Node{column, double(k) + 1.5, at + 1, at + 2, {}});
        tree.append(leaf(probabilities[k]));
    }
    tree.append(leaf(0.0));
    auto forest = std::make_shared<const NelkaForest>(
        PairFeatureBuilder::featureNames(), QStringList{QStringLiteral("match"), QStringLiteral("none")},
        QList<NelkaForest::Tree>{tree});
    return std::make_shared<const NelkaClassifier>(forest);
}

} // namespace nelka::test

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace nelka::test {

template <typename T> struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

template <typename T> QCoro::Task<void> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out)
{
    try {
        out->value = co_await task;
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

// Runs a coroutine to its end (spinning the event loop, bounded) and returns
// its value or what it threw.
template <typename T> Outcome<T> run(QCoro::Task<T> task)
{
    auto out = std::make_shared<Outcome<T>>();
    auto running = capture(std::move(task), out);
    QDeadlineTimer deadline(10000);
    while (!out->done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return *out;
}

} // namespace nelka::test
