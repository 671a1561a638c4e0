#pragma once

#include "kestova/documents/ReportDocument.h"
#include "kestova/metrics/ReportFigures.h"
#include "kestova/screens/common/DocumentPreviewModel.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

namespace kestova {

class Clock;
class DataStore;

// The reports sheet without its widgets: the period shown and its figures
// (recomputed once per change of the ledger parts they read). The report is
// rendered when the sheet appears and again for each other period; Save and
// Print use the last render, even when the ledger changed since (the preview
// follows the ledger live).
class ReportsModel : public DocumentPreviewModel {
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

    // Seams with working defaults; tests replace one member.
    struct Checks {
        // The private folder the PDFs are written to; none when it cannot be made.
        std::function<std::optional<QString>()> exportFolder;
    };

    ReportsModel(DataStore &store, Clock &clock, QColor brand = defaultBrand, Checks checks = {},
                 QObject *parent = nullptr);

    ReportPeriod period() const { return m_period; }
    const ReportFigures &figures() const { return m_figures; }
    const ReportBrand &brand() const { return m_brand; }
    // The segment titles in picker order: "August 2025", "This Quarter", "Year to Date".
    QStringList segmentTitles() const;
    // The report of the shown period as the ledger is now.
    DocumentLayout page(qreal width) const override;
    // "Report-This-Month-2025-08-14.pdf", from the period and today.
    QString suggestedFileName() const override;

    // ---- intents ----
    // Shows another period and renders its PDF; the shown one changes nothing.
    void setPeriod(ReportPeriod period);
    // The arrow keys: the period before or after, stopping at the ends.
    void selectPrevious();
    void selectNext();

private:
    void refresh();
    QString todayKey() const;

    Clock &m_clock;
    QColor m_brandColor;

    ReportPeriod m_period = ReportPeriod::month;
    ReportFigures m_figures;
    ReportBrand m_brand;
    QByteArray m_logoData; // what m_brand.logo was decoded from
    bool m_logoDecoded = false;
};

} // namespace kestova
