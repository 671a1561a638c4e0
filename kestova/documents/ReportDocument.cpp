/*
 * Builds the one-page financial report as a DocumentLayout, a list of rows, each with a fixed
 * height, a paint closure and the texts it shows. layout() appends the rows in reading order: the
 * header, a brand band, Profit & Loss, the cash-flow chart, categories (only when there are any),
 * the tax summary, invoices (only when any were issued) and the footer. Each row's height is
 * worked out up front from font line heights plus fixed padding. Its closure paints relative to
 * whatever rect it is given, so the same rows serve any placement on a page or sheet. The public
 * rules (share text, bar widths, cash-flow bars) are used both by the painting closures here and
 * by tests. ReportBrand copies what the header needs out of the settings and decodes the logo
 * within size limits.
 */
#include "kestova/documents/ReportDocument.h"

#include "kestova/documents/BrandColumn.h"
#include "kestova/documents/DocumentDrawing.h"
#include "kestova/metrics/MoneyFormat.h"
#include "kestova/model/AppSettings.h"
#include "kestova/model/LedgerDate.h"
#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Fonts.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestova {

namespace {

// ---- the document's colours ----
QColor reportInk()
{
    return colorFromHex(QStringLiteral("#1a2030"));
}
QColor rowLabel()
{
    return colorFromHex(QStringLiteral("#3a3f4a"));
}
QColor reportMuted()
{
    return colorFromHex(QStringLiteral("#9499a5"));
}
QColor legendText()
{
    return colorFromHex(QStringLiteral("#6a7080"));
}
QColor positive()
{
    return colorFromHex(QStringLiteral("#2d7a52"));
}
QColor negative()
{
    return colorFromHex(QStringLiteral("#c2603f"));
}
QColor rowRule()
{
    return colorFromHex(QStringLiteral("#f2f4f8"));
}
QColor expenseBar()
{
    return colorFromHex(QStringLiteral("#e8a87c"));
}

// Logos are kept at most this many pixels on a side: enough for 56 points
// printed sharply, small enough to copy into every render.
constexpr int maxLogoSide = 1024;
// Logo data over 20 MiB is refused before any decoding is attempted.
constexpr qint64 maxLogoBytes = 20 * 1024 * 1024;
// Checked against the width × height read from the image header, so an oversized picture is
// refused before its pixels are decoded.
constexpr qint64 maxLogoPixels = 40'000'000;
constexpr qreal headerSpacing = 8; // between the brand and the title columns

// ---- building blocks ----

DocumentRow sectionTitle(const QString &title)
{
    QFont font = Fonts::text(10, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    // The title is painted in capitals, and the capitalised text is also what the row reports in
    // its texts.
    const QString shown = title.toUpper();
    const qreal text = DocumentDrawing::lineHeight(font);
    DocumentRow row =
        DocumentDrawing::row(text + 8, [font, shown, text](QPainter &painter, const QRectF &rect) {
            DocumentDrawing::drawText(painter, QRectF(rect.left(), rect.top(), rect.width(), text),
                                      Qt::AlignLeft | Qt::AlignVCenter, font, reportMuted(), shown);
        });
    // Keeps a section title on the same sheet as its first row, so pagination never leaves a title
    // alone at the foot of a sheet.
    row.keepWithNext = true;
    row.texts = {shown};
    return row;
}

// Label on the left and value on the right share one line, with 10 points above and below it and
// one more point for the rule. Example: a 17-point line gives a 37-point row, or 38 with the rule.
DocumentRow reportRow(const QString &label, const QString &value, const QColor &color, bool ruleBelow)
{
    const QFont labelFont = Fonts::text(13.5);
    const QFont valueFont = Fonts::mono(13.5, QFont::DemiBold);
    const qreal text =
        std::max(DocumentDrawing::lineHeight(labelFont), DocumentDrawing::lineHeight(valueFont));
    DocumentRow row = DocumentDrawing::row(10 + text + 10 + (ruleBelow ? 1 : 0), [=](QPainter &painter,
                                                                                     const QRectF &rect) {
        const QRectF line(rect.left(), rect.top() + 10, rect.width(), text);
        DocumentDrawing::drawText(painter, line, Qt::AlignLeft | Qt::AlignVCenter, labelFont, rowLabel(),
                                  label);
        DocumentDrawing::drawText(painter, line, Qt::AlignRight | Qt::AlignVCenter, valueFont, color, value);
        // The rule occupies the row's last point, which is the extra point added to the height.
        if (ruleBelow)
            painter.fillRect(QRectF(rect.left(), rect.bottom() - 1, rect.width(), 1), rowRule());
    });
    row.texts = {label, value};
    return row;
}

// 41 points tall with the 1-point rule at 20, leaving 20 points of space above and below it.
DocumentRow sectionDivider()
{
    return DocumentDrawing::row(41, [](QPainter &painter, const QRectF &rect) {
        painter.fillRect(QRectF(rect.left(), rect.top() + 20, rect.width(), 1),
                         colorFromHex(QStringLiteral("#eef0f4")));
    });
}

// ---- header ----

DocumentRow header(const ReportFigures &figures, const ReportBrand &brand, qreal width)
{
    const QFont titleFont = Fonts::text(24, QFont::ExtraBold);
    const QFont periodFont = Fonts::text(13, QFont::DemiBold);
    const QString title = QStringLiteral("Financial Report");
    const QString period = rawValue(figures.period);
    // The title column is as wide as the wider of the title and the period. The brand column gets
    // the rest of the width less the spacing, but never under 1 point, so a very narrow page still
    // gives BrandColumn a positive width.
    const qreal titleWidth =
        std::max(DocumentDrawing::advance(titleFont, title), DocumentDrawing::advance(periodFont, period));
    const qreal titleHeight =
        DocumentDrawing::lineHeight(titleFont) + 4 + DocumentDrawing::lineHeight(periodFont);

    // The brand column: beside a logo its name, or the company's; the
    // company is a detail line only when the logo's name took its place.
    const bool logo = !brand.logo.isNull();
    QStringList details;
    if (logo && !brand.logoName.isEmpty() && !brand.company.isEmpty())
        details.append(brand.company);
    // Address, phone and email follow in that order, and empty ones are skipped.
    for (const QString &text : {brand.address, brand.phone, brand.email}) {
        if (!text.isEmpty())
            details.append(text);
    }
    BrandColumn::Style style;
    style.logoNameFont = DocumentDrawing::logoNameFont(brand.reportFont, brand.reportFontSize);
    style.logoHeight = DocumentDrawing::maxLogoHeight;
    style.companyLines = 2;
    style.emblemSpacing = 10;
    style.wrapFlags = Qt::TextWordWrap;
    style.contactFont = Fonts::text(12);
    style.contactColor = reportMuted();
    const BrandColumn brandColumn(brand.logo, brand.logoName.isEmpty() ? brand.company : brand.logoName,
                                  brand.company, details, brand.color, style,
                                  std::max<qreal>(width - titleWidth - headerSpacing, 1));

    // The closure captures this colour and the brand column by value, so painting does not depend
    // on `brand` after the row is built.
    const QColor brandColor = brand.color;
    // The row is as tall as the taller of the two columns plus 16 points.
    return DocumentDrawing::row(
        std::max(brandColumn.height(), titleHeight) + 16,
        [=](QPainter &painter, const QRectF &rect) {
            // Title column, trailing.
            const qreal titleLine = DocumentDrawing::lineHeight(titleFont);
            // Title and period are right-aligned across the full rect, while the brand column
            // starts at the left. The brand column's width already excludes the title's width, so
            // the two do not overlap.
            DocumentDrawing::drawText(painter, QRectF(rect.left(), rect.top(), rect.width(), titleLine),
                                      Qt::AlignRight | Qt::AlignVCenter, titleFont, reportInk(), title);
            DocumentDrawing::drawText(painter,
                                      QRectF(rect.left(), rect.top() + titleLine + 4, rect.width(),
                                             DocumentDrawing::lineHeight(periodFont)),
                                      Qt::AlignRight | Qt::AlignVCenter, periodFont, brandColor, period);
            brandColumn.paint(painter, rect.topLeft());
        },
        brandColumn.texts() + QStringList{title, period});
}

// ---- sections ----

DocumentRow netProfitBox(double net)
{
    const QFont labelFont = Fonts::text(14, QFont::Bold);
    const QFont valueFont = Fonts::mono(14, QFont::ExtraBold);
    const QString value = formatSignedMoney(net);
    // A net of exactly zero is styled as a profit; only a negative net gets the loss fill and
    // colour.
    const bool loss = net < 0;
    const qreal text =
        std::max(DocumentDrawing::lineHeight(labelFont), DocumentDrawing::lineHeight(valueFont));
    DocumentRow row =
        DocumentDrawing::row(4 + 11 + text + 11 + 2, [=](QPainter &painter, const QRectF &rect) {
            const QRectF box(rect.left(), rect.top() + 4, rect.width(), 11 + text + 11);
            DocumentDrawing::fillRounded(
                painter, box, 7, colorFromHex(loss ? QStringLiteral("#fdf2ef") : QStringLiteral("#f2faf6")));
            // The label and value sit inside the box, inset 14 points from its sides and 11 from
            // its top and bottom.
            const QRectF line = box.adjusted(14, 11, -14, -11);
            DocumentDrawing::drawText(painter, line, Qt::AlignLeft | Qt::AlignVCenter, labelFont, reportInk(),
                                      QStringLiteral("Net Profit"));
            DocumentDrawing::drawText(painter, line, Qt::AlignRight | Qt::AlignVCenter, valueFont,
                                      loss ? negative() : positive(), value);
        });
    row.texts = {QStringLiteral("Net Profit"), value};
    return row;
}

DocumentRow cashFlowChart(const QList<ReportFigures::CashFlowRow> &rows, const QColor &brandColor)
{
    const QFont labelFont = Fonts::text(10);
    const QFont legendFont = Fonts::text(11);
    const qreal labelHeight = DocumentDrawing::lineHeight(labelFont);
    const qreal legendHeight = std::max<qreal>(8, DocumentDrawing::lineHeight(legendFont));
    QColor revenueColor = brandColor;
    // Revenue bars use the brand colour at 72% opacity; expense bars use their own fixed colour.
    revenueColor.setAlphaF(0.72);
    DocumentRow row = DocumentDrawing::row(
        ReportDocument::chartHeight + 8 + labelHeight + 8 + 2 + legendHeight + 4,
        [=](QPainter &painter, const QRectF &rect) {
            const qreal top = rect.top();
            // cashFlowBars works on a canvas whose origin is (0,0), so each bar is shifted to this
            // row's rect before it is filled.
            for (const ReportDocument::CashFlowBars &bars :
                 ReportDocument::cashFlowBars(rows, rect.width())) {
                DocumentDrawing::fillRounded(painter, bars.revenue.translated(rect.left(), top), 3,
                                             revenueColor);
                DocumentDrawing::fillRounded(painter, bars.expense.translated(rect.left(), top), 3,
                                             expenseBar());
            }
            // Each month label is centred in its own equal slot, matching the slots cashFlowBars
            // uses for the bars. With no rows, the slot is 0 and no labels are drawn.
            const qreal slot = rows.isEmpty() ? 0 : rect.width() / rows.size();
            const qreal labelsTop = top + ReportDocument::chartHeight + 8;
            for (qsizetype i = 0; i < rows.size(); ++i)
                DocumentDrawing::drawText(painter,
                                          QRectF(rect.left() + slot * i, labelsTop, slot, labelHeight),
                                          Qt::AlignCenter, labelFont, reportMuted(), rows[i].label);
            // The legend, centred.
            const QString revenue = QStringLiteral("Revenue");
            const QString expenses = QStringLiteral("Expenses");
            // Each legend item is a 14×8 swatch, a 5-point gap and the text. Items are 18 points
            // apart, and the whole legend is centred on the rect.
            const qreal revenueWidth = 14 + 5 + DocumentDrawing::advance(legendFont, revenue);
            const qreal expensesWidth = 14 + 5 + DocumentDrawing::advance(legendFont, expenses);
            qreal x = rect.center().x() - (revenueWidth + 18 + expensesWidth) / 2;
            const qreal legendTop = labelsTop + labelHeight + 8 + 2;
            const auto item = [&](const QString &text, const QColor &color, qreal width) {
                // The swatch is centred vertically in the legend line. legendHeight is at least 8,
                // so the offset is never negative.
                DocumentDrawing::fillRounded(painter, QRectF(x, legendTop + (legendHeight - 8) / 2, 14, 8), 2,
                                             color);
                // The text starts 19 points in, past the swatch and its gap.
                DocumentDrawing::drawText(painter, QRectF(x + 19, legendTop, width - 19, legendHeight),
                                          Qt::AlignLeft | Qt::AlignVCenter, legendFont, legendText(), text);
                x += width + 18;
            };
            item(revenue, revenueColor, revenueWidth);
            item(expenses, expenseBar(), expensesWidth);
        });
    for (const ReportFigures::CashFlowRow &month : rows)
        row.texts.append(month.label);
    row.texts << QStringLiteral("Revenue") << QStringLiteral("Expenses");
    return row;
}

DocumentRow categoryRow(const ReportFigures::CatTotal &category, const ReportFigures &figures, double top,
                        bool last)
{
    const QFont nameFont = Fonts::text(12.5);
    const QFont amountFont = Fonts::mono(12, QFont::DemiBold);
    const QFont shareFont = Fonts::mono(11, QFont::DemiBold);
    const qreal text =
        std::max({DocumentDrawing::lineHeight(nameFont), DocumentDrawing::lineHeight(amountFont),
                  DocumentDrawing::lineHeight(shareFont), qreal(8)});
    const QString amount = wholeDollars(category.amount);
    const QString share = ReportDocument::shareText(category.amount, figures);
    const QString name = category.name;
    const double value = category.amount;
    const QColor color = categoryColor(name);
    // 9 points above and below the line. The last row adds 4 points of trailing space instead of
    // the 1-point rule.
    DocumentRow row = DocumentDrawing::row(9 + text + 9 + (last ? 4 : 1), [=](QPainter &painter,
                                                                              const QRectF &rect) {
        const qreal y = rect.top() + 9;
        qreal x = rect.left();
        // Name cell: the category's dot and its name on one line.
        DocumentDrawing::fillRounded(painter, QRectF(x, y + (text - 7) / 2, 7, 7), 7 / 4.0, color);
        const qreal nameWidth = ReportDocument::nameCellWidth - 7 - 6;
        DocumentDrawing::drawText(painter, QRectF(x + 13, y, nameWidth, text),
                                  Qt::AlignLeft | Qt::AlignVCenter, nameFont, rowLabel(),
                                  DocumentDrawing::elided(nameFont, name, Qt::ElideRight, nameWidth));
        x += ReportDocument::nameCellWidth + ReportDocument::cellSpacing;
        // Bar cell: the track and the bar over it.
        const qreal cell = ReportDocument::categoryCellWidth(rect.width());
        const qreal barTop = y + (text - 8) / 2;
        DocumentDrawing::fillRounded(painter, QRectF(x, barTop, cell, 8), 3,
                                     colorFromHex(QStringLiteral("#eff1f5")));
        QColor barColor = color;
        barColor.setAlphaF(0.82);
        DocumentDrawing::fillRounded(
            painter, QRectF(x, barTop, ReportDocument::categoryBarWidth(value, top, cell), 8), 3, barColor);
        x += cell + ReportDocument::cellSpacing;
        DocumentDrawing::drawText(painter, QRectF(x, y, ReportDocument::amountCellWidth, text),
                                  Qt::AlignRight | Qt::AlignVCenter, amountFont, rowLabel(), amount);
        x += ReportDocument::amountCellWidth + ReportDocument::cellSpacing;
        DocumentDrawing::drawText(painter, QRectF(x, y, ReportDocument::shareCellWidth, text),
                                  Qt::AlignRight | Qt::AlignVCenter, shareFont, reportMuted(), share);
        // The rule is drawn only between categories; the last row has none.
        if (!last)
            painter.fillRect(QRectF(rect.left(), y + text + 9, rect.width(), 1), rowRule());
    });
    row.texts = {name, amount, share};
    return row;
}

DocumentRow footer(const ReportFigures &figures, const ReportBrand &brand)
{
    const QFont font = Fonts::text(10.5);
    const QString generated = QStringLiteral("Generated ") + dateLabelWithYear(figures.today);
    const QString company =
        brand.company.isEmpty() ? QString() : QStringLiteral("Kestova · ") + brand.company;
    const qreal text = DocumentDrawing::lineHeight(font);
    // 24 points of space, a 1-point rule, 10 points, then the text line; the text's top at 35 is
    // 24 + 1 + 10.
    DocumentRow row = DocumentDrawing::row(24 + 1 + 10 + text, [=](QPainter &painter, const QRectF &rect) {
        painter.fillRect(QRectF(rect.left(), rect.top() + 24, rect.width(), 1),
                         colorFromHex(QStringLiteral("#dde1e8")));
        const QRectF line(rect.left(), rect.top() + 35, rect.width(), text);
        DocumentDrawing::drawText(painter, line, Qt::AlignLeft | Qt::AlignVCenter, font, reportMuted(),
                                  generated);
        if (!company.isEmpty())
            DocumentDrawing::drawText(painter, line, Qt::AlignRight | Qt::AlignVCenter, font, reportMuted(),
                                      company);
    });
    row.texts = {generated};
    // The right-hand company text is painted and reported only when the brand has a company name.
    if (!company.isEmpty())
        row.texts.append(company);
    return row;
}

} // namespace

ReportBrand ReportBrand::fromSettings(const AppSettings &settings, const QColor &brandColor)
{
    ReportBrand brand;
    brand.company = settings.company;
    brand.logoName = settings.logoName;
    brand.address = settings.address;
    brand.phone = settings.phone;
    brand.email = settings.email;
    brand.reportFont = settings.logoReportFont;
    brand.reportFontSize = settings.logoReportFontSize;
    // Without stored logo data, the logo stays a null image and the header shows no picture.
    if (settings.logoData)
        brand.logo = decodeLogo(*settings.logoData);
    brand.color = brandColor;
    return brand;
}

QImage ReportBrand::decodeLogo(const QByteArray &bytes)
{
    // Empty data and data over the byte limit both give a null image, just as an unreadable logo
    // does.
    if (bytes.isEmpty() || bytes.size() > maxLogoBytes)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The format is chosen from the bytes themselves, since a buffer has no file name to go by.
    reader.setDecideFormatFromContent(true);
    const QSize stored = reader.size();
    // Only the header is read here. An unknown, empty or over-limit size is refused without
    // decoding.
    if (!stored.isValid() || stored.isEmpty() || qint64(stored.width()) * stored.height() > maxLogoPixels)
        return {};
    // Only a picture larger than 1024 on some side is scaled, keeping its aspect ratio. Example:
    // 3000×1500 is decoded straight to 1024×512.
    if (stored.width() > maxLogoSide || stored.height() > maxLogoSide)
        reader.setScaledSize(stored.scaled(maxLogoSide, maxLogoSide, Qt::KeepAspectRatio));
    // A failed read gives a null image, which callers treat as having no logo.
    return reader.read();
}

QString ReportDocument::shareText(double amount, const ReportFigures &figures)
{
    // The percentage is computed by ReportFigures against the period's category base, and a
    // percent sign is appended.
    return QString::number(ReportFigures::sharePercent(amount, figures.categoryBase())) + QLatin1Char('%');
}

qreal ReportDocument::categoryBarWidth(double amount, double top, qreal cellWidth)
{
    // A top of zero or less scales every bar to 0. The result is then capped at the cell, a
    // non-finite result becomes 0, and the floor of 4 applies last. Example: cell 384, top 1000,
    // amount 250 gives 96; amount 5 gives 1.92, raised to 4.
    const qreal scaled = top > 0 ? cellWidth * amount / top : 0;
    return std::max<qreal>(4, std::isfinite(scaled) ? std::min(scaled, cellWidth) : 0);
}

qreal ReportDocument::categoryCellWidth(qreal columnWidth)
{
    // The column minus the three fixed cells and the three spacings between the four cells.
    // Example: 648 − 130 − 72 − 32 − 30 = 384. Never below 0.
    return std::max<qreal>(0,
                           columnWidth - nameCellWidth - amountCellWidth - shareCellWidth - 3 * cellSpacing);
}

QList<ReportDocument::CashFlowBars>
ReportDocument::cashFlowBars(const QList<ReportFigures::CashFlowRow> &rows, qreal width)
{
    QList<CashFlowBars> bars;
    // Peak is the largest revenue or expense across all months. Without rows, or when no value is
    // above zero (or the peak is NaN), no bars are returned.
    double peak = rows.isEmpty() ? 1 : 0;
    for (const ReportFigures::CashFlowRow &row : rows)
        peak = std::max({peak, row.rev, row.exp});
    if (rows.isEmpty() || !(peak > 0))
        return bars;
    const qreal slot = width / rows.size();
    // Each slot keeps 7 points of padding on either side and 3 points between its two bars.
    // Example: width 648 and 6 months give slot 108 and bar 45.5; the revenue bar sits at 7 + 108i
    // and the expense bar 48.5 points to its right.
    const qreal bar = (slot - 14 - 3) / 2;
    const auto rect = [&](qreal x, double value) {
        // Bars grow up from the canvas bottom at 96, and the peak month fills the full height. A
        // zero or negative value gives a zero-height rect on the baseline.
        const qreal h = chartHeight * value / peak;
        return h > 0 ? QRectF(x, chartHeight - h, bar, h) : QRectF(x, chartHeight, bar, 0);
    };
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const qreal x = slot * i + 7;
        bars.append({rect(x, rows[i].rev), rect(x + bar + 3, rows[i].exp)});
    }
    return bars;
}

