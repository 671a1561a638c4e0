/*
 * Tests the camera capture sheet against a fake camera and, where the machine allows, against the
 * real Qt camera source. The Sheet fixture switches the context's camera on or off and builds the
 * sheet with a callback that collects photos. It keeps a guarded pointer to the camera the context
 * made, then opens the sheet. The tests drive the camera's readiness, deliveries, failures and
 * breakdown. They check the capture button, the message label, the placeholder and the dialog's
 * finished signal, and the placeholder cases also write review screenshots.
 */
#include "kestova/components/CameraCaptureSheet.h"
#include "common/FakeCameraSource.h"
#include "common/FakeScreenContext.h"
#include "common/ReviewScreenshot.h"
#include "common/TestSupport.h"
#include "kestova/components/QtCameraSource.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace kestova::test {
namespace {

QImage photo()
{
    // Any non-null image will do; its 64×48 size is checked after handover to show the photo
    // arrives unchanged.
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return image;
}

struct Sheet {
    explicit Sheet(FakeScreenContext &context, bool device = true)
    {
        context.cameraPresent = device;
        sheet =
            std::make_unique<CameraCaptureSheet>(context.openCamera(false), QStringLiteral("Scan Receipt"),
                                                 [this](const QImage &image) { photos.append(image); });
        // lastCamera is read right after openCamera, so it is the camera this sheet was given.
        camera = context.lastCamera;
        sheet->open();
    }
    std::unique_ptr<CameraCaptureSheet> sheet;
    // QPointer goes null if the sheet destroys its camera, so later checks on it can detect that.
    QPointer<FakeCameraSource> camera;
    QList<QImage> photos;
};

TEST(CameraCaptureSheetTest, OneCaptureHandsOverOnePhotoAndCloses)
{
    FakeScreenContext context;
    Sheet s(context);
    ASSERT_TRUE(s.camera);
    // Exactly one camera request, made with false, is expected.
    EXPECT_EQ(context.cameraRequests, QList<bool>{false});
    EXPECT_EQ(s.camera->starts, 1);
    EXPECT_FALSE(s.sheet->showsPlaceholder());
    EXPECT_FALSE(s.sheet->captureButton()->isEnabled()) << "no photo before the camera is ready";

    s.camera->becomeReady();
    ASSERT_TRUE(s.sheet->captureButton()->isEnabled());
    QSignalSpy finished(s.sheet.get(), &QDialog::finished);
    s.sheet->captureButton()->click();
    EXPECT_FALSE(s.sheet->captureButton()->isEnabled()) << "off until the photo arrives";
    // A second click while the photo is pending must not start a second capture.
    s.sheet->captureButton()->click();
    EXPECT_EQ(s.camera->captures, 1);

    // Even a camera that delivers twice hands over one photo.
    s.camera->deliver(photo());
    // The second delivery comes after the sheet has closed and must not reach the callback.
    s.camera->deliver(photo());
    ASSERT_EQ(s.photos.size(), 1);
    EXPECT_EQ(s.photos[0].size(), QSize(64, 48));
    ASSERT_EQ(finished.count(), 1);
    // The first argument of the first finished signal is the dialog's result code.
    EXPECT_EQ(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
}

TEST(CameraCaptureSheetTest, FailedPhotoKeepsTheSheetOpenToTryAgain)
{
    FakeScreenContext context;
    Sheet s(context);
    s.camera->becomeReady();
    QSignalSpy finished(s.sheet.get(), &QDialog::finished);
    s.sheet->captureButton()->click();
    // A failed photo shows the failure text and enables capture again without closing the sheet.
    s.camera->failPhoto();
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(s.sheet->messageLabel()->isVisibleTo(s.sheet.get()));
    EXPECT_EQ(s.sheet->messageLabel()->text(), CameraCaptureSheet::captureFailedText);
    ASSERT_TRUE(s.sheet->captureButton()->isEnabled());

    s.sheet->captureButton()->click();
    // Clicking again hides the earlier failure message.
    EXPECT_FALSE(s.sheet->messageLabel()->isVisibleTo(s.sheet.get()));
    s.camera->deliver(photo());
    EXPECT_EQ(s.photos.size(), 1);
    EXPECT_EQ(finished.count(), 1);

    // A camera that breaks down shows the placeholder; closing still works.
    Sheet broken(context);
    broken.camera->becomeReady();
    broken.camera->breakDown();
    EXPECT_TRUE(broken.sheet->showsPlaceholder());
    EXPECT_FALSE(broken.sheet->captureButton()->isEnabled());
    QSignalSpy closed(broken.sheet.get(), &QDialog::finished);
    // Escape closes the dialog, which still emits finished exactly once.
    QTest::keyClick(broken.sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(broken.photos.isEmpty());
}

TEST(CameraCaptureSheetTest, WithoutACameraThePlaceholderExplains)
{
    FakeScreenContext context;
    Sheet s(context, false);
    EXPECT_TRUE(s.sheet->showsPlaceholder());
    // With no device present, the camera is never started.
    EXPECT_EQ(s.camera->starts, 0);
    auto *title = s.sheet->findChild<QLabel *>(QStringLiteral("noCameraTitle"));
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->isVisibleTo(s.sheet.get()));
    EXPECT_EQ(title->text(), "No Camera Available");
    EXPECT_EQ(s.sheet->findChild<QLabel *>(QStringLiteral("noCameraText"))->text(),
              "Connect a webcam to this computer to take a photo.");
    // The names carry sizes, but no size is passed, so both pictures use the sheet's own size.
    writeReviewScreenshot(s.sheet.get(), QStringLiteral("camera-no-device-1280x860"));
    writeReviewScreenshot(s.sheet.get(), QStringLiteral("camera-no-device-1024x700"));
    s.sheet->closeButton()->click();
    EXPECT_FALSE(s.sheet->isVisible());

    // The real camera on a machine without one.
    auto camera = std::make_unique<QtCameraSource>(true);
    // The rest needs a machine without a camera, so finding one skips the test.
    if (camera->hasDevice())
        GTEST_SKIP() << "this machine has a camera";
    CameraCaptureSheet real(std::move(camera), QStringLiteral("Take Profile Photo"),
                            [](const QImage &) { ADD_FAILURE() << "no photo without a camera"; });
    real.open();
    EXPECT_TRUE(real.showsPlaceholder());
    EXPECT_FALSE(real.captureButton()->isEnabled());
    EXPECT_EQ(real.findChild<QLabel *>(QStringLiteral("noCameraText"))->text(),
              "Connect a webcam to this computer to take a photo.");
}

// Qt Multimedia lives in the camera module: without it the sheet still
// opens, and says why there is no camera.
TEST(CameraCaptureSheetTest, WithoutTheCameraModuleThePlaceholderSaysWhy)
{
    QTemporaryDir noModules;
    // An empty module folder leaves the camera module unloadable for this scope only.
    ScopedEnvironment nowhere("KESTOVA_MODULE_DIR", noModules.path().toUtf8());
    auto camera = std::make_unique<QtCameraSource>(false);
    EXPECT_FALSE(camera->hasDevice());
    // Capture is refused when the module is missing.
    EXPECT_FALSE(camera->capture());
    CameraCaptureSheet sheet(std::move(camera), QStringLiteral("Scan Receipt"),
                             [](const QImage &) { ADD_FAILURE() << "no photo without the module"; });
    sheet.open();
    EXPECT_TRUE(sheet.showsPlaceholder());
    EXPECT_FALSE(sheet.captureButton()->isEnabled());
    EXPECT_EQ(sheet.findChild<QLabel *>(QStringLiteral("noCameraTitle"))->text(), "No Camera Available");
    EXPECT_EQ(sheet.findChild<QLabel *>(QStringLiteral("noCameraText"))->text(),
              "The camera is unavailable: kestova-camera.so is not installed.");
    writeReviewScreenshot(&sheet, QStringLiteral("camera-no-module-1280x860"));
}

} // namespace
} // namespace kestova::test
