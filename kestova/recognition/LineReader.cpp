/*
 * Reads one line of printed text from a picture with an ONNX network run through OpenCV's dnn
 * module, and turns the network's per-step class scores into characters placed along the picture's
 * width. installed() finds the network and alphabet files once and keeps the reader it builds;
 * load() reads the alphabet and checks the network's output shape on a blank line. read() draws
 * the picture into a blob, runs the network while holding the reader's mutex and hands the scores
 * to decode(), which keeps the best allowed class per step and merges repeats. runsByWord() then
 * groups the glyphs by word boxes, and withLettersForDigits() settles O/0 and l/1 confusions in a
 * recognised word.
 */
#include "kestova/recognition/LineReader.h"

#include <QFile>
#include <QMutexLocker>
#include <QStandardPaths>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestova {

// Holds the loaded net; read() runs its forward passes one at a time under the reader's mutex.
struct LineReader::Network {
    cv::dnn::Net net;
};

namespace {

// Printable ASCII (without the space, which has a class of its own).
bool allowedCharacter(const QString &entry)
{
    // Entries of more than one code unit are never allowed, even when they would be printable.
    return entry.size() == 1 && entry.at(0).unicode() > 0x20 && entry.at(0).unicode() < 0x7f;
}

// Scales the line to inputHeight, keeping its aspect ratio, and clamps the width to [1,
// inputWidth], so a line too wide after scaling is squeezed. If inputHeight is half the picture's
// height, for example, a 300 px wide line is drawn 150 px wide. The drawn width is passed back so
// read() can map steps back to picture pixels.
cv::Mat blobFor(const QImage &line, int *drawnWidth)
{
    const QImage grey = line.convertToFormat(QImage::Format_Grayscale8);
    const double scale = double(LineReader::inputHeight) / double(grey.height());
    const int width = std::clamp(int(std::lround(grey.width() * scale)), 1, LineReader::inputWidth);
    const QImage drawn =
        grey.scaled(width, LineReader::inputHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    *drawnWidth = width;
    // Pixels go from [0, 255] to [-1, 1]; the padding right of the line is 0,
    // the value the network was trained to see there.
    const int shape[] = {1, 3, LineReader::inputHeight, LineReader::inputWidth};
    // The blob is 1 × 3 × inputHeight × inputWidth and starts at 0, so every column right of the
    // drawn width keeps the padding value.
    cv::Mat blob(4, shape, CV_32F, cv::Scalar(0));
    auto *data = reinterpret_cast<float *>(blob.data);
    const qsizetype plane = qsizetype(LineReader::inputHeight) * LineReader::inputWidth;
    for (int y = 0; y < LineReader::inputHeight; ++y) {
        const uchar *row = drawn.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            // A black pixel (0) becomes -1, a white one (255) becomes 1 and 127.5 would become 0.
            // The grey value is written into all three colour planes.
            const float v = float(row[x]) / 127.5f - 1.0f;
            const qsizetype at = qsizetype(y) * LineReader::inputWidth + x;
            data[at] = v;
            data[plane + at] = v;
            data[2 * plane + at] = v;
        }
    }
    return blob;
}

} // namespace

LineReader::LineReader(std::unique_ptr<Network> network, QStringList alphabet)
    : m_network(std::move(network)), m_alphabet(std::move(alphabet))
{
}

LineReader::~LineReader() = default;

std::shared_ptr<LineReader> LineReader::installed()
{
    // A function-local static is built once, even when several threads call at once. Whatever
    // comes out, a null reader included when a file is missing, is kept for the life of the
    // process.
    static const std::shared_ptr<LineReader> reader = [] {
        const QString network = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                       QStringLiteral("kestova/recognition/line-reader.onnx"));
        const QString alphabet = QStandardPaths::locate(
            QStandardPaths::GenericDataLocation, QStringLiteral("kestova/recognition/line-reader-alphabet.txt"));
        if (network.isEmpty() || alphabet.isEmpty())
            return std::shared_ptr<LineReader>();
        return load(network, alphabet);
    }();
    return reader;
}

