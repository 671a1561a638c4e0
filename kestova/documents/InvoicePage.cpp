#include "kestova/documents/InvoicePage.h"

#include "kestova/documents/DocumentDrawing.h"
#include "kestova/documents/NelkaEmblem.h"
#include "kestova/metrics/MoneyFormat.h"
#include "kestova/model/AppSettings.h"
#include "kestova/model/InvoiceAmounts.h"
#include "kestova/model/LedgerDate.h"
#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Fonts.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kestova {

namespace {

QColor ink()
{
    return colorFromHex(QStringLiteral("#1b1f27"));
}
QColor secondary()
{
    return colorFromHex(QStringLiteral("#6a6f7a"));
}
QColor muted()
{
    return colorFromHex(QStringLiteral("#939aa6"));
}
QColor headerRule()
{
    return colorFromHex(QStringLiteral("#e4e7ee"));
}
QColor lineRule()
{
    return colorFromHex(QStringLiteral("#eef1f6"));
}

constexpr qreal columnGap = 8; // between the leading and the trailing column of a row

qreal wrappedTextHeight(const QFont &font, const QString &text, qreal width)
{
    if (text.isEmpty())
        return DocumentDrawing::lineHeight(font);
    return DocumentDrawing::wrappedHeight(font, text, width, Qt::TextWordWrap | Qt::TextWrapAnywhere);
}

// Text that wraps at word boundaries and, for a word longer than the line,
// anywhere (an e-mail address, a long reference).
constexpr int wrapFlags = Qt::TextWordWrap | Qt::TextWrapAnywhere;

QFont invoiceFont(const ReportBrand &brand)
{
    const qreal size = brand.reportFontSize > 0 && std::isfinite(brand.reportFontSize)
                           ? std::min<double>(brand.reportFontSize, 96)
                           : 18;
    if (brand.reportFont == QStringLiteral("System"))
        return Fonts::text(size, QFont::Bold);
    QFont font(brand.reportFont);
    font.setPixelSize(std::max(1, qRound(size)));
    font.setBold(true);
    return font;
}

QFont headerFont()
{
    QFont font = Fonts::text(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}

DocumentRow row(qreal height, std::function<void(QPainter &, const QRectF &)> paint, QStringList texts = {})
{
    DocumentRow r;
    r.height = height;
    r.paint = std::move(paint);
    r.texts = std::move(texts);
    return r;
}

// ---- letterhead ----

DocumentRow letterhead(const Invoice &invoice, const InvoiceBrand &input, qreal width)
{
    const ReportBrand &brand = input.brand;
    const QColor brandColor = brand.color;

    // Trailing column: title, number, status pill.
    const QFont titleFont = Fonts::text(28, QFont::ExtraBold);
    const QFont numberFont = Fonts::text(13);
    const QFont pillFont = Fonts::text(12, QFont::Bold);
    const QString title = QStringLiteral("Invoice");
    const QString number = invoice.number;
    const QString status = rawValue(invoice.status);
    const QSizeF pill(DocumentDrawing::advance(pillFont, status) + 20,
                      DocumentDrawing::lineHeight(pillFont) + 6);
    const qreal rightWidth = std::min(std::max({DocumentDrawing::advance(titleFont, title),
                                                DocumentDrawing::advance(numberFont, number), pill.width()}),
                                      width * 0.45);
    const qreal numberHeight = wrappedTextHeight(numberFont, number, rightWidth);
    const qreal rightHeight = DocumentDrawing::lineHeight(titleFont) + 6 + numberHeight + 6 + pill.height();
    const qreal leftWidth = std::max<qreal>(width - rightWidth - columnGap, 1);

    // Leading column: the brand line, then the contact lines.
    enum class Line { logo, company, emblem };
    const Line line = !brand.logo.isNull()       ? Line::logo
                      : !brand.company.isEmpty() ? Line::company
                                                 : Line::emblem;
    const QFont nameFont = line == Line::logo ? invoiceFont(brand) : Fonts::text(18, QFont::ExtraBold);
    QString name;
    QSizeF logoSize;
    qreal nameHeight = 0;
    qreal brandHeight = 0;
    qreal nameLeft = 0;
    switch (line) {
    case Line::logo: {
        name = brand.logoName;
        const qreal aspect = qreal(brand.logo.width()) / qreal(std::max(1, brand.logo.height()));
        qreal h = std::min<qreal>(DocumentDrawing::maxLogoHeight, brand.logo.height());
        qreal w = h * aspect;
        if (w > leftWidth * 0.6) {
            w = leftWidth * 0.6;
            h = w / aspect;
        }
        logoSize = QSizeF(w, h);
        nameLeft = w + 10;
        if (!name.isEmpty())
            nameHeight = std::min(wrappedTextHeight(nameFont, name, leftWidth - nameLeft),
                                  2 * DocumentDrawing::lineHeight(nameFont));
        brandHeight = std::max(h, nameHeight);
        break;
    }
    case Line::company:
        name = brand.company;
        nameHeight = wrappedTextHeight(nameFont, name, leftWidth);
        brandHeight = nameHeight;
        break;
    case Line::emblem:
        name = QStringLiteral("Kestova");
        nameHeight = DocumentDrawing::lineHeight(nameFont);
        nameLeft = 18 + 9;
        brandHeight = std::max<qreal>(18, nameHeight);
        break;
    }

    QStringList contacts;
    if (!input.hasLogoData || brand.logoName.isEmpty()) {
        if (!brand.company.isEmpty())
            contacts.append(brand.company);
    }
    for (const QString &text : {brand.address, brand.phone, brand.email}) {
        if (!text.isEmpty())
            contacts.append(text);
    }
    const QFont contactFont = Fonts::text(13);
    QList<qreal> contactHeights;
    qreal leftHeight = brandHeight;
    for (qsizetype i = 0; i < contacts.size(); ++i) {
        contactHeights.append(wrappedTextHeight(contactFont, contacts[i], leftWidth));
        leftHeight += (i == 0 ? 8 : 2) + contactHeights.last();
    }

    const QImage logo = brand.logo;
    const qreal numberTop = DocumentDrawing::lineHeight(titleFont) + 6;
    DocumentRow r = row(std::max(leftHeight, rightHeight) + 20, [=](QPainter &painter, const QRectF &rect) {
        const qreal top = rect.top();
        const qreal right = rect.right();
        const QRectF titleColumn(right - rightWidth, top, rightWidth, rightHeight);
        DocumentDrawing::drawText(
            painter, QRectF(titleColumn.left(), top, rightWidth, DocumentDrawing::lineHeight(titleFont)),
            Qt::AlignRight | Qt::AlignVCenter, titleFont, brandColor, title);
        DocumentDrawing::drawText(painter,
                                  QRectF(titleColumn.left(), top + numberTop, rightWidth, numberHeight),
                                  Qt::AlignRight | wrapFlags, numberFont, secondary(), number);
        const QRectF pillRect(right - pill.width(), top + numberTop + numberHeight + 6, pill.width(),
                              pill.height());
        QPainterPath capsule;
        capsule.addRoundedRect(pillRect, pillRect.height() / 2, pillRect.height() / 2);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(capsule, colorFromHex(QStringLiteral("#eaf0f8")));
        DocumentDrawing::drawText(painter, pillRect, Qt::AlignCenter, pillFont, brandColor, status);

        const qreal left = rect.left();
        switch (line) {
        case Line::logo: {
            const QRectF target(left, top + (brandHeight - logoSize.height()) / 2, logoSize.width(),
                                logoSize.height());
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, logo);
            break;
        }
        case Line::emblem:
            paintNelkaEmblem(painter, QRectF(left, top + (brandHeight - 18) / 2, 18, 18), brandColor,
                             colorFromHex(QStringLiteral("#e8b93f")));
            break;
        case Line::company:
            break;
        }
        if (!name.isEmpty()) {
            painter.save();
            const QRectF nameRect(left + nameLeft, top + (brandHeight - nameHeight) / 2, leftWidth - nameLeft,
                                  nameHeight);
            painter.setClipRect(nameRect);
            DocumentDrawing::drawText(painter, nameRect, Qt::AlignLeft | Qt::AlignVCenter | wrapFlags,
                                      nameFont, brandColor, name);
            painter.restore();
        }
        qreal y = top + brandHeight;
        for (qsizetype i = 0; i < contacts.size(); ++i) {
            y += i == 0 ? 8 : 2;
            DocumentDrawing::drawText(painter, QRectF(left, y, leftWidth, contactHeights[i]),
                                      Qt::AlignLeft | wrapFlags, contactFont, secondary(), contacts[i]);
            y += contactHeights[i];
        }
    });
    r.texts = QStringList{name} + contacts + QStringList{title, number, status};
    return r;
}

// ---- parties and dates ----

DocumentRow parties(const Invoice &invoice, qreal width)
{
    const QFont billedFont = Fonts::text(12);
    const QFont clientFont = Fonts::text(15, QFont::Bold);
    const QFont detailFont = Fonts::text(13);
    const QString billed = QStringLiteral("Billed to");
    const QString client = invoice.client;
    const QString email = invoice.email;
    const QString issued = QStringLiteral("Issued ") + dateLabelWithYear(invoice.issueDate);
    const QString due = QStringLiteral("Due ") + dateLabelWithYear(invoice.dueDate);
    const qreal rightWidth =
        std::max(DocumentDrawing::advance(detailFont, issued), DocumentDrawing::advance(detailFont, due));
    const qreal leftWidth = std::max<qreal>(width - rightWidth - columnGap, 1);
    const qreal clientHeight = wrappedTextHeight(clientFont, client, leftWidth);
    const qreal emailHeight = wrappedTextHeight(detailFont, email, leftWidth);
    const qreal leftHeight = DocumentDrawing::lineHeight(billedFont) + 4 + clientHeight + 4 + emailHeight;
    const qreal rightHeight = DocumentDrawing::lineHeight(detailFont) * 2 + 4;
    DocumentRow r =
        row(22 + std::max(leftHeight, rightHeight) + 22, [=](QPainter &painter, const QRectF &rect) {
            qreal y = rect.top() + 22;
            DocumentDrawing::drawText(
                painter, QRectF(rect.left(), y, leftWidth, DocumentDrawing::lineHeight(billedFont)),
                Qt::AlignLeft, billedFont, muted(), billed);
            y += DocumentDrawing::lineHeight(billedFont) + 4;
            DocumentDrawing::drawText(painter, QRectF(rect.left(), y, leftWidth, clientHeight),
                                      Qt::AlignLeft | wrapFlags, clientFont, ink(), client);
            y += clientHeight + 4;
            DocumentDrawing::drawText(painter, QRectF(rect.left(), y, leftWidth, emailHeight),
                                      Qt::AlignLeft | wrapFlags, detailFont, secondary(), email);
            const qreal line = DocumentDrawing::lineHeight(detailFont);
            const QRectF dates(rect.right() - rightWidth, rect.top() + 22, rightWidth, line);
            DocumentDrawing::drawText(painter, dates, Qt::AlignRight, detailFont, secondary(), issued);
            DocumentDrawing::drawText(painter, dates.translated(0, line + 4), Qt::AlignRight, detailFont,
                                      secondary(), due);
        });
    r.texts = {billed, client, email, issued, due};
    return r;
}

// ---- line items ----

// The four cells of the table: description, quantity, rate and amount.
struct Cells {
    QRectF desc, qty, rate, amount;
};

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
    DocumentRow r = row(text + 9 + 1, [=](QPainter &painter, const QRectF &rect) {
        const Cells cells = cellsIn(QRectF(rect.left(), rect.top(), rect.width(), text));
        DocumentDrawing::drawText(painter, cells.desc, Qt::AlignLeft | Qt::AlignVCenter, font, muted(),
                                  texts[0]);
        DocumentDrawing::drawText(painter, cells.qty, Qt::AlignRight | Qt::AlignVCenter, font, muted(),
                                  texts[1]);
        DocumentDrawing::drawText(painter, cells.rate, Qt::AlignRight | Qt::AlignVCenter, font, muted(),
                                  texts[2]);
        DocumentDrawing::drawText(painter, cells.amount, Qt::AlignRight | Qt::AlignVCenter, font, muted(),
                                  texts[3]);
        painter.fillRect(QRectF(rect.left(), rect.top() + text + 9, rect.width(), 1), headerRule());
    });
    r.texts = texts;
    // The header never ends a sheet on its own.
    r.keepWithNext = true;
    return r;
}

