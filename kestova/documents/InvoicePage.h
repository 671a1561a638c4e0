#pragma once

#include "kestova/documents/DocumentLayout.h"
#include "kestova/documents/ReportDocument.h"
#include "kestova/model/Invoice.h"

#include <QColor>
#include <QString>

#include <optional>

namespace kestova {

struct AppSettings;

// What the invoice page shows of the workspace: the report's brand with the
// invoice font, and whether a logo was stored at all (a stored logo that does
// not decode still hides the company's contact line under a logo name).
struct InvoiceBrand {
    ReportBrand brand;
    bool hasLogoData = false;

    static InvoiceBrand fromSettings(const AppSettings &settings, const QColor &brandColor);

    bool operator==(const InvoiceBrand &) const = default;
};

// The page a client receives: letterhead, title, parties and dates, the line
// items, the totals and the note, laid out as rows at a page width. The
// preview, the one-page PDF and the printed sheets paint this same layout.
// Every figure comes from the invoice's cent arithmetic, so the printed lines
// add up to the printed subtotal.
class InvoicePage {
public:
    static constexpr qreal pdfPageWidth = 512; // its column is 456
    static constexpr qreal pageInset = 28;
    static constexpr qreal qtyCellWidth = 50;
    static constexpr qreal moneyCellWidth = 90;
    static constexpr qreal cellSpacing = 8;
    static constexpr qreal totalsWidth = 280;

    // `currency`: what the amounts are in (a receipt's invoice is in the
    // receipt's currency); none for dollars.
    static DocumentLayout layout(const Invoice &invoice, const InvoiceBrand &brand,
                                 qreal pageWidth = pdfPageWidth,
                                 const std::optional<QString> &currency = std::nullopt);

    // ---- rules, public for the tests ----
    // "$1,234.50": the amount rounded to the cent (halves away from zero),
    // in `currency` when one is given ("£24.83").
    static QString moneyText(double amount, const std::optional<QString> &currency = std::nullopt);
    // "3"; a fractional quantity keeps its decimals ("1.5").
    static QString quantityText(double qty);
    // "8" for a whole rate, "8.25" otherwise (at most six significant digits).
    static QString taxRateText(double rate);
    // Only a positive rate is a tax to show; the total still counts any rate.
    static bool showsTaxRow(double rate) { return rate > 0; }
    // "Invoice-A-X3K9P2M7Q.pdf"; path separators, control characters and a
    // leading dot of the number become "-", so the file stays in its folder
    // and is never hidden.
    static QString fileName(const QString &number);
};

} // namespace kestova
