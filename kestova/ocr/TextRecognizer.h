#pragma once

#include "nelka/RecognizedDocument.h"

#include <QImage>
#include <QStringList>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace kestova {

// The recognition engine behind the OCR service: one decoded image in, its
// text lines with normalised lower-left boxes out. Runs synchronously on the
// calling (worker) thread and stops early when `cancel` turns true.
class TextRecognizer {
public:
    // Whole-page layout analysis first; sparse line finding as the fallback,
    // which catches text the page layout missed.
    enum class Pass { Document, Lines };

    struct Failed : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    struct Cancelled : std::runtime_error {
        Cancelled() : std::runtime_error("recognition cancelled") {}
    };

    virtual ~TextRecognizer() = default;

    // `languages` are language identifiers such as "de-DE", in order of
    // preference. Throws Cancelled when stopped through `cancel`, Failed when
    // the engine cannot run.
    virtual nelka::RecognizedDocument recognize(const QImage &image, const QStringList &languages, Pass pass,
                                                const std::atomic<bool> &cancel) = 0;
};

} // namespace kestova
