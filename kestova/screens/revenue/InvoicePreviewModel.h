#pragma once

#include "kestova/documents/InvoicePage.h"
#include "kestova/model/Invoice.h"
#include "kestova/screens/common/DocumentPreviewModel.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

namespace kestova {

class DataStore;

// The invoice preview without its widgets: the invoice page (laid out from
// the workspace settings as they are now), the PDF rendered when the sheet
// appears, and the sharing of that one file besides saving and printing it.
//
// The PDF is written as "Invoice-<number>.pdf"; saving, sharing and printing
// use that file and the page it was painted from.
class InvoicePreviewModel : public DocumentPreviewModel {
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

    const Invoice &invoice() const { return m_invoice; }
    const InvoiceBrand &brand() const { return m_brand; }
    // The page at `width` (the on-screen preview follows the settings live).
    DocumentLayout page(qreal width) const override;
    // "Invoice-A-X3K9P2M7Q.pdf"
    QString suggestedFileName() const override;

    // ---- intents ----
    // "Export PDF" while there is no file: renders again.
    void prepareExport();
    // "Email…": the mail app with the PDF attached.
    void emailPdf();
    // "Open in PDF viewer": the desktop's viewer for the PDF.
    void openPdf();

    // The default mail starter: xdg-email with the file attached, run
    // without a shell.
    static bool startXdgEmail(const QString &path);

private:
    void refreshBrand();

    ScreenContext &m_context;
    Invoice m_invoice;
    // What its amounts are in (a receipt's invoice: the receipt's currency).
    std::optional<QString> m_currency;
    QColor m_brandColor;
    Checks m_checks;
    InvoiceBrand m_brand;
};

} // namespace kestova
