#pragma once

#include "nelka/NelkaExample.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace nelka {

// The learned training rows, capped per label so the newest rows win.
struct NelkaCorpus {
    static constexpr qint64 defaultMaxPerLabel = 800;

    QList<NelkaExample> examples;
    qint64 version = 0;
    qint64 maxPerLabel = defaultMaxPerLabel;

    bool operator==(const NelkaCorpus &) const = default;

    // Appends, then keeps the newest `maxPerLabel` rows of each label; rows
    // end up grouped by label, groups in order of first appearance. An empty
    // list changes nothing.
    void add(const QList<NelkaExample> &newExamples);
    void bumpVersion() { ++version; }
    QHash<QString, qint64> labelCounts() const;

    // Throws JsonError for a non-finite feature value.
    QJsonObject toJson() const;
    // Throws JsonError; all three keys are required, one bad row fails the
    // whole corpus, and a negative cap is refused.
    static NelkaCorpus fromJson(const QJsonObject &object);
};

} // namespace nelka