DocumentRow lineRow(const Invoice::LineItem &item, qreal width)
{
    const QFont font = Fonts::text(14);
    const QString desc = item.desc;
    const QString qty = InvoicePage::quantityText(item.qty);
    const QString rate = InvoicePage::moneyText(item.rate);
    const QString amount = InvoicePage::moneyText(InvoiceAmounts::lineAmount(item));
    const qreal text =
        std::max(wrappedTextHeight(font, desc, descWidth(width)), DocumentDrawing::lineHeight(font));
    DocumentRow r = row(11 + text + 11 + 1, [=](QPainter &painter, const QRectF &rect) {
        const Cells cells = cellsIn(QRectF(rect.left(), rect.top() + 11, rect.width(), text));
        DocumentDrawing::drawText(painter, cells.desc, Qt::AlignLeft | Qt::AlignVCenter | wrapFlags, font,
                                  ink(), desc);
        // Figures that do not fit their cell are shortened, never drawn over
        // the next one.
        const auto figure = [&](const QRectF &cell, const QString &value) {
            DocumentDrawing::drawText(painter, cell, Qt::AlignRight | Qt::AlignVCenter, font, ink(),
                                      DocumentDrawing::elided(font, value, Qt::ElideLeft, cell.width()));
        };
        figure(cells.qty, qty);
        figure(cells.rate, rate);
        figure(cells.amount, amount);
        painter.fillRect(QRectF(rect.left(), rect.top() + 11 + text + 11, rect.width(), 1), lineRule());
    });
    r.texts = {desc, qty, rate, amount};
    return r;
}

