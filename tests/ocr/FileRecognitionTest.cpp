// Receipt files of every format through the real engine, and files that must
// come back empty without harm.
#include "kestova/import/ReceiptReader.h"
#include "kestova/ocr/VisionOCRService.h"
#include "kestova/ocr/engine/PdfPages.h"
#include "kestova/ocr/engine/TesseractRecognizer.h"
#include "kestova/reading/QuickParse.h"
#include "kestova/services/AsyncSemaphore.h"
#include "kestova/services/Clock.h"

#include "OcrFixtures.h"
#include "common/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QPdfDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace kestova;
using namespace kestova::test;

namespace {

// One engine for the whole program: loading its models is the slow part.
TesseractRecognizer &sharedEngine()
{
    static TesseractRecognizer engine;
    return engine;
}

// Counts what the real engine is asked to do.
class CountingRecognizer final : public TextRecognizer {
public:
    nelka::RecognizedDocument recognize(const QImage &image, const QStringList &languages, Pass pass,
                                        const std::atomic<bool> &cancel) override
    {
        ++calls;
        return sharedEngine().recognize(image, languages, pass, cancel);
    }
    std::atomic<int> calls{0};
};

class FileRecognition : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        receipt = new QImage(paintReceipt(sampleReceipt()));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        delete receipt;
    }
    void SetUp() override
    {
        // The recognition time limit runs on this clock and never passes: on
        // a busy machine a reading is slow, not wrong.
        Clock::setShared(&clock);
        counter = std::make_shared<CountingRecognizer>();
        VisionOCRService::setRecognizer(counter);
    }
    void TearDown() override
    {
        VisionOCRService::setRecognizer(nullptr);
        EXPECT_EQ(VisionOCRService::semaphore().available(), 1);
        Clock::setShared(nullptr);
    }

    static QString path(const QString &name) { return dir->filePath(name); }

    static QString writeBytes(const QString &name, const QByteArray &bytes)
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    template <typename T> static T run(QCoro::Task<T> task)
    {
        auto p = startTask(std::move(task));
        EXPECT_TRUE(spinUntil([&] { return p->done; }, 120000));
        return p->value.value_or(T{});
    }

    static void expectReceipt(const QString &text, const char *what)
    {
        for (const ReceiptRow &row : sampleReceipt())
            EXPECT_TRUE(hasRow(text, row)) << what << ": missing " << row.label.toStdString() << "\n"
                                           << text.toStdString();
    }

    static inline QTemporaryDir *dir = nullptr;
    static inline QImage *receipt = nullptr;
    ManualClock clock;
    std::shared_ptr<CountingRecognizer> counter;
};

} // namespace

TEST_F(FileRecognition, ImageFilesComeBackWithLinesAmountsAndTokens)
{
    ASSERT_TRUE(receipt->save(path("receipt.png")));
    ASSERT_TRUE(receipt->save(path("receipt.jpg"), "JPG", 90));
    VisionOCRService service;
    for (const char *name : {"receipt.png", "receipt.jpg"}) {
        const auto [text, tokens] =
            run(service.recognizeTextWithTokens(QUrl::fromLocalFile(path(name)), "US"));
        expectReceipt(text, name);
        // Label and amount columns stay apart by the wide separator.
        EXPECT_TRUE(text.contains(QRegularExpression("TOTAL {3,}7\\.00"))) << text.toStdString();
        ASSERT_TRUE(tokens.has_value()) << name;
        QList<double> amounts;
        for (const OCRToken &t : *tokens) {
            if (t.kind == "money" && t.value)
                amounts.append(*t.value);
            ASSERT_TRUE(t.box.has_value());
            EXPECT_GT(t.box->w, 0);
            EXPECT_GE(t.box->y, 0);
            EXPECT_LE(t.box->y + t.box->h, 1.0001);
        }
        EXPECT_EQ(amounts, (QList<double>{3.2, 2.5, 1.3, 7.0})) << name;
        // The top line has the highest boxes (origin at the lower left).
        EXPECT_EQ(tokens->first().lineID, 0);
        EXPECT_GT(tokens->first().box->y, tokens->last().box->y);
        // The plain operation gives the same text, without records.
        EXPECT_EQ(run(service.recognizeText(QUrl::fromLocalFile(path(name)), "US")), text);
    }
}

