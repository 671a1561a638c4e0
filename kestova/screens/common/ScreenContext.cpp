/*
 * Implements the desktop side of ScreenContext: file and folder panels built on QFileDialog, link
 * opening through QDesktopServices, a print panel loaded from the print module at call time, the
 * Qt camera and the shared clock. Every panel here is made on the heap, deletes itself on close,
 * hands focus back to the control that had it, and is opened with open(), so each call returns at
 * once. The answer arrives later through the panel's finished() signal. The system instance is a
 * function-local static, made on first use.
 */
#include "kestova/screens/common/ScreenContext.h"

#include "kestova/components/QtCameraSource.h"
#include "kestova/screens/common/PrintPanel.h"
#include "kestova/services/Clock.h"
#include "kestova/services/ModuleLoader.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QPointer>

#include <memory>

namespace kestova {

namespace {

// A panel gives the keyboard back to the control that had it when the panel
// opened: without this, the window it returns to puts it on its first
// control. Connected before the panel's answer is handed on, so that what the
// answer opens may take the keyboard in turn.
void giveFocusBackOnClose(QDialog *panel)
{
    // Held through QPointer, so a control destroyed while the panel is open reads as null rather
    // than dangling.
    const QPointer<QWidget> before = QApplication::focusWidget();
    // There is nothing to restore when no widget had focus, or when the focus is already inside
    // the panel.
    if (!before || before->window() == panel)
        return;
    // The panel is the connection's context, so the connection ends with the panel. Visibility and
    // enablement are checked again at close because either may have changed while the panel was
    // open.
    QObject::connect(panel, &QDialog::finished, panel, [before] {
        if (before && before->isVisible() && before->isEnabled())
            before->setFocus(Qt::OtherFocusReason);
    });
}

// Builds the part shared by the open and save panels. The file mode, the accept mode and the
// answer handler are left to the caller.
QFileDialog *filePanel(QWidget *parent, const ScreenContext::FileRequest &request)
{
    auto *panel = new QFileDialog(parent, request.title);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    if (!request.filters.isEmpty())
        panel->setNameFilters(request.filters);
    if (!request.suggestedPath.isEmpty())
        panel->selectFile(request.suggestedPath);
    return panel;
}

// Opens `panel` for one path; `done` gets it, or none when cancelled.
void openForOneFile(QFileDialog *panel, QFileDialog::FileMode mode, QFileDialog::AcceptMode accept,
                    ScreenContext::FileChoice done)
{
    panel->setFileMode(mode);
    panel->setAcceptMode(accept);
    giveFocusBackOnClose(panel);
    // The callback hears of every close: a cancel, or an accept that selected no path, both answer
    // std::nullopt, and otherwise only the first selected path is passed on.
    QObject::connect(panel, &QFileDialog::finished, panel, [panel, done](int result) {
        const QStringList files = panel->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty())
            done(files.first());
        else
            done(std::nullopt);
    });
    panel->open();
}

} // namespace

void ScreenContext::chooseFolder(QWidget *parent, const FileRequest &request, FileChoice done)
{
    // Builds its own panel rather than using filePanel: name filters do not apply to folders, and
    // the suggested path sets the starting directory instead of preselecting a file.
    auto *panel = new QFileDialog(parent, request.title);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setOption(QFileDialog::ShowDirsOnly);
    if (!request.suggestedPath.isEmpty())
        panel->setDirectory(request.suggestedPath);
    openForOneFile(panel, QFileDialog::Directory, QFileDialog::AcceptOpen, std::move(done));
}

namespace {

class SystemScreenContext final : public ScreenContext {
public:
    void chooseFile(QWidget *parent, const FileRequest &request, FileChoice done) override
    {
        openForOneFile(filePanel(parent, request), QFileDialog::ExistingFile, QFileDialog::AcceptOpen,
                       std::move(done));
    }

    void chooseFiles(QWidget *parent, const FileRequest &request, FilesChoice done) override
    {
        QFileDialog *panel = filePanel(parent, request);
        panel->setFileMode(QFileDialog::ExistingFiles);
        panel->setAcceptMode(QFileDialog::AcceptOpen);
        giveFocusBackOnClose(panel);
        // Cancelling answers an empty list, so `done` always receives a list, whatever the
        // outcome.
        QObject::connect(panel, &QFileDialog::finished, panel, [panel, done](int result) {
            done(result == QDialog::Accepted ? panel->selectedFiles() : QStringList());
        });
        panel->open();
    }

    void chooseSaveFile(QWidget *parent, const FileRequest &request, FileChoice done) override
    {
        openForOneFile(filePanel(parent, request), QFileDialog::AnyFile, QFileDialog::AcceptSave,
                       std::move(done));
    }

    bool openUrl(const QUrl &url) override { return QDesktopServices::openUrl(url); }

    void choosePrinter(QWidget *parent, const QString &title, PrinterChoice done) override
    {
        // The module is resolved on each call rather than at startup. When that fails, the error
        // is logged and `done` gets null at once, before any panel exists.
        const auto make =
            ModuleLoader::resolveAs<MakePrintPanel>(QLatin1String(printModuleName), makePrintPanelSymbol);
        if (!make) {
            qWarning("Printing is unavailable: %s.", qPrintable(make.error));
            done(nullptr);
            return;
        }
        // The printer lives as long as the panel, past its finished() handler.
        QPagedPaintDevice *printer = nullptr;
        // The factory fills `printer`. The lambda below copies that pointer, so it names the
        // printer the panel owns.
        QDialog *panel = make.function(parent, &printer);
        panel->setAttribute(Qt::WA_DeleteOnClose);
        panel->setWindowTitle(title);
        giveFocusBackOnClose(panel);
        QObject::connect(panel, &QDialog::finished, panel, [printer, done](int result) {
            // A cancelled panel answers null. The printer goes with the panel, so `done` has to
            // print within this call.
            done(result == QDialog::Accepted ? printer : nullptr);
        });
        panel->open();
    }

    QString printUnavailableReason() override
    {
        // Resolves the module again and returns only the error text, which the header describes as
        // empty when printing is possible.
        return ModuleLoader::resolve(QLatin1String(printModuleName), makePrintPanelSymbol).error;
    }

    Clock &clock() override { return Clock::shared(); }
};

} // namespace

QString ScreenContext::printUnavailableReason()
{
    // The base default, used by contexts that do not override it, reports printing as possible.
    return {};
}

std::unique_ptr<CameraSource> ScreenContext::openCamera(bool preferFrontCamera)
{
    // Contexts that do not override this get the Qt camera, with the front or back preference
    // passed through.
    return std::make_unique<QtCameraSource>(preferFrontCamera);
}

ScreenContext &ScreenContext::system()
{
    static SystemScreenContext context;
    return context;
}

} // namespace kestova
