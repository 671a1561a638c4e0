#include "kestova/ocr/engine/TesseractRecognizer.h"

#include "kestova/ocr/engine/LineReader.h"

#include "nelka/VisionTextSource.h"

#include <QMutexLocker>
#include <QRect>

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <leptonica/allheaders.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace kestova {

namespace {

// Idle engines kept for reuse; each holds its models in memory.
constexpr std::size_t maxIdleEngines = 3;

struct Symbol {
    QString text;
    QRect box;
    float confidence = 100; // 0 to 100
};

struct Word {
    QRect box;
    QList<Symbol> symbols;
    float confidence = 0; // 0 to 100

    QString text() const
    {
        QString out;
        for (const Symbol &s : symbols)
            out += s.text;
        return out;
    }
};

struct Line {
    QList<Word> words;
};

// What the engine's stop check looks at: the caller's flag and the watcher.
struct StopCheck {
    const std::atomic<bool> *cancel;
    const TesseractRecognizer::WordHook *hook;
};

bool cancelRequested(void *check, int words)
{
    const auto *stop = static_cast<const StopCheck *>(check);
    if (*stop->hook)
        (*stop->hook)(words);
    return stop->cancel->load(std::memory_order_relaxed);
}

// Till receipts are printed small. Measured on scanned receipts, the engine
// keeps more of them (totals, dates, names) when their characters are half as
// large again as a 200 dpi scan gives them, and when a page scanned at a high
// resolution is drawn no wider than about 2000 pixels, a till roll's width at
// more than 600 dpi.
constexpr double enlargement = 1.5;
constexpr int maxRecognitionWidth = 2000;

QImage sizedForRecognition(const QImage &grey)
{
    double factor = enlargement;
    if (double(grey.width()) * factor > maxRecognitionWidth)
        factor = double(maxRecognitionWidth) / double(grey.width());
    const int width = std::max(1, int(std::lround(grey.width() * factor)));
    const int height = std::max(1, int(std::lround(grey.height() * factor)));
    if (width == grey.width() && height == grey.height())
        return grey;
    return grey.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The grey level that splits a picture's histogram into two classes with the
// largest spread between their means.
int otsuLevel(const QImage &grey)
{
    std::array<double, 256> histogram{};
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            ++histogram[row[x]];
    }
    double total = 0;
    double sum = 0;
    for (int level = 0; level < 256; ++level) {
        total += histogram[size_t(level)];
        sum += level * histogram[size_t(level)];
    }
    double below = 0;
    double belowSum = 0;
    double best = -1;
    int level = 0;
    for (int t = 0; t < 255; ++t) {
        below += histogram[size_t(t)];
        belowSum += t * histogram[size_t(t)];
        const double above = total - below;
        if (below == 0 || above == 0)
            continue;
        const double spread = below * above * std::pow(belowSum / below - (sum - belowSum) / above, 2);
        if (spread > best) {
            best = spread;
            level = t;
        }
    }
    return level;
}

// Leptonica's 8-bit picture of a grey QImage and back; rows are copied, as
// the two keep their bytes in a different order.
struct PixDeleter {
    void operator()(PIX *pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<PIX, PixDeleter>;

PixPtr toPix(const QImage &grey)
{
    PixPtr pix(pixCreate(grey.width(), grey.height(), 8));
    if (!pix)
        return pix;
    l_uint32 *data = pixGetData(pix.get());
    const l_int32 wpl = pixGetWpl(pix.get());
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *row = grey.constScanLine(y);
        l_uint32 *line = data + qsizetype(y) * wpl;
        for (int x = 0; x < grey.width(); ++x)
            SET_DATA_BYTE(line, x, row[x]);
    }
    return pix;
}

QImage fromPix(PIX *pix)
{
    const int width = int(pixGetWidth(pix));
    const int height = int(pixGetHeight(pix));
    QImage grey(width, height, QImage::Format_Grayscale8);
    if (grey.isNull())
        return grey;
    const l_uint32 *data = pixGetData(pix);
    const l_int32 wpl = pixGetWpl(pix);
    for (int y = 0; y < height; ++y) {
        uchar *row = grey.scanLine(y);
        const l_uint32 *line = data + qsizetype(y) * wpl;
        for (int x = 0; x < width; ++x)
            row[x] = uchar(GET_DATA_BYTE(line, x));
    }
    return grey;
}

// The surround is flooded from the edges; a stack of pixel offsets keeps
// the flood flat however winding the dark area is.
QImage flooded(const QImage &grey)
{
    const int width = grey.width();
    const int height = grey.height();
    const qsizetype pixels = qsizetype(width) * height;
    std::vector<bool> dark(size_t(pixels), false);
    std::vector<qsizetype> pending;
    const auto reach = [&](int x, int y) {
        const qsizetype at = qsizetype(y) * width + x;
        if (!dark[size_t(at)] && grey.constScanLine(y)[x] < TesseractRecognizer::darkLevel) {
            dark[size_t(at)] = true;
            pending.push_back(at);
        }
    };
    for (int x = 0; x < width; ++x) {
        reach(x, 0);
        reach(x, height - 1);
    }
    for (int y = 0; y < height; ++y) {
        reach(0, y);
        reach(width - 1, y);
    }
    qsizetype reached = 0;
    while (!pending.empty()) {
        const qsizetype at = pending.back();
        pending.pop_back();
        ++reached;
        const int x = int(at % width);
        const int y = int(at / width);
        if (x > 0)
            reach(x - 1, y);
        if (x + 1 < width)
            reach(x + 1, y);
        if (y > 0)
            reach(x, y - 1);
        if (y + 1 < height)
            reach(x, y + 1);
    }
    if (reached == 0 || 10 * reached >= 9 * pixels)
        return grey;
    // Painted in the paper's own grey (the middle grey of the rest, which is
    // mostly paper): a surround whiter than the paper would be binarised
    // apart from it instead of the print.
    std::array<qsizetype, 256> histogram{};
    for (int y = 0; y < height; ++y) {
        const uchar *row = grey.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            if (!dark[size_t(qsizetype(y) * width + x)])
                ++histogram[row[x]];
        }
    }
    const qsizetype rest = pixels - reached;
    int paper = 255;
    qsizetype counted = 0;
    for (int level = 0; level < 256; ++level) {
        counted += histogram[size_t(level)];
        if (2 * counted >= rest) {
            paper = level;
            break;
        }
    }
    QImage out = grey.copy();
    for (int y = 0; y < height; ++y) {
        uchar *row = out.scanLine(y);
        for (int x = 0; x < width; ++x) {
            if (dark[size_t(qsizetype(y) * width + x)])
                row[x] = uchar(paper);
        }
    }
    return out;
}

nelka::NelkaBox normalised(const QRect &r, int width, int height)
{
    const double w = width;
    const double h = height;
    // Pixel rows grow downwards; the boxes we hand on have their origin at the
    // lower-left corner with y growing upwards.
    return nelka::NelkaBox{r.left() / w, (h - (r.top() + r.height())) / h, r.width() / w, r.height() / h};
}

QString utf8Text(const tesseract::LTRResultIterator &it, tesseract::PageIteratorLevel level)
{
    std::unique_ptr<char[]> raw(it.GetUTF8Text(level));
    return raw ? QString::fromUtf8(raw.get()).trimmed() : QString();
}

QRect boxAt(const tesseract::PageIterator &it, tesseract::PageIteratorLevel level)
{
    int l = 0, t = 0, r = 0, b = 0;
    it.BoundingBox(level, &l, &t, &r, &b);
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

// Words come from the word level, whose text is the recogniser's own; the
// character level only lends boxes. The LSTM engine can report fewer character
// boxes than characters (touching glyphs), so a word whose characters do not
// spell it out gives every character the word's box instead.
QList<Line> readLines(tesseract::TessBaseAPI &api)
{
    QList<Line> lines;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it)
        return lines;
    bool lineOpen = false;
    do {
        if (it->Empty(tesseract::RIL_WORD))
            continue;
        if (!lineOpen || it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
            lines.append(Line{});
            lineOpen = true;
        }
        const QString text = utf8Text(*it, tesseract::RIL_WORD);
        if (text.isEmpty())
            continue;
        Word word{boxAt(*it, tesseract::RIL_WORD), {}, it->Confidence(tesseract::RIL_WORD)};

        tesseract::LTRResultIterator symbol(*it);
        QString spelled;
        do {
            const QString s = utf8Text(symbol, tesseract::RIL_SYMBOL);
            if (!s.isEmpty()) {
                word.symbols.append(Symbol{s, boxAt(symbol, tesseract::RIL_SYMBOL),
                                           symbol.Confidence(tesseract::RIL_SYMBOL)});
                spelled += s;
            }
        } while (!symbol.IsAtFinalElement(tesseract::RIL_WORD, tesseract::RIL_SYMBOL) &&
                 symbol.Next(tesseract::RIL_SYMBOL));
        if (spelled != text)
            word.symbols = {Symbol{text, word.box}};
        lines.back().words.append(word);
    } while (it->Next(tesseract::RIL_WORD));

    // A bar at either end of a line is the edge of a printed box or of the
    // paper, read as a glyph; it would stop a line ending in a comma from
    // running on into the next.
    const auto isRule = [](const Word &w) {
        const QString text = w.text();
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u'|' || c == u'¦'; });
    };
    for (Line &line : lines) {
        while (!line.words.isEmpty() && isRule(line.words.first()))
            line.words.removeFirst();
        while (!line.words.isEmpty() && isRule(line.words.last()))
            line.words.removeLast();
    }
    lines.removeIf([](const Line &l) { return l.words.isEmpty(); });
    return lines;
}

