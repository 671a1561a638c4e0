// The application holds no recognition engine and no HEIC decoder: files are
// decoded and text recognised in the reader process alone. Without the reader
// program nothing is read in the application's own process, and the reason
// says so; a HEIC picture the application shows comes from the reader in
// colour.
#include "kestova/ocr/ReaderProcess.h"
#include "kestova/ocr/VisionOCRService.h"

#include "OcrFixtures.h"
#include "common/TestSupport.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kestova;
using namespace kestova::test;

namespace {

template <typename T> T awaitReaderOnly(QCoro::Task<T> task)
{
    auto pending = startTask(std::move(task));
    EXPECT_TRUE(spinUntil([&] { return pending->done; }, 120'000));
    return pending->value.value_or(T{});
}

} // namespace

TEST(ReaderOnly, WithoutTheReaderProgramNothingIsReadAndTheReasonSaysSo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage receipt = paintReceipt(sampleReceipt());
    const QString jpg = dir.filePath(QStringLiteral("receipt.jpg"));
    const QString png = dir.filePath(QStringLiteral("receipt.png"));
    const QString pdf = dir.filePath(QStringLiteral("layer.pdf"));
    const QString heic = dir.filePath(QStringLiteral("receipt.heic"));
    ASSERT_TRUE(receipt.save(jpg, "JPG", 90));
    ASSERT_TRUE(receipt.save(png));
    ASSERT_TRUE(writeTextPdf(pdf, sampleReceipt()));
    const bool haveHeic = writeHeic(heic, receipt);

    ReaderProcess::setExecutable(QString());
    VisionOCRService::setRecognizer(nullptr);
    const auto restore = qScopeGuard([] { ReaderProcess::setExecutable(std::nullopt); });

    EXPECT_EQ(
        ReaderProcess::run({{{QStringLiteral("job"), QStringLiteral("pdf")}}, {}}, std::chrono::seconds(5))
            .status,
        ReaderProcess::Status::Unavailable);

    VisionOCRService service;
    // A receipt file of every kind: no text, and why.
    for (const QString &file : {jpg, pdf}) {
        SCOPED_TRACE(file.toStdString());
        const VisionOCRService::FileReading reading =
            awaitReaderOnly(service.readReceiptFile(QUrl::fromLocalFile(file), QStringLiteral("US")));
        EXPECT_TRUE(reading.text.isEmpty()) << reading.text.toStdString();
        EXPECT_EQ(reading.failure, VisionOCRService::readerMissingReason);
    }
    // A camera capture, recognised from its pixels.
    const VisionOCRService::TextWithTokens captured =
        awaitReaderOnly(service.recognizeTextWithTokens(receipt, QStringLiteral("US")));
    EXPECT_TRUE(captured.first.isEmpty()) << captured.first.toStdString();

    // Pictures Qt reads are still shown; a HEIC one needs the reader.
    EXPECT_TRUE(VisionOCRService::decodeImageOrSayWhy(png).image);
    if (haveHeic) {
        const VisionOCRService::Decoding decoded = VisionOCRService::decodeImageOrSayWhy(heic);
        EXPECT_FALSE(decoded.image);
        EXPECT_EQ(decoded.failure, VisionOCRService::readerMissingReason);
    }
}

TEST(ReaderOnly, AHeicPictureComesFromTheReaderAsStoredInColour)
{
    ASSERT_FALSE(ReaderProcess::executable().isEmpty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 40));
    const QString heic = dir.filePath(QStringLiteral("photo.heic"));
    if (!writeHeic(heic, picture))
        GTEST_SKIP() << "heif-enc cannot encode here";

    const VisionOCRService::Decoding decoded = VisionOCRService::decodeImageOrSayWhy(heic);
    ASSERT_TRUE(decoded.image) << decoded.failure.toStdString();
    EXPECT_EQ(decoded.image->size(), picture.size());
    EXPECT_FALSE(decoded.image->isGrayscale());
    const QColor middle = decoded.image->pixelColor(32, 24);
    EXPECT_NEAR(middle.red(), 200, 12);
    EXPECT_NEAR(middle.green(), 30, 12);
    EXPECT_NEAR(middle.blue(), 40, 12);
}
