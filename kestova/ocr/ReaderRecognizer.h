#pragma once

#include "kestova/ocr/TextRecognizer.h"

namespace kestova {

// The recognition engine run in a kestova-reader worker (see ReaderProcess):
// the image goes over a pipe, the recognised lines come back. A cancel kills
// the worker at once, so a time-out frees the recognition permit at once
// instead of when the engine next looks at its cancel flag; a recognition
// that outgrows the worker's memory ends as a failure, not in the kernel's
// out-of-memory killer.
class ReaderRecognizer final : public TextRecognizer {
public:
    // A backstop on the real clock should the caller's own time-out never come.
    static constexpr std::chrono::milliseconds hardLimit{120'000};

    nelka::RecognizedDocument recognize(const QImage &image, const QStringList &languages, Pass pass,
                                        const std::atomic<bool> &cancel) override;
};

} // namespace kestova