std::shared_ptr<LineReader> LineReader::load(const QString &networkPath, const QString &alphabetPath)
{
    QFile file(alphabetPath);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    // Qt's split keeps empty parts, so blank lines inside the file stay entries and keep later
    // characters at their class numbers.
    QStringList alphabet = QString::fromUtf8(file.readAll()).split(u'\n');
    // One character per line; the file's final newline leaves an empty entry.
    if (!alphabet.isEmpty() && alphabet.last().isEmpty())
        alphabet.removeLast();
    for (QString &entry : alphabet) {
        if (entry.endsWith(u'\r'))
            entry.chop(1);
    }
    if (alphabet.isEmpty())
        return nullptr;

    auto network = std::make_unique<Network>();
    try {
        network->net = cv::dnn::readNetFromONNX(networkPath.toStdString());
        if (network->net.empty())
            return nullptr;
        // A network for another alphabet or input width reads nonsense; one
        // empty line tells.
        int drawn = 0;
        // The scores must have three dimensions, at least one step and alphabet size + 2 classes:
        // class 0 is the blank, classes 1..n are the alphabet and n+1 is the space.
        QImage blank(LineReader::inputHeight, LineReader::inputHeight, QImage::Format_Grayscale8);
        blank.fill(255);
        network->net.setInput(blobFor(blank, &drawn));
        const cv::Mat scores = network->net.forward();
        if (scores.dims != 3 || scores.size[2] != alphabet.size() + 2 || scores.size[1] < 1)
            return nullptr;
    } catch (const cv::Exception &) {
        return nullptr;
    }
    return std::shared_ptr<LineReader>(new LineReader(std::move(network), std::move(alphabet)));
}

QList<LineReader::Glyph> LineReader::read(const QImage &line)
{
    // A null or empty picture yields no glyphs rather than a division by a zero height.
    if (line.isNull() || line.width() < 1 || line.height() < 1)
        return {};
    int drawn = 0;
    cv::Mat blob = blobFor(line, &drawn);
    cv::Mat scores;
    {
        QMutexLocker lock(&m_mutex);
        try {
            m_network->net.setInput(blob);
            // clone gives the scores their own memory before the lock is released, so another
            // thread's forward pass cannot overwrite them.
            scores = m_network->net.forward().clone();
        } catch (const cv::Exception &) {
            return {};
        }
    }
    const int steps = scores.size[1];
    const int classes = scores.size[2];
    // A step covers inputWidth / steps drawn pixels; drawn pixels map back to
    // the picture's by its scale.
    const double pixelsPerStep = double(inputWidth) / double(steps) * double(line.width()) / double(drawn);
    return decode(reinterpret_cast<const float *>(scores.data), steps, classes, m_alphabet, pixelsPerStep);
}

// Greedy collapse: each step takes its highest-scoring allowed class, and a glyph is emitted only
// when that class is not the blank and differs from the previous step's. Best classes 3, 3, 0, 3,
// space give class 3 at step 0, class 3 again at step 3 and a space at step 4. A glyph's x is the
// centre of its step.
QList<LineReader::Glyph> LineReader::decode(const float *scores, int steps, int classes, const QStringList &alphabet,
                                            double pixelsPerStep)
{
    QList<Glyph> out;
    const int spaceClass = int(alphabet.size()) + 1;
    // Which classes may come out is the same for every step.
    std::vector<bool> allowed(size_t(std::max(classes, 0)), false);
    for (int k = 1; k < classes; ++k)
        allowed[size_t(k)] = k == spaceClass || (k <= alphabet.size() && allowedCharacter(alphabet.at(k - 1)));
    int previous = -1;
    for (int step = 0; step < steps; ++step) {
        const float *row = scores + qsizetype(step) * classes;
        int best = 0;
        float bestScore = row[0];
        for (int k = 1; k < classes; ++k) {
            if (allowed[size_t(k)] && row[k] > bestScore) {
                best = k;
                bestScore = row[k];
            }
        }
        if (best != previous && best != 0) {
            const QChar c = best == spaceClass ? QChar(u' ') : alphabet.at(best - 1).at(0);
            out.append(Glyph{c, (step + 0.5) * pixelsPerStep, bestScore});
        }
        previous = best;
    }
    return out;
}

