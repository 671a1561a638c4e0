#include "kestova/ocr/VisionOCRService.h"
#include "kestova/ocr/engine/TesseractRecognizer.h"

#include <QPainter>

#include <cmath>

#include <gtest/gtest.h>

using namespace kestova;
using Fragment = VisionOCRService::TextFragment;
using nelka::NelkaBox;
using nelka::NelkaToken;

namespace {

Fragment frag(const QString &text, double x, double y, double w, double h)
{
    return Fragment{text, QRectF(x, y, w, h)};
}

NelkaToken token(const QString &text, qint64 line, std::optional<NelkaBox> box = std::nullopt,
                 NelkaToken::Kind kind = NelkaToken::Kind::word, std::optional<double> value = std::nullopt)
{
    NelkaToken t;
    t.text = text;
    t.kind = kind;
    t.value = value;
    t.box = box;
    t.lineID = line;
    return t;
}

} // namespace

struct FragmentCase {
    const char *name;
    QList<Fragment> fragments;
    QString expected;
};

TEST(OCRLayout, FragmentsJoinLinesAndWidenColumnGaps)
{
    const QList<FragmentCase> cases = {
        {"empty", {}, QString()},
        {"wide gap between label and amount",
         {frag("12.00", 0.70, 0.50, 0.10, 0.02), frag("TOTAL", 0.10, 0.50, 0.10, 0.02)},
         "TOTAL   12.00"},
        {"narrow gap",
         {frag("TOTAL", 0.10, 0.50, 0.10, 0.02), frag("12.00", 0.21, 0.50, 0.10, 0.02)},
         "TOTAL 12.00"},
        // Overlap exactly half of the smaller height starts a new line...
        {"half overlap splits",
         {frag("A", 0.1, 0.5, 0.05, 0.25), frag("B", 0.16, 0.375, 0.05, 0.25)},
         "A\nB"},
        // ...a hair more joins it.
        {"more than half joins",
         {frag("A", 0.1, 0.5, 0.05, 0.25), frag("B", 0.16, 0.376, 0.05, 0.25)},
         "A B"},
        // The third does not reach the first fragment, only the band grown by
        // the second.
        {"grown band",
         {frag("A", 0.10, 0.500, 0.05, 0.020), frag("B", 0.16, 0.492, 0.05, 0.020),
          frag("C", 0.22, 0.488, 0.05, 0.012)},
         "A B C"},
        // An empty text counts as one character: width 0.1 over 1 -> threshold
        // 0.15, the gap of 0.1 stays narrow.
        {"empty text counts one character",
         {frag("", 0.1, 0.5, 0.1, 0.02), frag("X", 0.3, 0.5, 0.05, 0.02)},
         " X"},
        {"top line first",
         {frag("bottom", 0.1, 0.1, 0.2, 0.02), frag("top", 0.1, 0.9, 0.2, 0.02),
          frag("mid", 0.1, 0.5, 0.2, 0.02)},
         "top\nmid\nbottom"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VisionOCRService::layoutText(c.fragments), c.expected) << c.name;
}

TEST(OCRLayout, TokensGroupByLineNumberInGivenOrder)
{
    EXPECT_EQ(VisionOCRService::layoutText(QList<NelkaToken>{}), QString());
    // Line numbers 2, 0, 2, 1: three lines, the line for 2 keeps its order.
    const QList<NelkaToken> tokens{token("c1", 2), token("a", 0), token("c2", 2), token("b", 1)};
    EXPECT_EQ(VisionOCRService::layoutText(tokens), "a\nb\nc1 c2");

    // Two recognised pieces on one line number: wide gap between them, words of
    // one piece share its box and stay one space apart.
    const NelkaBox left{0.05, 0.5, 0.20, 0.02};
    const NelkaBox right{0.80, 0.5, 0.10, 0.02};
    const QList<NelkaToken> columns{token("Coffee", 0, left), token("beans", 0, left),
                                    token("4.50", 0, right)};
    EXPECT_EQ(VisionOCRService::layoutText(columns), "Coffee beans   4.50");

    // A token without a box is always one space from its neighbours.
    const QList<NelkaToken> boxless{token("Coffee", 0, left), token("4.50", 0)};
    EXPECT_EQ(VisionOCRService::layoutText(boxless), "Coffee 4.50");
}

TEST(OCRLayout, TokenRecordsKeepValuesBoxesAndKindNames)
{
    EXPECT_TRUE(VisionOCRService::ocrTokens({}).isEmpty());
    const QList<NelkaToken> tokens{
        token("2x", 3, std::nullopt, NelkaToken::Kind::quantity),
        token("$4.50", 1, NelkaBox{0.1, 0.2, 0.3, 0.04}, NelkaToken::Kind::money, 4.5),
    };
    const QList<OCRToken> records = VisionOCRService::ocrTokens(tokens);
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].kind, "quantity");
    EXPECT_FALSE(records[0].value.has_value());
    EXPECT_FALSE(records[0].box.has_value());
    EXPECT_EQ(records[0].lineID, 3);
    EXPECT_EQ(records[1].text, "$4.50");
    EXPECT_EQ(records[1].kind, "money");
    EXPECT_EQ(records[1].value, 4.5);
    ASSERT_TRUE(records[1].box.has_value());
    EXPECT_EQ(*records[1].box, (OCRBox{0.1, 0.2, 0.3, 0.04}));
}