double meanConfidence(const Line &line)
{
    double sum = 0;
    for (const Word &w : line.words)
        sum += w.confidence;
    return line.words.isEmpty() ? 0.0 : sum / double(line.words.size());
}

// Page languages whose receipts the line reader can read: Latin script, in
// words that are mostly plain ASCII.
bool lineReaderReads(const QString &spec)
{
    static const QStringList latin{QStringLiteral("eng"), QStringLiteral("msa"), QStringLiteral("ind"),
                                   QStringLiteral("deu"), QStringLiteral("fra"), QStringLiteral("spa"),
                                   QStringLiteral("ita"), QStringLiteral("por"), QStringLiteral("nld"),
                                   QStringLiteral("swe"), QStringLiteral("pol"), QStringLiteral("tur")};
    const QStringList parts = spec.split(u'+');
    return std::all_of(parts.begin(), parts.end(), [](const QString &p) { return latin.contains(p); });
}

// A line in characters the line reader has: no word holds a character beyond
// ASCII (an umlaut or a currency sign the engine read stays the engine's).
bool plainLine(const Line &line)
{
    for (const Word &w : line.words) {
        for (const Symbol &s : w.symbols) {
            if (std::any_of(s.text.begin(), s.text.end(), [](QChar c) { return c.unicode() >= 0x80; }))
                return false;
        }
    }
    return !line.words.isEmpty();
}