TEST_F(FileRecognition, HeicIsDecodedAndRead)
{
    if (!writeHeic(path("receipt.heic"), *receipt))
        GTEST_SKIP() << "heif-enc cannot encode here";
    VisionOCRService service;
    expectReceipt(run(service.recognizeText(QUrl::fromLocalFile(path("receipt.heic")), "US")), "heic");
    // The content decides the decoder, not the name.
    QFile::copy(path("receipt.heic"), path("heic-named.jpg"));
    expectReceipt(run(service.recognizeText(QUrl::fromLocalFile(path("heic-named.jpg")), "US")),
                  "renamed heic");
}

TEST_F(FileRecognition, PdfTextLayerIsReadWithoutRecognition)
{
    // Rows of their own: a text equal to an earlier recognition would find
    // that recognition's tokens in the cache.
    QList<ReceiptRow> rows = sampleReceipt();
    rows.append(ReceiptRow{"Order 5521", ""});
    ASSERT_TRUE(writeTextPdf(path("layer.PDF"), rows));
    VisionOCRService service;
    const auto [text, tokens] =
        run(service.recognizeTextWithTokens(QUrl::fromLocalFile(path("layer.PDF")), "US"));
    for (const ReceiptRow &row : rows)
        EXPECT_TRUE(hasRow(text, row)) << row.label.toStdString() << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("Apples {3,}3\\.20"))) << text.toStdString();
    EXPECT_EQ(text, text.trimmed());
    EXPECT_FALSE(text.contains(u'\r'));
    EXPECT_FALSE(tokens.has_value());
    EXPECT_EQ(counter->calls, 0);
}

TEST_F(FileRecognition, ScannedPdfPageIsRenderedAndRead)
{
    ASSERT_TRUE(writeImagePdf(path("scan.pdf"), {*receipt}));
    QPdfDocument doc;
    ASSERT_EQ(doc.load(path("scan.pdf")), QPdfDocument::Error::None);
    const auto page = PdfPages::renderPage(doc, 0);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->size(), receipt->size());
    EXPECT_EQ(page->pixelColor(1, 1), QColor(Qt::white));

    VisionOCRService service;
    expectReceipt(run(service.recognizeText(QUrl::fromLocalFile(path("scan.pdf")), "DE")), "scanned pdf");
}

TEST_F(FileRecognition, BadFilesGiveTheEmptyTextQuicklyWithoutRecognition)
{
    ASSERT_TRUE(receipt->save(path("real.png")));
    QFile png(path("real.png"));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    const QByteArray pngBytes = png.readAll();

    // A PNG whose header claims 40000 x 40000 pixels.
    const QByteArray huge = withClaimedSize(pngBytes, 40000, 40000);
    const QList<std::pair<QString, QByteArray>> files = {
        {"empty.png", {}},
        {"empty.pdf", {}},
        {"garbage.jpg", QByteArray(4096, '\x5a')},
        {"garbage.pdf", "%PDF-1.7\n" + QByteArray(2048, '\x01')},
        {"notes.txt", "TOTAL 12.00\n"},
        {"huge.png", huge},
        {"broken.heic", QByteArray("\0\0\0\x18"
                                   "ftypheic\0\0\0\0mif1heic",
                                   24) +
                            QByteArray(500, '\x07')},
    };
    VisionOCRService service;
    for (const auto &[name, bytes] : files) {
        const QString file = writeBytes(name, bytes);
        const auto [text, tokens] = run(service.recognizeTextWithTokens(QUrl::fromLocalFile(file), "US"));
        EXPECT_EQ(text, QString()) << name.toStdString();
        EXPECT_FALSE(tokens.has_value()) << name.toStdString();
        // Quick because the engine never ran.
        EXPECT_EQ(counter->calls, 0) << name.toStdString();
    }
    EXPECT_EQ(run(service.recognizeText(QUrl::fromLocalFile(path("missing.png")), "US")), QString());
    EXPECT_EQ(run(service.recognizeText(QUrl("https://example.com/r.pdf"), "US")), QString());
    EXPECT_EQ(counter->calls, 0);
}