TEST(OCRLanguages, RegionTablePicksLanguagesAndFallsBackToEnglish)
{
    const QStringList us{"en-US"};
    EXPECT_EQ(VisionOCRService::recognitionLanguages("de"), us);
    EXPECT_EQ(VisionOCRService::recognitionLanguages("DEU"), us);
    EXPECT_EQ(VisionOCRService::recognitionLanguages(""), us);
    EXPECT_EQ(VisionOCRService::recognitionLanguages("AT"), (QStringList{"de-DE", "en-US"}));
    EXPECT_EQ(VisionOCRService::recognitionLanguages("IN"), (QStringList{"en-IN", "hi-IN"}));
    EXPECT_EQ(VisionOCRService::recognitionLanguages("AE"), (QStringList{"ar-SA", "en-US"}));
    EXPECT_EQ(VisionOCRService::recognitionLanguages("MY"), (QStringList{"ms-MY", "en-US"}));
    EXPECT_EQ(VisionOCRService::recognitionLanguages("CH"),
              (QStringList{"de-CH", "fr-CH", "it-CH", "en-US"}));
}

TEST(OCRTokenCache, KeepsTheNewest32ByExactText)
{
    const QString prefix = QStringLiteral("cache-test-%1");
    const auto tokensFor = [](int i) { return QList<NelkaToken>{token(QString::number(i), 0)}; };
    for (int i = 0; i < 33; ++i)
        VisionOCRService::storeTokens(tokensFor(i), prefix.arg(i));
    EXPECT_FALSE(VisionOCRService::cachedTokens(prefix.arg(0)).has_value());
    for (int i = 1; i < 33; ++i)
        ASSERT_EQ(VisionOCRService::cachedTokens(prefix.arg(i)), tokensFor(i)) << i;

    // Storing an old text again makes it the newest: it survives 31 more.
    VisionOCRService::storeTokens(tokensFor(100), prefix.arg(1));
    for (int i = 200; i < 231; ++i)
        VisionOCRService::storeTokens(tokensFor(i), prefix.arg(i));
    EXPECT_EQ(VisionOCRService::cachedTokens(prefix.arg(1)), tokensFor(100));
    EXPECT_FALSE(VisionOCRService::cachedTokens(prefix.arg(2)).has_value());

    // Empty lists and empty texts change nothing; lookups are exact.
    VisionOCRService::storeTokens({}, prefix.arg(1));
    VisionOCRService::storeTokens(tokensFor(5), QString());
    EXPECT_EQ(VisionOCRService::cachedTokens(prefix.arg(1)), tokensFor(100));
    EXPECT_FALSE(VisionOCRService::cachedTokens(QString()).has_value());
    EXPECT_FALSE(VisionOCRService::cachedTokens(prefix.arg(1) + "\n").has_value());
    EXPECT_FALSE(VisionOCRService::cachedTokens(prefix.arg(1).toUpper()).has_value());
}