// The box around a line's words.
QRect lineBox(const Line &line)
{
    QRect box;
    for (const Word &w : line.words)
        box = box.united(w.box);
    return box;
}

// A line's part of the picture: the box with a margin of an eighth of its
// height.
QRect cropAround(const QRect &box, const QImage &grey)
{
    const int margin = std::max(2, box.height() / 8);
    return box.adjusted(-margin, -margin, margin, margin).intersected(grey.rect());
}

QRect lineCrop(const Line &line, const QImage &grey)
{
    return cropAround(lineBox(line), grey);
}

// How many rows of pixels two spans from top to bottom share (none when
// zero or less).
int sharedRows(int top, int bottom, int otherTop, int otherBottom)
{
    return std::min(bottom, otherBottom) - std::max(top, otherTop) + 1;
}

// The boxes of other lines' words that share a line's height.
QList<QRect> wordsBeside(const Line &line, const QList<Line> &lines)
{
    const QRect box = lineBox(line);
    QList<QRect> others;
    for (const Line &l : lines) {
        if (&l == &line)
            continue;
        for (const Word &w : l.words) {
            const int shared = sharedRows(box.top(), box.bottom(), w.box.top(), w.box.bottom());
            if (2 * shared > std::min(box.height(), w.box.height()))
                others.append(w.box);
        }
    }
    return others;
}

// The reader's glyphs of a line's part of the picture, placed in the
// picture's pixels.
QList<LineReader::Glyph> readGlyphs(const QRect &crop, const QImage &grey, LineReader &reader)
{
    QList<LineReader::Glyph> glyphs = reader.read(grey.copy(crop));
    for (LineReader::Glyph &g : glyphs)
        g.x += crop.left();
    return glyphs;
}

// A line's words keep their places; their characters are put to the vote
// with `glyphs` (see LineReader::voted), each within an eighth of the line's
// height of where it was seen. Words the engine could not spell out
// character by character are left as they are.
void voteOnWords(QList<Word> &words, const QList<LineReader::Glyph> &glyphs, const QRect &crop,
                 double tolerance)
{
    QList<LineReader::Mark> marks;
    for (const Word &w : words) {
        for (const Symbol &s : w.symbols) {
            if (s.text.size() != 1)
                return;
            marks.append(LineReader::Mark{s.text.at(0), s.confidence, s.box.left(), s.box.right()});
        }
    }
    const QString chosen = LineReader::voted(marks, glyphs, std::max(2, crop.height() / 8), tolerance);
    qsizetype i = 0;
    for (Word &w : words) {
        for (Symbol &s : w.symbols)
            s.text = QString(chosen.at(i++));
    }
}

// A line that keeps the engine's words has its characters put to the vote
// with the reader's glyphs.
void voteOnLine(Line &line, const QList<LineReader::Glyph> &glyphs, const QRect &crop)
{
    voteOnWords(line.words, glyphs, crop, LineReader::voteTolerance);
}

// A line the reader read again keeps each of the engine's characters that
// the engine was surer of, by the margin a whole line needs, than the reader
// was of its own at the same place ("KANCIL" read as "KANGIL" when the rest of
// the line reads better).
void keepSurerCharacters(QList<Word> &read, const Line &engine, const QRect &crop)
{
    QList<LineReader::Glyph> glyphs;
    for (const Word &w : engine.words) {
        for (const Symbol &s : w.symbols) {
            if (s.text.size() != 1)
                return;
            glyphs.append(LineReader::Glyph{s.text.at(0), s.box.center().x() + 0.5, s.confidence / 100.0F});
        }
    }
    qsizetype characters = 0;
    for (const Word &w : read)
        characters += w.symbols.size();
    // Only character by character: the engine's character boxes drift, and
    // paired by place a sure engine letter can land on the reader's
    // neighbouring one.
    if (characters != glyphs.size())
        return;
    voteOnWords(read, glyphs, crop, -TesseractRecognizer::secondReadingMargin);
}

// A word of the reader's glyphs (a run with no space), its letters and
// digits repaired; each character gets a cell `half` pixels either side of
// where it was read, from `top` to `bottom`, and the reader's probability as
// its confidence.
Word wordOfGlyphs(const QList<LineReader::Glyph> &run, int top, int bottom, int half)
{
    QString text;
    double probability = 0;
    for (const LineReader::Glyph &g : run) {
        text += g.character;
        probability += g.probability;
    }
    text = withLettersForDigits(text);
    Word word;
    for (qsizetype k = 0; k < run.size(); ++k) {
        const int x = int(std::lround(run[k].x));
        const QRect cell(QPoint(x - half, top), QPoint(x + half, bottom));
        word.symbols.append(Symbol{QString(text.at(k)), cell, 100.0F * run[k].probability});
        word.box = word.box.united(cell);
    }
    word.confidence = float(100.0 * probability / double(run.size()));
    return word;
}

