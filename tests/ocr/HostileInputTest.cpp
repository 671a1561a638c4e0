// Hostile but small receipt files through the whole reading path, in a child
// process whose address space is capped: a read that is not bounded fails this
// test (the child dies) instead of taking the machine down. Each input must
// end within the bounds the service sets, with an empty or cut text, and leave
// the recognition permit free for the next receipt.
#include "kestova/ocr/ReaderProcess.h"
#include "kestova/ocr/VisionOCRService.h"
#include "kestova/ocr/engine/ReaderWorker.h"
#include "kestova/services/AsyncSemaphore.h"
#include "kestova/services/BoundedFile.h"
#include "kestova/services/Clock.h"

#include "OcrFixtures.h"
#include "common/TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <string>

#include <sys/stat.h>

using namespace kestova;
using namespace kestova::test;
using namespace std::chrono_literals;

namespace {

constexpr char childVariable[] = "KESTOVA_HOSTILE_CHILD";
// What the child may add to its address space: generous for a bounded read
// (a 40-megapixel image and its copies), far below an unbounded one.
constexpr qint64 childMemoryBytes = qint64(2) << 30;

// A PDF from object bodies (object 1 is the catalogue), with a correct
// cross-reference table.
QByteArray buildPdf(const QList<QByteArray> &objects)
{
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype o : offsets)
        out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

QByteArray stream(const QByteArray &content, bool compressed)
{
    if (!compressed)
        return "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream";
    // qCompress is zlib data behind a four-byte length.
    const QByteArray zlib = qCompress(content, 9).mid(4);
    return "<< /Length " + QByteArray::number(zlib.size()) + " /Filter /FlateDecode >>\nstream\n" + zlib +
           "\nendstream";
}

// `pages` pages of `points` a side that all draw the one content stream.
QByteArray sharedStreamPdf(int pages, const QByteArray &content, bool compressed, double points = 612)
{
    QByteArray kids;
    for (int p = 0; p < pages; ++p)
        kids += QByteArray::number(5 + p) + " 0 R ";
    QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", stream(content, compressed)};
    const QByteArray box = QByteArray::number(points, 'f', 0);
    for (int p = 0; p < pages; ++p)
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + box + " " + box +
                       "] /Resources << /Font << /F1 3 0 R >> >> /Contents 4 0 R >>");
    return buildPdf(objects);
}

// About `bytes` of text-drawing operators, line after line down the page.
QByteArray textContent(qsizetype bytes)
{
    QByteArray out;
    for (int i = 0; out.size() < bytes; ++i)
        out += "BT /F1 9 Tf 20 " + QByteArray::number(700 - (i % 60) * 11) + " Td (ITEM " +
               QByteArray::number(i) + " COFFEE BEANS 12.50) Tj ET\n";
    return out;
}

// `pages` pages, each drawing its own line "PAGE n TOTAL 1.00".
QByteArray manyPagePdf(int pages)
{
    QByteArray kids;
    QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>", {}, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    for (int p = 0; p < pages; ++p) {
        const QByteArray content =
            "BT /F1 12 Tf 20 700 Td (PAGE " + QByteArray::number(p + 1) + " TOTAL 1.00) Tj ET";
        objects.append(stream(content, false));
        objects.append(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> "
            ">> /Contents " +
            QByteArray::number(objects.size()) + " 0 R >>");
        kids += QByteArray::number(objects.size()) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    return buildPdf(objects);
}

QByteArray pngClaiming(quint32 width, quint32 height)
{
    QImage tiny(8, 8, QImage::Format_RGB32);
    tiny.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    tiny.save(&buffer, "PNG");
    return withClaimedSize(png, width, height);
}

struct Input {
    const char *name;
    // Makes the file and returns its path.
    std::function<QString(const QDir &)> make;
    // Checks the text read; the empty text unless said otherwise.
    std::function<void(const QString &)> check;
    // The refusal the bounded reader gives before any parsing, if any.
    const char *refusal = nullptr;
    // Needs the recognition clock moved past its limit.
    bool timesOut = false;
};

QString write(const QDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(bytes);
    return f.fileName();
}

void expectEmpty(const QString &text)
{
    EXPECT_TRUE(text.isEmpty()) << text.left(200).toStdString();
}

