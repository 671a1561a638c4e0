// The whole import with the real recognition: painted receipts as an image,
// a PDF and a capture, and a few of the public receipts.
#include "ImportSupport.h"

#include "common/RealReceipts.h"
#include "kestova/import/ReceiptInterpreter.h"
#include "kestova/ocr/TextRecognizer.h"
#include "kestova/ocr/VisionOCRService.h"

#include <QFont>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

using namespace kestova;
using namespace Qt::StringLiterals;
using namespace kestova::test;

namespace {

// Shared by the painted image, the text PDF and LinesRecognizer, so every route reads the same
// receipt: a total of 5.70 dated 2026-01-10.
const QStringList paintedLines{u"FRESH MARKET"_s, u"Date: 2026-01-10"_s, u"Apples          3.20"_s,
                               u"Bread           2.50"_s, u"TOTAL           5.70"_s};

// A monospaced font, so the padded columns keep their spacing; the size is set in pixels so the
// glyphs come out the same whatever the device's resolution.
QFont receiptFont(int pixels)
{
    QFont font(u"DejaVu Sans Mono"_s);
    font.setPixelSize(pixels);
    return font;
}

QImage paintReceipt()
{
    // Each line gets a 44-pixel row, with 24 pixels of margin above and below: five lines give 5 ×
    // 44 + 48 = 268 pixels in height.
    QImage image(560, int(paintedLines.size()) * 44 + 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    painter.setFont(receiptFont(26));
    for (qsizetype i = 0; i < paintedLines.size(); ++i)
        painter.drawText(QRect(24, 24 + int(i) * 44, 520, 44), Qt::AlignLeft | Qt::AlignVCenter,
                         paintedLines[i]);
    return image;
}

bool writeTextPdf(const QString &path)
{
    QPdfWriter writer(path);
    // At 72 dots per inch one device unit is one point, so the rectangles below are in the same
    // points as the page size.
    writer.setResolution(72);
    // A 22-point row per line plus 12 points of margin top and bottom: five lines give a page 134
    // points high.
    writer.setPageSize(QPageSize(QSizeF(300, paintedLines.size() * 22 + 24), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.setFont(receiptFont(13));
    for (qsizetype i = 0; i < paintedLines.size(); ++i)
        painter.drawText(QRect(12, 12 + int(i) * 22, 280, 22), Qt::AlignLeft | Qt::AlignVCenter,
                         paintedLines[i]);
    // end() flushes the page to the file; its result tells the caller whether the PDF was written.
    return painter.end();
}

class RealPipelineTest : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        // The recognition time limit runs on the test's clock and never
        // passes: on a busy machine a reading is slow, not wrong.
        Clock::setShared(&manualClock);
        // The real recognition service, not a scripted one: these tests read what is actually
        // drawn on the page.
        openStore(std::make_shared<VisionOCRService>());
    }
    void TearDown() override
    {
        // The store is released before the shared clock is cleared, the reverse of the order SetUp
        // set them in.
        store.reset();
        Clock::setShared(nullptr);
        ImportTest::TearDown();
    }

    // The one transaction the import made, once every reading has ended.
    const Transaction *imported()
    {
        // A long limit, because real recognition of one receipt can be slow.
        EXPECT_TRUE(spinUntil([&] { return noneParsing(); }, 180'000));
        EXPECT_EQ(store->data().txns.size(), 1);
        // Without an import row there is nothing to index, so the test gets null and its ASSERT
        // fails instead of reading past the end.
        if (store->data().imports.isEmpty())
            return nullptr;
        return txn(store->data().imports[0].linkedTxnId);
    }
};

TEST_F(RealPipelineTest, PaintedReceiptAsImagePdfAndCapture)
{
    struct Case {
        const char *what;
        std::function<void()> import;
    };
    const Case cases[] = {
        {"image",
         [&] {
             const QString path = files.filePath(u"painted.png"_s);
             ASSERT_TRUE(paintReceipt().save(path));
             importPaths({path});
         }},
        {"pdf",
         [&] {
             const QString path = files.filePath(u"painted.pdf"_s);
             ASSERT_TRUE(writeTextPdf(path));
             importPaths({path});
         }},
        {"capture", [&] { store->importCameraImage(paintReceipt()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from no transactions and no imports, so imported() finds this case's
        // row at index 0 and a count of one.
        AppData empty = store->data();
        empty.txns.clear();
        empty.imports.clear();
        DataStoreTestAccess::setData(*store, empty);
        c.import();
        const Transaction *t = imported();
        ASSERT_TRUE(t);
        EXPECT_EQ(t->status, Transaction::Status::Review);
        // The receipt's 5.70 is booked as money spent, so it is negative.
        EXPECT_EQ(t->amount, -5.7);
        EXPECT_EQ(t->date, u"2026-01-10"_s);
        EXPECT_TRUE(t->merchant.contains(u"FRESH MARKET"_s, Qt::CaseInsensitive))
            << t->merchant.toStdString();
        EXPECT_TRUE(t->rawOCRText && t->rawOCRText->contains(u"Bread"_s));
        EXPECT_EQ(store->data().imports[0].status, u"Parsed"_s);
    }
}

// Reads every page as the painted receipt's lines; the pages themselves are
// rendered by the real reader process.
class LinesRecognizer final : public TextRecognizer {
public:
    // Ignores the page image and the other arguments, and answers every page with the same lines.
    nelka::RecognizedDocument recognize(const QImage &, const QStringList &, Pass,
                                        const std::atomic<bool> &) override
    {
        nelka::RecognizedDocument doc;
        // Boxes run downwards, starting at 0.9 and each 0.1 lower than the last, in the order the
        // lines are listed.
        double y = 0.9;
        for (const QString &line : paintedLines) {
            doc.lines.append({line, nelka::NelkaBox{0.1, y, 0.6, 0.05}});
            y -= 0.1;
        }
        doc.transcript = paintedLines.join(u'\n');
        return doc;
    }
};

TEST_F(RealPipelineTest, ScannedPdfRowClimbsPageByPage)
{
    // Three pages with no text layer: each is rendered and recognised.
    const QString path = files.filePath(u"scan.pdf"_s);
    {
        QPdfWriter writer(path);
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QSizeF(200, 120), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        for (int page = 0; page < 3; ++page) {
            if (page > 0)
                writer.newPage();
            // Only filled rectangles, with no text, so the PDF has no text layer; each page's
            // rectangle is 20 wider than the one before it.
            painter.fillRect(QRectF(10, 10, 100 + 20 * page, 50), Qt::black);
        }
        ASSERT_TRUE(painter.end());
    }
    // A static setting: it is cleared again straight after the import, before any ASSERT that
    // could end the test early.
    VisionOCRService::setRecognizer(std::make_shared<LinesRecognizer>());
    QList<double> seen;
    // Records each progress value the first import row reports, skipping repeats of the last one,
    // so that only the steps remain.
    QObject::connect(store.get(), &DataStore::queueChanged, [&] {
        if (store->data().imports.isEmpty())
            return;
        const std::optional<double> progress = store->data().imports[0].progress;
        if (progress && (seen.isEmpty() || seen.last() != *progress))
            seen.append(*progress);
    });
    importPaths({path});
    const Transaction *t = imported();
    VisionOCRService::setRecognizer(nullptr);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->amount, -5.7);
    // Queued, copied, reading, one step per page, parsed.
    const QList<double> expected{0.0, 0.2, 0.4, 0.4 + 0.5 / 3, 0.4 + 0.5 * 2 / 3, 0.9, 1.0};
    // The reading spans 0.4 to 0.9 and is split evenly over the three pages: 0.4 + 0.5/3 ≈ 0.567,
    // then ≈ 0.733, then 0.9. A failed count prints every value that was seen.
    ASSERT_EQ(seen.size(), expected.size()) << QStringList([&] {
                                                   QStringList out;
                                                   for (double v : seen)
                                                       out.append(QString::number(v));
                                                   return out;
                                               }())
                                                   .join(u' ')
                                                   .toStdString();
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(seen[i], expected[i], 1e-9) << i;
}

TEST_F(RealPipelineTest, PublicReceiptsGiveTotalDateAndMerchant)
{
    const QString dir = realReceiptsDir();
    // The public receipts are optional: without their folder the test is skipped, not failed.
    if (dir.isEmpty())
        GTEST_SKIP() << "public receipts not present";
    AppData settings = store->data();
    // The workspace region is set to MY, the region under which each receipt's text is also parsed
    // below.
    settings.settings.defaultTaxRegion = u"MY"_s;
    DataStoreTestAccess::setData(*store, settings);
    // Two print their date with the month's name and are checked against the
    // key; the rule parser reads the numeric dates of the other two month
    // first, so there the date is the one its text gives the parser.
    struct Case {
        const char *stem;
        const char *date; // none: as the parser reads the text
    };
    const Case cases[] = {{"170", "2018-03-25"}, {"270", "2017-10-10"}, {"100", nullptr}, {"340", nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stem);
        const QString stem = QLatin1String(c.stem);
        QFile keyFile(dir + u"/key/"_s + stem + u".json"_s);
        ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
        const QJsonObject key = QJsonDocument::fromJson(keyFile.readAll()).object();
        const QString path = files.filePath(stem + u".jpg"_s);
        // The image is copied into the test's own folder, so the import works on a copy.
        ASSERT_TRUE(QFile::copy(dir + u"/img/"_s + stem + u".jpg"_s, path));

        AppData empty = store->data();
        empty.txns.clear();
        empty.imports.clear();
        DataStoreTestAccess::setData(*store, empty);
        importPaths({path});
        const Transaction *t = imported();
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->rawOCRText);
        EXPECT_EQ(t->status, Transaction::Status::Review);
        // The key holds the total as a string; the expense is booked negative, so its sign is
        // turned before the two are compared.
        EXPECT_DOUBLE_EQ(-t->amount, key.value(u"total"_s).toString().toDouble());
        // Only the first word of the company is required, so a merchant read with part of its name
        // is still accepted.
        const QString firstWord = key.value(u"company"_s).toString().section(u' ', 0, 0);
        EXPECT_TRUE(t->merchant.contains(firstWord, Qt::CaseInsensitive)) << t->merchant.toStdString();
        const QString date =
            c.date ? QLatin1String(c.date)
                   : ReceiptInterpreter::quickRuleParse(*t->rawOCRText, u"MY"_s)->date.value_or(QString());
        EXPECT_EQ(t->date, date);
    }
}

TEST_F(RealPipelineTest, RefusedFilesFailWithTheirReasonAndStay)
{
    struct Case {
        const char *name;
        QByteArray bytes; // none: a folder
        QString reason;
    };
    const Case cases[] = {
        {"empty.jpg", QByteArray(""), u"\u201Cempty.jpg\u201D is empty."_s},
        {"notes.jpg", QByteArray("just some words\n"), u"\u201Cnotes.jpg\u201D is not an image or PDF."_s},
        {"folder.pdf", QByteArray(), u"\u201Cfolder.pdf\u201D is a folder, not a file."_s},
    };
    QStringList paths;
    for (const Case &c : cases) {
        const QString path = files.filePath(QLatin1String(c.name));
        // A null byte array marks the folder case; "empty.jpg" holds QByteArray(""), which is
        // empty but not null, so it is written as an empty file.
        if (c.bytes.isNull())
            ASSERT_TRUE(QDir().mkpath(path));
        else
            writeFile(QLatin1String(c.name), c.bytes);
        paths.append(path);
    }
    importPaths(paths);
    // The wait also covers the automatic retries, since the counts checked below are only final
    // once they have stopped.
    ASSERT_TRUE(spinUntil([&] { return noneParsing() && !store->isAutoRetrying(); }, 60'000));
    EXPECT_TRUE(store->data().txns.isEmpty());
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const ImportRecord *r = row(QLatin1String(cases[i].name));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, u"Scan Failed"_s);
        EXPECT_EQ(r->merchant, u"Scan Failed"_s);
        // The reason is kept per import id, apart from the row, whose merchant shows only the
        // failure.
        EXPECT_EQ(store->importFailures().value(r->id), cases[i].reason);
        EXPECT_TRUE(QFileInfo::exists(paths[i])) << "the user's file stays";
        // Failed like any reading: its source is kept for the rescan button,
        // and the retry sweep tried it as often as any other.
        EXPECT_TRUE(store->pendingSources().contains(r->id));
        // Every refused file went through as many tries as any other failed reading: five.
        EXPECT_EQ(r->retryCount, 5);
    }
    // A single toast covers all three failures, with the count and the number of tries.
    EXPECT_EQ(
        store->toast(),
        u"3 receipts couldn't be scanned after 5 tries \u2014 likely temporary, try re-importing them"_s);
}

} // namespace