// ---- totals and note ----

DocumentRow totals(const Invoice &invoice, const QColor &brandColor)
{
    const QFont labelFont = Fonts::text(13);
    const QFont valueFont = Fonts::mono(13, QFont::Medium);
    const QFont totalLabelFont = Fonts::text(17, QFont::Bold);
    const QFont totalValueFont = Fonts::mono(17, QFont::Black);
    const qreal plain =
        std::max(DocumentDrawing::lineHeight(labelFont), DocumentDrawing::lineHeight(valueFont));
    const qreal bold =
        std::max(DocumentDrawing::lineHeight(totalLabelFont), DocumentDrawing::lineHeight(totalValueFont));

    struct Line {
        QString label;
        QString value;
    };
    QList<Line> lines = {
        {QStringLiteral("Subtotal"), InvoicePage::moneyText(InvoiceAmounts::subtotal(invoice))}};
    if (InvoicePage::showsTaxRow(invoice.taxRate))
        lines.append(
            {QStringLiteral("Tax (") + InvoicePage::taxRateText(invoice.taxRate) + QStringLiteral("%)"),
             InvoicePage::moneyText(InvoiceAmounts::tax(invoice))});
    const QString totalLabel = QStringLiteral("Total");
    const QString totalValue = InvoicePage::moneyText(invoice.total());

    const qreal plainBlock = lines.size() * plain + (lines.size() - 1) * 6;
    DocumentRow r = row(14 + plainBlock + 6 + 4 + 2 + 6 + bold, [=](QPainter &painter, const QRectF &rect) {
        const qreal left = rect.right() - std::min(InvoicePage::totalsWidth, rect.width());
        const qreal width = rect.right() - left;
        qreal y = rect.top() + 14;
        for (const Line &line : lines) {
            const QRectF cell(left, y, width, plain);
            DocumentDrawing::drawText(painter, cell, Qt::AlignLeft | Qt::AlignVCenter, labelFont, secondary(),
                                      line.label);
            DocumentDrawing::drawText(painter, cell, Qt::AlignRight | Qt::AlignVCenter, valueFont, ink(),
                                      line.value);
            y += plain + 6;
        }
        y += 4;
        painter.fillRect(QRectF(left, y, width, 2), brandColor);
        y += 2 + 6;
        const QRectF cell(left, y, width, bold);
        DocumentDrawing::drawText(painter, cell, Qt::AlignLeft | Qt::AlignVCenter, totalLabelFont, brandColor,
                                  totalLabel);
        DocumentDrawing::drawText(painter, cell, Qt::AlignRight | Qt::AlignVCenter, totalValueFont,
                                  brandColor, totalValue);
    });
    for (const Line &line : lines)
        r.texts << line.label << line.value;
    r.texts << totalLabel << totalValue;
    return r;
}