// Reads a line again with the line reader, keeping the engine's words: each
// word, and each piece of ink beside the line (TesseractRecognizer::inkBeside),
// owns the stretch of the line up to the middle of the gaps beside it, and
// the characters read there become its text (a space the reader reads inside
// a stretch splits the word; characters well outside every word are
// dropped). The reader's reading is kept when its mean character
// probability (as a percentage) is at least the margin above the engine's
// mean word confidence; otherwise the line's characters are put to the vote.
void readLineAgain(Line &line, const QList<QRect> &inkBesideLine, const QImage &grey, LineReader &reader)
{
    const QRect box = lineBox(line);
    // Ink beside the line is read with it, as words of its own.
    QList<Word> owners = line.words;
    QRect inked = box;
    for (const QRect &piece : inkBesideLine) {
        owners.append(Word{piece, {}, 0});
        inked = inked.united(piece);
    }
    std::sort(owners.begin(), owners.end(),
              [](const Word &a, const Word &b) { return a.box.left() < b.box.left(); });
    const QRect crop = cropAround(inked, grey);
    if (crop.isEmpty())
        return;
    const QList<LineReader::Glyph> glyphs = readGlyphs(crop, grey, reader);
    QList<std::pair<int, int>> edges;
    for (const Word &w : owners)
        edges.append({w.box.left(), w.box.right()});
    const int half = std::max(1, crop.height() / 4);
    QList<Word> words;
    // Half the line's height is about one character's width beyond a word.
    for (const LineReader::Run &run : LineReader::runsByWord(glyphs, edges, 0.5 * box.height())) {
        const QRect &owner = owners[run.word].box;
        words.append(wordOfGlyphs(run.glyphs, owner.top(), owner.bottom(), half));
    }
    if (words.isEmpty() || glyphs.isEmpty())
        return;
    double sure = 0;
    for (const LineReader::Glyph &g : glyphs)
        sure += g.probability;
    sure = 100.0 * sure / double(glyphs.size());
    if (sure - meanConfidence(line) >= TesseractRecognizer::secondReadingMargin) {
        keepSurerCharacters(words, line, crop);
        line.words = std::move(words);
    } else {
        voteOnLine(line, glyphs, crop);
    }
}

// The usual height of a line on the page: the median of its lines' boxes.
int usualLineHeight(const QList<Line> &lines)
{
    std::vector<int> heights;
    for (const Line &l : lines)
        heights.push_back(lineBox(l).height());
    if (heights.empty())
        return 0;
    std::nth_element(heights.begin(), heights.begin() + std::ptrdiff_t(heights.size() / 2), heights.end());
    return heights[heights.size() / 2];
}

// The reader's glyphs of one row of print as a line of words, split where
// it read spaces or left a gap well over its usual step between two
// characters.
Line lineOfGlyphs(const QList<LineReader::Glyph> &glyphs, const QRect &row, const QRect &crop)
{
    constexpr double wordGapSteps = 1.6;
    const int half = std::max(1, crop.height() / 4);
    Line line;
    QList<LineReader::Glyph> run;
    const auto close = [&] {
        if (run.isEmpty())
            return;
        line.words.append(wordOfGlyphs(run, row.top(), row.bottom(), half));
        run.clear();
    };
    // The reader leaves out many spaces: a word also ends where the gap to
    // the next character is well over the usual one.
    std::vector<double> steps;
    for (qsizetype i = 1; i < glyphs.size(); ++i) {
        if (glyphs[i].character != u' ' && glyphs[i - 1].character != u' ')
            steps.push_back(glyphs[i].x - glyphs[i - 1].x);
    }
    double usualStep = 0;
    if (!steps.empty()) {
        std::nth_element(steps.begin(), steps.begin() + std::ptrdiff_t(steps.size() / 2), steps.end());
        usualStep = steps[steps.size() / 2];
    }
    for (const LineReader::Glyph &g : glyphs) {
        if (g.character == u' ') {
            close();
            continue;
        }
        if (!run.isEmpty() && usualStep > 0 && g.x - run.last().x > wordGapSteps * usualStep)
            close();
        run.append(g);
    }
    close();
    return line;
}

