#pragma once

#include <QString>

#include <optional>

namespace kestova::ReceiptFieldMapper {

// The rules' reading of one money field. The empty result (nothing chosen) has
// no value, score 0 and confidence 0.
struct FieldResult {
    std::optional<double> value;
    // The chosen candidate's own score for this field.
    double score = 0;
    // The lexicon term that labelled the chosen amount.
    std::optional<QString> sourceLabel;
    // 0 to 1.
    double confidence = 0;
    std::optional<qint64> lineIndex;

    friend bool operator==(const FieldResult &, const FieldResult &) = default;
};

} // namespace kestova::ReceiptFieldMapper
