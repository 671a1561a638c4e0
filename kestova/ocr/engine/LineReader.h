#pragma once

#include <QImage>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace kestova {

// A second reader for single printed lines: a network trained on text lines
// that reads the characters of till print (digits above all) far more
// reliably than the page engine, but knows nothing of layout. The page engine
// finds the lines and the words; this reads again the lines it was unsure of,
// and puts the characters of the others to the vote.
//
// The network (`line-reader.onnx`), its copies for narrower inputs
// (`line-reader-WIDTH.onnx`, one for each of `narrowerWidths`) and its
// alphabet (`line-reader-alphabet.txt`, one character per line) are installed
// by scripts/setup under kestova/recognition/ in a system data folder;
// without the network or the alphabet there is no reader and recognition
// stays with the page engine alone. The copies are optional: each present
// one takes the lines it holds.
class LineReader {
public:
    struct Glyph {
        QChar character;
        double x = 0; // centre, in pixels of the line picture read
        float probability = 0;
    };

    // The network's fixed input: lines are drawn this high and padded to
    // this width (lines wider are squeezed to it).
    static constexpr int inputHeight = 48;
    static constexpr int inputWidth = 1600;
    // The narrower inputs the network is prepared for. A line is padded to
    // the narrowest that holds it and a reading costs about what its input's
    // width does, so a line just wider than one input pays for the next: the
    // steps are close enough that padding stays a small part of the cost.
    static constexpr std::array<int, 6> narrowerWidths{200, 300, 400, 600, 800, 1200};

    // The installed reader, loaded on first use and shared; null when none is
    // installed or it cannot be loaded.
    static std::shared_ptr<LineReader> installed();
    // Where the installed reader's files are: the network and its alphabet
    // (empty when missing) and the narrower copies present (width, path).
    struct Files {
        QString network;
        QString alphabet;
        QList<std::pair<int, QString>> narrower;
    };
    static Files installedFiles();
    // A reader from the given files; null when they are missing, the alphabet
    // is empty or the network does not give one score per character class.
    // `narrower` are the same network prepared for narrower inputs (width,
    // path): a line that fits one is read by the narrowest that holds it, in
    // a fraction of the time; one that does not load is left out.
    static std::shared_ptr<LineReader> load(const QString &networkPath, const QString &alphabetPath,
                                            const QList<std::pair<int, QString>> &narrower = {});

    ~LineReader();
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    // The characters of one line picture (any format; the line's full height,
    // a few pixels of margin around the ink), left to right. Only printable
    // ASCII and spaces come out: the network also knows thousands of CJK
    // signs, which a Latin receipt never holds. Safe to call from several
    // threads (one reading at a time).
    QList<Glyph> read(const QImage &line);

    // What a network gives for each step: its classes' probabilities, or
    // their raw scores before they are normalised into probabilities (the
    // prepared network leaves that to the reader, which needs it only for the
    // steps whose character it keeps).
    enum class Scores { Probabilities, Raw };

    // Greedy decoding of the network's scores: `steps` rows of `classes`
    // scores, class 0 the blank, class k (1 <= k <= alphabet size) the
    // alphabet's k-th character and the class after them a space. A step's
    // best allowed class is kept when it differs from the step before and
    // is not the blank; characters outside printable ASCII are not allowed.
    // Step i's character stands at x = (i + 0.5) * pixelsPerStep, with its
    // probability among all the step's classes.
    static QList<Glyph> decode(const float *scores, int steps, int classes, const QStringList &alphabet,
                               double pixelsPerStep, Scores kind = Scores::Probabilities);

    // The glyphs of a line shared among the page engine's words of it, given
    // as their left and right edges in the line picture's pixels, left to
    // right: word i owns the stretch up to the middle of the gaps beside it.
    // A glyph farther than `reach` pixels outside its word's edges stands
    // where the engine saw no ink (the reader makes characters up in a wide
    // gap between a label and its amount) and is dropped; like a space the
    // reader read, it ends a run (a space inside a word splits it). Runs come
    // left to right with the word they fall in.
    struct Run {
        qsizetype word = 0;
        QList<Glyph> glyphs;
    };
    static QList<Run> runsByWord(const QList<Glyph> &glyphs, const QList<std::pair<int, int>> &wordEdges,
                                 double reach);

    // A line whose reading is not replaced has its characters put to the
    // vote. Given the engine's characters (each with its confidence, 0 to
    // 100, and its left and right edge in the line picture's pixels) and the
    // reader's glyphs of the same line, spaces aside, each engine character
    // is paired with one glyph: by order when both read as many characters,
    // otherwise as the two readings align with the fewest characters changed,
    // left out or added (a change of kind counting for more than one within
    // a kind); a character left out keeps its own. A paired glyph replaces
    // its character when it differs, is of the same kind (a letter for a
    // letter, a digit for a digit, a sign for a sign), stands within `reach`
    // of the character's edges and is at least as sure, to within
    // `voteTolerance` ("SANYO" becomes "SANYU", "KPB 4," becomes "KPB 6,").
    // Returns the characters to use, one per engine character. The vote also
    // runs the other way, on a line the reader read again: its characters are
    // the marks, the engine's the glyphs, and a `tolerance` below zero asks
    // the engine to be surer by as much.
    struct Mark {
        QChar character;
        float confidence = 0;
        int left = 0;
        int right = 0;
    };
    static QString voted(const QList<Mark> &engine, const QList<Glyph> &glyphs, double reach,
                         double tolerance = voteTolerance);
    // The engine's character confidences crowd just below 100 and tell two
    // sure readings apart poorly; between two such, the reader's is taken.
    static constexpr double voteTolerance = 1.0;

    struct Network;

private:
    LineReader(std::vector<std::unique_ptr<Network>> networks, QStringList alphabet);

    QMutex m_mutex;
    std::vector<std::unique_ptr<Network>> m_networks; // narrowest first
    QStringList m_alphabet;
};

// A line network reads the letters O and l of a word as the digits 0 and 1
// ("L0T", "Ja1an", "INVO1CE"). A 0 or 1 with a letter on either side, and a
// 0 after a single capital before a stop or colon ("N0.", "C0:"), is the
// letter, in the case of its neighbours; a 9 after two small letters and
// before no digit is a g ("Rawan9"). Codes keep their digits: "F15",
// "U13", "1851-A", "SS21".
QString withLettersForDigits(const QString &word);

} // namespace kestova
