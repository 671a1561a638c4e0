#pragma once

#include "kestova/store/CorrectionLearning.h"

namespace kestova {

// Correction learning over the field graduation store. Teaching the learned
// parser itself is added when its learning adapter is available.
class GraduationLearning : public CorrectionLearning {
public:
    bool tracksField(const QString &key) override;
    std::optional<bool> recordUserFeedback(const QString &key, bool confirmed) override;
};

} // namespace kestova
