/*
 * Finds the box covering a run of characters from their per-character boxes.
 */
#include "nelka/RecognizedDocument.h"

#include <algorithm>

namespace nelka {

// The run is clipped to characterBoxes, and boxless characters are skipped. Boxes (0,0,2,2) and
// (3,1,2,2) give x 0, y 0, w 5, h 3.
std::optional<NelkaBox> RecognizedDocument::region(qsizetype start, qsizetype length) const
{
    if (start < 0 || length <= 0)
        return std::nullopt;
    const qsizetype end = std::min(start + length, characterBoxes.size());
    std::optional<NelkaBox> out;
    double maxX = 0, maxY = 0;
    for (qsizetype i = start; i < end; ++i) {
        const auto &b = characterBoxes[i];
        if (!b)
            continue;
        if (!out) {
            out = *b;
            maxX = b->x + b->w;
            maxY = b->y + b->h;
            continue;
        }
        out->x = std::min(out->x, b->x);
        out->y = std::min(out->y, b->y);
        maxX = std::max(maxX, b->x + b->w);
        maxY = std::max(maxY, b->y + b->h);
    }
    if (out) {
        out->w = maxX - out->x;
        out->h = maxY - out->y;
    }
    return out;
}

} // namespace nelka
