#pragma once

#include "kestova/ocr/TextRecognizer.h"

#include <QImage>
#include <QList>
#include <QMutex>
#include <QRect>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

namespace kestova {

// Tesseract (LSTM) behind the TextRecognizer seam. A recognised line is split
// where two words stand far apart, so a label and its amount printed in two
// columns come back as two pieces, the way the layout expects them.
class TesseractRecognizer final : public TextRecognizer {
public:
    TesseractRecognizer();
    ~TesseractRecognizer() override;

    nelka::RecognizedDocument recognize(const QImage &image, const QStringList &languages, Pass pass,
                                        const std::atomic<bool> &cancel) override;

    // The tessdata name of a language identifier ("de-CH" -> "deu"); none for
    // a language we have no mapping for.
    static std::optional<QString> tessdataLanguage(const QString &identifier);

    // The "+"-joined tessdata languages for the identifiers, keeping only
    // installed ones and never repeating one; "eng" when none is installed.
    QString languageSpec(const QStringList &languages);

    // A receipt photographed on a dark table or scanned under an open lid
    // sits in a dark surround; binarising the whole picture then splits the
    // surround from the paper and loses faint print with the surround. The
    // dark area reached from the picture's edges (grey below `darkLevel`) is
    // painted in the paper's grey, unless it covers nine tenths of the
    // picture or more (then it is no surround but a dark picture, left as it
    // is). Takes and gives 8-bit grey; the picture itself when nothing is
    // painted.
    static constexpr int darkLevel = 80;
    static QImage withoutDarkSurround(const QImage &grey);
    // A reading with fewer words or a lower mean word confidence (0 to 100)
    // reads almost nothing: the picture is read again without its surround.
    static constexpr int poorReadingWords = 20;
    static constexpr int poorReadingConfidence = 50;

    // Receipts print headers and totals white on black. The engine finds no
    // line in such a band, or reads it as noise, so a band is turned black on
    // white before the engine reads the picture; nothing else is touched. A
    // band is a dark area (grey at or below the picture's Otsu level) at
    // least `reverseBandMinHeight` pixels high and `reverseBandMinAspect`
    // times as wide as high, dark over at least `reverseBandMinFill` of its
    // box, holding at least `reverseBandMinCharacters` light shapes as high
    // as print (a third of its height or more, clear of its edges), and
    // solid above and below them: dark over `reverseBandMinMargin` of those
    // rows. Row by row, the grey from the band's first to its last dark pixel
    // is inverted. Takes and gives 8-bit grey; the picture itself when it
    // holds no band; writes the bands turned to `bands` when given.
    static constexpr int reverseBandMinHeight = 12;
    static constexpr double reverseBandMinAspect = 2.0;
    static constexpr double reverseBandMinFill = 0.5;
    static constexpr int reverseBandMinCharacters = 2;
    static constexpr double reverseBandMinMargin = 0.9;
    static QImage withReverseLinesTurned(const QImage &grey, QList<QRect> *bands = nullptr);

    // A photographed receipt often lies a few degrees askew; its text lines
    // are found by the sharpness of their row profile over a sweep of angles
    // within `maxSkewDegrees`, and the picture turned level (the corners
    // brought in white). An angle below `minSkewDegrees` or found with a
    // confidence below `minSkewConfidence` leaves the picture as it is.
    // Takes and gives 8-bit grey; writes the angle turned, in degrees, to
    // `degrees` when given.
    static constexpr float maxSkewDegrees = 10.0f;
    static constexpr float minSkewDegrees = 0.3f;
    static constexpr float minSkewConfidence = 3.0f;
    static QImage straightened(const QImage &grey, double *degrees = nullptr);

    // Each line of a Latin-script receipt is read again by the line reader,
    // when one is installed. Where the engine's mean word confidence (0 to
    // 100) leaves room for a reading surer by this margin, the reader's
    // characters replace the engine's, in the engine's words, when the reader
    // is surer by the margin (its mean character probability as a
    // percentage). Every line that keeps the engine's reading has its single
    // characters put to the vote (LineReader::voted); a line the reader's
    // reading replaces keeps each engine character the engine was surer of
    // by the margin. Measured on photographed and scanned till receipts: a
    // margin of 10 reads more dates, totals and addresses than the engine
    // alone, and than letting the reader replace every line below a fixed
    // confidence; the vote reads more names, addresses and totals.
    static constexpr double secondReadingMargin = 10.0;
    // A line read again is read with the ink beside its words that no word
    // covers: a word the engine dropped at either end of it. From each end of
    // the line's `box`, past the ink touching it, a piece runs over the columns
    // inked (darker than `level`) in the line's middle half, through gaps of
    // up to the line's height; it stops at the picture's edge or at one of
    // `otherWords` (the boxes of other lines' words that share the line's
    // height). Pieces narrower than half the line's height are specks.
    // Takes 8-bit grey; returns the pieces, as high as the line.
    static QList<QRect> inkBeside(const QRect &box, const QList<QRect> &otherWords, const QImage &grey,
                                  int level);
    // A line at least this many times the page's usual line height
    // (the median) may be several rows of print the engine took for one.
    static constexpr double tallLineFactor = 1.6;
    // The rows of print in a box (top and bottom, in the picture's rows),
    // when it holds two or more: a row is inked when it holds at least
    // `inkedRowShare` of the dark pixels (below `level`) of the most inked
    // row, and two at least; inked rows closer than an eighth of the `usual`
    // line height are one row, and rows lower than a third of it are specks
    // or rules. A box with one row, or a row taller than `tallLineFactor`
    // times the usual height, gives none. Takes 8-bit grey.
    static constexpr double inkedRowShare = 0.15;
    static QList<std::pair<int, int>> printedRows(const QImage &grey, const QRect &box, int level, int usual);

    // The installed tessdata languages.
    QStringList installedLanguages();

    // A line is split between two words whose gap exceeds this many average
    // character widths of the line.
    static constexpr double splitGapFactor = 2.0;

    // Called on the recognising thread each time the engine checks for a
    // stop, with the number of words it has read so far; lets a watcher act
    // while a recognition is under way. Empty by default.
    using WordHook = std::function<void(int wordsRead)>;
    void setWordHook(WordHook hook);

private:
    std::unique_ptr<tesseract::TessBaseAPI> takeEngine(const QString &spec);
    void returnEngine(const QString &spec, std::unique_ptr<tesseract::TessBaseAPI> engine);

    QMutex m_mutex;
    std::optional<QStringList> m_installed;
    WordHook m_wordHook;
    // Initialised engines by language spec, idle ones only; loading a model
    // costs more than recognising a small receipt.
    std::multimap<QString, std::unique_ptr<tesseract::TessBaseAPI>> m_idle;
};

} // namespace kestova