// A file that cannot be decoded, or claims more pixels than are decoded,
// says so on its queue row, in words of its own rather than "no text found";
// nothing is recognised.
TEST_F(FileRecognition, FilesThatCannotBeDecodedSayWhyOnTheirRow)
{
    ASSERT_TRUE(receipt->save(path("whole.png")));
    ASSERT_TRUE(receipt->save(path("whole.jpg"), "JPG", 90));
    QFile png(path("whole.png"));
    QFile jpg(path("whole.jpg"));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly) && jpg.open(QIODevice::ReadOnly));
    const QByteArray pngBytes = png.readAll();
    const QByteArray jpegBytes = jpg.readAll();
    // Kilobytes of zeros that inflate to 64 megapixels.
    QImage zeros(8000, 8000, QImage::Format_Grayscale8);
    zeros.fill(0);
    ASSERT_TRUE(zeros.save(path("bomb.png")));
    zeros = QImage();
    ASSERT_LT(QFileInfo(path("bomb.png")).size(), 1 << 20);

    const QString jpegUndecodable =
        QStringLiteral("the JPEG image could not be decoded; the file may be damaged");
    const struct {
        QString file;
        QString failure;
    } cases[] = {
        {writeBytes("claims.png", withClaimedSize(pngBytes, 20000, 20000)),
         QStringLiteral("the image is too large to decode (20000 \u00d7 20000 pixels)")},
        {path("bomb.png"), QStringLiteral("the image is too large to decode (8000 \u00d7 8000 pixels)")},
        {writeBytes("garbage.heic", QByteArray("\0\0\0\x18"
                                               "ftypheic\0\0\0\0mif1heic",
                                               24) +
                                        QByteArray(500, '\x07')),
         QStringLiteral("the HEIC image could not be decoded; the file may be damaged")},
        {writeBytes("broken-header.jpg", jpegBytes.left(4) + QByteArray(400, '\0') + jpegBytes.mid(404)),
         jpegUndecodable},
        // Cut short, it says so rather than that it cannot be decoded.
        {writeBytes("cut-header.jpg", jpegBytes.left(150)),
         QStringLiteral("\u201Ccut-header.jpg\u201D is incomplete or damaged: the JPEG image ends before its "
                        "picture does.")},
        {writeBytes("damaged.pdf", "%PDF-1.7\n" + QByteArray(2048, '\x01')),
         QStringLiteral("the PDF could not be opened; the file may be damaged or locked")},
    };
    const auto ocr = std::make_shared<VisionOCRService>();
    for (const auto &c : cases) {
        const ReceiptReader::OCRStageResult read =
            run(ReceiptReader::readReceiptText(c.file, QImage(), ocr, "US", nullptr));
        EXPECT_EQ(read.failure, c.failure) << c.file.toStdString();
        EXPECT_TRUE(read.rawText.isEmpty());
    }
    EXPECT_EQ(counter->calls, 0);

    // A picture that decodes and holds no text still says so.
    QImage blank(300, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    ASSERT_TRUE(blank.save(path("blank.png")));
    EXPECT_EQ(run(ReceiptReader::readReceiptText(path("blank.png"), QImage(), ocr, "US", nullptr)).failure,
              ReceiptReader::noTextReason);
}

