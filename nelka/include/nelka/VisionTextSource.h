#pragma once

#include "nelka/NelkaBox.h"
#include "nelka/NelkaToken.h"
#include "nelka/TextSource.h"

#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

namespace nelka {

// Text source over line-by-line text recognition: every word gets its own
// box, and recognised lines whose vertical centres differ by less than 0.01
// from the previous one share a line number. The recogniser is a seam: by
// default Tesseract, in tests recorded recognitions.
class VisionTextSource : public TextSource {
public:
    // One recognised text: its string and, per UTF-16 unit, the box of that
    // character where the recogniser knows one.
    struct RecognizedText {
        QString string;
        QList<std::optional<NelkaBox>> characterBoxes;

        // The box enclosing the boxed characters of [start, start + length);
        // none when none has a box.
        std::optional<NelkaBox> boundingBox(qsizetype start, qsizetype length) const;
    };
    // One recognised line: its rectangle and its best candidate, if any.
    struct Observation {
        NelkaBox boundingBox;
        std::optional<RecognizedText> topCandidate;
    };

    // The recogniser could not run on the image.
    struct Failed : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // Accurate line recognition of an image, lines in the recogniser's order;
    // throws on failure.
    using Recognizer = std::function<QList<Observation>(const QImage &image, bool usesLanguageCorrection)>;

    // Over Tesseract.
    explicit VisionTextSource(bool usesLanguageCorrection);
    VisionTextSource(bool usesLanguageCorrection, Recognizer recognizer);

    // Handed to the recogniser on every call (dictionary correction).
    bool usesLanguageCorrection;

    // Runs recognition synchronously on the calling thread; the recogniser's
    // error passes through unchanged.
    QCoro::Task<QList<NelkaToken>> tokens(QImage image) const override;

    // The layout step on recorded observations.
    static QList<NelkaToken> layout(const QList<Observation> &observations);
    // The words of a text (runs of characters other than the space), each with
    // the box of its characters, all zero when there is none.
    static QList<std::pair<QString, NelkaBox>> words(const RecognizedText &text);

    // The picture as Tesseract reads it: 8-bit grey, with transparent areas
    // paper white rather than the black a plain conversion gives them. A grey
    // picture comes back as it is.
    static QImage toGrey(const QImage &image);

    // Tesseract's line recognition (English, LSTM); throws Failed.
    static QList<Observation> recognizeWithTesseract(const QImage &image, bool usesLanguageCorrection);

private:
    Recognizer m_recognizer;
};

} // namespace nelka
