/*
 * Implements the PDF test helpers: reading a written file's text through pdftotext, finding layout
 * texts that this text lacks, building rows of labelled text, and encoding a one-colour PNG in
 * memory. pdfToText and textsMissingFromPdf work as a pair: the first produces the text the second
 * searches.
 */
#include "documents/DocumentTestSupport.h"

#include <QBuffer>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

namespace kestova::test {

std::optional<QString> pdfToText(const QString &path)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return std::nullopt;
    QProcess process;
    // The trailing "-" sends the text to standard output, which is read below. A timeout or
    // nonzero exit gives an empty string rather than nullopt, so callers can tell a failed run
    // from a missing tool.
    process.start(tool, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QStringList textsMissingFromPdf(const DocumentLayout &layout, const QString &pdfText)
{
    const QString carried = pdfText.simplified();
    QStringList missing;
    for (const DocumentRow &row : layout.rows) {
        for (const QString &text : row.texts) {
            // A plain substring test after folding whitespace on both sides, so a text counts as
            // present wherever it appears.
            if (!carried.contains(text.simplified()))
                missing.append(text);
        }
    }
    return missing;
}

DocumentLayout labelledRows(int count, qreal height, qreal width, qreal inset)
{
    DocumentLayout layout;
    layout.width = width;
    layout.inset = inset;
    for (int i = 0; i < count; ++i) {
        const QString label = QStringLiteral("Row %1").arg(i);
        const QString value = QStringLiteral("Value %1").arg(i);
        DocumentRow row;
        row.height = height;
        row.texts = {label, value};
        // Captures label and value by copy, so each row's painter keeps its own strings after the
        // loop moves on; the frame is drawn one unit inside so it stays within the row.
        row.paint = [label, value](QPainter &painter, const QRectF &rect) {
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(14);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawRect(rect.adjusted(1, 1, -1, -1));
            painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, label);
            painter.drawText(rect, Qt::AlignRight | Qt::AlignVCenter, value);
        };
        layout.rows.append(row);
    }
    return layout;
}

QByteArray pngLogo(QSize size, const QColor &fill, QImage::Format format)
{
    QImage image(size, format);
    image.fill(fill);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace kestova::test
