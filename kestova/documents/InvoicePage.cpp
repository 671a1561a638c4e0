/*
 * Builds an invoice as a DocumentLayout. layout() appends rows in page order: letterhead, brand
 * band, parties and dates, table header, one row per line item, totals, and an optional note. Each
 * local builder measures its row's height up front at the column width and captures its strings,
 * fonts and measured sizes by value in a paint lambda. The table header and line rows share
 * cellsIn(), so headings and figures fall in the same four cells. The static helpers format money,
 * quantities, tax rates and the export file name.
 */
#include "kestova/documents/InvoicePage.h"

#include "kestova/documents/BrandColumn.h"
#include "kestova/documents/DocumentDrawing.h"
#include "kestova/metrics/MoneyFormat.h"
#include "kestova/model/AppSettings.h"
#include "kestova/model/InvoiceAmounts.h"
#include "kestova/model/LedgerDate.h"
#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/Palette.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestova {

namespace {

constexpr qreal columnGap = 8; // between the leading and the trailing column of a row

// Height of `text` wrapped at `width`. An empty text still takes one line, so an empty client or
// e-mail keeps its slot in the column.
qreal wrappedTextHeight(const QFont &font, const QString &text, qreal width)
{
    if (text.isEmpty())
        return DocumentDrawing::lineHeight(font);
    return DocumentDrawing::wrappedHeight(font, text, width, Qt::TextWordWrap | Qt::TextWrapAnywhere);
}

// Text that wraps at word boundaries and, for a word longer than the line,
// anywhere (an e-mail address, a long reference).
constexpr int wrapFlags = Qt::TextWordWrap | Qt::TextWrapAnywhere;

// Letter-spaced demi-bold font, size 11, for the table's column headings.
QFont headerFont()
{
    QFont font = Fonts::text(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}

// ---- letterhead ----

DocumentRow letterhead(const Invoice &invoice, const InvoiceBrand &input, qreal width)
{
    // Two columns: the title, number and status pill right-aligned in a trailing column, and the
    // brand column filling what is left on the leading side.
    const ReportBrand &brand = input.brand;
    const QColor brandColor = brand.color;

    // Trailing column: title, number, status pill.
    const QFont titleFont = Fonts::text(28, QFont::ExtraBold);
    const QFont numberFont = Fonts::text(13);
    const QFont pillFont = Fonts::text(12, QFont::Bold);
    const QString title = QStringLiteral("Invoice");
    const QString number = invoice.number;
    const QString status = rawValue(invoice.status);
    // The pill is the status text's advance plus 20 across and a line height plus 6 down, leaving
    // 10 and 3 of padding on each side.
    const QSizeF pill(DocumentDrawing::advance(pillFont, status) + 20,
                      DocumentDrawing::lineHeight(pillFont) + 6);
    // The trailing column is as wide as its widest item but at most 45% of the column. At a width
    // of 456 that cap is 205.2, and a longer number wraps inside it.
    const qreal rightWidth = std::min(std::max({DocumentDrawing::advance(titleFont, title),
                                                DocumentDrawing::advance(numberFont, number), pill.width()}),
                                      width * 0.45);
    const qreal numberHeight = wrappedTextHeight(numberFont, number, rightWidth);
    // Title, a gap of 6, the wrapped number, another 6, then the pill.
    const qreal rightHeight = DocumentDrawing::lineHeight(titleFont) + 6 + numberHeight + 6 + pill.height();

    // Leading column: the brand line, then the contact lines. The company
    // is a contact line unless the logo's name stands for it.
    QStringList contacts;
    // Both conditions must hold to drop the company: a stored logo without a logo name still lists
    // it.
    if (!input.hasLogoData || brand.logoName.isEmpty()) {
        if (!brand.company.isEmpty())
            contacts.append(brand.company);
    }
    for (const QString &text : {brand.address, brand.phone, brand.email}) {
        if (!text.isEmpty())
            contacts.append(text);
    }
    BrandColumn::Style style;
    style.logoNameFont = DocumentDrawing::logoNameFont(brand.reportFont, brand.reportFontSize);
    // The logo is drawn at its own height, up to DocumentDrawing::maxLogoHeight.
    style.logoHeight = std::min<qreal>(DocumentDrawing::maxLogoHeight, brand.logo.height());
    style.emblemSpacing = 9;
    style.wrapFlags = wrapFlags;
    style.contactFont = Fonts::text(13);
    style.contactColor = Palette::inkSecondary();
    // The leading column gets what is left after the trailing column and the gap, never less than
    // 1.
    const BrandColumn left(brand.logo, brand.logoName, brand.company, contacts, brandColor, style,
                           std::max<qreal>(width - rightWidth - columnGap, 1));

    const qreal numberTop = DocumentDrawing::lineHeight(titleFont) + 6;
    // The row is the taller column plus 20 below it.
    return DocumentDrawing::row(
        std::max(left.height(), rightHeight) + 20,
        [=](QPainter &painter, const QRectF &rect) {
            const qreal top = rect.top();
            const qreal right = rect.right();
            // Positions come from the rect handed in at paint time, while sizes stay the ones
            // measured above.
            const qreal column = right - rightWidth;
            DocumentDrawing::drawText(painter,
                                      QRectF(column, top, rightWidth, DocumentDrawing::lineHeight(titleFont)),
                                      Qt::AlignRight | Qt::AlignVCenter, titleFont, brandColor, title);
            DocumentDrawing::drawText(painter, QRectF(column, top + numberTop, rightWidth, numberHeight),
                                      Qt::AlignRight | wrapFlags, numberFont, Palette::inkSecondary(),
                                      number);
            const QRectF pillRect(right - pill.width(), top + numberTop + numberHeight + 6, pill.width(),
                                  pill.height());
            DocumentDrawing::fillRounded(painter, pillRect, pillRect.height() / 2,
                                         colorFromHex(QStringLiteral("#eaf0f8")));
            DocumentDrawing::drawText(painter, pillRect, Qt::AlignCenter, pillFont, brandColor, status);
            // The brand column paints last, anchored at the row's top-left corner.
            left.paint(painter, rect.topLeft());
        },
        left.texts() + QStringList{title, number, status});
}

// ---- parties and dates ----

DocumentRow parties(const Invoice &invoice, qreal width)
{
    // Who is billed goes on the left; the issue and due dates are right-aligned on the right, with
    // 22 of padding above and below.
    const QFont billedFont = Fonts::text(12);
    const QFont clientFont = Fonts::text(15, QFont::Bold);
    const QFont detailFont = Fonts::text(13);
    const QString billed = QStringLiteral("Billed to");
    const QString client = invoice.client;
    const QString email = invoice.email;
    const QString issued = QStringLiteral("Issued ") + dateLabelWithYear(invoice.issueDate);
    const QString due = QStringLiteral("Due ") + dateLabelWithYear(invoice.dueDate);
    // The dates column is as wide as the longer date label and has no cap, so the client column
    // takes the rest.
    const qreal rightWidth =
        std::max(DocumentDrawing::advance(detailFont, issued), DocumentDrawing::advance(detailFont, due));
    const qreal leftWidth = std::max<qreal>(width - rightWidth - columnGap, 1);
    const qreal clientHeight = wrappedTextHeight(clientFont, client, leftWidth);
    const qreal emailHeight = wrappedTextHeight(detailFont, email, leftWidth);
    const qreal leftHeight = DocumentDrawing::lineHeight(billedFont) + 4 + clientHeight + 4 + emailHeight;
    const qreal rightHeight = DocumentDrawing::lineHeight(detailFont) * 2 + 4;
    DocumentRow r = DocumentDrawing::row(
        22 + std::max(leftHeight, rightHeight) + 22, [=](QPainter &painter, const QRectF &rect) {
            qreal y = rect.top() + 22;
            DocumentDrawing::drawText(
                painter, QRectF(rect.left(), y, leftWidth, DocumentDrawing::lineHeight(billedFont)),
                Qt::AlignLeft, billedFont, Palette::inkMuted(), billed);
            y += DocumentDrawing::lineHeight(billedFont) + 4;
            DocumentDrawing::drawText(painter, QRectF(rect.left(), y, leftWidth, clientHeight),
                                      Qt::AlignLeft | wrapFlags, clientFont, Palette::ink(), client);
            y += clientHeight + 4;
            DocumentDrawing::drawText(painter, QRectF(rect.left(), y, leftWidth, emailHeight),
                                      Qt::AlignLeft | wrapFlags, detailFont, Palette::inkSecondary(), email);
            const qreal line = DocumentDrawing::lineHeight(detailFont);
            const QRectF dates(rect.right() - rightWidth, rect.top() + 22, rightWidth, line);
            DocumentDrawing::drawText(painter, dates, Qt::AlignRight, detailFont, Palette::inkSecondary(),
                                      issued);
            // The due date sits one line plus 4 below the issue date.
            DocumentDrawing::drawText(painter, dates.translated(0, line + 4), Qt::AlignRight, detailFont,
                                      Palette::inkSecondary(), due);
        });
    r.texts = {billed, client, email, issued, due};
    return r;
}

// ---- line items ----

// The four cells of the table: description, quantity, rate and amount.
struct Cells {
    QRectF desc, qty, rate, amount;
};

// Lays the cells out from the right edge: amount, rate, then quantity, each separated by
// cellSpacing, with the description taking the rest. In a 456-wide line at x 0, the amount starts
// at 366, the rate at 268 and the quantity at 210, and the description is 202 wide.
Cells cellsIn(const QRectF &line)
{
    const qreal gap = InvoicePage::cellSpacing;
    const qreal amountLeft = line.right() - InvoicePage::moneyCellWidth;
    const qreal rateLeft = amountLeft - gap - InvoicePage::moneyCellWidth;
    const qreal qtyLeft = rateLeft - gap - InvoicePage::qtyCellWidth;
    Cells cells;
    cells.desc =
        QRectF(line.left(), line.top(), std::max<qreal>(qtyLeft - gap - line.left(), 1), line.height());
    cells.qty = QRectF(qtyLeft, line.top(), InvoicePage::qtyCellWidth, line.height());
    cells.rate = QRectF(rateLeft, line.top(), InvoicePage::moneyCellWidth, line.height());
    cells.amount = QRectF(amountLeft, line.top(), InvoicePage::moneyCellWidth, line.height());
    return cells;
}

// Description width for a column width, used to measure wrapping before any rect exists; it is 202
// for a 456 column.
qreal descWidth(qreal width)
{
    return cellsIn(QRectF(0, 0, width, 1)).desc.width();
}

DocumentRow tableHeader()
{
    const QFont font = headerFont();
    const QStringList texts = {QStringLiteral("DESCRIPTION"), QStringLiteral("QTY"), QStringLiteral("RATE"),
                               QStringLiteral("AMOUNT")};
    const qreal text = DocumentDrawing::lineHeight(font);
    // The heading line, 9 of space, then a 1-high rule.
    DocumentRow r = DocumentDrawing::row(text + 9 + 1, [=](QPainter &painter, const QRectF &rect) {
        // Cells span only the text line, so the headings centre vertically above the rule.
        const Cells cells = cellsIn(QRectF(rect.left(), rect.top(), rect.width(), text));
        DocumentDrawing::drawText(painter, cells.desc, Qt::AlignLeft | Qt::AlignVCenter, font,
                                  Palette::inkMuted(), texts[0]);
        DocumentDrawing::drawText(painter, cells.qty, Qt::AlignRight | Qt::AlignVCenter, font,
                                  Palette::inkMuted(), texts[1]);
        DocumentDrawing::drawText(painter, cells.rate, Qt::AlignRight | Qt::AlignVCenter, font,
                                  Palette::inkMuted(), texts[2]);
        DocumentDrawing::drawText(painter, cells.amount, Qt::AlignRight | Qt::AlignVCenter, font,
                                  Palette::inkMuted(), texts[3]);
        painter.fillRect(QRectF(rect.left(), rect.top() + text + 9, rect.width(), 1), Palette::line());
    });
    r.texts = texts;
    // The header never ends a sheet on its own.
    r.keepWithNext = true;
    return r;
}

DocumentRow lineRow(const Invoice::LineItem &item, qreal width, const std::optional<QString> &currency)
{
    const QFont font = Fonts::text(14);
    const QString desc = item.desc;
    // The four strings are formatted once here and captured, so `texts` holds them unshortened.
    const QString qty = InvoicePage::quantityText(item.qty);
    const QString rate = InvoicePage::moneyText(item.rate, currency);
    const QString amount = InvoicePage::moneyText(InvoiceAmounts::lineAmount(item), currency);
    // The description's wrapped height at its cell width, never less than one line.
    const qreal text =
        std::max(wrappedTextHeight(font, desc, descWidth(width)), DocumentDrawing::lineHeight(font));
    // 11 above and below the text, plus a 1-high separator at the bottom.
    DocumentRow r = DocumentDrawing::row(11 + text + 11 + 1, [=](QPainter &painter, const QRectF &rect) {
        const Cells cells = cellsIn(QRectF(rect.left(), rect.top() + 11, rect.width(), text));
        DocumentDrawing::drawText(painter, cells.desc, Qt::AlignLeft | Qt::AlignVCenter | wrapFlags, font,
                                  Palette::ink(), desc);
        // Figures that do not fit their cell are shortened, never drawn over
        // the next one.
        const auto figure = [&](const QRectF &cell, const QString &value) {
            DocumentDrawing::drawText(painter, cell, Qt::AlignRight | Qt::AlignVCenter, font, Palette::ink(),
                                      DocumentDrawing::elided(font, value, Qt::ElideLeft, cell.width()));
        };
        figure(cells.qty, qty);
        figure(cells.rate, rate);
        figure(cells.amount, amount);
        painter.fillRect(QRectF(rect.left(), rect.top() + 11 + text + 11, rect.width(), 1),
                         Palette::canvas());
    });
    r.texts = {desc, qty, rate, amount};
    return r;
}

// ---- totals and note ----

DocumentRow totals(const Invoice &invoice, const QColor &brandColor, const std::optional<QString> &currency)
{
    const QFont labelFont = Fonts::text(13);
    const QFont valueFont = Fonts::mono(13, QFont::Medium);
    const QFont totalLabelFont = Fonts::text(17, QFont::Bold);
    const QFont totalValueFont = Fonts::mono(17, QFont::Black);
    // Each totals line is as tall as the taller of its label font and value font.
    const qreal plain =
        std::max(DocumentDrawing::lineHeight(labelFont), DocumentDrawing::lineHeight(valueFont));
    const qreal bold =
        std::max(DocumentDrawing::lineHeight(totalLabelFont), DocumentDrawing::lineHeight(totalValueFont));

    struct Line {
        QString label;
        QString value;
    };
    // Subtotal always appears and the tax line only for a positive rate, so `lines` holds one or
    // two entries.
    QList<Line> lines = {
        {QStringLiteral("Subtotal"), InvoicePage::moneyText(InvoiceAmounts::subtotal(invoice), currency)}};
    if (InvoicePage::showsTaxRow(invoice.taxRate))
        lines.append(
            {QStringLiteral("Tax (") + InvoicePage::taxRateText(invoice.taxRate) + QStringLiteral("%)"),
             InvoicePage::moneyText(InvoiceAmounts::tax(invoice), currency)});
    const QString totalLabel = QStringLiteral("Total");
    const QString totalValue = InvoicePage::moneyText(invoice.total(), currency);

    // With a tax line this is 2 · plain + 6; without one it is plain.
    const qreal plainBlock = lines.size() * plain + (lines.size() - 1) * 6;
    DocumentRow r = DocumentDrawing::row(
        14 + plainBlock + 6 + 4 + 2 + 6 + bold, [=](QPainter &painter, const QRectF &rect) {
            // The block is right-aligned and totalsWidth wide, or the whole column when that is
            // narrower.
            const qreal left = rect.right() - std::min(InvoicePage::totalsWidth, rect.width());
            const qreal width = rect.right() - left;
            qreal y = rect.top() + 14;
            for (const Line &line : lines) {
                const QRectF cell(left, y, width, plain);
                DocumentDrawing::drawText(painter, cell, Qt::AlignLeft | Qt::AlignVCenter, labelFont,
                                          Palette::inkSecondary(), line.label);
                DocumentDrawing::drawText(painter, cell, Qt::AlignRight | Qt::AlignVCenter, valueFont,
                                          Palette::ink(), line.value);
                y += plain + 6;
            }
            y += 4;
            painter.fillRect(QRectF(left, y, width, 2), brandColor);
            y += 2 + 6;
            const QRectF cell(left, y, width, bold);
            DocumentDrawing::drawText(painter, cell, Qt::AlignLeft | Qt::AlignVCenter, totalLabelFont,
                                      brandColor, totalLabel);
            DocumentDrawing::drawText(painter, cell, Qt::AlignRight | Qt::AlignVCenter, totalValueFont,
                                      brandColor, totalValue);
        });
    // `texts` lists label then value for each line, in drawing order.
    for (const Line &line : lines)
        r.texts << line.label << line.value;
    r.texts << totalLabel << totalValue;
    return r;
}

DocumentRow note(const QString &text, qreal width)
{
    const QFont font = Fonts::text(13);
    const qreal height = wrappedTextHeight(font, text, width);
    // 24 of space, a 1-high rule, 14 more, then the wrapped note, so the text starts 24 + 1 + 14 =
    // 39 below the top.
    DocumentRow r = DocumentDrawing::row(24 + 1 + 14 + height, [=](QPainter &painter, const QRectF &rect) {
        painter.fillRect(QRectF(rect.left(), rect.top() + 24, rect.width(), 1), Palette::canvas());
        DocumentDrawing::drawText(painter, QRectF(rect.left(), rect.top() + 39, rect.width(), height),
                                  Qt::AlignLeft | wrapFlags, font, Palette::inkSecondary(), text);
    });
    r.texts = {text};
    return r;
}

} // namespace

InvoiceBrand InvoiceBrand::fromSettings(const AppSettings &settings, const QColor &brandColor)
{
    // Starts from the report's brand and swaps in the invoice's own logo font and size.
    // hasLogoData follows only whether the settings hold logo data.
    InvoiceBrand result;
    result.brand = ReportBrand::fromSettings(settings, brandColor);
    result.brand.reportFont = settings.logoInvoiceFont;
    result.brand.reportFontSize = settings.logoInvoiceFontSize;
    result.hasLogoData = settings.logoData.has_value();
    return result;
}

DocumentLayout InvoicePage::layout(const Invoice &invoice, const InvoiceBrand &brand, qreal pageWidth,
                                   const std::optional<QString> &currency)
{
    // The column is clamped to at least 1, so a page width at or below twice the inset still
    // yields a layout.
    DocumentLayout page = DocumentDrawing::page(pageWidth, pageInset);
    const qreal width = std::max<qreal>(page.columnWidth(), 1);
    const QColor brandColor = brand.brand.color;

    // Append order is page order and sheet order. The table header's keepWithNext holds it on the
    // sheet of whichever row follows it.
    page.rows.append(letterhead(invoice, brand, width));
    page.rows.append(DocumentDrawing::band(3, brandColor));
    page.rows.append(parties(invoice, width));
    page.rows.append(tableHeader());
    for (const Invoice::LineItem &item : invoice.items)
        page.rows.append(lineRow(item, width, currency));
    page.rows.append(totals(invoice, brandColor, currency));
    // An empty note adds no row.
    if (!invoice.note.isEmpty())
        page.rows.append(note(invoice.note, width));
    return page;
}

QString InvoicePage::moneyText(double amount, const std::optional<QString> &currency)
{
    // NaN and infinities print as zero in the given currency.
    if (!std::isfinite(amount))
        return formatMoney(0, currency);
    // Scales to cents, rounds halves away from zero and scales back: 1.125 becomes 112.5 cents,
    // rounds to 113, and is formatted as 1.13.
    return formatMoney(InvoiceAmounts::roundHalfAway(amount * 100.0) / 100.0, currency);
}

QString InvoicePage::quantityText(double qty)
{
    // A non-finite quantity shows an em dash. Otherwise 2.0 prints "2", and 1.5 takes the 'g' path
    // with 12 significant digits, which also prints 0.1 + 0.2 as "0.3".
    if (!std::isfinite(qty))
        return QStringLiteral("\u2014");
    // Whole quantities print as integers without grouping, as far as a
    // double holds whole numbers exactly.
    if (qty == std::round(qty) && std::fabs(qty) < 9007199254740992.0)
        return QString::number(qint64(qty));
    // Never through printf: the C locale follows the user's ("1,5").
    return QString::number(qty, 'g', 12);
}

QString InvoicePage::taxRateText(double rate)
{
    // Non-finite rates go straight to 'g' formatting. 8.0 prints "8", 8.25 prints "8.25", and six
    // significant digits turn 8.123456 into "8.12346".
    if (std::isfinite(rate) && rate == std::round(rate) && std::fabs(rate) < 9007199254740992.0)
        return QString::number(qint64(rate));
    return QString::number(rate, 'g', 6);
}

QString InvoicePage::fileName(const QString &number)
{
    // Each '/' and control character becomes '-', then a leading '.' does too: a number ".A/1"
    // gives "Invoice--A-1.pdf".
    QString safe = number;
    for (QChar &c : safe) {
        if (c == QLatin1Char('/') || c.category() == QChar::Other_Control)
            c = QLatin1Char('-');
    }
    if (safe.startsWith(QLatin1Char('.')))
        safe[0] = QLatin1Char('-');
    return QStringLiteral("Invoice-") + safe + QStringLiteral(".pdf");
}

} // namespace kestova
