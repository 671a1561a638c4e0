#include "kestova/recognition/LineReader.h"

#include "OcrFixtures.h"

#include <QFile>
#include <QFont>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

} // namespace

// Class 0 is the blank, then the alphabet, then the space. A repeat is one
// character unless a blank or another class stands between; a sign outside
// printable ASCII gives way to the best allowed class of its step.
TEST(LineReaderDecode, CollapsesRepeatsAndKeepsPlainCharacters)
{
    const QStringList alphabet{QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("中"), QStringLiteral(".")};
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
    const QList<LineReader::Glyph> got = LineReader::decode(scores.data(), int(steps.size()), classes, alphabet, 8.0);
    EXPECT_EQ(textOf(got), QStringLiteral("AA1 1."));
    ASSERT_EQ(got.size(), 6);
    EXPECT_DOUBLE_EQ(got[0].x, 4.0);  // step 0
    EXPECT_DOUBLE_EQ(got[2].x, 36.0); // step 4
    EXPECT_FLOAT_EQ(got[2].probability, 0.6f);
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

TEST(LineReaderRepair, DigitsReadInWordsAreLettersAndLettersInNumbersAreDigits)
{
    const QList<std::pair<const char *, const char *>> cases{
        {"L0T", "LOT"},         {"Ja1an", "Jalan"},     {"Peta1ing", "Petaling"}, {"INVO1CE", "INVOICE"},
        {"N0.", "NO."},         {"C0:", "CO:"},         {"O.70", "0.70"},         {"1O5", "105"},
        {"O.0O", "0.00"},       {"F15", "F15"},         {"U13/X", "U13/X"},       {"1851-A", "1851-A"},
        {"SS21/39", "SS21/39"}, {"10", "10"},           {"A0", "A0"},             {"NO", "NO"},
        {"Oo", "Oo"},           {"", ""},
    };
    for (const auto &[in, want] : cases)
        EXPECT_EQ(kestova::withLettersForDigits(QString::fromUtf8(in)), QString::fromUtf8(want)) << in;
}

TEST(LineReaderLoad, MissingOrMismatchedFilesGiveNoReader)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(LineReader::load(dir.filePath("none.onnx"), dir.filePath("none.txt")), nullptr);

    const QString network = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                   QStringLiteral("kestova/recognition/line-reader.onnx"));
    const QString alphabet = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                    QStringLiteral("kestova/recognition/line-reader-alphabet.txt"));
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

// The installed reader reads a printed line, digits included, and places its
// characters left to right within the picture.
TEST(LineReaderRead, ReadsAPrintedLine)
{
    const std::shared_ptr<LineReader> reader = LineReader::installed();
    if (!reader)
        GTEST_SKIP() << "no line reader installed (scripts/setup installs it)";
    QImage line(760, 44, QImage::Format_Grayscale8);
    line.fill(255);
    {
        QPainter painter(&line);
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(28);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(8, 0, 750, 44), Qt::AlignVCenter | Qt::AlignLeft,
                         QStringLiteral("LOT F15, 47100 PUCHONG 62.00"));
    }
    const QList<LineReader::Glyph> glyphs = reader->read(line);
    const QString text = textOf(glyphs);
    EXPECT_TRUE(text.contains(QStringLiteral("47100"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("PUCHONG"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("62.00"))) << text.toStdString();
    for (qsizetype i = 1; i < glyphs.size(); ++i)
        EXPECT_LT(glyphs[i - 1].x, glyphs[i].x);
    ASSERT_FALSE(glyphs.isEmpty());
    EXPECT_GT(glyphs.first().x, 0.0);
    EXPECT_LT(glyphs.last().x, double(line.width()));
    EXPECT_TRUE(reader->read(QImage()).isEmpty());
}
