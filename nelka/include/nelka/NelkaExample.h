#pragma once

#include "nelka/NelkaCandidate.h"

#include <QString>

#include <optional>

namespace nelka {

// One labelled training row: a candidate's features and whether it was the
// field's value ("match") or not ("none").
struct NelkaExample {
    FeatureDictionary features;
    QString label;
    std::optional<QString> field;
};

} // namespace nelka