// The bytes decide, not the name; a page too big to draw at full size is
// drawn smaller, keeping its shape.
TEST_F(FileRecognition, FilesAreReadByTheirContentAndHugePagesAreDrawnSmaller)
{
    const QList<ReceiptRow> rows = {{QStringLiteral("Blue Bottle Coffee"), QString()},
                                    {QStringLiteral("TOTAL"), QStringLiteral("12.50")}};
    VisionOCRService service;
    ASSERT_TRUE(writeTextPdf(path("layer-named.png"), rows));
    EXPECT_TRUE(
        hasRow(run(service.recognizeText(QUrl::fromLocalFile(path("layer-named.png")), "US")), rows[1]));
    EXPECT_EQ(counter->calls, 0);

    ASSERT_TRUE(receipt->save(path("photo-named.pdf"), "PNG"));
    expectReceipt(run(service.recognizeText(QUrl::fromLocalFile(path("photo-named.pdf")), "US")),
                  "PNG named .pdf");
    EXPECT_GT(counter->calls, 0);

    // 20000 pt a side would be 40000 pixels a side at the usual scale.
    const QByteArray hugePage = "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                                "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                                "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 20000 10000]>>endobj\n"
                                "trailer<</Root 1 0 R>>\n%%EOF\n";
    QPdfDocument document;
    ASSERT_EQ(document.load(writeBytes("huge-page.pdf", hugePage)), QPdfDocument::Error::None);
    const std::optional<QImage> drawn = PdfPages::renderPage(document, 0);
    ASSERT_TRUE(drawn.has_value());
    EXPECT_LE(qint64(drawn->width()) * drawn->height(), VisionOCRService::maxRenderPixels);
    EXPECT_NEAR(double(drawn->width()) / drawn->height(), 2.0, 0.01);
    EXPECT_FALSE(PdfPages::renderPage(document, 1).has_value());
}

TEST(TesseractCancel, EngineStopsWhenTheFlagTurns)
{
    // A long receipt keeps the engine busy well past the moment it is told
    // to stop; the flag is read between words.
    QList<ReceiptRow> rows;
    for (int i = 0; i < 40; ++i)
        rows.append(ReceiptRow{QStringLiteral("Item number %1").arg(i), QStringLiteral("%1.25").arg(i)});
    const QImage image = paintReceipt(rows);
    TesseractRecognizer &engine = sharedEngine();
    std::atomic<bool> cancel{true};
    EXPECT_THROW(engine.recognize(image, {"en-US"}, TextRecognizer::Pass::Document, cancel),
                 TextRecognizer::Cancelled);

    // Turned on from inside the engine after it has read a few words, so the
    // stop lands in the middle of the recognition; the engine checks the
    // flag before each word and gives up at the next check.
    cancel = false;
    int checks = 0;
    engine.setWordHook([&](int) {
        if (++checks == 5)
            cancel = true;
    });
    EXPECT_THROW(engine.recognize(image, {"en-US"}, TextRecognizer::Pass::Document, cancel),
                 TextRecognizer::Cancelled);
    engine.setWordHook({});
    EXPECT_EQ(checks, 5);
    // The engine is usable again after a cancel.
    cancel = false;
    const auto doc =
        engine.recognize(paintReceipt(sampleReceipt()), {"en-US"}, TextRecognizer::Pass::Document, cancel);
    EXPECT_FALSE(doc.lines.isEmpty());
}

// Faint print photographed on a dark table: binarised whole, the picture
// splits into table and paper and the print is lost; read again without the
// surround, the receipt comes back.
TEST(TesseractSurround, FaintReceiptOnADarkTableIsRead)
{
    const QImage printed = paintReceipt(sampleReceipt()).convertToFormat(QImage::Format_Grayscale8);
    QImage photo(printed.width() * 2, printed.height() + 80, QImage::Format_Grayscale8);
    photo.fill(12);
    const int left = printed.width() / 2;
    for (int y = 0; y < printed.height(); ++y) {
        const uchar *from = printed.constScanLine(y);
        uchar *to = photo.scanLine(y + 40) + left;
        // Black on white becomes mid grey on light grey paper.
        for (int x = 0; x < printed.width(); ++x)
            to[x] = uchar(150 + (235 - 150) * from[x] / 255);
    }
    const std::atomic<bool> cancel{false};
    const auto doc = sharedEngine().recognize(photo, {"en-US"}, TextRecognizer::Pass::Document, cancel);
    EXPECT_TRUE(doc.transcript.contains(QStringLiteral("7.00"))) << doc.transcript.toStdString();
}

