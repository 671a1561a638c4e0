#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QPagedPaintDevice;
class QWidget;

namespace kestova {

class CameraSource;
class Clock;

// What a screen asks of the desktop, in one place: file panels, opening files
// and links, printing, the camera and time. Screens take it by reference; the application
// passes the system one, tests pass a double that answers at once. Panels are
// opened with open(), never exec(), and answer through a callback.
class ScreenContext {
public:
    // What an open or save panel offers.
    struct FileRequest {
        QString title;
        // Name filters as the panel shows them ("Backups (*.qlx)"); empty
        // offers every file.
        QStringList filters;
        // Folder to start in, or the suggested file name of a save panel.
        QString suggestedPath;
    };
    // The chosen path, or none when the panel was cancelled.
    using FileChoice = std::function<void(std::optional<QString> path)>;
    using FilesChoice = std::function<void(QStringList paths)>;
    // A printer set up by the user, or null when the print panel was cancelled.
    // Valid only during the call.
    using PrinterChoice = std::function<void(QPagedPaintDevice *printer)>;

    virtual ~ScreenContext() = default;

    // One existing file of any type.
    virtual void chooseFile(QWidget *parent, const FileRequest &request, FileChoice done) = 0;
    // Several existing files; an empty list when cancelled.
    virtual void chooseFiles(QWidget *parent, const FileRequest &request, FilesChoice done) = 0;
    // Where to write a new file.
    virtual void chooseSaveFile(QWidget *parent, const FileRequest &request, FileChoice done) = 0;
    // One existing folder (the desktop's folder panel unless overridden).
    virtual void chooseFolder(QWidget *parent, const FileRequest &request, FileChoice done);
    // Opens a file or a link with the desktop's handler; false when none took it.
    virtual bool openUrl(const QUrl &url) = 0;
    // The print panel; `done` prints on the chosen printer.
    virtual void choosePrinter(QWidget *parent, const QString &title, PrinterChoice done) = 0;
    // Why there is no print panel here ("kestova-print.so is not
    // installed"); empty when printing is possible (the default).
    virtual QString printUnavailableReason();
    // "Now" and every delay.
    virtual Clock &clock() = 0;
    // The camera for a CameraCaptureSheet: one at the front of the device for
    // a profile photo, at the back for a receipt, else the default one. It
    // reports no device when the computer has none.
    virtual std::unique_ptr<CameraSource> openCamera(bool preferFrontCamera);

    // The desktop's panels, its link handler, the print panel and the shared
    // clock. Lives as long as the application.
    static ScreenContext &system();
};

} // namespace kestova
