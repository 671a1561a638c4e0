#pragma once

#include "kestova/documents/DocumentLayout.h"
#include "kestova/metrics/ReportFigures.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

namespace kestova {

struct AppSettings;

// What the report's header shows of the workspace, copied out of the settings
// with the logo already decoded, so the report can be laid out and painted on
// any thread.
struct ReportBrand {
    QString company;
    QString logoName;
    QString address;
    QString phone;
    QString email;
    QString reportFont = QStringLiteral("System"); // a family, or "System"
    double reportFontSize = 18;
    QImage logo; // null without a logo or when the stored one does not decode
    QColor color = QColor(0x2a, 0x4d, 0x74);

    static ReportBrand fromSettings(const AppSettings &settings, const QColor &brandColor);
    // Decodes a stored logo within bounds (size of the data and of the picture,
    // scaled down to what a 56-point line can use); null when it does not read.
    static QImage decodeLogo(const QByteArray &bytes);

    bool operator==(const ReportBrand &) const = default;
};

// The one-page financial report: header with the brand, Profit & Loss, the
// six-month cash-flow bars, expenses by category, the tax summary, the
// period's invoices and the footer, laid out as rows at a page width. The
// sheet's preview, the PDF and the printed sheets paint this same layout.
class ReportDocument {
public:
    static constexpr qreal pdfPageWidth = 720; // the PDF page; its column is 648
    static constexpr qreal pageInset = 36;
    static constexpr qreal chartHeight = 96;
    static constexpr qreal nameCellWidth = 130;
    static constexpr qreal amountCellWidth = 72;
    static constexpr qreal shareCellWidth = 32;
    static constexpr qreal cellSpacing = 10;

    static DocumentLayout layout(const ReportFigures &figures, const ReportBrand &brand,
                                 qreal pageWidth = pdfPageWidth);

    // ---- rules, public for the tests ----
    // "29%": the truncated share of the period's expenses.
    static QString shareText(double amount, const ReportFigures &figures);
    // The category bar: scaled to the largest category, never under 4 points.
    static qreal categoryBarWidth(double amount, double top, qreal cellWidth);
    static qreal categoryCellWidth(qreal columnWidth);
    // The revenue and expense bars of each month on a canvas of `width` × 96.
    struct CashFlowBars {
        QRectF revenue;
        QRectF expense;
    };
    static QList<CashFlowBars> cashFlowBars(const QList<ReportFigures::CashFlowRow> &rows, qreal width);
};

} // namespace kestova
