#pragma once

#include "kestova/documents/DocumentLayout.h"
#include "kestova/screens/common/ScreenContext.h"
#include "kestova/store/AppSheet.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QPagedPaintDevice;

namespace kestova {

class DataStore;

// A one-page document a sheet previews, saves as a PDF and prints, without
// its widgets. Each render lays the page out here, from the document as it
// is then, and writes it on a worker into our private export folder; saving
// copies that file where the user chooses and printing paints the page it
// was written from. So Save and Print give the last render, even when the
// document changed since (the preview follows it live). Never changes the
// ledger.
//
// A document (the report, an invoice) derives from it with its page, its
// file name and its texts.
class DocumentPreviewModel : public QObject {
    Q_OBJECT
public:
    // The document's own texts for what the user is told.
    struct Texts {
        QString renderFailed;
        QString saved;
        QString saveFailed;
        QString savePanel;
        QString paperTooSmall;
        QString printFailed;
    };

    struct Setup {
        qreal pdfWidth = 0;   // the PDF page's width, in points
        AppSheet::Kind sheet; // the store's sheet that shows the document
        Texts texts;
        // A failed render is told only when a save waits for it, unless this
        // is set.
        bool tellsEveryFailedRender = false;
        // The private folder the PDFs are written to; none when it cannot be
        // made. Unset: our export folder.
        std::function<std::optional<QString>()> exportFolder;
    };

    ~DocumentPreviewModel() override;

    DataStore &store() const { return m_store; }

    // The page laid out at `width` from the document as it is now.
    virtual DocumentLayout page(qreal width) const = 0;
    // The name the PDF is written under and the save panel proposes.
    virtual QString suggestedFileName() const = 0;

    // The PDF rendered last; none before the first render, while another
    // one runs, or after a failed one.
    const std::optional<QString> &exportPath() const { return m_exportPath; }
    bool printAvailable() const { return m_exportPath.has_value(); }
    bool isRendering() const { return m_rendering; }

    // ---- intents ----
    // The sheet appeared: renders the PDF once.
    void appear();
    // Save: renders first when there is no file, then asks for a destination
    // (saveFileRequested).
    void save();
    // The destination the panel gave; none when it was cancelled.
    void saveTo(const std::optional<QString> &destination);
    // Print: asks for the print panel (printRequested) when a file is rendered.
    void print();
    // Prints the last render on the printer the panel set up; null when cancelled.
    void printOn(QPagedPaintDevice *printer);
    // There is no print panel here: tells the user `why` in words.
    void printUnavailable(const QString &why);
    static QString printUnavailableMessage(const QString &why);
    // The sheet closed: the store's sheet slot is emptied when it shows this sheet.
    void close();

signals:
    void changed();
    // A render finished; `ok` tells whether the file was written.
    void rendered(bool ok);
    void saveFileRequested(const kestova::ScreenContext::FileRequest &request);
    void printRequested();

protected:
    // `sheet`: the store's sheet that shows the document.
    DocumentPreviewModel(DataStore &store, AppSheet::Kind sheet, Setup setup, QObject *parent);

    // Renders the document as it is now; a render still running is
    // forgotten, and its file is neither saved nor printed.
    void render();

private:
    void requestSavePanel();
    QCoro::Task<> renderTask(int generation, DocumentLayout page, QString fileName);
    void finishRender(int generation, const DocumentLayout &page, const std::optional<QString> &path);

    DataStore &m_store;
    AppSheet::Kind m_sheet;
    Setup m_setup;

    std::optional<QString> m_exportPath;
    std::optional<DocumentLayout> m_rendered; // the page m_exportPath was written from
    int m_generation = 0;
    bool m_rendering = false;
    bool m_saveAfterRender = false;
};

} // namespace kestova
