#pragma once

#include "common/FakeCameraSource.h"
#include "kestova/screens/common/ScreenContext.h"
#include "kestova/services/Clock.h"

#include <QList>
#include <QPageSize>
#include <QPointer>
#include <QPrinter>
#include <QUrl>

#include <memory>
#include <optional>

namespace kestova::test {

// The desktop of a test: every panel answers at once with what the test put
// in, every request is recorded, and time is a manual clock.
class FakeScreenContext final : public ScreenContext {
public:
    void chooseFile(QWidget *, const FileRequest &request, FileChoice done) override
    {
        requests.append(request);
        done(pickedFile);
    }
    void chooseFiles(QWidget *, const FileRequest &request, FilesChoice done) override
    {
        requests.append(request);
        done(pickedFiles);
    }
    void chooseSaveFile(QWidget *, const FileRequest &request, FileChoice done) override
    {
        requests.append(request);
        done(savePath);
    }
    void chooseFolder(QWidget *, const FileRequest &request, FileChoice done) override
    {
        requests.append(request);
        done(pickedFolder);
    }
    bool openUrl(const QUrl &url) override
    {
        openedUrls.append(url);
        return urlsOpen;
    }
    // Prints to `printToPdf` when set; a cancelled panel otherwise.
    void choosePrinter(QWidget *, const QString &, PrinterChoice done) override
    {
        ++printPanels;
        if (!printToPdf) {
            done(nullptr);
            return;
        }
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(*printToPdf);
        if (printPageSize)
            printer.setPageSize(*printPageSize);
        done(&printer);
    }
    QString printUnavailableReason() override { return printUnavailable; }
    Clock &clock() override { return manualClock; }
    // A fake camera the test drives through lastCamera.
    std::unique_ptr<CameraSource> openCamera(bool preferFrontCamera) override
    {
        cameraRequests.append(preferFrontCamera);
        auto camera = std::make_unique<FakeCameraSource>(cameraPresent);
        lastCamera = camera.get();
        return camera;
    }

    // Answers.
    std::optional<QString> pickedFile;
    QStringList pickedFiles;
    std::optional<QString> savePath;
    std::optional<QString> pickedFolder;
    std::optional<QString> printToPdf;
    // The paper picked in the print panel; the printer's default otherwise.
    std::optional<QPageSize> printPageSize;
    // Why there is no print panel; empty: there is one.
    QString printUnavailable;
    bool urlsOpen = true;
    bool cameraPresent = true;

    // What was asked.
    QList<FileRequest> requests;
    QList<QUrl> openedUrls;
    int printPanels = 0;
    QList<bool> cameraRequests;
    QPointer<FakeCameraSource> lastCamera;

    ManualClock manualClock;
};

} // namespace kestova::test
