#include "kestova/ocr/engine/LineReader.h"

#include "kestova/ocr/engine/LineReaderLayers.h"

#include <QFile>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QThread>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <system_error>
#include <thread>
#include <vector>

namespace kestova {

struct LineReader::Network {
    int width = 0; // the input's fixed width
    cv::dnn::Net net;
    Scores scores = Scores::Probabilities;
};

namespace {

// Printable ASCII (without the space, which has a class of its own).
bool allowedCharacter(const QString &entry)
{
    return entry.size() == 1 && entry.at(0).unicode() > 0x20 && entry.at(0).unicode() < 0x7f;
}

// The width a line picture is drawn at: the network's height, the picture's
// proportions, at most the widest input.
int drawnWidth(const QImage &line)
{
    const double scale = double(LineReader::inputHeight) / double(line.height());
    return std::clamp(int(std::lround(line.width() * scale)), 1, LineReader::inputWidth);
}

cv::Mat blobFor(const QImage &line, int inputWidth)
{
    const QImage grey = line.convertToFormat(QImage::Format_Grayscale8);
    const int width = std::min(drawnWidth(grey), inputWidth);
    const QImage drawn =
        grey.scaled(width, LineReader::inputHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Pixels go from [0, 255] to [-1, 1]; the padding right of the line is 0,
    // the value the network was trained to see there.
    const int shape[] = {1, 3, LineReader::inputHeight, inputWidth};
    cv::Mat blob(4, shape, CV_32F, cv::Scalar(0));
    auto *data = reinterpret_cast<float *>(blob.data);
    const qsizetype plane = qsizetype(LineReader::inputHeight) * inputWidth;
    for (int y = 0; y < LineReader::inputHeight; ++y) {
        const uchar *row = drawn.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            const float v = float(row[x]) / 127.5f - 1.0f;
            const qsizetype at = qsizetype(y) * inputWidth + x;
            data[at] = v;
            data[plane + at] = v;
            data[2 * plane + at] = v;
        }
    }
    return blob;
}

// The network at the given path, checked against the alphabet: a network for
// another alphabet or input width reads nonsense, and one empty line tells.
std::unique_ptr<LineReader::Network> loadNetwork(const QString &path, int width, qsizetype classes)
{
    auto network = std::make_unique<LineReader::Network>();
    network->width = width;
    registerLineReaderLayers();
    try {
        network->net = cv::dnn::readNetFromONNX(path.toStdString());
        if (network->net.empty())
            return nullptr;
        QImage blank(LineReader::inputHeight, LineReader::inputHeight, QImage::Format_Grayscale8);
        blank.fill(255);
        network->net.setInput(blobFor(blank, width));
        const cv::Mat scores = network->net.forward();
        if (scores.dims != 3 || scores.size[2] != classes || scores.size[1] < 1)
            return nullptr;
        // Probabilities lie between 0 and 1 and add up to 1 at every step;
        // a network prepared before the reader normalised its scores still
        // gives them.
        const auto *first = reinterpret_cast<const float *>(scores.data);
        double sum = 0;
        bool probabilities = true;
        for (qsizetype k = 0; k < classes; ++k) {
            probabilities = probabilities && first[k] >= 0.0f && first[k] <= 1.0f;
            sum += first[k];
        }
        network->scores = probabilities && std::abs(sum - 1.0) < 1e-3 ? LineReader::Scores::Probabilities
                                                                      : LineReader::Scores::Raw;
    } catch (const cv::Exception &) {
        return nullptr;
    }
    return network;
}

} // namespace

LineReader::LineReader(std::vector<std::unique_ptr<Network>> networks, QStringList alphabet)
    : m_networks(std::move(networks)), m_alphabet(std::move(alphabet))
{
}

LineReader::~LineReader() = default;

LineReader::Files LineReader::installedFiles()
{
    const auto locate = [](const QString &name) {
        return QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                      QStringLiteral("kestova/recognition/") + name);
    };
    Files files{
        locate(QStringLiteral("line-reader.onnx")), locate(QStringLiteral("line-reader-alphabet.txt")), {}};
    for (const int width : narrowerWidths) {
        if (const QString path = locate(QStringLiteral("line-reader-%1.onnx").arg(width)); !path.isEmpty())
            files.narrower.append({width, path});
    }
    return files;
}

std::shared_ptr<LineReader> LineReader::installed()
{
    static const std::shared_ptr<LineReader> reader = [] {
        const Files files = installedFiles();
        if (files.network.isEmpty() || files.alphabet.isEmpty())
            return std::shared_ptr<LineReader>();
        return load(files.network, files.alphabet, files.narrower);
    }();
    return reader;
}