DocumentLayout ReportDocument::layout(const ReportFigures &figures, const ReportBrand &brand, qreal pageWidth)
{
    DocumentLayout page = DocumentDrawing::page(pageWidth, pageInset);
    // The header is given the column width so that it can split the space between the brand and
    // title columns.
    const qreal width = page.columnWidth();
    QList<DocumentRow> &rows = page.rows;

    rows.append(header(figures, brand, width));
    const QColor brandColor = brand.color;
    rows.append(DocumentDrawing::band(2, brandColor, 22));

    rows.append(sectionTitle(QStringLiteral("Profit & Loss")));
    rows.append(reportRow(QStringLiteral("Revenue"), QStringLiteral("+") + wholeDollars(figures.revenue),
                          positive(), true));
    rows.append(reportRow(QStringLiteral("Expenses"),
                          QStringLiteral("\u2212") + wholeDollars(figures.expenses), negative(), false));
    rows.append(netProfitBox(figures.netProfit()));
    rows.append(sectionDivider());

    rows.append(sectionTitle(QStringLiteral("Monthly Cash Flow · Last 6 Months")));
    rows.append(cashFlowChart(figures.cashFlowRows, brandColor));
    rows.append(sectionDivider());

    if (!figures.categoryTotals.isEmpty()) {
        rows.append(sectionTitle(QStringLiteral("Expenses by Category")));
        // Every bar is scaled to the first category's amount, so the order of categoryTotals
        // decides which category fills its cell.
        const double top = figures.categoryTotals.first().amount;
        for (qsizetype i = 0; i < figures.categoryTotals.size(); ++i)
            rows.append(
                categoryRow(figures.categoryTotals[i], figures, top, i + 1 == figures.categoryTotals.size()));
        rows.append(sectionDivider());
    }

    rows.append(sectionTitle(QStringLiteral("Tax Summary")));
    rows.append(reportRow(QStringLiteral("Tax-deductible expenses"), wholeDollars(figures.deductibleTotal),
                          reportInk(), true));
    rows.append(reportRow(QStringLiteral("Est. quarterly set-aside (25%)"), wholeDollars(figures.setAside()),
                          reportInk(), true));
    rows.append(reportRow(QStringLiteral("Transactions tagged"), QString::number(figures.deductibleCount),
                          reportInk(), false));

    // The invoices section, and the divider before it, appear only when the period issued at least
    // one invoice.
    if (figures.issued > 0) {
        rows.append(sectionDivider());
        rows.append(sectionTitle(QStringLiteral("Invoices")));
        rows.append(reportRow(QStringLiteral("Issued this period"), QString::number(figures.issued),
                              reportInk(), true));
        rows.append(reportRow(QStringLiteral("Revenue collected"), wholeDollars(figures.collectedTotal),
                              reportInk(), true));
        rows.append(reportRow(QStringLiteral("Outstanding balance"), wholeDollars(figures.outstandingTotal),
                              reportInk(), false));
    }

    rows.append(footer(figures, brand));
    return page;
}

} // namespace kestova
