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
    void announceGraduationChange(const QString &key, bool graduated) override;
    void teachCorrection(const QString &field, const QString &text, std::optional<double> number,
                         const QString &ocrText) override;
    void confirmVendorField(const QString &merchant, const QString &field, const QString &value) override;
    std::optional<Label> confirmedLabel(const QString &field, const QString &ocrText) override;
    std::function<void()> findRememberedAnswerMarks(const LedgerSnapshot &ledger) override;
};

// Teaches one value as the user's: learned rows from the receipt's tokens
// (the recognition's positioned ones when it still has them), a confirmed
// label of the receipt, and a retrain when one became due.
void teachConfirmedValue(const QString &field, const QString &text, std::optional<double> number,
                         const QString &ocrText);

} // namespace kestova