// A line far taller than the usual one can be several rows of print the
// engine took for one, and read as one ("NO.54, BATU 5, JALAN IPOH," over
// "KG.BATU,"). When its box holds several rows (TesseractRecognizer::
// printedRows) that no line of the usual height claims, each is read by the
// line reader alone; the rows replace the line when the reader is surer of
// them, by the margin, than the engine was of the line. Rows another tall
// line has already given are not given again; a line that shares one and
// stays loses its words that stand in it. Returns the lines to put in the
// line's place, or nothing when the line stays as it is.
std::optional<QList<Line>> readRows(const Line &line, const QList<Line> &lines, const QImage &grey, int level,
                                    int usual, QList<std::pair<int, int>> &rowsGiven, LineReader &reader)
{
    const QRect box = lineBox(line);
    QList<std::pair<int, int>> rows = TesseractRecognizer::printedRows(grey, box, level, usual);
    rows.removeIf([&](std::pair<int, int> row) {
        return std::any_of(lines.begin(), lines.end(), [&](const Line &l) {
            const QRect other = lineBox(l);
            return &l != &line && other.height() < TesseractRecognizer::tallLineFactor * usual &&
                   other.left() <= box.right() && other.right() >= box.left() &&
                   2 * sharedRows(row.first, row.second, other.top(), other.bottom()) >
                       row.second - row.first + 1;
        });
    });
    const auto given = [&](std::pair<int, int> row) {
        return std::any_of(rowsGiven.begin(), rowsGiven.end(), [&](std::pair<int, int> g) {
            return 2 * sharedRows(row.first, row.second, g.first, g.second) > row.second - row.first + 1;
        });
    };
    const bool sharesAGivenRow = std::any_of(rows.begin(), rows.end(), given);
    if (rows.size() < 2 && !sharesAGivenRow)
        return std::nullopt;
    QList<Line> out;
    double sure = 0;
    qsizetype read = 0;
    for (const std::pair<int, int> &row : rows) {
        if (given(row))
            continue;
        const QRect rowBox(QPoint(box.left(), row.first), QPoint(box.right(), row.second));
        const QRect crop = cropAround(rowBox, grey);
        const QList<LineReader::Glyph> glyphs = readGlyphs(crop, grey, reader);
        for (const LineReader::Glyph &g : glyphs) {
            sure += g.probability;
            ++read;
        }
        if (Line rowLine = lineOfGlyphs(glyphs, rowBox, crop); !rowLine.words.isEmpty())
            out.append(rowLine);
    }
    if (read == 0 ||
        100.0 * sure / double(read) - meanConfidence(line) < TesseractRecognizer::secondReadingMargin) {
        if (!sharesAGivenRow)
            return std::nullopt;
        // The line stays, less its words that stand in a row already given:
        // they would come twice.
        Line kept = line;
        kept.words.removeIf([&](const Word &w) {
            const int middle = w.box.center().y();
            return given({middle, middle});
        });
        return kept.words.isEmpty() ? QList<Line>{} : QList<Line>{kept};
    }
    rowsGiven.append(rows);
    return out;
}

// Splits a line into pieces at gaps wider than a few characters.
QList<QList<Word>> splitAtWideGaps(const Line &line)
{
    qsizetype characters = 0;
    double inked = 0;
    for (const Word &w : line.words) {
        characters += w.text().size();
        inked += w.box.width();
    }
    const double averageChar = characters > 0 ? inked / double(characters) : 0.0;
    QList<QList<Word>> pieces{{line.words.first()}};
    for (qsizetype i = 1; i < line.words.size(); ++i) {
        const Word &previous = line.words[i - 1];
        const Word &next = line.words[i];
        const double gap = next.box.left() - (previous.box.left() + previous.box.width());
        if (gap > TesseractRecognizer::splitGapFactor * averageChar)
            pieces.append(QList<Word>{});
        pieces.back().append(next);
    }
    return pieces;
}

nelka::RecognizedDocument toDocument(const QList<Line> &lines, int width, int height)
{
    nelka::RecognizedDocument doc;
    for (const Line &line : lines) {
        for (const QList<Word> &piece : splitAtWideGaps(line)) {
            QRect box;
            QStringList words;
            for (const Word &w : piece) {
                box = box.united(w.box);
                words.append(w.text());
            }
            doc.lines.append(
                nelka::RecognizedDocument::Line{words.join(u' '), normalised(box, width, height)});
        }
        if (!doc.transcript.isEmpty()) {
            doc.transcript += u'\n';
            doc.characterBoxes.append(std::nullopt);
        }
        for (qsizetype wi = 0; wi < line.words.size(); ++wi) {
            if (wi > 0) {
                doc.transcript += u' ';
                doc.characterBoxes.append(std::nullopt);
            }
            for (const Symbol &s : line.words[wi].symbols) {
                doc.transcript += s.text;
                const nelka::NelkaBox box = normalised(s.box, width, height);
                for (qsizetype k = 0; k < s.text.size(); ++k)
                    doc.characterBoxes.append(box);
            }
        }
    }
    return doc;
}

const std::map<QString, QString> &tessdataNames()
{
    static const std::map<QString, QString> names{
        {QStringLiteral("en"), QStringLiteral("eng")}, {QStringLiteral("de"), QStringLiteral("deu")},
        {QStringLiteral("fr"), QStringLiteral("fra")}, {QStringLiteral("it"), QStringLiteral("ita")},
        {QStringLiteral("es"), QStringLiteral("spa")}, {QStringLiteral("nl"), QStringLiteral("nld")},
        {QStringLiteral("pt"), QStringLiteral("por")}, {QStringLiteral("ja"), QStringLiteral("jpn")},
        {QStringLiteral("sv"), QStringLiteral("swe")}, {QStringLiteral("pl"), QStringLiteral("pol")},
        {QStringLiteral("ko"), QStringLiteral("kor")}, {QStringLiteral("zh-Hans"), QStringLiteral("chi_sim")},
        {QStringLiteral("ar"), QStringLiteral("ara")}, {QStringLiteral("tr"), QStringLiteral("tur")},
        {QStringLiteral("id"), QStringLiteral("ind")}, {QStringLiteral("hi"), QStringLiteral("hin")},
        {QStringLiteral("ms"), QStringLiteral("msa")},
    };
    return names;
}

std::unique_ptr<tesseract::TessBaseAPI> newEngine(const QString &spec)
{
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    // Tesseract's diagnostics ("Empty page", resolution guesses) are noise here.
    api->SetVariable("debug_file", "/dev/null");
    if (api->Init(nullptr, spec.toUtf8().constData(), tesseract::OEM_LSTM_ONLY) != 0)
        return nullptr;
    api->SetVariable("debug_file", "/dev/null");
    // A line read poorly is otherwise read again as white print on black:
    // on photographed receipts that cost a fifth of the engine's time and
    // changed no field read from them.
    api->SetVariable("tessedit_do_invert", "0");
    return api;
}

} // namespace

