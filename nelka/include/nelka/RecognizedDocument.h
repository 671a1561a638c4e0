#pragma once

#include "nelka/NelkaBox.h"

#include <QList>
#include <QString>

#include <optional>

namespace nelka {

// A recognised document as a text recogniser reports it, free of any OCR
// library: its text lines with their rectangles, and the whole transcript with
// a box per character where the recogniser knows one. Boxes are in normalised
// image coordinates with the origin at the lower left.
struct RecognizedDocument {
    struct Line {
        QString transcript;
        NelkaBox box;
    };

    QList<Line> lines;
    // Every line's text, lines separated by line feeds.
    QString transcript;
    // Per UTF-16 unit of `transcript`; may be shorter than it or empty.
    QList<std::optional<NelkaBox>> characterBoxes;

    // The box enclosing the characters of [start, start + length) that have
    // one; none when none has.
    std::optional<NelkaBox> region(qsizetype start, qsizetype length) const;
};

} // namespace nelka
