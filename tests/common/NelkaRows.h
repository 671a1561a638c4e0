#pragma once

#include "nelka/NelkaClassifier.h"
#include "nelka/NelkaExample.h"
#include "nelka/NelkaForest.h"
#include "nelka/PairFeatureBuilder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

namespace kestova::test {

// Rows on the 57 pair features where "match" means the largest amount;
// `inverted` labels them the other way round, a model that must not win.
inline QList<nelka::NelkaExample> largestAmountRows(int count, bool inverted)
{
    QList<nelka::NelkaExample> rows;
    for (int i = 0; i < count; ++i) {
        nelka::FeatureDictionary features;
        for (const QString &name : nelka::PairFeatureBuilder::featureNames())
            features.insert(name, 0.0);
        const bool max = i % 3 == 0;
        features.insert(QStringLiteral("isMaxValue"), max ? 1.0 : 0.0);
        features.insert(QStringLiteral("yPos"), double(i % 10) / 10.0);
        rows.append(nelka::NelkaExample{features, max != inverted ? QStringLiteral("match") : QStringLiteral("none"),
                                        std::nullopt});
    }
    return rows;
}

// One stump on isMaxValue: the largest amount scores `onMax` for "match",
// every other candidate `otherwise`.
inline std::shared_ptr<const nelka::NelkaClassifier> maxValueStump(double onMax, double otherwise)
{
    const QStringList names = nelka::PairFeatureBuilder::featureNames();
    const QJsonArray tree{
        QJsonObject{{"f", names.indexOf(QStringLiteral("isMaxValue"))}, {"t", 0.5}, {"l", 1}, {"r", 2}},
        QJsonObject{{"p", QJsonArray{otherwise, 1 - otherwise}}},
        QJsonObject{{"p", QJsonArray{onMax, 1 - onMax}}},
    };
    const QJsonObject model{{"format", "nelka-forest"},
                            {"version", 1},
                            {"inputs", QJsonArray::fromStringList(names)},
                            {"classes", QJsonArray{"match", "none"}},
                            {"trees", QJsonArray{tree}}};
    return std::make_shared<const nelka::NelkaClassifier>(
        nelka::NelkaForest::fromJson(QJsonDocument(model).toJson(QJsonDocument::Compact), names));
}

} // namespace kestova::test
