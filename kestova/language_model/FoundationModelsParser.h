#pragma once

#include "kestova/language_model/FMFamily.h"
#include "kestova/language_model/FinancialsFM.h"
#include "kestova/language_model/ParsedReceiptFM.h"
#include "kestova/services/Clock.h"
#include "kestova/services/ParsedReceipt.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace kestova {

class AsyncSemaphore;

// Reads the recognised text of one receipt with the local language model
// (LanguageModelBackend) into a ParsedReceipt, either whole or by field
// families. Never fails towards its callers: an unavailable model, a failed
// or late request, or an answer that does not fit give an empty result, and
// the callers fall back on their other readers. One inference runs at a time
// in the whole process.
//
// Call from the GUI thread; the parse operations suspend, never block.
class FoundationModelsParser {
public:
    FoundationModelsParser() = delete;

    static constexpr Clock::Duration inferenceTimeout = std::chrono::seconds(30);

    // The instructions of every request, without a trailing line feed.
    static QString systemPrompt();
    // Put in front of the receipt text to make the prompt.
    static QString requestPrefix();

    // The regional tax context the import pipeline sets before it parses.
    // Safe to read and replace from any thread.
    static QString regionalContext();
    static void setRegionalContext(const QString &context);

    // The system prompt, followed by a blank line and the regional context
    // when there is one.
    static QString instructions();

    // Serialises every inference of both parse operations.
    static AsyncSemaphore &semaphore();

    // The whole receipt in one inference.
    static QCoro::Task<std::optional<ParsedReceipt>> parse(QString text);
    // One inference per requested family, in the fixed family order, under
    // one permit; the result holds those families' fields on a blank
    // receipt, or nothing when no family produced a record.
    static QCoro::Task<std::optional<ParsedReceipt>> parse(QString text, FMFamilies families);

    // Loads the model ahead of the next request; returns at once.
    static void prewarm();

    // A short text for the settings: "available" or why not.
    static QString availabilityStatus();

    static ParsedReceipt receipt(const ParsedReceiptFM &record);
    // Drops amounts that are not above zero and puts back a subtotal and tax
    // the model plainly swapped.
    static FinancialsFM applyAmountRule(FinancialsFM amounts);
};

} // namespace kestova
