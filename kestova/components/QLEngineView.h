#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class QLabel;

namespace kestova {

class PdfPagesView;

// The preview of one stored file: the pages of a PDF, or an image fitted to
// the view (HEIC too). Reads only regular files of bounded size, tells PDFs
// and images apart by their content, and decodes images at a bounded size.
// Anything else shows a short note instead of a blank pane. PDF pages are
// drawn by the PDF module, loaded when the first PDF is shown; without it a
// PDF shows a note saying so.
class QLEngineView : public QWidget {
    Q_OBJECT
public:
    enum class Kind { none, pdf, image };

    explicit QLEngineView(const QString &path, QWidget *parent = nullptr);
    ~QLEngineView() override;

    // Shows another file (the same one again reloads it).
    void setPath(const QString &path);
    const QString &path() const { return m_path; }
    Kind kind() const { return m_kind; }
    // The decoded image (null unless kind() is image).
    const QImage &image() const { return m_image; }
    // The pages of the PDF shown (0 unless kind() is pdf).
    int pageCount() const { return m_pageCount; }

    // The note of a file that is there but cannot be shown.
    static inline const QString cannotPreview = QStringLiteral("This file can't be previewed");
    // The note of a PDF when the PDF module cannot be loaded: `why` is the
    // loader's ("kestova-pdf.so is not installed").
    static QString pdfUnavailable(const QString &why);

    static constexpr qint64 maxFileBytes = 64ll * 1024 * 1024;
    static constexpr int maxImageSide = 4096;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The PDF module's view, made once; false when the module is missing.
    bool makePdfView();

    QString m_path;
    Kind m_kind = Kind::none;
    QImage m_image;
    int m_pageCount = 0;
    // Made by the PDF module when the first PDF is shown; a child widget.
    PdfPagesView *m_pdf = nullptr;
    // Why there is no module, once it could not be loaded.
    QString m_pdfMissing;
    QLabel *m_note = nullptr;
};

} // namespace kestova
