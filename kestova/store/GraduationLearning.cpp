#include "kestova/store/GraduationLearning.h"

#include "kestova/learning/NelkaGraduation.h"
#include "kestova/learning/NelkaLearning.h"

namespace kestova {

bool GraduationLearning::tracksField(const QString &key)
{
    for (const NelkaGraduation::Descriptor &descriptor : NelkaGraduation::allDescriptors()) {
        if (descriptor.key == key)
            return true;
    }
    return false;
}

std::optional<bool> GraduationLearning::recordUserFeedback(const QString &key, bool confirmed)
{
    const std::optional<nelka::NelkaGradTransition> change =
        NelkaGraduation::recordUserFeedback(key, confirmed);
    if (!change)
        return std::nullopt;
    return change->to == nelka::NelkaGradState::graduated;
}

void GraduationLearning::teachVendorField(const QString &merchant, const QString &field, const QString &value,
                                          const QString &ocrText)
{
    NelkaLearning::confirmVendorField(merchant, field, value);
    NelkaLearning::teach(field, value, std::nullopt, ocrText);
    NelkaLearning::recordRealLabel(field, value, std::nullopt, ocrText);
}

void GraduationLearning::teachMerchantName(const QString &name, const QString &ocrText)
{
    const QString merchant = QStringLiteral("merchant");
    NelkaLearning::teach(merchant, name, std::nullopt, ocrText);
    NelkaLearning::recordRealLabel(merchant, name, std::nullopt, ocrText);
}

} // namespace kestova