std::shared_ptr<LineReader> LineReader::load(const QString &networkPath, const QString &alphabetPath,
                                             const QList<std::pair<int, QString>> &narrower)
{
    QFile file(alphabetPath);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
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

    // The network's workers keep to the thread limit set for the engine's
    // (OpenMP's), so that one setting bounds all of recognition where many
    // processes read at once: idle workers spin, and many spinning workers
    // slow every reading down.
    if (const int limit = qEnvironmentVariableIntValue("OMP_THREAD_LIMIT"); limit > 0)
        cv::setNumThreads(limit);

    const qsizetype classes = alphabet.size() + 2;
    std::vector<std::pair<int, QString>> copies;
    for (const auto &[width, path] : narrower) {
        if (width >= inputHeight && width < inputWidth)
            copies.emplace_back(width, path);
    }
    copies.emplace_back(inputWidth, networkPath);

    // Preparing a copy's layers for its width takes a good part of a second,
    // and the first photo a worker reads waits for all of them: the copies
    // load side by side on a few threads. The loading threads end with the
    // load; they are not the idle workers the thread limit above keeps few,
    // so the limit does not bound them. Each thread's heap reserves address
    // space under the worker's memory limit, so there are never many.
    std::vector<std::unique_ptr<Network>> loaded(copies.size());
    std::atomic<std::size_t> next{0};
    const auto loadCopies = [&] {
        for (std::size_t i = next++; i < copies.size(); i = next++) {
            try {
                loaded[i] = loadNetwork(copies[i].second, copies[i].first, classes);
            } catch (const std::exception &) {
                // Out of memory under the worker's limit: that copy is left out.
            }
        }
    };
    constexpr int mostLoadingThreads = 4;
    const std::size_t lanes = std::min<std::size_t>(
        copies.size(), std::size_t(std::clamp(QThread::idealThreadCount(), 1, mostLoadingThreads)));
    std::vector<std::thread> helpers;
    for (std::size_t lane = 1; lane < lanes; ++lane) {
        try {
            helpers.emplace_back(loadCopies);
        } catch (const std::system_error &) {
            break; // no more threads to be had: the ones running share the rest
        }
    }
    loadCopies();
    for (std::thread &helper : helpers)
        helper.join();

    // A narrower network that does not load is left out: the widest reads
    // every line, only more slowly.
    if (!loaded.back())
        return nullptr;
    std::vector<std::unique_ptr<Network>> networks;
    for (std::unique_ptr<Network> &network : loaded) {
        if (network)
            networks.push_back(std::move(network));
    }
    std::sort(networks.begin(), networks.end(),
              [](const auto &a, const auto &b) { return a->width < b->width; });
    return std::shared_ptr<LineReader>(new LineReader(std::move(networks), std::move(alphabet)));
}

QList<LineReader::Glyph> LineReader::read(const QImage &line)
{
    if (line.isNull() || line.width() < 1 || line.height() < 1)
        return {};
    // The narrowest network the drawn line fits: the reading's time grows
    // with the input's width, padding included.
    const int drawn = drawnWidth(line);
    Network &network = **std::find_if(m_networks.begin(), m_networks.end(),
                                      [&](const auto &n) { return n->width >= drawn; });
    cv::Mat blob = blobFor(line, network.width);
    // The scores are decoded where the network keeps them, before another
    // reading overwrites them: a copy would be megabytes for a wide line.
    QMutexLocker lock(&m_mutex);
    try {
        network.net.setInput(blob);
        const cv::Mat scores = network.net.forward();
        const int steps = scores.size[1];
        const int classes = scores.size[2];
        // A step covers the network's width / steps drawn pixels; drawn
        // pixels map back to the picture's by its scale.
        const double pixelsPerStep =
            double(network.width) / double(steps) * double(line.width()) / double(drawn);
        return decode(reinterpret_cast<const float *>(scores.data), steps, classes, m_alphabet, pixelsPerStep,
                      network.scores);
    } catch (const cv::Exception &) {
        return {};
    }
}

namespace {

// The probability of the class scoring `score` among a step's raw scores.
// A class scoring 20 or more below it adds under e^-20 to the sum, under
// 0.002 % of it over thousands of classes: its exponential is left out.
float probabilityOf(const float *row, int classes, float score)
{
    double sum = 0;
    for (int k = 0; k < classes; ++k) {
        if (const float below = row[k] - score; below > -20.0f)
            sum += std::exp(double(below));
    }
    return float(1.0 / sum);
}

} // namespace

QList<LineReader::Glyph> LineReader::decode(const float *scores, int steps, int classes,
                                            const QStringList &alphabet, double pixelsPerStep, Scores kind)
{
    QList<Glyph> out;
    const int spaceClass = int(alphabet.size()) + 1;
    // Which classes may come out is the same for every step: a hundred or
    // so of the network's thousands.
    std::vector<int> allowed;
    for (int k = 1; k < classes; ++k) {
        if (k == spaceClass || (k <= alphabet.size() && allowedCharacter(alphabet.at(k - 1))))
            allowed.push_back(k);
    }
    int previous = -1;
    for (int step = 0; step < steps; ++step) {
        const float *row = scores + qsizetype(step) * classes;
        int best = 0;
        float bestScore = row[0];
        for (const int k : allowed) {
            if (row[k] > bestScore) {
                best = k;
                bestScore = row[k];
            }
        }
        if (best != previous && best != 0) {
            const QChar c = best == spaceClass ? QChar(u' ') : alphabet.at(best - 1).at(0);
            const float probability =
                kind == Scores::Raw ? probabilityOf(row, classes, bestScore) : bestScore;
            out.append(Glyph{c, (step + 0.5) * pixelsPerStep, probability});
        }
        previous = best;
    }
    return out;
}