TesseractRecognizer::TesseractRecognizer() = default;

TesseractRecognizer::~TesseractRecognizer()
{
    for (auto &[spec, api] : m_idle)
        api->End();
}

QImage TesseractRecognizer::withoutDarkSurround(const QImage &grey)
{
    if (grey.isNull() || grey.format() != QImage::Format_Grayscale8)
        return grey;
    return flooded(grey);
}

QImage TesseractRecognizer::withReverseLinesTurned(const QImage &grey, QList<QRect> *bands)
{
    if (bands)
        bands->clear();
    if (grey.isNull() || grey.format() != QImage::Format_Grayscale8)
        return grey;
    const PixPtr pix = toPix(grey);
    if (!pix)
        return grey;
    const int level = otsuLevel(grey);
    PixPtr binary(pixConvertTo1(pix.get(), level + 1));
    if (!binary)
        return grey;
    BOXA *found = pixConnCompBB(binary.get(), 8);
    if (!found)
        return grey;
    // Row by row, from a band's first dark pixel to its last: a band left
    // slightly askew still covers all of its rows, and the paper beside it
    // is left alone.
    const auto darkSpan = [&](int y, const QRect &box) {
        const uchar *row = grey.constScanLine(y);
        int first = box.right() + 1;
        int last = box.left() - 1;
        for (int x = box.left(); x <= box.right(); ++x) {
            if (row[x] <= level) {
                first = std::min(first, x);
                last = x;
            }
        }
        return std::pair{first, last};
    };
    // Share of the dark pixels in rows `from` to `to` of a box, each row
    // counted within its dark span.
    const auto darkShare = [&](int from, int to, const QRect &box) {
        qsizetype dark = 0;
        qsizetype spanned = 0;
        for (int y = from; y <= to; ++y) {
            const auto [first, last] = darkSpan(y, box);
            const uchar *row = grey.constScanLine(y);
            for (int x = first; x <= last; ++x)
                dark += row[x] <= level ? 1 : 0;
            spanned += std::max(0, last - first + 1);
        }
        return spanned > 0 ? double(dark) / double(spanned) : 0.0;
    };
    QList<QRect> turned;
    const l_int32 count = boxaGetCount(found);
    for (l_int32 i = 0; i < count; ++i) {
        l_int32 x = 0, y = 0, w = 0, h = 0;
        if (boxaGetBoxGeometry(found, i, &x, &y, &w, &h) != 0)
            continue;
        if (h < reverseBandMinHeight || w < reverseBandMinAspect * h)
            continue;
        BOX *clip = boxCreate(x, y, w, h);
        PixPtr inside(pixClipRectangle(binary.get(), clip, nullptr));
        boxDestroy(&clip);
        if (!inside)
            continue;
        l_int32 dark = 0;
        pixCountPixels(inside.get(), &dark, nullptr);
        if (dark < reverseBandMinFill * double(w) * double(h))
            continue;
        // The light shapes inside as high as a line's print; the holes of
        // bold letters that run together are lower.
        pixInvert(inside.get(), inside.get());
        BOXA *light = pixConnCompBB(inside.get(), 8);
        if (!light)
            continue;
        int characters = 0;
        int textTop = h;
        int textBottom = -1;
        for (l_int32 k = 0; k < boxaGetCount(light); ++k) {
            l_int32 lx = 0, ly = 0, lw = 0, lh = 0;
            if (boxaGetBoxGeometry(light, k, &lx, &ly, &lw, &lh) != 0)
                continue;
            const bool clear = lx > 0 && ly > 0 && lx + lw < w && ly + lh < h;
            if (!clear || 3 * lh < h)
                continue;
            ++characters;
            textTop = std::min(textTop, int(ly));
            textBottom = std::max(textBottom, int(ly + lh - 1));
        }
        boxaDestroy(&light);
        if (characters < reverseBandMinCharacters)
            continue;
        // Above and below its print a band is solid; a word of bold letters
        // that run together is only as dark there as its letters' tops.
        const QRect box(x, y, w, h);
        if (darkShare(y, y + textTop - 1, box) < reverseBandMinMargin ||
            darkShare(y + textBottom + 1, y + h - 1, box) < reverseBandMinMargin)
            continue;
        turned.append(box);
    }
    boxaDestroy(&found);
    // A band inside another (a framed logo) is turned with it.
    turned.removeIf([&](const QRect &band) {
        return std::any_of(turned.begin(), turned.end(),
                           [&](const QRect &other) { return other != band && other.contains(band); });
    });
    if (turned.isEmpty())
        return grey;
    QImage out = grey.copy();
    for (const QRect &band : turned) {
        for (int y = band.top(); y <= band.bottom(); ++y) {
            const auto [first, last] = darkSpan(y, band);
            uchar *row = out.scanLine(y);
            for (int x = first; x <= last; ++x)
                row[x] = uchar(255 - row[x]);
        }
    }
    if (bands)
        *bands = turned;
    return out;
}