DocumentRow note(const QString &text, qreal width)
{
    const QFont font = Fonts::text(13);
    const qreal height = wrappedTextHeight(font, text, width);
    DocumentRow r = row(24 + 1 + 14 + height, [=](QPainter &painter, const QRectF &rect) {
        painter.fillRect(QRectF(rect.left(), rect.top() + 24, rect.width(), 1), lineRule());
        DocumentDrawing::drawText(painter, QRectF(rect.left(), rect.top() + 39, rect.width(), height),
                                  Qt::AlignLeft | wrapFlags, font, secondary(), text);
    });
    r.texts = {text};
    return r;
}

} // namespace

InvoiceBrand InvoiceBrand::fromSettings(const AppSettings &settings, const QColor &brandColor)
{
    InvoiceBrand result;
    result.brand = ReportBrand::fromSettings(settings, brandColor);
    result.brand.reportFont = settings.logoInvoiceFont;
    result.brand.reportFontSize = settings.logoInvoiceFontSize;
    result.hasLogoData = settings.logoData.has_value();
    return result;
}

DocumentLayout InvoicePage::layout(const Invoice &invoice, const InvoiceBrand &brand, qreal pageWidth)
{
    DocumentLayout page;
    page.width = pageWidth;
    page.inset = pageInset;
    page.background = Qt::white;
    const qreal width = std::max<qreal>(page.columnWidth(), 1);
    const QColor brandColor = brand.brand.color;

    page.rows.append(letterhead(invoice, brand, width));
    DocumentRow bar = row(3, [brandColor](QPainter &painter, const QRectF &rect) {
        painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), 3), brandColor);
    });
    page.rows.append(bar);
    page.rows.append(parties(invoice, width));
    page.rows.append(tableHeader());
    for (const Invoice::LineItem &item : invoice.items)
        page.rows.append(lineRow(item, width));
    page.rows.append(totals(invoice, brandColor));
    if (!invoice.note.isEmpty())
        page.rows.append(note(invoice.note, width));
    return page;
}

QString InvoicePage::moneyText(double amount)
{
    if (!std::isfinite(amount))
        return QStringLiteral("$0.00");
    return formatMoney(InvoiceAmounts::roundHalfAway(amount * 100.0) / 100.0);
}

QString InvoicePage::quantityText(double qty)
{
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
    if (std::isfinite(rate) && rate == std::round(rate) && std::fabs(rate) < 9007199254740992.0)
        return QString::number(qint64(rate));
    return QString::number(rate, 'g', 6);
}

QString InvoicePage::fileName(const QString &number)
{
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
