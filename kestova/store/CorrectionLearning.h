#pragma once

#include "kestova/model/Transaction.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace kestova {

class LedgerSnapshot;

// What the store's correction hooks use of the learned parser and of field
// graduation. The default does nothing, so the store works without them;
// the learning side installs the real one.
class CorrectionLearning {
public:
    virtual ~CorrectionLearning() = default;

    // A confirmed value of a field: its text, or its amount for money fields.
    struct Label {
        std::optional<QString> text;
        std::optional<double> number;
    };

    // Graduation tracks a field under this key.
    virtual bool tracksField(const QString &) { return false; }

    // A user confirmation (true) or correction (false) of a tracked field;
    // the field's new state when it changed (true = graduated).
    virtual std::optional<bool> recordUserFeedback(const QString &, bool) { return std::nullopt; }

    // A graduation state change caused by the user's feedback.
    virtual void announceGraduationChange(const QString &, bool) {}

    // Teaches a user-corrected vendor field read from the receipt text
    // `ocrText`: remembered for the merchant, learned by the parser, kept as
    // a real label, and retraining started when due.
    virtual void teachVendorField(const QString &, const QString &, const QString &, const QString &) {}

    // Teaches a value the user corrected on the receipt read as `ocrText`:
    // learned by the parser as the user's, kept as the receipt's confirmed
    // label, and retraining started when due.
    virtual void teachCorrection(const QString &, const QString &, std::optional<double>, const QString &) {}

    // Looks among the ledger's transactions for the receipts of the parser's
    // remembered answers saved before receipts were marked by kind. Runs on a
    // worker thread and changes nothing; what it returns gives the answers
    // their receipts' marks and keeps them, on the GUI thread. Empty when
    // there is nothing to mark.
    virtual std::function<void()> findRememberedAnswerMarks(const LedgerSnapshot &) { return {}; }

    // Remembers a corrected field for the merchant's vendor card (only the
    // fields vendor memory keeps).
    virtual void confirmVendorField(const QString &, const QString &, const QString &) {}

    // The value the user confirmed for a field of the receipt read as
    // `ocrText`, when there is one.
    virtual std::optional<Label> confirmedLabel(const QString &, const QString &) { return std::nullopt; }

    // Teaches the merchant name a merge or a de-duplication settled on, on
    // one moved receipt's text: learned by the parser as the user's, kept
    // as a real label, and retraining started when due.
    virtual void teachMerchantName(const QString &, const QString &) {}
};

} // namespace kestova
