#include "OcrFixtures.h"

#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

namespace kestova::test {

QList<ReceiptRow> sampleReceipt()
{
    return {
        {"FRESH MARKET", ""}, {"Apples", "3.20"}, {"Bread", "2.50"}, {"Milk", "1.30"}, {"TOTAL", "7.00"},
    };
}

namespace {
constexpr int receiptWidth = 520;
constexpr int rowHeight = 44;
constexpr int margin = 24;

QFont receiptFont()
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(26);
    return font;
}
} // namespace

QImage paintReceipt(const QList<ReceiptRow> &rows)
{
    // The height leaves one margin above and below the rows, so the five sample rows give a 520 x
    // 268 image.
    QImage image(receiptWidth, int(rows.size()) * rowHeight + 2 * margin, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    painter.setFont(receiptFont());
    int y = margin;
    for (const ReceiptRow &row : rows) {
        const QRect band(margin, y, receiptWidth - 2 * margin, rowHeight);
        // The printer's black band runs a little past the text at both ends,
        // with a sliver of paper between it and the rows above and below.
        if (row.reversed)
            painter.fillRect(band.adjusted(-8, 2, 8, -2), Qt::black);
        painter.setPen(row.reversed ? Qt::white : Qt::black);
        painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter, row.label);
        painter.drawText(band, Qt::AlignRight | Qt::AlignVCenter, row.amount);
        y += rowHeight;
    }
    return image;
}

bool writeTextPdf(const QString &path, const QList<ReceiptRow> &rows)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    // At 72 dpi one unit is one point, so the page, the band positions and the 13 px font are all
    // half of paintReceipt's, e.g. 260 x 134 points for the sample receipt.
    writer.setPageSize(QPageSize(QSizeF(receiptWidth / 2.0, (rows.size() * rowHeight + 2 * margin) / 2.0),
                                 QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    if (!painter.isActive())
        return false;
    QFont font = receiptFont();
    font.setPixelSize(13);
    painter.setFont(font);
    int y = margin / 2;
    for (const ReceiptRow &row : rows) {
        const QRect band(margin / 2, y, receiptWidth / 2 - margin, rowHeight / 2);
        painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter, row.label);
        painter.drawText(band, Qt::AlignRight | Qt::AlignVCenter, row.amount);
        y += rowHeight / 2;
    }
    return painter.end();
}

bool writeImagePdf(const QString &path, const QList<QImage> &pages, const QSizeF &pagePoints)
{
    if (pages.isEmpty())
        return false;
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // Each image at half its pixel size in points, so rendering at twice the
    // point size gives the painted pixels back.
    const auto sizeFor = [&](const QImage &img) {
        // The default QSizeF is invalid, so without an explicit page size each page takes half its
        // own image's pixel size.
        return pagePoints.isValid() ? pagePoints : QSizeF(img.width() / 2.0, img.height() / 2.0);
    };
    writer.setPageSize(QPageSize(sizeFor(pages.first()), QPageSize::Point));
    QPainter painter(&writer);
    if (!painter.isActive())
        return false;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            // The first page's size has to be set before the painter starts; each later page sets
            // its size before newPage so the new page takes it.
            writer.setPageSize(QPageSize(sizeFor(pages[i]), QPageSize::Point));
            writer.newPage();
        }
        const QSizeF size = sizeFor(pages[i]);
        painter.drawImage(QRectF(QPointF(0, 0), size), pages[i]);
    }
    return painter.end();
}

bool writeHeic(const QString &path, const QImage &image)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("source.png"));
    // A failed save returns false, and the temporary directory with the PNG is removed when this
    // returns.
    if (!image.save(png))
        return false;
    QProcess encoder;
    encoder.start(QStringLiteral("heif-enc"),
                  {QStringLiteral("-q"), QStringLiteral("95"), png, QStringLiteral("-o"), path});
    // Gives false if heif-enc does not start, crashes, exits non-zero or runs past 60 seconds.
    return encoder.waitForFinished(60000) && encoder.exitStatus() == QProcess::NormalExit &&
           encoder.exitCode() == 0;
}

QByteArray withClaimedSize(QByteArray png, quint32 width, quint32 height)
{
    const auto be32 = [](quint32 v) {
        QByteArray out(4, '\0');
        qToBigEndian(v, out.data());
        return out;
    };
    // In a PNG the IHDR chunk's width and height sit at bytes 16 to 23, right after the 8-byte
    // signature and the chunk's length and type.
    png.replace(16, 8, be32(width) + be32(height));
    quint32 crc = 0xffffffffu;
    // The CRC-32 covers the chunk type and its 13 data bytes (bytes 12 to 28) and is stored at
    // bytes 29 to 32; the mask is all ones only when the low bit is set.
    for (const char c : png.mid(12, 17)) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    png.replace(29, 4, be32(~crc));
    return png;
}

bool hasRow(const QString &text, const ReceiptRow &row)
{
    for (const QString &line : text.split(u'\n')) {
        const qsizetype at = line.indexOf(row.label);
        if (at < 0)
            continue;
        // The amount must begin after the label ends on the same line, so "Milk 1.30" matches the
        // Milk row but "1.30 Milk" does not; an empty amount matches on the label alone.
        if (row.amount.isEmpty() || line.indexOf(row.amount, at + row.label.size()) >= 0)
            return true;
    }
    return false;
}

nelka::RecognizedDocument ScriptedRecognizer::recognize(const QImage &image, const QStringList &languages,
                                                        Pass pass, const std::atomic<bool> &cancel)
{
    {
        std::lock_guard lock(m_mutex);
        m_lastLanguages = languages;
    }
    ++calls;
    ++(pass == Pass::Document ? documentCalls : lineCalls);
    const int now = ++running;
    int seen = maxRunning.load();
    // A failed compare_exchange_weak reloads seen, so the loop ends once maxRunning holds now or a
    // larger value stored by another thread.
    while (now > seen && !maxRunning.compare_exchange_weak(seen, now)) {
    }
    struct Leave {
        std::atomic<int> &counter;
        ~Leave() { --counter; }
    } leave{running};
    return m_script(image, pass, cancel);
}

QStringList ScriptedRecognizer::lastLanguages() const
{
    std::lock_guard lock(m_mutex);
    return m_lastLanguages;
}

nelka::RecognizedDocument ScriptedRecognizer::document(const QStringList &lines)
{
    nelka::RecognizedDocument doc;
    // The lines get y values of 0.9, 0.8, 0.7 and so on, each in a box 0.5 wide and 0.04 high at x
    // 0.1.
    double y = 0.9;
    for (const QString &line : lines) {
        doc.lines.append({line, nelka::NelkaBox{0.1, y, 0.5, 0.04}});
        y -= 0.1;
    }
    doc.transcript = lines.join(u'\n');
    return doc;
}

nelka::RecognizedDocument ScriptedRecognizer::blockUntilCancelled(const std::atomic<bool> &cancel)
{
    // The service wakes waiters when it raises the flag.
    cancel.wait(false);
    // wait(false) returns only once the flag is no longer false, so this throws only after
    // cancellation.
    throw Cancelled();
}

} // namespace kestova::test