// Cut at the character cap, or nothing when the page took longer to read than
// the reader may take: bounded either way.
void expectBounded(const QString &text)
{
    EXPECT_LE(text.size(), VisionOCRService::maxTextLayerCharacters);
}

QList<Input> hostileInputs()
{
    return {
        {"10,000 pages, each with its own text",
         [](const QDir &d) { return write(d, QStringLiteral("many-pages.pdf"), manyPagePdf(10'000)); },
         [](const QString &text) {
             EXPECT_TRUE(text.contains(QStringLiteral("PAGE 1 TOTAL")));
             EXPECT_TRUE(
                 text.contains(QStringLiteral("PAGE %1 TOTAL").arg(VisionOCRService::maxTextLayerPages)));
             EXPECT_FALSE(
                 text.contains(QStringLiteral("PAGE %1 TOTAL").arg(VisionOCRService::maxTextLayerPages + 1)));
         }},
        {"3,000 pages sharing one compressed content stream",
         [](const QDir &d) {
             return write(d, QStringLiteral("shared-stream.pdf"),
                          sharedStreamPdf(3000, textContent(1 << 20), true));
         },
         expectBounded},
        {"5 MB text layer on one page",
         [](const QDir &d) {
             return write(d, QStringLiteral("big-layer.pdf"),
                          sharedStreamPdf(1, textContent(5 << 20), false));
         },
         expectBounded},
        {"14,400 pt page without text",
         [](const QDir &d) {
             return write(d, QStringLiteral("huge-page.pdf"), sharedStreamPdf(1, "", false, 14'400));
         },
         expectEmpty},
        {"PNG claiming 100,000 x 100,000 pixels",
         [](const QDir &d) { return write(d, QStringLiteral("claims.png"), pngClaiming(100'000, 100'000)); },
         expectEmpty},
        {"4000 x 4000 noise",
         [](const QDir &d) {
             QImage noise(4000, 4000, QImage::Format_Grayscale8);
             QRandomGenerator random(7);
             for (int y = 0; y < noise.height(); ++y)
                 random.fillRange(reinterpret_cast<quint32 *>(noise.scanLine(y)), noise.bytesPerLine() / 4);
             const QString p = d.filePath(QStringLiteral("noise.png"));
             return noise.save(p) ? p : QString();
         },
         [](const QString &) {}, nullptr, true},
        {"truncated JPEG",
         [](const QDir &d) {
             QByteArray jpeg;
             QBuffer buffer(&jpeg);
             buffer.open(QIODevice::WriteOnly);
             paintReceipt(sampleReceipt()).save(&buffer, "JPG", 90);
             return write(d, QStringLiteral("cut.jpg"), jpeg.left(jpeg.size() / 3));
         },
         [](const QString &) {}},
        {"truncated HEIC",
         [](const QDir &d) {
             const QString whole = d.filePath(QStringLiteral("whole.heic"));
             QByteArray bytes = QByteArray("\0\0\0\x18"
                                           "ftypheic\0\0\0\0mif1heic",
                                           24) +
                                QByteArray(500, '\x07');
             if (writeHeic(whole, paintReceipt(sampleReceipt()))) {
                 QFile f(whole);
                 f.open(QIODevice::ReadOnly);
                 bytes = f.readAll();
                 bytes.truncate(bytes.size() / 2);
             }
             return write(d, QStringLiteral("cut.heic"), bytes);
         },
         expectEmpty},
        {"empty file", [](const QDir &d) { return write(d, QStringLiteral("empty.pdf"), {}); }, expectEmpty,
         "is empty"},
        {"directory named like a PDF",
         [](const QDir &d) {
             d.mkpath(QStringLiteral("folder.pdf"));
             return d.filePath(QStringLiteral("folder.pdf"));
         },
         expectEmpty, "is a folder"},
        {"FIFO",
         [](const QDir &d) {
             const QString p = d.filePath(QStringLiteral("pipe.png"));
             return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0 ? p : QString();
         },
         expectEmpty, "is a pipe"},
        {"symlink to /dev/zero",
         [](const QDir &d) {
             const QString p = d.filePath(QStringLiteral("zero.pdf"));
             return QFile::link(QStringLiteral("/dev/zero"), p) ? p : QString();
         },
         expectEmpty, "is a device"},
        {"text with a PDF extension",
         [](const QDir &d) { return write(d, QStringLiteral("notes.pdf"), "TOTAL 1.00\n"); }, expectEmpty,
         "not an image or PDF"},
    };
}

// A test name from a row's description: letters and digits, words joined by
// underscores.
std::string testName(const char *description)
{
    std::string out;
    for (const char *c = description; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c)))
            out += *c;
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    while (!out.empty() && out.back() == '_')
        out.pop_back();
    return out;
}

} // namespace

// The parent: runs one row of the table in a child under the memory cap and
// reports what the child said. One row a child, so the rows run side by side
// under the test runner.
class HostileInputs : public ::testing::TestWithParam<int> {};

TEST_P(HostileInputs, EndsInItsBoundsUnderAMemoryCap)
{
    if (qEnvironmentVariableIsSet(childVariable))
        GTEST_SKIP() << "this is the child";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childVariable), QString::number(GetParam()));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=HostileInputsChild.*")});
    ASSERT_TRUE(child.waitForStarted());
    // Just inside the test's own limit (a long test's, tests/CMakeLists.txt):
    // the child's bounds are its own clock's, never this wait.
    ASSERT_TRUE(child.waitForFinished(700'000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, HostileInputs, ::testing::Range(0, int(hostileInputs().size())),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return testName(hostileInputs().at(info.param).name);
                         });

TEST(HostileInputsChild, TheRowEndsInItsBoundsAndTheSlotIsFreeAfterwards)
{
    bool isChild = false;
    const int row = qEnvironmentVariableIntValue(childVariable, &isChild);
    if (!isChild)
        GTEST_SKIP() << "runs as the child of HostileInputs.EndsInItsBoundsUnderAMemoryCap";
    const QList<Input> inputs = hostileInputs();
    ASSERT_TRUE(row >= 0 && row < inputs.size());
    const Input &input = inputs.at(row);
    ASSERT_TRUE(ReaderWorker::limitAddressSpace(childMemoryBytes));
    ManualClock clock;
    Clock::setShared(&clock);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    VisionOCRService service;

    SCOPED_TRACE(input.name);
    const QString path = input.make(QDir(dir.path()));
    ASSERT_FALSE(path.isEmpty());
    const BoundedFile::Result checked = BoundedFile::check(path, BoundedFile::Kind::Receipt);
    if (input.refusal) {
        EXPECT_TRUE(checked.message.contains(QString::fromLatin1(input.refusal)))
            << checked.message.toStdString();
    }

    QElapsedTimer elapsed;
    elapsed.start();
    auto reading = startTask(service.recognizeText(QUrl::fromLocalFile(path), QStringLiteral("US")));
    if (input.timesOut) {
        // The recognition has the permit and its timer is running.
        ASSERT_TRUE(spinUntil([&] { return clock.pendingCount() > 0 || reading->done; }, 120'000));
        clock.advance(VisionOCRService::recognitionTimeout);
    }
    // The file steps are bounded on the real clock: parsing, drawing and
    // decoding each end by their own limit.
    const int boundMs = int(VisionOCRService::maxRecognizedPages + 2) *
                        int(VisionOCRService::fileStepTimeout.count() + 15'000);
    ASSERT_TRUE(spinUntil([&] { return reading->done; }, boundMs));
    EXPECT_FALSE(reading->error);
    input.check(reading->value.value_or(QString()));
    EXPECT_EQ(VisionOCRService::semaphore().available(), 1);
    EXPECT_EQ(VisionOCRService::semaphore().waiterCount(), 0);
    std::printf("%-55s %6lld ms\n", input.name, qint64(elapsed.elapsed()));
    std::fflush(stdout);

    // The next, ordinary receipt reads.
    const QString normal = dir.filePath(QStringLiteral("normal.png"));
    ASSERT_TRUE(paintReceipt(sampleReceipt()).save(normal));
    auto next = startTask(service.recognizeText(QUrl::fromLocalFile(normal), QStringLiteral("US")));
    ASSERT_TRUE(spinUntil([&] { return next->done; }, 120'000));
    for (const ReceiptRow &receiptRow : sampleReceipt())
        EXPECT_TRUE(hasRow(next->value.value_or(QString()), receiptRow)) << receiptRow.label.toStdString();
    Clock::setShared(nullptr);
}
