#pragma once

#include "kestova/documents/DocumentLayout.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPdfDocument>
#include <QRegularExpression>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace kestova::test {

// A written PDF read back through Qt PDF: its pages' sizes and text.
struct ReadBackPdf {
    explicit ReadBackPdf(const QString &path) { ok = document.load(path) == QPdfDocument::Error::None; }
    int pageCount() const { return document.pageCount(); }
    QSizeF pageSize(int page) const { return document.pagePointSize(page); }
    QString text(int page) const { return document.getAllText(page).text(); }
    // The text with line breaks and repeated blanks folded into single spaces.
    QString flatText(int page) const { return text(page).simplified(); }
    // The text without any blanks: printed sheets are scaled, and the text
    // layer then gains stray blanks inside words.
    QString squeezedText(int page) const { return squeezed(text(page)); }
    static QString squeezed(QString text)
    {
        text.remove(QRegularExpression(QStringLiteral("\\s+")));
        return text;
    }

    mutable QPdfDocument document;
    bool ok = false;
};

// The text layer of a written PDF as a reader of the file gets it (searching,
// copying), through poppler's pdftotext; none when the tool is missing.
std::optional<QString> pdfToText(const QString &path);

// Every text the layout's rows show that the PDF text does not carry as
// written (blanks and line breaks compared as one space); empty when the
// file says exactly what its page shows.
QStringList textsMissingFromPdf(const DocumentLayout &layout, const QString &pdfText);

// A document of `count` labelled rows of `height` points, `width` wide; row i
// shows "Row i" on the left and "Value i" on the right.
DocumentLayout labelledRows(int count, qreal height, qreal width = 720, qreal inset = 0);

// A logo file: a PNG of `size` in one colour.
QByteArray pngLogo(QSize size, const QColor &fill, QImage::Format format);

} // namespace kestova::test