// Receipts print their header and total white on black; the engine alone
// finds no line there, or reads noise. Painted, and as a photo gives it (grey
// paper, a grey band, soft edges), the receipt reads its total.
TEST(TesseractReverseVideo, HeaderAndTotalPrintedWhiteOnBlackAreRead)
{
    const QList<ReceiptRow> rows{{"FRESH MARKET", "", true}, {"Apples", "3.20"},           {"Bread", "2.50"},
                                 {"Cheese", "36.80"},        {"TOTAL DUE", "42.50", true}, {"Thank you", ""}};
    const QImage printed = paintReceipt(rows).convertToFormat(QImage::Format_Grayscale8);
    QImage photo(printed.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < printed.height(); ++y) {
        const uchar *from = printed.constScanLine(y);
        uchar *to = photo.scanLine(y);
        for (int x = 0; x < printed.width(); ++x)
            to[x] = uchar(45 + (220 - 45) * from[x] / 255);
    }
    photo = photo.scaled(photo.size() * 3 / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .scaled(photo.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const std::atomic<bool> cancel{false};
    for (const auto &[what, image] : {std::pair{"painted", printed}, std::pair{"photographed", photo}}) {
        const auto doc = sharedEngine().recognize(image, {"en-US"}, TextRecognizer::Pass::Document, cancel);
        for (const ReceiptRow &row : rows)
            EXPECT_TRUE(hasRow(doc.transcript, row))
                << what << ": missing " << row.label.toStdString() << "\n"
                << doc.transcript.toStdString();
        const ParsedReceipt parsed =
            ReceiptFieldMapper::quickParse(doc.transcript, ReceiptFieldMapper::ParseHints::empty(), "US");
        EXPECT_EQ(parsed.amount, 42.50) << what << "\n" << doc.transcript.toStdString();
    }
}

TEST(TesseractLanguages, TableLanguagesMapToInstalledDataWithEnglishFallback)
{
    TesseractRecognizer &engine = sharedEngine();
    EXPECT_EQ(TesseractRecognizer::tessdataLanguage("de-CH"), "deu");
    EXPECT_EQ(TesseractRecognizer::tessdataLanguage("zh-Hans"), "chi_sim");
    EXPECT_FALSE(TesseractRecognizer::tessdataLanguage("xx-YY").has_value());
    EXPECT_EQ(engine.languageSpec({"de-DE", "en-US"}), "deu+eng");
    EXPECT_EQ(engine.languageSpec({"de-CH", "fr-CH", "it-CH", "en-US"}), "deu+fra+ita+eng");
    EXPECT_EQ(engine.languageSpec({"xx-YY"}), "eng");
    EXPECT_EQ(engine.languageSpec({}), "eng");
    // Every language of the region table resolves to something installed.
    for (const char *region : {"JP", "DE", "FR", "CH", "ES", "IT", "NL", "BE", "GB", "CA", "SE",
                               "PL", "KR", "SG", "CN", "AE", "MX", "TR", "ZA", "ID", "IN", "US"}) {
        const QString spec = engine.languageSpec(VisionOCRService::recognitionLanguages(region));
        for (const QString &lang : spec.split(u'+'))
            EXPECT_TRUE(engine.installedLanguages().contains(lang)) << region << " " << lang.toStdString();
    }
}

// The edge of a printed box beside a line is read as a bar; it is no part of
// the line, which still ends in its comma and runs on into the next.
TEST(TesseractEdges, BarsAtTheEndsOfALineAreDropped)
{
    const QImage printed =
        paintReceipt({{"NO 5, JALAN MAWAR,", "|"}, {"| SETAPAK,", "|"}, {"53200 KUALA LUMPUR", ""}});
    const std::atomic<bool> cancel{false};
    const auto doc =
        sharedEngine().recognize(printed, {"ms-MY", "en-US"}, TextRecognizer::Pass::Document, cancel);
    EXPECT_TRUE(doc.transcript.contains(QStringLiteral("SETAPAK"))) << doc.transcript.toStdString();
    EXPECT_FALSE(doc.transcript.contains(u'|')) << doc.transcript.toStdString();
}
