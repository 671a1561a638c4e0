#include "kestova/documents/ReportDocument.h"

#include "kestova/documents/DocumentDrawing.h"
#include "kestova/documents/NelkaEmblem.h"
#include "kestova/metrics/MoneyFormat.h"
#include "kestova/model/AppSettings.h"
#include "kestova/model/LedgerDate.h"
#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Fonts.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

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
constexpr qint64 maxLogoBytes = 20 * 1024 * 1024;
constexpr qint64 maxLogoPixels = 40'000'000;
constexpr qreal headerSpacing = 8; // between the brand and the title columns

qreal wrappedHeight(const QFont &font, const QString &text, qreal width)
{
    return DocumentDrawing::wrappedHeight(font, text, width, Qt::TextWordWrap);
}

void fillRounded(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    QPainterPath path;
    path.addRoundedRect(rect, std::min(radius, rect.width() / 2), std::min(radius, rect.height() / 2));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, color);
}

QFont reportFont(const ReportBrand &brand)
{
    const qreal size = brand.reportFontSize > 0 ? brand.reportFontSize : 18;
    if (brand.reportFont == QStringLiteral("System"))
        return Fonts::text(size, QFont::Bold);
    QFont font(brand.reportFont);
    font.setPixelSize(std::max(1, qRound(size)));
    font.setBold(true);
    return font;
}

// ---- building blocks ----

DocumentRow spacerRow(qreal height, std::function<void(QPainter &, const QRectF &)> paint = {})
{
    DocumentRow row;
    row.height = height;
    row.paint = std::move(paint);
    return row;
}

