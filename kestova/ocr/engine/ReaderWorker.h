#pragma once

#include "kestova/ocr/ReaderProcess.h"
#include "kestova/ocr/VisionOCRService.h"

#include <QString>

namespace kestova {

// The worker's side of ReaderProcess, in the reader program (kestova-reader)
// alone: it reads the jobs the application sends, carries them out with the
// recognition engine and the image decoders, and writes the replies back.
// The application links none of this.
class ReaderWorker {
public:
    using Message = ReaderProcess::Message;

    // First thing in main() of kestova-reader: the worker is killed when its
    // parent ends, and ends at once when the parent is already gone (it may
    // die before the worker asks to be told). False when it should exit.
    static bool endWithParent();
    // main() of kestova-reader: limits its memory, reads one job from
    // standard input, writes the reply to standard output; started with
    // "--stay", one job after the other until its input ends.
    static int serve();
    // Carries out one job in this process.
    static Message handle(const Message &job);
    // Caps this process's address space at its current size plus `extra`.
    static bool limitAddressSpace(qint64 extra);

    // The first image of a file as stored, HEIC/HEIF pictures included (their
    // decoder lives here), or why there is none: VisionOCRService's decoding
    // without asking a reader process.
    static VisionOCRService::Decoding decodeImageOrSayWhy(const QString &path);
    // A HEIC/HEIF picture as stored, under the same ceilings as any image.
    static VisionOCRService::Decoding decodeHeif(const QString &path);
};

} // namespace kestova