// The dark surround of a photographed receipt is painted in the paper's grey;
// print inside the paper, dark or faint, stays; a picture that is mostly dark
// or has no dark edge is left as it is.
TEST(OCRDarkSurround, PaintsOnlyTheSurroundReachedFromTheEdges)
{
    QImage photo(40, 30, QImage::Format_Grayscale8);
    photo.fill(10);
    for (int y = 2; y < 28; ++y)
        for (int x = 10; x < 30; ++x)
            photo.scanLine(y)[x] = 220;
    photo.scanLine(10)[15] = 20;  // dark print inside the paper
    photo.scanLine(12)[16] = 140; // faint print
    const auto grey = [](const QImage &image, int x, int y) { return int(image.constScanLine(y)[x]); };
    const QImage cleared = TesseractRecognizer::withoutDarkSurround(photo);
    EXPECT_EQ(grey(cleared, 0, 0), 220);
    EXPECT_EQ(grey(cleared, 39, 29), 220);
    EXPECT_EQ(grey(cleared, 5, 15), 220);
    EXPECT_EQ(grey(cleared, 15, 10), 20);
    EXPECT_EQ(grey(cleared, 16, 12), 140);
    EXPECT_EQ(grey(cleared, 20, 20), 220);
    EXPECT_EQ(grey(photo, 0, 0), 10) << "the caller's picture is not touched";

    QImage dark(40, 30, QImage::Format_Grayscale8);
    dark.fill(30); // an underexposed picture: little of it is paper
    for (int y = 10; y < 20; ++y)
        for (int x = 15; x < 25; ++x)
            dark.scanLine(y)[x] = 200;
    QImage page(40, 30, QImage::Format_Grayscale8);
    page.fill(230);
    page.scanLine(15)[20] = 0;
    for (const QImage &unchanged : {dark, page}) {
        const QImage out = TesseractRecognizer::withoutDarkSurround(unchanged);
        EXPECT_EQ(out.constBits(), unchanged.constBits());
    }
}

// Ink beside a line's words that no word covers is a word the engine
// dropped: it is found past ink touching the line and through a word's gap,
// but not through a wider gap, over another line's word or in a speck.
TEST(OCRInkBeside, FindsAWordBesideALineButNoSpeckFarInkOrOtherWord)
{
    const QRect line(QPoint(100, 20), QPoint(299, 40)); // 21 px high
    struct Case {
        const char *what;
        QList<QRect> ink; // besides the line's own
        QList<QRect> otherWords;
        QList<QRect> want;
    };
    const QList<Case> cases{
        {"a word after the line",
         {QRect(QPoint(315, 22), QPoint(380, 38))},
         {},
         {QRect(QPoint(315, 20), QPoint(380, 40))}},
        {"a word before it, with a gap inside",
         {QRect(QPoint(20, 22), QPoint(40, 38)), QRect(QPoint(50, 22), QPoint(85, 38))},
         {},
         {QRect(QPoint(20, 20), QPoint(85, 40))}},
        {"ink touching the line is the line's own", {QRect(QPoint(300, 22), QPoint(306, 38))}, {}, {}},
        {"…and a word past it is found",
         {QRect(QPoint(300, 22), QPoint(306, 38)), QRect(QPoint(320, 22), QPoint(360, 38))},
         {},
         {QRect(QPoint(320, 20), QPoint(360, 40))}},
        {"ink farther than the line's height", {QRect(QPoint(330, 22), QPoint(380, 38))}, {}, {}},
        {"a speck", {QRect(QPoint(310, 28), QPoint(313, 32))}, {}, {}},
        {"ink above and below the line's middle",
         {QRect(QPoint(310, 20), QPoint(360, 22)), QRect(QPoint(310, 39), QPoint(360, 41))},
         {},
         {}},
        {"another line's word",
         {QRect(QPoint(315, 22), QPoint(380, 38))},
         {QRect(QPoint(312, 21), QPoint(382, 39))},
         {}},
    };
    for (const Case &c : cases) {
        QImage page(500, 60, QImage::Format_Grayscale8);
        page.fill(230);
        QPainter painter(&page);
        painter.fillRect(line.adjusted(0, 2, 0, -2), Qt::black);
        for (const QRect &r : c.ink)
            painter.fillRect(r, Qt::black);
        painter.end();
        EXPECT_EQ(TesseractRecognizer::inkBeside(line, c.otherWords, page, 128), c.want) << c.what;
    }
}