QImage TesseractRecognizer::straightened(const QImage &grey, double *degrees)
{
    if (degrees)
        *degrees = 0;
    if (grey.isNull() || grey.format() != QImage::Format_Grayscale8)
        return grey;
    const PixPtr pix = toPix(grey);
    if (!pix)
        return grey;
    // The search runs on the picture binarised at its Otsu level and
    // reduced; the angle comes with its confidence (how much sharper the
    // text lines' row profile is at it than at the worst angle tried).
    PixPtr binary(pixConvertTo1(pix.get(), otsuLevel(grey) + 1));
    if (!binary)
        return grey;
    l_float32 angle = 0;
    l_float32 confidence = 0;
    if (pixFindSkewSweepAndSearch(binary.get(), &angle, &confidence, 4, 2, maxSkewDegrees, 1.0f, 0.01f) != 0)
        return grey;
    if (confidence < minSkewConfidence || std::abs(angle) < minSkewDegrees)
        return grey;
    // Turned about its middle within its own size: what leaves the frame is
    // the corners' margin, and the edges stay where a dark surround, if any,
    // can be found from them.
    PixPtr turned(
        pixRotate(pix.get(), angle * float(M_PI / 180.0), L_ROTATE_AREA_MAP, L_BRING_IN_WHITE, 0, 0));
    if (!turned)
        return grey;
    QImage out = fromPix(turned.get());
    if (out.isNull())
        return grey;
    if (degrees)
        *degrees = angle;
    return out;
}

QList<QRect> TesseractRecognizer::inkBeside(const QRect &box, const QList<QRect> &otherWords,
                                            const QImage &grey, int level)
{
    const int height = box.height();
    const int top = std::max(0, box.top() + height / 4);
    const int bottom = std::min(grey.height() - 1, box.bottom() - height / 4);
    const auto inked = [&](int x) {
        int dark = 0;
        for (int y = top; y <= bottom; ++y) {
            if (grey.constScanLine(y)[x] < level && ++dark >= 2)
                return true;
        }
        return false;
    };
    const auto taken = [&](int x) {
        return std::any_of(otherWords.begin(), otherWords.end(),
                           [x](const QRect &r) { return x >= r.left() && x <= r.right(); });
    };
    QList<QRect> pieces;
    for (const int step : {-1, 1}) {
        int x = step < 0 ? box.left() - 1 : box.right() + 1;
        const auto inside = [&](int at) { return at >= 0 && at < grey.width() && !taken(at); };
        while (inside(x) && inked(x))
            x += step;
        int first = -1;
        int last = x - step;
        for (; inside(x) && std::abs(x - last) <= height; x += step) {
            if (inked(x)) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        if (first >= 0 && std::abs(last - first) + 1 >= height / 2)
            pieces.append(
                QRect(QPoint(std::min(first, last), box.top()), QPoint(std::max(first, last), box.bottom())));
    }
    return pieces;
}

QList<std::pair<int, int>> TesseractRecognizer::printedRows(const QImage &grey, const QRect &box, int level,
                                                            int usual)
{
    const QRect area = box.intersected(grey.rect());
    if (area.isEmpty() || usual <= 0)
        return {};
    std::vector<int> dark;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar *row = grey.constScanLine(y);
        int count = 0;
        for (int x = area.left(); x <= area.right(); ++x)
            count += row[x] < level ? 1 : 0;
        dark.push_back(count);
    }
    // Between rows of print a few strokes run on (a descender, a bracket,
    // the paper's edge): a row of the picture is inked when it holds a
    // good part of the ink of the most inked one.
    const int enough = std::max(2, int(inkedRowShare * *std::max_element(dark.begin(), dark.end())));
    QList<std::pair<int, int>> runs;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        if (dark[size_t(y - area.top())] < enough)
            continue;
        // Rows a few pixels apart are one row of print (the dot over an i).
        if (!runs.isEmpty() && y - runs.last().second - 1 < std::max(1, usual / 8))
            runs.last().second = y;
        else
            runs.append({y, y});
    }
    runs.removeIf([usual](std::pair<int, int> r) { return 3 * (r.second - r.first + 1) < usual; });
    const bool single = std::all_of(runs.begin(), runs.end(), [usual](std::pair<int, int> r) {
        return r.second - r.first + 1 <= tallLineFactor * usual;
    });
    if (runs.size() < 2 || !single)
        return {};
    return runs;
}

std::optional<QString> TesseractRecognizer::tessdataLanguage(const QString &identifier)
{
    const auto &names = tessdataNames();
    // "zh-Hans" is a script, not a region: try the whole identifier first.
    if (auto it = names.find(identifier); it != names.end())
        return it->second;
    const QString base = identifier.section(u'-', 0, 0).toLower();
    if (auto it = names.find(base); it != names.end())
        return it->second;
    return std::nullopt;
}

QStringList TesseractRecognizer::installedLanguages()
{
    QMutexLocker lock(&m_mutex);
    if (!m_installed) {
        QStringList found;
        if (auto probe = newEngine(QStringLiteral("eng"))) {
            std::vector<std::string> langs;
            probe->GetAvailableLanguagesAsVector(&langs);
            for (const std::string &l : langs)
                found.append(QString::fromStdString(l));
            // Loaded already: keep it for the first English recognition.
            m_idle.emplace(QStringLiteral("eng"), std::move(probe));
        }
        m_installed = found;
    }
    return *m_installed;
}

