#pragma once

#include "kestova/documents/ReportDocument.h"
#include "kestova/metrics/ReportFigures.h"
#include "kestova/screens/common/ScreenContext.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QPrinter;

namespace kestova {

class Clock;
class DataStore;

// The reports sheet without its widgets: the period shown, its figures
// (recomputed once per change of the ledger parts they read), the PDF
// rendered last, and the save and print flows. Never changes the ledger.
//
// The PDF is painted off the GUI thread from a snapshot of the figures; Save
// and Print use the file and the snapshot of the last render, even when the
// ledger changed since (the preview follows the ledger live).
class ReportsModel : public QObject {
    Q_OBJECT
public:
    static inline const QString renderFailedMessage = QStringLiteral("Could not render report.");
    static inline const QString saveFailedMessage = QStringLiteral("Could not save to that location.");
    static inline const QString savedMessage = QStringLiteral("Report saved.");
    static inline const QString savePanelMessage = QStringLiteral("Choose where to save the PDF report");
    static inline const QString paperTooSmallMessage =
        QStringLiteral("The paper is too small for the report.");
    static inline const QString printFailedMessage = QStringLiteral("Could not print the report.");
    // The colour the shell brands the report with.
    static inline const QColor defaultBrand = QColor(0x2a, 0x4d, 0x74);

    // What the figures and the PDF of one render were made from.
    struct Snapshot {
        ReportFigures figures;
        ReportBrand brand;
    };

    // Seams with working defaults; tests replace one member.
    struct Checks {
        // The private folder the PDFs are written to; none when it cannot be made.
        std::function<std::optional<QString>()> exportFolder;
    };

    ReportsModel(DataStore &store, Clock &clock, QColor brand = defaultBrand, Checks checks = {},
                 QObject *parent = nullptr);

    DataStore &store() const { return m_store; }

    ReportPeriod period() const { return m_period; }
    const ReportFigures &figures() const { return m_figures; }
    const ReportBrand &brand() const { return m_brand; }
    // The segment titles in picker order: "August 2025", "This Quarter", "Year to Date".
    QStringList segmentTitles() const;
    // The PDF rendered last; none before the first render or after a failed one.
    const std::optional<QString> &exportPath() const { return m_exportPath; }
    bool printAvailable() const { return m_exportPath.has_value(); }
    bool isRendering() const { return m_rendering > 0; }
    // "Report-This-Month-2025-08-14.pdf", from the period and today.
    QString suggestedFileName() const;

    // ---- intents ----
    // The sheet appeared: renders the PDF once.
    void appear();
    // Shows another period and renders its PDF; the shown one changes nothing.
    void setPeriod(ReportPeriod period);
    // The arrow keys: the period before or after, stopping at the ends.
    void selectPrevious();
    void selectNext();
    // Save as PDF: renders first when there is no file, then asks for a
    // destination (saveFileRequested).
    void save();
    // The destination the panel gave; none when it was cancelled.
    void saveTo(const std::optional<QString> &destination);
    // Print: asks for the print panel (printRequested) when a file is rendered.
    void print();
    // Prints the last render on the printer the panel set up; null when cancelled.
    void printOn(QPrinter *printer);
    // The sheet closed: the store's sheet slot is emptied.
    void close();

signals:
    void changed();
    // A render finished; `ok` tells whether the file was written.
    void rendered(bool ok);
    void saveFileRequested(const kestova::ScreenContext::FileRequest &request);
    void printRequested();

private:
    void refresh();
    QString todayKey() const;
    void render();
    void requestSavePanel();
    QCoro::Task<> renderTask(int generation, Snapshot snapshot, QString fileName);
    void finishRender(int generation, const Snapshot &snapshot, const std::optional<QString> &path);

    DataStore &m_store;
    Clock &m_clock;
    QColor m_brandColor;
    Checks m_checks;

    ReportPeriod m_period = ReportPeriod::month;
    ReportFigures m_figures;
    ReportBrand m_brand;
    QByteArray m_logoData; // what m_brand.logo was decoded from
    bool m_logoDecoded = false;

    std::optional<QString> m_exportPath;
    std::optional<Snapshot> m_rendered;
    int m_generation = 0;
    int m_rendering = 0;
    bool m_saveAfterRender = false;
};

} // namespace kestova
