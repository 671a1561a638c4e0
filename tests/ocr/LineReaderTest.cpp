#include "kestova/ocr/engine/LineReader.h"

#include "OcrFixtures.h"

#include <QFile>
#include <QFont>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using kestova::LineReader;

namespace {

QString textOf(const QList<LineReader::Glyph> &glyphs)
{
    QString out;
    for (const LineReader::Glyph &g : glyphs)
        out += g.character;
    return out;
}

LineReader::Glyph glyph(char c, double x)
{
    return LineReader::Glyph{QChar(c), x, 0.9f};
}

// A line of print in black on white, from 8 px in, vertically centred.
QImage printedLine(const QString &text, QSize size, int pixels)
{
    QImage line(size, QImage::Format_Grayscale8);
    line.fill(255);
    QPainter painter(&line);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(pixels);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(line.rect().adjusted(8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    return line;
}

} // namespace

// Class 0 is the blank, then the alphabet, then the space. A repeat is one
// character unless a blank or another class stands between; a sign outside
// printable ASCII gives way to the best allowed class of its step.
TEST(LineReaderDecode, CollapsesRepeatsAndKeepsPlainCharacters)
{
    const QStringList alphabet{QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("中"),
                               QStringLiteral(".")};
    const int classes = int(alphabet.size()) + 2;
    const int space = classes - 1;
    struct Step {
        int best;
        int second = 0;
    };
    // A A _ A 中(then 1) ␠ 1 1 .
    const std::vector<Step> steps{{1}, {1}, {0}, {1}, {3, 2}, {space}, {2}, {2}, {4}};
    std::vector<float> scores(steps.size() * size_t(classes), 0.0f);
    for (size_t i = 0; i < steps.size(); ++i) {
        scores[i * size_t(classes) + size_t(steps[i].best)] = 0.9f;
        if (steps[i].second != 0)
            scores[i * size_t(classes) + size_t(steps[i].second)] = 0.6f;
    }
    const QList<LineReader::Glyph> got =
        LineReader::decode(scores.data(), int(steps.size()), classes, alphabet, 8.0);
    EXPECT_EQ(textOf(got), QStringLiteral("AA1 1."));
    ASSERT_EQ(got.size(), 6);
    EXPECT_DOUBLE_EQ(got[0].x, 4.0);  // step 0
    EXPECT_DOUBLE_EQ(got[2].x, 36.0); // step 4
    EXPECT_FLOAT_EQ(got[2].probability, 0.6f);

    // The same steps as raw scores: the same characters, each with its
    // probability among all its step's classes (the one ahead of it included).
    std::vector<float> raw(scores.size());
    std::transform(scores.begin(), scores.end(), raw.begin(), [](float p) { return 10.0f * p - 3.0f; });
    const QList<LineReader::Glyph> fromRaw =
        LineReader::decode(raw.data(), int(steps.size()), classes, alphabet, 8.0, LineReader::Scores::Raw);
    EXPECT_EQ(textOf(fromRaw), QStringLiteral("AA1 1."));
    ASSERT_EQ(fromRaw.size(), 6);
    // Step 4: "中" scores 6, the 1 scores 3, four classes -3.
    const double step4 = std::exp(3.0) / (std::exp(6.0) + std::exp(3.0) + 4 * std::exp(-3.0));
    EXPECT_NEAR(fromRaw[2].probability, step4, 1e-6);
    // Step 0: A scores 6, five classes -3.
    EXPECT_NEAR(fromRaw[0].probability, std::exp(6.0) / (std::exp(6.0) + 5 * std::exp(-3.0)), 1e-6);
}

// Each word owns its stretch up to the middle of the gaps beside it; the
// reader's space splits a word, a run never spans two words, and a character
// more than the reach outside every word (made up in a wide gap) is dropped.
TEST(LineReaderRuns, GlyphsGoToTheWordsTheyStandIn)
{
    // Two engine words: [10, 50] and [80, 140]; the boundary is at 65.5.
    const QList<std::pair<int, int>> edges{{10, 50}, {80, 140}};
    const double reach = 10;
    struct Case {
        const char *what;
        QList<LineReader::Glyph> glyphs;
        QList<std::pair<qsizetype, QString>> runs;
    };
    const QList<Case> cases{
        {"one run per word",
         {glyph('N', 15), glyph('O', 30), glyph('5', 90), glyph('4', 100)},
         {{0, QStringLiteral("NO")}, {1, QStringLiteral("54")}}},
        {"no space between the words is still two runs",
         {glyph('A', 60), glyph('B', 70)},
         {{0, QStringLiteral("A")}, {1, QStringLiteral("B")}}},
        {"a space splits the engine's word",
         {glyph('R', 85), glyph('M', 95), glyph(' ', 105), glyph('9', 115), glyph('0', 125)},
         {{1, QStringLiteral("RM")}, {1, QStringLiteral("90")}}},
        {"spaces alone make no run", {glyph(' ', 20), glyph(' ', 90)}, {}},
        {"characters within reach beyond the last word belong to it",
         {glyph('X', 150)},
         {{1, QStringLiteral("X")}}},
        {"characters made up in the gap are dropped",
         {glyph('T', 40), glyph('4', 63), glyph('1', 67), glyph('7', 68), glyph('2', 85), glyph('Z', 200)},
         {{0, QStringLiteral("T")}, {1, QStringLiteral("2")}}},
    };
    for (const Case &c : cases) {
        const QList<LineReader::Run> runs = LineReader::runsByWord(c.glyphs, edges, reach);
        QList<std::pair<qsizetype, QString>> got;
        for (const LineReader::Run &r : runs)
            got.append({r.word, textOf(r.glyphs)});
        EXPECT_EQ(got, c.runs) << c.what;
    }
    EXPECT_TRUE(LineReader::runsByWord({glyph('A', 5)}, {}, reach).isEmpty());
}

// A character the reader reads differently and at least as surely, of the
// same kind and in the same place, wins: paired by order when both readings
// have as many characters, as the readings align when not.
TEST(LineReaderVote, SurerCharactersInTheSamePlaceWin)
{
    const auto marks = [](const char *text, float confidence) {
        QList<LineReader::Mark> out;
        for (int i = 0; text[i] != 0; ++i)
            out.append(LineReader::Mark{QChar(text[i]), confidence, 10 * i, 10 * i + 8});
        return out;
    };
    const auto reading = [](const char *text, float probability, double shift = 0) {
        QList<LineReader::Glyph> out;
        for (int i = 0; text[i] != 0; ++i)
            out.append(LineReader::Glyph{QChar(text[i]), 10 * i + 4 + shift, probability});
        return out;
    };
    struct Case {
        const char *what;
        QList<LineReader::Mark> engine;
        QList<LineReader::Glyph> glyphs;
        const char *want;
        double tolerance = LineReader::voteTolerance;
    };
    const QList<Case> cases{
        {"a surer letter wins", marks("SANYO", 90), reading("SANYU", 0.99f), "SANYU"},
        {"a surer digit wins, spaces aside", marks("59260", 90), reading("50 260", 0.99f), "50260"},
        {"a tie goes to the reader", marks("THN", 99.5f), reading("TMN", 0.99f), "TMN"},
        {"a less sure reading loses", marks("SANYO", 95), reading("SANYU", 0.9f), "SANYO"},
        {"a letter never replaces a digit", marks("KPB6", 90), reading("KPBG", 0.99f), "KPB6"},
        {"a digit never replaces a sign", marks("KPB4,", 90), reading("KPB46", 0.99f), "KPB4,"},
        {"a character read elsewhere changes nothing", marks("SANYO", 90), reading("SANYU", 0.99f, 9.0),
         "SANYO"},
        {"one character fewer: the readings align", marks("KPB4,", 90), reading("KPB6", 0.99f), "KPB6,"},
        {"…even where the engine's boxes overlap",
         {LineReader::Mark{u'K', 90, 0, 8}, LineReader::Mark{u'P', 90, 10, 18},
          LineReader::Mark{u'B', 90, 20, 28}, LineReader::Mark{u'4', 90, 30, 32},
          LineReader::Mark{u',', 90, 30, 48}},
         {glyph('K', 4), glyph('P', 14), glyph('B', 24), LineReader::Glyph{u'6', 34, 0.99f}},
         "KPB6,"},
        {"one character more: the extra one is left out",
         marks("BALAKONG", 90),
         {glyph('B', 4), glyph('N', 7), glyph('A', 14), glyph('L', 24), glyph('A', 34), glyph('K', 44),
          glyph('O', 54), glyph('N', 64), glyph('G', 74)},
         "BALAKONG"},
        // The other way, on a line read again: the engine's characters must be
        // surer by the margin.
        {"the other way: surer by the margin wins", marks("KANGIL", 75), reading("KANCIL", 0.96f), "KANCIL",
         -10.0},
        {"the other way: surer by less loses", marks("KANGIL", 90), reading("KANCIL", 0.96f), "KANGIL",
         -10.0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LineReader::voted(c.engine, c.glyphs, 2.0, c.tolerance), QString::fromUtf8(c.want))
            << c.what;
}

TEST(LineReaderRepair, DigitsReadInWordsAreLettersAndLettersInNumbersAreDigits)
{
    const QList<std::pair<const char *, const char *>> cases{
        {"L0T", "LOT"},         {"Ja1an", "Jalan"}, {"Peta1ing", "Petaling"},
        {"INVO1CE", "INVOICE"}, {"N0.", "NO."},     {"C0:", "CO:"},
        {"O.70", "0.70"},       {"1O5", "105"},     {"O.0O", "0.00"},
        {"F15", "F15"},         {"U13/X", "U13/X"}, {"1851-A", "1851-A"},
        {"SS21/39", "SS21/39"}, {"10", "10"},       {"A0", "A0"},
        {"NO", "NO"},           {"Oo", "Oo"},       {"", ""},
        {"Rawan9", "Rawang"},   {"Kg9", "Kg9"},     {"ab99", "ab99"},
    };
    for (const auto &[in, want] : cases)
        EXPECT_EQ(kestova::withLettersForDigits(QString::fromUtf8(in)), QString::fromUtf8(want)) << in;
}

TEST(LineReaderLoad, MissingOrMismatchedFilesGiveNoReader)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(LineReader::load(dir.filePath("none.onnx"), dir.filePath("none.txt")), nullptr);

    const auto [network, alphabet, narrower] = LineReader::installedFiles();
    if (network.isEmpty() || alphabet.isEmpty())
        GTEST_SKIP() << "no line reader installed (scripts/setup installs it)";
    // An alphabet one character short of the network's classes.
    QFile full(alphabet);
    ASSERT_TRUE(full.open(QIODevice::ReadOnly));
    QByteArray text = full.readAll();
    text.truncate(text.lastIndexOf('\n', text.size() - 2) + 1);
    QFile shorter(dir.filePath("short.txt"));
    ASSERT_TRUE(shorter.open(QIODevice::WriteOnly));
    shorter.write(text);
    shorter.close();
    EXPECT_EQ(LineReader::load(network, shorter.fileName()), nullptr);
    EXPECT_EQ(LineReader::load(network, dir.filePath("none.txt")), nullptr);
    EXPECT_NE(LineReader::load(network, alphabet), nullptr);
}

// Short lines go to the narrower copies of the network: they read what the
// widest reads, in the same places, whichever copies are installed (a line
// whose copy is missing goes to the next wider one). A copy that does not fit
// its width is left out and the widest reads everything.
TEST(LineReaderLoad, NarrowerNetworksReadShortLinesAlike)
{
    const auto [network, alphabet, narrower] = LineReader::installedFiles();
    if (network.isEmpty() || alphabet.isEmpty())
        GTEST_SKIP() << "no line reader installed (scripts/setup installs it)";
    if (narrower.size() != qsizetype(LineReader::narrowerWidths.size()))
        GTEST_SKIP()
            << "not every narrower copy of the line reader is installed (scripts/setup installs them)";
    QList<std::pair<int, QString>> everyOther;
    for (qsizetype i = 1; i < narrower.size(); i += 2)
        everyOther.append(narrower.at(i));
    const std::shared_ptr<LineReader> widest = LineReader::load(network, alphabet);
    const std::shared_ptr<LineReader> all = LineReader::load(network, alphabet, narrower);
    const std::shared_ptr<LineReader> some = LineReader::load(network, alphabet, everyOther);
    const std::shared_ptr<LineReader> misfit = LineReader::load(network, alphabet, {{800, network}});
    ASSERT_TRUE(widest && all && some && misfit);
    // Drawn 48 pixels high: about 160, 240, 540 and 1140 pixels wide, each
    // in another of the narrower inputs.
    for (const QString &words :
         {QStringLiteral("TOTAL"), QStringLiteral("RM 62.00"), QStringLiteral("JALAN PUCHONG 47100"),
          QStringLiteral("LOT F15, 47100 PUCHONG, SELANGOR RM 62.00")}) {
        SCOPED_TRACE(words.toStdString());
        const QImage line = printedLine(words, QSize(int(words.size()) * 17 + 16, 30), 20);
        // The network drops some spaces, at one width or the other.
        const auto inked = [](QList<LineReader::Glyph> glyphs) {
            glyphs.removeIf([](const LineReader::Glyph &g) { return g.character == u' '; });
            return glyphs;
        };
        const QList<LineReader::Glyph> wide = inked(widest->read(line));
        const QString ink = QString(words).remove(u' ');
        EXPECT_EQ(textOf(wide), ink);
        for (const auto &[reader, name] : {std::pair{all.get(), "all"}, std::pair{some.get(), "some"}}) {
            const QList<LineReader::Glyph> narrow = inked(reader->read(line));
            ASSERT_EQ(textOf(narrow), ink) << name;
            for (qsizetype i = 0; i < wide.size(); ++i)
                EXPECT_NEAR(narrow[i].x, wide[i].x, 12.0) << name << " " << i;
        }
        EXPECT_EQ(textOf(inked(misfit->read(line))), ink);
    }
}

// The installed reader reads a printed line, digits included, and places its
// characters left to right within the picture.
TEST(LineReaderRead, ReadsAPrintedLine)
{
    const std::shared_ptr<LineReader> reader = LineReader::installed();
    if (!reader)
        GTEST_SKIP() << "no line reader installed (scripts/setup installs it)";
    const QImage line = printedLine(QStringLiteral("LOT F15, 47100 PUCHONG 62.00"), QSize(760, 44), 28);
    const QList<LineReader::Glyph> glyphs = reader->read(line);
    const QString text = textOf(glyphs);
    EXPECT_TRUE(text.contains(QStringLiteral("47100"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("PUCHONG"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("62.00"))) << text.toStdString();
    for (qsizetype i = 1; i < glyphs.size(); ++i)
        EXPECT_LT(glyphs[i - 1].x, glyphs[i].x);
    for (const LineReader::Glyph &g : glyphs) {
        EXPECT_GT(g.probability, 0.0f);
        EXPECT_LE(g.probability, 1.0f);
    }
    ASSERT_FALSE(glyphs.isEmpty());
    EXPECT_GT(glyphs.first().x, 0.0);
    EXPECT_LT(glyphs.last().x, double(line.width()));
    EXPECT_TRUE(reader->read(QImage()).isEmpty());
}