QList<LineReader::Run> LineReader::runsByWord(const QList<Glyph> &glyphs,
                                              const QList<std::pair<int, int>> &wordEdges, double reach)
{
    if (wordEdges.isEmpty())
        return {};
    std::vector<double> bounds;
    for (qsizetype i = 1; i < wordEdges.size(); ++i)
        bounds.push_back((wordEdges[i - 1].second + 1 + wordEdges[i].first) / 2.0);
    QList<Run> runs;
    bool open = false;
    for (const Glyph &g : glyphs) {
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

namespace {

// Letters, digits and signs: a vote never puts one kind for another.
int characterKind(QChar c)
{
    return c.isLetter() ? 0 : c.isDigit() ? 1 : 2;
}

} // namespace

QString LineReader::voted(const QList<Mark> &engine, const QList<Glyph> &glyphs, double reach,
                          double tolerance)
{
    QString out;
    for (const Mark &m : engine)
        out += m.character;
    QList<Glyph> read;
    for (const Glyph &g : glyphs) {
        if (g.character != u' ')
            read.append(g);
    }
    const auto outside = [](const Mark &m, double x) { return std::max({0.0, m.left - x, x - m.right}); };
    // The glyph paired with each engine character, or none.
    std::vector<qsizetype> paired(size_t(engine.size()), -1);
    if (read.size() == engine.size()) {
        for (qsizetype i = 0; i < engine.size(); ++i)
            paired[size_t(i)] = i;
    } else {
        // The two readings aligned with the fewest characters changed, left
        // out or added (a change of kind counting for more than a change
        // within one): the reader drops or adds a comma where the engine
        // does not, and its characters then pair by what they are, where a
        // pairing by place goes astray on the engine's drifting character
        // boxes.
        const auto n = size_t(engine.size());
        const auto k = size_t(read.size());
        std::vector<int> cost((n + 1) * (k + 1));
        const auto at = [k](size_t i, size_t j) { return i * (k + 1) + j; };
        const auto change = [&](size_t i, size_t j) {
            const QChar a = engine[qsizetype(i)].character;
            const QChar b = read[qsizetype(j)].character;
            return a == b ? 0 : characterKind(a) == characterKind(b) ? 2 : 3;
        };
        for (size_t i = 0; i <= n; ++i) {
            for (size_t j = 0; j <= k; ++j) {
                if (i == 0 || j == 0) {
                    cost[at(i, j)] = 2 * int(i + j);
                    continue;
                }
                cost[at(i, j)] = std::min({cost[at(i - 1, j - 1)] + change(i - 1, j - 1),
                                           cost[at(i - 1, j)] + 2, cost[at(i, j - 1)] + 2});
            }
        }
        for (size_t i = n, j = k; i > 0 && j > 0;) {
            if (cost[at(i, j)] == cost[at(i - 1, j - 1)] + change(i - 1, j - 1)) {
                paired[i - 1] = qsizetype(j - 1);
                --i;
                --j;
            } else if (cost[at(i, j)] == cost[at(i - 1, j)] + 2) {
                --i;
            } else {
                --j;
            }
        }
    }
    for (qsizetype i = 0; i < engine.size(); ++i) {
        if (paired[size_t(i)] < 0)
            continue;
        const Mark &m = engine[i];
        const Glyph &g = read[paired[size_t(i)]];
        if (g.character != m.character && characterKind(g.character) == characterKind(m.character) &&
            100.0 * g.probability >= m.confidence - tolerance && outside(m, g.x) <= reach)
            out[i] = g.character;
    }
    return out;
}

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
        // A 9 closing a run of small letters is a g ("Rawan9").
        if (c == u'9' && i >= 2 && word.at(i - 1).isLower() && word.at(i - 2).isLower() &&
            (i + 1 == word.size() || !word.at(i + 1).isDigit())) {
            out[i] = u'g';
            continue;
        }
        if (c != u'0' && c != u'1')
            continue;
        const bool between = letter(i - 1) && letter(i + 1);
        // "N0." and "C0:": a single capital, the digit, then a stop or colon.
        const bool abbreviation = c == u'0' && i == 1 && word.at(0).isUpper() && i + 1 < word.size() &&
                                  (word.at(i + 1) == u'.' || word.at(i + 1) == u':');
        if (!between && !abbreviation)
            continue;
        const bool upper = word.at(i - 1).isUpper() && (!letter(i + 1) || word.at(i + 1).isUpper());
        if (c == u'0')
            out[i] = upper ? u'O' : u'o';
        else
            out[i] = upper ? u'I' : u'l';
    }
    return out;
}

} // namespace kestova