// A boundary is set halfway between each word's right edge + 1 and the next word's left edge, and
// upper_bound finds each glyph's word. For words [0, 49] and [60, 99] the boundary is (49 + 1 +
// 60) / 2 = 55, so a glyph at x = 57 goes to the second word; with reach 2 it is still dropped,
// since 57 < 60 − 2.
QList<LineReader::Run> LineReader::runsByWord(const QList<Glyph> &glyphs, const QList<std::pair<int, int>> &wordEdges,
                                              double reach)
{
    if (wordEdges.isEmpty())
        return {};
    std::vector<double> bounds;
    for (qsizetype i = 1; i < wordEdges.size(); ++i)
        bounds.push_back((wordEdges[i - 1].second + 1 + wordEdges[i].first) / 2.0);
    QList<Run> runs;
    bool open = false;
    for (const Glyph &g : glyphs) {
        // Spaces and out-of-reach glyphs close the open run, so one word can collect several runs.
        if (g.character == u' ') {
            open = false;
            continue;
        }
        const auto word = qsizetype(std::upper_bound(bounds.begin(), bounds.end(), g.x) - bounds.begin());
        if (g.x < wordEdges[word].first - reach || g.x > wordEdges[word].second + reach) {
            open = false;
            continue;
        }
        if (!open || runs.last().word != word)
            runs.append(Run{word, {}});
        runs.last().glyphs.append(g);
        open = true;
    }
    return runs;
}

// Words made only of digits, stops, commas and O/o, with at least one real digit, get every O
// turned to 0: "1O5" becomes "105" and "O.70" becomes "0.70". A word like "OO" has no digit and is
// not changed. Any other word goes through the letter checks below.
QString withLettersForDigits(const QString &word)
{
    // An amount or number with a letter O in it ("O.70", "1O5") holds a zero.
    const bool number = std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); }) &&
                        std::all_of(word.begin(), word.end(), [](QChar c) {
                            return c.isDigit() || c == u'.' || c == u',' || c == u'O' || c == u'o';
                        });
    if (number) {
        QString out = word;
        out.replace(u'O', u'0').replace(u'o', u'0');
        return out;
    }
    QString out = word;
    const auto letter = [&word](qsizetype i) { return i >= 0 && i < word.size() && word.at(i).isLetter(); };
    for (qsizetype i = 0; i < word.size(); ++i) {
        const QChar c = word.at(i);
        if (c != u'0' && c != u'1')
            continue;
        // A 0 or 1 between two letters is read as a letter: in "C0LA" the 0 sits between capitals
        // and becomes O, while in "he1lo" the 1 becomes l.
        const bool between = letter(i - 1) && letter(i + 1);
        // "N0." and "C0:": a single capital, the digit, then a stop or colon.
        const bool abbreviation = c == u'0' && i == 1 && word.at(0).isUpper() && i + 1 < word.size() &&
                                  (word.at(i + 1) == u'.' || word.at(i + 1) == u':');
        if (!between && !abbreviation)
            continue;
        // Capitals are used only when the letter before is upper case and the next character is
        // upper case or not a letter at all.
        const bool upper = word.at(i - 1).isUpper() && (!letter(i + 1) || word.at(i + 1).isUpper());
        if (c == u'0')
            out[i] = upper ? u'O' : u'o';
        else
            out[i] = upper ? u'I' : u'l';
    }
    return out;
}

} // namespace kestova