// A box the engine took for one line can hold several rows of print; a dot,
// a thin rule or a stroke running on between rows is none, and print with
// no gap taller than a line cannot be split.
TEST(OCRPrintedRows, SplitsABoxIntoItsRowsOfPrint)
{
    using Rows = QList<std::pair<int, int>>;
    const QRect box(QPoint(10, 10), QPoint(209, 89));
    const int usual = 24;
    struct Case {
        const char *what;
        QList<QRect> ink;
        Rows want;
    };
    const QList<Case> cases{
        {"two rows",
         {QRect(QPoint(20, 20), QPoint(150, 40)), QRect(QPoint(20, 50), QPoint(120, 70))},
         {{20, 40}, {50, 70}}},
        {"one row", {QRect(QPoint(20, 30), QPoint(150, 50))}, {}},
        {"a dot above a row is no row",
         {QRect(QPoint(30, 16), QPoint(32, 17)), QRect(QPoint(20, 20), QPoint(150, 40)),
          QRect(QPoint(20, 50), QPoint(120, 70))},
         {{20, 40}, {50, 70}}},
        {"a stroke running on between rows",
         {QRect(QPoint(20, 20), QPoint(150, 40)), QRect(QPoint(14, 20), QPoint(17, 70)),
          QRect(QPoint(20, 50), QPoint(120, 70))},
         {{20, 40}, {50, 70}}},
        {"a thin rule between rows",
         {QRect(QPoint(20, 20), QPoint(150, 40)), QRect(QPoint(10, 45), QPoint(209, 46)),
          QRect(QPoint(20, 55), QPoint(120, 75))},
         {{20, 40}, {55, 75}}},
        {"print with no gap", {QRect(QPoint(20, 20), QPoint(150, 70))}, {}},
    };
    for (const Case &c : cases) {
        QImage page(260, 100, QImage::Format_Grayscale8);
        page.fill(230);
        QPainter painter(&page);
        for (const QRect &r : c.ink)
            painter.fillRect(r, Qt::black);
        painter.end();
        EXPECT_EQ(TesseractRecognizer::printedRows(page, box, 128, usual), c.want) << c.what;
    }
}

namespace {

// A band `width` wide at (20, 20), with `label` painted in `font` in `ink`
// on `ground`, on light paper.
QImage printedBand(const QString &label, const QFont &font, const QColor &ground, const QColor &ink,
                   int width = 400, int height = 40)
{
    QImage page(width + 40, height + 80, QImage::Format_RGB32);
    page.fill(QColor(235, 235, 235));
    QPainter painter(&page);
    const QRect band(20, 20, width, height);
    painter.fillRect(band, ground);
    painter.setPen(ink);
    painter.setFont(font);
    painter.drawText(band.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, label);
    painter.end();
    return page.convertToFormat(QImage::Format_Grayscale8);
}

} // namespace

