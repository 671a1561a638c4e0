#pragma once

#include "nelka/NelkaExample.h"
#include "nelka/PairFeatureBuilder.h"

#include <QList>
#include <QString>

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

} // namespace kestova::test
