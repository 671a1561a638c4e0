#pragma once

#include "kestova/store/CorrectionLearning.h"

namespace kestova {

// Correction learning over the field graduation store and the learned
// parser's learning adapter.
class GraduationLearning : public CorrectionLearning {
public:
    bool tracksField(const QString &key) override;
    std::optional<bool> recordUserFeedback(const QString &key, bool confirmed) override;
    void teachVendorField(const QString &merchant, const QString &field, const QString &value,
                          const QString &ocrText) override;
    void teachMerchantName(const QString &name, const QString &ocrText) override;
};

} // namespace kestova