// Receipts print headers and totals white on black: such a band is turned
// black on white, and only such a band. Bold letters that run together, a
// row of stars, a solid rule, a dark table around the paper and print on
// white are left as they are.
TEST(OCRReverseLines, TurnsWhiteOnBlackBandsAndNothingElse)
{
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(26);
    QFont bold(QStringLiteral("DejaVu Sans"));
    bold.setPixelSize(40);
    bold.setWeight(QFont::Black);
    bold.setLetterSpacing(QFont::AbsoluteSpacing, -4);
    QImage table(500, 200, QImage::Format_Grayscale8);
    table.fill(15);
    {
        QPainter painter(&table);
        painter.fillRect(QRect(150, 20, 200, 160), QColor(225, 225, 225));
        painter.setPen(Qt::black);
        painter.setFont(mono);
        painter.drawText(QRect(160, 40, 180, 40), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("TOTAL 9.00"));
    }
    struct Case {
        const char *what;
        QImage page;
        bool turned;
    };
    const QList<Case> cases{
        {"white on black", printedBand(QStringLiteral("TOTAL DUE    42.50"), mono, Qt::black, Qt::white),
         true},
        {"light on dark grey, as photographed",
         printedBand(QStringLiteral("TOTAL DUE    42.50"), mono, QColor(60, 60, 60), QColor(200, 200, 200)),
         true},
        {"a short band", printedBand(QStringLiteral("TOTAL"), mono, Qt::black, Qt::white, 100), true},
        {"black on white", printedBand(QStringLiteral("TOTAL DUE    42.50"), mono, Qt::white, Qt::black),
         false},
        {"bold letters that run together",
         printedBand(QStringLiteral("JALAN AMAN"), bold, Qt::white, Qt::black, 300, 60), false},
        {"a row of stars", printedBand(QStringLiteral("****************"), bold, Qt::white, Qt::black),
         false},
        {"a solid rule", printedBand(QString(), mono, Qt::black, Qt::white, 400, 20), false},
        {"a dark table around the paper", table.convertToFormat(QImage::Format_Grayscale8), false},
    };
    for (const Case &c : cases) {
        QList<QRect> bands;
        const QImage out = TesseractRecognizer::withReverseLinesTurned(c.page, &bands);
        if (!c.turned) {
            EXPECT_TRUE(bands.isEmpty()) << c.what;
            EXPECT_EQ(out.constBits(), c.page.constBits()) << c.what;
            continue;
        }
        ASSERT_EQ(bands.size(), 1) << c.what;
        const QRect band = bands.first();
        EXPECT_LE(std::abs(band.left() - 20) + std::abs(band.top() - 20), 2) << c.what;
        const auto grey = [](const QImage &image, int x, int y) { return int(image.constScanLine(y)[x]); };
        // The band's ground is light now, its print dark, the paper beside
        // it as it was.
        EXPECT_EQ(grey(out, band.left() + 2, band.top() + 2),
                  255 - grey(c.page, band.left() + 2, band.top() + 2))
            << c.what;
        EXPECT_GT(grey(out, band.left() + 2, band.top() + 2), 150) << c.what;
        EXPECT_EQ(grey(out, 5, 5), grey(c.page, 5, 5)) << c.what;
        EXPECT_EQ(grey(out, band.right() + 5, band.center().y()),
                  grey(c.page, band.right() + 5, band.center().y()))
            << c.what;
        qsizetype darkBefore = 0;
        qsizetype darkAfter = 0;
        for (int y = band.top(); y <= band.bottom(); ++y) {
            for (int x = band.left(); x <= band.right(); ++x) {
                darkBefore += grey(c.page, x, y) < 128 ? 1 : 0;
                darkAfter += grey(out, x, y) < 128 ? 1 : 0;
            }
        }
        EXPECT_LT(4 * darkAfter, darkBefore) << c.what;
        EXPECT_GT(darkAfter, 0) << c.what;
    }
}

namespace {

// Lines of word-like dark bars on light paper, turned by `degrees` about the
// middle of the page.
QImage linedPage(double degrees)
{
    QImage page(600, 800, QImage::Format_RGB32);
    page.fill(QColor(225, 225, 225));
    QPainter painter(&page);
    painter.translate(300, 400);
    painter.rotate(degrees);
    painter.translate(-300, -400);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(30, 30, 30));
    for (int line = 0; line < 28; ++line) {
        int x = 60 + (line * 17) % 40;
        while (x < 520) {
            const int width = 30 + (line * 7 + x * 13) % 50;
            painter.drawRect(x, 60 + line * 24, width, 10);
            x += width + 8;
        }
    }
    painter.end();
    return page.convertToFormat(QImage::Format_Grayscale8);
}

} // namespace

TEST(OCRStraighten, TurnsAskewLinesLevelAndLeavesLevelOnesAlone)
{
    for (const double askew : {-4.0, 2.5, 7.0}) {
        double turned = 0;
        const QImage level = TesseractRecognizer::straightened(linedPage(askew), &turned);
        EXPECT_NEAR(std::abs(turned), std::abs(askew), 0.3) << askew;
        // Once turned, the lines are level: a second look finds nothing to do.
        double again = 1;
        TesseractRecognizer::straightened(level, &again);
        EXPECT_EQ(again, 0) << askew;
    }
    const QImage page = linedPage(0);
    double turned = 1;
    EXPECT_EQ(TesseractRecognizer::straightened(page, &turned).constBits(), page.constBits());
    EXPECT_EQ(turned, 0);
    QImage blank(300, 400, QImage::Format_Grayscale8);
    blank.fill(230);
    EXPECT_EQ(TesseractRecognizer::straightened(blank).constBits(), blank.constBits());
}
