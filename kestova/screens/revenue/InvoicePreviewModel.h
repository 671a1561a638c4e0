#pragma once

#include "kestova/documents/DocumentLayout.h"
#include "kestova/documents/InvoicePage.h"
#include "kestova/model/Invoice.h"
#include "kestova/screens/common/ScreenContext.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QPrinter;

namespace kestova {

class DataStore;

// The invoice preview without its widgets: the invoice page (laid out from
// the workspace settings as they are now), the PDF rendered when the sheet
// appears, and the save, share and print flows over that one file. Never
// changes the ledger.
//
// The PDF is written off the GUI thread into our private export folder as
// "Invoice-<number>.pdf"; saving, sharing and printing use that file and the
// page it was painted from.
class InvoicePreviewModel : public QObject {
    Q_OBJECT
public:
    static inline const QString renderFailedMessage = QStringLiteral("Could not render the invoice PDF.");
    static inline const QString saveFailedMessage = QStringLiteral("Could not save to that location.");
    static inline const QString savedMessage = QStringLiteral("Invoice saved.");
    static inline const QString savePanelMessage = QStringLiteral("Choose where to save the invoice PDF");
    static inline const QString mailFailedMessage = QStringLiteral("Could not open the mail app.");
    static inline const QString viewerFailedMessage = QStringLiteral("Could not open the PDF viewer.");
    static inline const QString paperTooSmallMessage =
        QStringLiteral("The paper is too small for the invoice.");
    static inline const QString printFailedMessage = QStringLiteral("Could not print the invoice.");
    // The colour the shell brands every invoice page with.
    static inline const QColor defaultBrand = QColor(0x2a, 0x4d, 0x74);

    // Seams with working defaults; tests replace one member.
    struct Checks {
        // The private folder the PDF is written to; none when it cannot be made.
        std::function<std::optional<QString>()> exportFolder;
        // Starts the desktop's mail app with the file attached; false when it
        // could not be started.
        std::function<bool(const QString &path)> startMail;
    };

    InvoicePreviewModel(DataStore &store, ScreenContext &context, Invoice invoice,
                        QColor brand = defaultBrand, Checks checks = {}, QObject *parent = nullptr);

    DataStore &store() const { return m_store; }
    const Invoice &invoice() const { return m_invoice; }
    const InvoiceBrand &brand() const { return m_brand; }
    // The page at `width` (the on-screen preview follows the settings live).
    DocumentLayout page(qreal width) const;
    // "Invoice-A-X3K9P2M7Q.pdf"
    QString fileName() const;
    // The PDF rendered; none before the first render or after a failed one.
    const std::optional<QString> &exportPath() const { return m_exportPath; }
    bool printAvailable() const { return m_exportPath.has_value(); }
    bool isRendering() const { return m_rendering; }

    // ---- intents ----
    // The sheet appeared: renders the PDF once.
    void appear();
    // "Export PDF" while there is no file: renders again.
    void prepareExport();
    // "Email…": the mail app with the PDF attached.
    void emailPdf();
    // "Open in PDF viewer": the desktop's viewer for the PDF.
    void openPdf();
    // "Save to…": renders first when there is no file, then asks for a
    // destination (saveFileRequested).
    void save();
    // The destination the panel gave; none when it was cancelled.
    void saveTo(const std::optional<QString> &destination);
    // The print button: asks for the print panel (printRequested).
    void print();
    // Prints the rendered page on the printer the panel set up; null when cancelled.
    void printOn(QPrinter *printer);
    // The close button, Escape: the store's sheet slot is emptied.
    void close();

    // The default mail starter: xdg-email with the file attached, run
    // without a shell.
    static bool startXdgEmail(const QString &path);

signals:
    void changed();
    // A render finished; `ok` tells whether the file was written.
    void rendered(bool ok);
    void saveFileRequested(const kestova::ScreenContext::FileRequest &request);
    void printRequested();

private:
    void refreshBrand();
    void render();
    void requestSavePanel();
    QCoro::Task<> renderTask(DocumentLayout page, QString fileName);
    void finishRender(const DocumentLayout &page, const std::optional<QString> &path);

    DataStore &m_store;
    ScreenContext &m_context;
    Invoice m_invoice;
    QColor m_brandColor;
    Checks m_checks;
    InvoiceBrand m_brand;

    std::optional<QString> m_exportPath;
    std::optional<DocumentLayout> m_rendered;
    bool m_rendering = false;
    bool m_saveAfterRender = false;
};

} // namespace kestova
