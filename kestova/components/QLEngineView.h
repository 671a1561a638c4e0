#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class QLabel;
class QPdfDocument;
class QPdfView;

namespace kestova {

// The preview of one stored file: the pages of a PDF, or an image fitted to
// the view (HEIC too). Reads only regular files of bounded size, tells PDFs
// and images apart by their content, and decodes images at a bounded size.
// Anything else shows a short note instead of a blank pane.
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
    QPdfDocument *document() const { return m_document; }

    // The note of a file that is there but cannot be shown.
    static inline const QString cannotPreview = QStringLiteral("This file can't be previewed");

    static constexpr qint64 maxFileBytes = 64ll * 1024 * 1024;
    static constexpr int maxImageSide = 4096;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_path;
    Kind m_kind = Kind::none;
    QImage m_image;
    QPdfDocument *m_document = nullptr;
    QPdfView *m_pdfView = nullptr;
    QLabel *m_note = nullptr;
};

} // namespace kestova