QString TesseractRecognizer::languageSpec(const QStringList &languages)
{
    const QStringList installed = installedLanguages();
    QStringList picked;
    for (const QString &identifier : languages) {
        const auto name = tessdataLanguage(identifier);
        if (name && installed.contains(*name) && !picked.contains(*name))
            picked.append(*name);
    }
    return picked.isEmpty() ? QStringLiteral("eng") : picked.join(u'+');
}

std::unique_ptr<tesseract::TessBaseAPI> TesseractRecognizer::takeEngine(const QString &spec)
{
    {
        QMutexLocker lock(&m_mutex);
        if (auto it = m_idle.find(spec); it != m_idle.end()) {
            auto api = std::move(it->second);
            m_idle.erase(it);
            return api;
        }
    }
    auto api = newEngine(spec);
    if (!api && spec != QLatin1String("eng"))
        api = newEngine(QStringLiteral("eng"));
    if (!api)
        throw Failed("the recognition engine could not load its language data");
    return api;
}

void TesseractRecognizer::returnEngine(const QString &spec, std::unique_ptr<tesseract::TessBaseAPI> engine)
{
    engine->Clear();
    QMutexLocker lock(&m_mutex);
    while (m_idle.size() >= maxIdleEngines) {
        m_idle.begin()->second->End();
        m_idle.erase(m_idle.begin());
    }
    m_idle.emplace(spec, std::move(engine));
}

void TesseractRecognizer::setWordHook(WordHook hook)
{
    QMutexLocker lock(&m_mutex);
    m_wordHook = std::move(hook);
}

nelka::RecognizedDocument TesseractRecognizer::recognize(const QImage &image, const QStringList &languages,
                                                         Pass pass, const std::atomic<bool> &cancel)
{
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        throw Failed("the image cannot be decoded");
    const QImage grey =
        withReverseLinesTurned(straightened(sizedForRecognition(nelka::VisionTextSource::toGrey(image))));
    if (grey.isNull())
        throw Failed("the image cannot be converted");
    if (cancel.load())
        throw Cancelled();

    const QString spec = languageSpec(languages);
    std::unique_ptr<tesseract::TessBaseAPI> api = takeEngine(spec);
    // Receipts are one column of lines; full page analysis tends to cut the
    // amount column off as a block of its own and misread it.
    api->SetPageSegMode(pass == Pass::Document ? tesseract::PSM_SINGLE_COLUMN : tesseract::PSM_SPARSE_TEXT);

    WordHook hook;
    {
        QMutexLocker lock(&m_mutex);
        hook = m_wordHook;
    }
    StopCheck check{&cancel, &hook};
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &cancelRequested;
    monitor.cancel_this = &check;

    struct Reading {
        QImage picture;
        QList<Line> lines;
        qsizetype words = 0;
        int confidence = 0; // mean word confidence, 0 to 100
        // How much text was read with how much certainty.
        double weight() const { return double(words) * confidence; }
    };
    const auto read = [&](const QImage &picture) {
        api->SetImage(picture.constBits(), picture.width(), picture.height(), 1, int(picture.bytesPerLine()));
        const int status = api->Recognize(&monitor);
        if (cancel.load()) {
            returnEngine(spec, std::move(api));
            throw Cancelled();
        }
        if (status != 0) {
            returnEngine(spec, std::move(api));
            throw Failed("the recognition engine failed on the image");
        }
        Reading reading{picture, readLines(*api), 0, api->MeanTextConf()};
        for (const Line &line : reading.lines)
            reading.words += line.words.size();
        return reading;
    };
    Reading reading = read(grey);
    // A picture that reads almost nothing is read again without its dark
    // surround, if it has one; the reading with more confident text is kept.
    if (reading.words < poorReadingWords || reading.confidence < poorReadingConfidence) {
        const QImage cleared = withoutDarkSurround(grey);
        if (cleared.constBits() != grey.constBits()) {
            Reading second = read(cleared);
            if (second.weight() > reading.weight())
                reading = std::move(second);
        }
    }
    returnEngine(spec, std::move(api));
    if (pass == Pass::Document && lineReaderReads(spec)) {
        if (const std::shared_ptr<LineReader> reader = LineReader::installed()) {
            const int level = otsuLevel(reading.picture);
            const int usual = usualLineHeight(reading.lines);
            QList<Line> lines;
            QList<std::pair<int, int>> rowsGiven;
            for (Line &line : reading.lines) {
                if (cancel.load())
                    throw Cancelled();
                if (!plainLine(line)) {
                    lines.append(line);
                    continue;
                }
                if (lineBox(line).height() >= tallLineFactor * usual) {
                    if (std::optional<QList<Line>> rows = readRows(line, reading.lines, reading.picture,
                                                                   level, usual, rowsGiven, *reader)) {
                        lines.append(*rows);
                        continue;
                    }
                }
                if (meanConfidence(line) < 100.0 - secondReadingMargin)
                    readLineAgain(
                        line,
                        inkBeside(lineBox(line), wordsBeside(line, reading.lines), reading.picture, level),
                        reading.picture, *reader);
                else if (const QRect crop = lineCrop(line, reading.picture); !crop.isEmpty())
                    voteOnLine(line, readGlyphs(crop, reading.picture, *reader), crop);
                lines.append(line);
            }
            reading.lines = std::move(lines);
        }
    }
    return toDocument(reading.lines, grey.width(), grey.height());
}

} // namespace kestova
