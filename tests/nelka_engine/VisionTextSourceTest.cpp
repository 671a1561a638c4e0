/*
 * Checks VisionTextSource. layout orders recognised observations top first (larger y first) and
 * groups them into line IDs by the step between neighbouring centres. words splits recognised text
 * at spaces, each word with its own box. A source hands its language-correction flag to an
 * injected recogniser and turns a thrown Failed into an error result. The last test runs the
 * built-in recogniser on a painted image and on blank and null images.
 */
#include "EngineTestSupport.h"

#include "nelka/Nelka.h"
#include "nelka/VisionTextSource.h"

#include <QFont>
#include <QPainter>

#include <gtest/gtest.h>

using namespace nelka;
using Observation = VisionTextSource::Observation;
using RecognizedText = VisionTextSource::RecognizedText;

namespace {

// A recognised line at centre `y` whose words each get a box of their own
// (word i at x = left + 0.1 i); characters without a word (spaces) get none.
Observation line(const QString &text, double y, double left = 0.1)
{
    RecognizedText t{text, {}};
    // word starts at -1 so the first character of the first word brings it to 0, placing that word
    // at x = left.
    int word = -1;
    bool inWord = false;
    for (const QChar c : text) {
        if (c == QLatin1Char(' ')) {
            inWord = false;
            // Spaces get an empty box so characterBoxes stays one entry per character of text.
            t.characterBoxes.append(std::nullopt);
            continue;
        }
        if (!inWord)
            ++word;
        inWord = true;
        // Each word box is 0.01 high and centred on y.
        t.characterBoxes.append(NelkaBox{left + 0.1 * word, y - 0.005, 0.08, 0.01});
    }
    return Observation{NelkaBox{left, y - 0.005, 0.5, 0.01}, t};
}

QList<qint64> lineIDs(const QList<NelkaToken> &tokens)
{
    QList<qint64> out;
    for (const auto &t : tokens)
        out.append(t.lineID);
    return out;
}

QStringList texts(const QList<NelkaToken> &tokens)
{
    QStringList out;
    for (const auto &t : tokens)
        out.append(t.text);
    return out;
}

TEST(NelkaVisionTextSource, LinesFollowTheCentresOfNeighbours)
{
    const auto chain =
        VisionTextSource::layout({line(QStringLiteral("a"), 0.800), line(QStringLiteral("b"), 0.795),
                                  line(QStringLiteral("c"), 0.790), line(QStringLiteral("d"), 0.770)});
    EXPECT_EQ(texts(chain), QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(lineIDs(chain), QList<qint64>({0, 0, 0, 1}));

    // Sorted top first; a step of 0.01 or more opens a line.
    const auto steps =
        VisionTextSource::layout({line(QStringLiteral("low"), 0.25), line(QStringLiteral("top"), 0.5),
                                  line(QStringLiteral("mid"), 0.4875)});
    EXPECT_EQ(texts(steps), QStringList({"top", "mid", "low"}));
    EXPECT_EQ(lineIDs(steps), QList<qint64>({0, 1, 2}));
    const auto near =
        VisionTextSource::layout({line(QStringLiteral("top"), 0.5), line(QStringLiteral("mid"), 0.4925)});
    EXPECT_EQ(lineIDs(near), QList<qint64>({0, 0}));

    // No ordering by x: the higher centre comes first whatever its side.
    const auto leftHigher = VisionTextSource::layout(
        {line(QStringLiteral("right"), 0.500, 0.6), line(QStringLiteral("left"), 0.504, 0.1)});
    EXPECT_EQ(texts(leftHigher), QStringList({"left", "right"}));
    const auto rightHigher = VisionTextSource::layout(
        {line(QStringLiteral("left"), 0.500, 0.1), line(QStringLiteral("right"), 0.504, 0.6)});
    EXPECT_EQ(texts(rightHigher), QStringList({"right", "left"}));
    EXPECT_EQ(lineIDs(rightHigher), QList<qint64>({0, 0}));

    // Neither an empty list nor an observation without recognised text yields tokens.
    EXPECT_TRUE(VisionTextSource::layout({}).isEmpty());
    EXPECT_TRUE(VisionTextSource::layout({Observation{NelkaBox{0, 0.5, 1, 0.1}, std::nullopt}}).isEmpty());
}

TEST(NelkaVisionTextSource, WordsSplitAtSpacesWithTheirOwnBoxes)
{
    // Two spaces in a row produce no empty token; "EUR" is word 1, so its box sits at x = 0.2.
    const auto twoSpaces = VisionTextSource::layout({line(QStringLiteral("12.50  EUR"), 0.5)});
    ASSERT_EQ(twoSpaces.size(), 2);
    EXPECT_EQ(twoSpaces[0].text, QStringLiteral("12.50"));
    EXPECT_EQ(twoSpaces[0].kind, NelkaToken::Kind::money);
    EXPECT_EQ(twoSpaces[0].value, 12.5);
    EXPECT_EQ(twoSpaces[0].box->x, 0.1);
    EXPECT_EQ(twoSpaces[1].box->x, 0.1 + 0.1);

    // Only spaces split, so the tab stays inside "a\tb".
    const auto tab = VisionTextSource::words(RecognizedText{QStringLiteral("a\tb c"), {}});
    ASSERT_EQ(tab.size(), 2);
    EXPECT_EQ(tab[0].first, QStringLiteral("a\tb"));
    // No box from the recogniser: present and all zero.
    EXPECT_EQ(tab[0].second, NelkaBox{});

    // A lone ":" becomes a plain word with no value, and it still gets a box from an all-zero
    // observation box.
    const auto colon =
        VisionTextSource::layout({Observation{NelkaBox{}, RecognizedText{QStringLiteral(":"), {}}}});
    ASSERT_EQ(colon.size(), 1);
    EXPECT_EQ(colon[0].kind, NelkaToken::Kind::word);
    EXPECT_FALSE(colon[0].value);
    ASSERT_TRUE(colon[0].box);
    EXPECT_TRUE(VisionTextSource::words(RecognizedText{}).isEmpty());
}

TEST(NelkaVisionTextSource, FlagReachesTheRecogniserAndErrorsPassThrough)
{
    QList<bool> seen;
    // The recogniser records each flag it receives.
    VisionTextSource source(false, [&seen](const QImage &, bool correction) {
        seen.append(correction);
        return QList<Observation>{line(QStringLiteral("Total 9.99"), 0.5)};
    });
    const QImage image(4, 4, QImage::Format_RGB32);
    // make_shared copies source, so the engine keeps the false flag; setting the flag on source
    // afterwards affects only the direct call below.
    Nelka engine(NelkaSchema::receipts(), std::make_shared<VisionTextSource>(source));
    const auto read = test::run(engine.extractFrom(NelkaInput::image(image)));
    ASSERT_TRUE(read.value);
    EXPECT_EQ((*read.value)[QStringLiteral("total")]->number, 9.99);
    source.usesLanguageCorrection = true;
    EXPECT_TRUE(test::run(source.tokens(image)).value);
    EXPECT_EQ(seen, QList<bool>({false, true}));

    VisionTextSource failing(
        true, [](const QImage &, bool) -> QList<Observation> { throw VisionTextSource::Failed("no light"); });
    const auto failed = test::run(failing.tokens(image));
    ASSERT_TRUE(failed.error);
    EXPECT_THROW(std::rethrow_exception(failed.error), VisionTextSource::Failed);
}

TEST(NelkaVisionTextSource, ReadsAPaintedReceiptWithTesseract)
{
    // Three text lines, 100 px apart in a 40 px font, on a white 900 by 360 image.
    QImage image(900, 360, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setPen(Qt::black);
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(40);
        p.setFont(font);
        p.drawText(40, 90, QStringLiteral("COFFEE HOUSE"));
        p.drawText(40, 190, QStringLiteral("TOTAL 12.50"));
        p.drawText(40, 290, QStringLiteral("THANK YOU"));
    }
    const auto read = test::run(VisionTextSource(false).tokens(image));
    ASSERT_TRUE(read.value) << "recognition failed";
    const QList<NelkaToken> &tokens = *read.value;
    ASSERT_GE(tokens.size(), 4) << qPrintable(texts(tokens).join(u' '));
    qsizetype amount = -1;
    // Finds the token read as the money amount 12.5, keeping the last one if several exist.
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == NelkaToken::Kind::money && tokens[i].value == 12.5)
            amount = i;
    }
    ASSERT_GE(amount, 0) << qPrintable(texts(tokens).join(u' '));
    // The amount's own box: right of its label, in the middle band, one line
    // below the top one.
    const NelkaBox box = *tokens[amount].box;
    EXPECT_GT(box.x, 0.15);
    EXPECT_GT(box.centerY(), 0.3);
    EXPECT_LT(box.centerY(), 0.7);
    EXPECT_EQ(tokens[amount].lineID, 1);
    EXPECT_EQ(tokens.first().lineID, 0);

    QImage blank(200, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    // A blank page gives an empty token list rather than an error, while a null image gives an
    // error.
    const auto empty = test::run(VisionTextSource(true).tokens(blank));
    ASSERT_TRUE(empty.value);
    EXPECT_TRUE(empty.value->isEmpty());
    const auto broken = test::run(VisionTextSource(true).tokens(QImage()));
    EXPECT_TRUE(broken.error);
}

} // namespace