DocumentRow sectionTitle(const QString &title)
{
    QFont font = Fonts::text(10, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    const QString shown = title.toUpper();
    const qreal text = DocumentDrawing::lineHeight(font);
    DocumentRow row = spacerRow(text + 8, [font, shown, text](QPainter &painter, const QRectF &rect) {
        DocumentDrawing::drawText(painter, QRectF(rect.left(), rect.top(), rect.width(), text),
                                  Qt::AlignLeft | Qt::AlignVCenter, font, reportMuted(), shown);
    });
    row.keepWithNext = true;
    row.texts = {shown};
    return row;
}

DocumentRow reportRow(const QString &label, const QString &value, const QColor &color, bool ruleBelow)
{
    const QFont labelFont = Fonts::text(13.5);
    const QFont valueFont = Fonts::mono(13.5, QFont::DemiBold);
    const qreal text =
        std::max(DocumentDrawing::lineHeight(labelFont), DocumentDrawing::lineHeight(valueFont));
    DocumentRow row = spacerRow(10 + text + 10 + (ruleBelow ? 1 : 0), [=](QPainter &painter,
                                                                          const QRectF &rect) {
        const QRectF line(rect.left(), rect.top() + 10, rect.width(), text);
        DocumentDrawing::drawText(painter, line, Qt::AlignLeft | Qt::AlignVCenter, labelFont, rowLabel(),
                                  label);
        DocumentDrawing::drawText(painter, line, Qt::AlignRight | Qt::AlignVCenter, valueFont, color, value);
        if (ruleBelow)
            painter.fillRect(QRectF(rect.left(), rect.bottom() - 1, rect.width(), 1), rowRule());
    });
    row.texts = {label, value};
    return row;
}

DocumentRow sectionDivider()
{
    return spacerRow(41, [](QPainter &painter, const QRectF &rect) {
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
    const qreal titleWidth =
        std::max(DocumentDrawing::advance(titleFont, title), DocumentDrawing::advance(periodFont, period));
    const qreal titleHeight =
        DocumentDrawing::lineHeight(titleFont) + 4 + DocumentDrawing::lineHeight(periodFont);
    const qreal brandWidth = std::max<qreal>(width - titleWidth - headerSpacing, 1);

    // The brand line: the logo (with its name), the company, or our emblem.
    enum class Line { logo, company, emblem };
    const Line line = !brand.logo.isNull()       ? Line::logo
                      : !brand.company.isEmpty() ? Line::company
                                                 : Line::emblem;
    const QFont nameFont = line == Line::logo ? reportFont(brand) : Fonts::text(18, QFont::ExtraBold);
    QString name;
    QSizeF logoSize;
    qreal nameHeight = 0;
    qreal lineH = 0;
    switch (line) {
    case Line::logo: {
        name = brand.logoName.isEmpty() ? brand.company : brand.logoName;
        const qreal aspect = qreal(brand.logo.width()) / qreal(std::max(1, brand.logo.height()));
        // The logo scales to fill its 56-point frame, unless that makes it
        // wider than most of the brand column.
        qreal h = DocumentDrawing::maxLogoHeight;
        qreal w = h * aspect;
        if (w > brandWidth * 0.6) {
            w = brandWidth * 0.6;
            h = w / aspect;
        }
        logoSize = QSizeF(w, h);
        const qreal nameWidth = brandWidth - w - 10;
        if (!name.isEmpty())
            nameHeight =
                std::min(wrappedHeight(nameFont, name, nameWidth), 2 * DocumentDrawing::lineHeight(nameFont));
        lineH = std::max(h, nameHeight);
        break;
    }
    case Line::company:
        name = brand.company;
        nameHeight =
            std::min(wrappedHeight(nameFont, name, brandWidth), 2 * DocumentDrawing::lineHeight(nameFont));
        lineH = nameHeight;
        break;
    case Line::emblem:
        name = QStringLiteral("Kestova");
        nameHeight = DocumentDrawing::lineHeight(nameFont);
        lineH = std::max<qreal>(18, nameHeight);
        break;
    }

    QStringList details;
    if (line == Line::logo && !brand.logoName.isEmpty() && !brand.company.isEmpty())
        details.append(brand.company);
    for (const QString &text : {brand.address, brand.phone, brand.email}) {
        if (!text.isEmpty())
            details.append(text);
    }
    const QFont detailFont = Fonts::text(12);
    QList<qreal> detailHeights;
    qreal brandHeight = lineH;
    for (qsizetype i = 0; i < details.size(); ++i) {
        detailHeights.append(wrappedHeight(detailFont, details[i], brandWidth));
        brandHeight += (i == 0 ? 8 : 2) + detailHeights.last();
    }

    const QColor brandColor = brand.color;
    const QImage logo = brand.logo;
    DocumentRow row = spacerRow(std::max(brandHeight, titleHeight) + 16, [=](QPainter &painter,
                                                                             const QRectF &rect) {
        // Title column, trailing.
        const qreal titleLine = DocumentDrawing::lineHeight(titleFont);
        DocumentDrawing::drawText(painter, QRectF(rect.left(), rect.top(), rect.width(), titleLine),
                                  Qt::AlignRight | Qt::AlignVCenter, titleFont, reportInk(), title);
        DocumentDrawing::drawText(painter,
                                  QRectF(rect.left(), rect.top() + titleLine + 4, rect.width(),
                                         DocumentDrawing::lineHeight(periodFont)),
                                  Qt::AlignRight | Qt::AlignVCenter, periodFont, brandColor, period);

        // Brand column, leading.
        qreal x = rect.left();
        const qreal top = rect.top();
        switch (line) {
        case Line::logo: {
            const QRectF target(x, top + (lineH - logoSize.height()) / 2, logoSize.width(),
                                logoSize.height());
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, logo);
            x += logoSize.width() + 10;
            break;
        }
        case Line::emblem:
            paintNelkaEmblem(painter, QRectF(x, top + (lineH - 18) / 2, 18, 18), brandColor,
                             colorFromHex(QStringLiteral("#e8b93f")));
            x += 18 + 10;
            break;
        case Line::company:
            break;
        }
        if (!name.isEmpty()) {
            painter.save();
            const QRectF nameRect(x, top + (lineH - nameHeight) / 2, rect.left() + brandWidth - x,
                                  nameHeight);
            painter.setClipRect(nameRect);
            DocumentDrawing::drawText(painter, nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                                      nameFont, brandColor, name);
            painter.restore();
        }
        qreal y = top + lineH;
        for (qsizetype i = 0; i < details.size(); ++i) {
            y += i == 0 ? 8 : 2;
            DocumentDrawing::drawText(painter, QRectF(rect.left(), y, brandWidth, detailHeights[i]),
                                      Qt::AlignLeft | Qt::TextWordWrap, detailFont, reportMuted(),
                                      details[i]);
            y += detailHeights[i];
        }
    });
    row.texts = QStringList{name} + details + QStringList{title, period};
    return row;
}

// ---- sections ----

DocumentRow netProfitBox(double net)
{
    const QFont labelFont = Fonts::text(14, QFont::Bold);
    const QFont valueFont = Fonts::mono(14, QFont::ExtraBold);
    const QString value = formatSignedMoney(net);
    const bool loss = net < 0;
    const qreal text =
        std::max(DocumentDrawing::lineHeight(labelFont), DocumentDrawing::lineHeight(valueFont));
    DocumentRow row = spacerRow(4 + 11 + text + 11 + 2, [=](QPainter &painter, const QRectF &rect) {
        const QRectF box(rect.left(), rect.top() + 4, rect.width(), 11 + text + 11);
        fillRounded(painter, box, 7,
                    colorFromHex(loss ? QStringLiteral("#fdf2ef") : QStringLiteral("#f2faf6")));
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
    revenueColor.setAlphaF(0.72);
    DocumentRow row = spacerRow(
        ReportDocument::chartHeight + 8 + labelHeight + 8 + 2 + legendHeight + 4,
        [=](QPainter &painter, const QRectF &rect) {
            const qreal top = rect.top();
            for (const ReportDocument::CashFlowBars &bars :
                 ReportDocument::cashFlowBars(rows, rect.width())) {
                fillRounded(painter, bars.revenue.translated(rect.left(), top), 3, revenueColor);
                fillRounded(painter, bars.expense.translated(rect.left(), top), 3, expenseBar());
            }
            const qreal slot = rows.isEmpty() ? 0 : rect.width() / rows.size();
            const qreal labelsTop = top + ReportDocument::chartHeight + 8;
            for (qsizetype i = 0; i < rows.size(); ++i)
                DocumentDrawing::drawText(painter,
                                          QRectF(rect.left() + slot * i, labelsTop, slot, labelHeight),
                                          Qt::AlignCenter, labelFont, reportMuted(), rows[i].label);
            // The legend, centred.
            const QString revenue = QStringLiteral("Revenue");
            const QString expenses = QStringLiteral("Expenses");
            const qreal revenueWidth = 14 + 5 + DocumentDrawing::advance(legendFont, revenue);
            const qreal expensesWidth = 14 + 5 + DocumentDrawing::advance(legendFont, expenses);
            qreal x = rect.center().x() - (revenueWidth + 18 + expensesWidth) / 2;
            const qreal legendTop = labelsTop + labelHeight + 8 + 2;
            const auto item = [&](const QString &text, const QColor &color, qreal width) {
                fillRounded(painter, QRectF(x, legendTop + (legendHeight - 8) / 2, 14, 8), 2, color);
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
    DocumentRow row = spacerRow(9 + text + 9 + (last ? 4 : 1), [=](QPainter &painter, const QRectF &rect) {
        const qreal y = rect.top() + 9;
        qreal x = rect.left();
        // Name cell: the category's dot and its name on one line.
        fillRounded(painter, QRectF(x, y + (text - 7) / 2, 7, 7), 7 / 4.0, color);
        const qreal nameWidth = ReportDocument::nameCellWidth - 7 - 6;
        DocumentDrawing::drawText(painter, QRectF(x + 13, y, nameWidth, text),
                                  Qt::AlignLeft | Qt::AlignVCenter, nameFont, rowLabel(),
                                  DocumentDrawing::elided(nameFont, name, Qt::ElideRight, nameWidth));
        x += ReportDocument::nameCellWidth + ReportDocument::cellSpacing;
        // Bar cell: the track and the bar over it.
        const qreal cell = ReportDocument::categoryCellWidth(rect.width());
        const qreal barTop = y + (text - 8) / 2;
        fillRounded(painter, QRectF(x, barTop, cell, 8), 3, colorFromHex(QStringLiteral("#eff1f5")));
        QColor barColor = color;
        barColor.setAlphaF(0.82);
        fillRounded(painter, QRectF(x, barTop, ReportDocument::categoryBarWidth(value, top, cell), 8), 3,
                    barColor);
        x += cell + ReportDocument::cellSpacing;
        DocumentDrawing::drawText(painter, QRectF(x, y, ReportDocument::amountCellWidth, text),
                                  Qt::AlignRight | Qt::AlignVCenter, amountFont, rowLabel(), amount);
        x += ReportDocument::amountCellWidth + ReportDocument::cellSpacing;
        DocumentDrawing::drawText(painter, QRectF(x, y, ReportDocument::shareCellWidth, text),
                                  Qt::AlignRight | Qt::AlignVCenter, shareFont, reportMuted(), share);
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
    DocumentRow row = spacerRow(24 + 1 + 10 + text, [=](QPainter &painter, const QRectF &rect) {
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
    if (settings.logoData)
        brand.logo = decodeLogo(*settings.logoData);
    brand.color = brandColor;
    return brand;
}

QImage ReportBrand::decodeLogo(const QByteArray &bytes)
{
    if (bytes.isEmpty() || bytes.size() > maxLogoBytes)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty() || qint64(stored.width()) * stored.height() > maxLogoPixels)
        return {};
    if (stored.width() > maxLogoSide || stored.height() > maxLogoSide)
        reader.setScaledSize(stored.scaled(maxLogoSide, maxLogoSide, Qt::KeepAspectRatio));
    return reader.read();
}

QString ReportDocument::shareText(double amount, const ReportFigures &figures)
{
    return QString::number(ReportFigures::sharePercent(amount, figures.categoryBase())) + QLatin1Char('%');
}

qreal ReportDocument::categoryBarWidth(double amount, double top, qreal cellWidth)
{
    const qreal scaled = top > 0 ? cellWidth * amount / top : 0;
    return std::max<qreal>(4, std::isfinite(scaled) ? std::min(scaled, cellWidth) : 0);
}

qreal ReportDocument::categoryCellWidth(qreal columnWidth)
{
    return std::max<qreal>(0,
                           columnWidth - nameCellWidth - amountCellWidth - shareCellWidth - 3 * cellSpacing);
}

QList<ReportDocument::CashFlowBars>
ReportDocument::cashFlowBars(const QList<ReportFigures::CashFlowRow> &rows, qreal width)
{
    QList<CashFlowBars> bars;
    double peak = rows.isEmpty() ? 1 : 0;
    for (const ReportFigures::CashFlowRow &row : rows)
        peak = std::max({peak, row.rev, row.exp});
    if (rows.isEmpty() || !(peak > 0))
        return bars;
    const qreal slot = width / rows.size();
    const qreal bar = (slot - 14 - 3) / 2;
    const auto rect = [&](qreal x, double value) {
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
    DocumentLayout page;
    page.width = pageWidth;
    page.inset = pageInset;
    page.background = Qt::white;
    const qreal width = page.columnWidth();
    QList<DocumentRow> &rows = page.rows;

    rows.append(header(figures, brand, width));
    const QColor brandColor = brand.color;
    rows.append(spacerRow(2 + 22, [brandColor](QPainter &painter, const QRectF &rect) {
        painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), 2), brandColor);
    }));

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
