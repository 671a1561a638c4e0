/*
 * Implements CorrectionLearning by forwarding to the static NelkaGraduation, NelkaLearning and
 * NelkaTraceStore facilities; the class itself holds no state. Teaching a vendor field records it
 * three ways: a vendor confirmation, taught rows and a real label. findRememberedAnswerMarks
 * splits searching from applying. It gathers token lists from every receipt in the ledger, and
 * returns a closure that applies the found marks later, or an empty function when nothing was
 * found.
 */
#include "kestova/store/GraduationLearning.h"

#include "kestova/import/ModelAnswer.h"
#include "kestova/learning/NelkaGraduation.h"
#include "kestova/learning/NelkaLearning.h"
#include "kestova/learning/NelkaTraceStore.h"
#include "kestova/model/LedgerSnapshot.h"
#include "kestova/services/Clock.h"

#include "nelka/Tokenizer.h"

namespace kestova {

bool GraduationLearning::tracksField(const QString &key)
{
    // A linear scan that stops at the first descriptor with a matching key. A key matching no
    // descriptor gives false.
    for (const NelkaGraduation::Descriptor &descriptor : NelkaGraduation::allDescriptors()) {
        if (descriptor.key == key)
            return true;
    }
    return false;
}

std::optional<bool> GraduationLearning::recordUserFeedback(const QString &key, bool confirmed)
{
    // No transition gives nullopt. A transition into graduated gives true, and one into any other
    // state gives false.
    const std::optional<nelka::NelkaGradTransition> change =
        NelkaGraduation::recordUserFeedback(key, confirmed);
    if (!change)
        return std::nullopt;
    return change->to == nelka::NelkaGradState::graduated;
}

void GraduationLearning::teachVendorField(const QString &merchant, const QString &field, const QString &value,
                                          const QString &ocrText)
{
    // The field is confirmed for the vendor, taught from the receipt text, and then stored as a
    // real label, in that order.
    NelkaLearning::confirmVendorField(merchant, field, value);
    NelkaLearning::teach(field, value, std::nullopt, ocrText);
    NelkaLearning::recordRealLabel(field, value, std::nullopt, ocrText);
}

void GraduationLearning::teachMerchantName(const QString &name, const QString &ocrText)
{
    // A merchant name is taught under the field key "merchant", without a vendor confirmation.
    const QString merchant = QStringLiteral("merchant");
    NelkaLearning::teach(merchant, name, std::nullopt, ocrText);
    NelkaLearning::recordRealLabel(merchant, name, std::nullopt, ocrText);
}

void GraduationLearning::announceGraduationChange(const QString &key, bool graduated)
{
    // Kept in the learned parser's trace once the current work is done; no toast.
    NelkaTraceStore::post(ModelAnswer::graduationTrace(key, graduated, Clock::shared().now()));
}

void GraduationLearning::teachCorrection(const QString &field, const QString &text,
                                         std::optional<double> number, const QString &ocrText)
{
    // Corrections and confirmed values go through the same teaching path.
    teachConfirmedValue(field, text, number, ocrText);
}

std::function<void()> GraduationLearning::findRememberedAnswerMarks(const LedgerSnapshot &ledger)
{
    std::optional<NelkaLearning::RememberedAnswerMarks> found =
        NelkaLearning::findRememberedAnswerMarks([&ledger] {
            // An answer was learned on the recognition's positioned tokens when
            // they were still at hand, else on the text's plain ones: both are
            // searched.
            QList<QList<nelka::NelkaToken>> receipts;
            ledger.forEachTransaction([&](const Transaction &t) {
                // Receipts without OCR text contribute nothing, even if they carry tokens.
                if (!t.rawOCRText || t.rawOCRText->isEmpty())
                    return;
                // A receipt with positioned tokens contributes two lists: the converted tokens,
                // then the plain tokenization. For example, three receipts with text, one of them
                // with tokens, give four lists.
                if (t.rawOCRTokens && !t.rawOCRTokens->isEmpty()) {
                    QList<nelka::NelkaToken> tokens;
                    tokens.reserve(t.rawOCRTokens->size());
                    for (const OCRToken &token : *t.rawOCRTokens)
                        tokens.append(ModelAnswer::nelkaToken(token));
                    receipts.append(tokens);
                }
                receipts.append(nelka::Tokenizer::tokenize(*t.rawOCRText));
            });
            return receipts;
        });
    // An empty std::function is returned, so callers must test it before calling.
    if (!found)
        return {};
    // The closure owns the found marks, so applying them can wait until the caller chooses.
    return [found = std::move(*found)] { NelkaLearning::applyRememberedAnswerMarks(found); };
}

void GraduationLearning::confirmVendorField(const QString &merchant, const QString &field,
                                            const QString &value)
{
    NelkaLearning::confirmVendorField(merchant, field, value);
}

std::optional<CorrectionLearning::Label> GraduationLearning::confirmedLabel(const QString &field,
                                                                            const QString &ocrText)
{
    // Labels are looked up by the receipt's OCR text. A field with no label for that text gives
    // nullopt.
    const NelkaLearning::FieldValues labels = NelkaLearning::realLabels(ocrText);
    const auto it = labels.constFind(field);
    if (it == labels.cend())
        return std::nullopt;
    // The label carries both the string and the number form of the stored value.
    return Label{it->string(), it->number()};
}

} // namespace kestova
