/*
 * Previews a receipt file as PDF pages, through a view made by a separately loaded module, or as a
 * scaled image painted directly. Otherwise it shows a centred, wrapped note saying why. setPath
 * resets all state, then classifies the file by its content through BoundedFile and takes the PDF
 * view, a HEIC decode or QImageReader. The PDF module is resolved on the first PDF only; a failure
 * is remembered and never retried. After each setPath, at most one of the PDF widget, the image
 * and the note is shown.
 */
#include "kestova/components/QLEngineView.h"

#include "kestova/components/PdfPagesView.h"
#include "kestova/ocr/VisionOCRService.h"
#include "kestova/services/BoundedFile.h"
#include "kestova/services/ModuleLoader.h"

#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/Palette.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace kestova {

QLEngineView::QLEngineView(const QString &path, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_note = new QLabel(this);
    m_note->setAlignment(Qt::AlignCenter);
    m_note->setWordWrap(true);
    m_note->setFont(Fonts::text(13));
    QPalette p = m_note->palette();
    p.setColor(QPalette::WindowText, Palette::inkMuted());
    m_note->setPalette(p);
    layout->addWidget(m_note);
    setPath(path);
}

QLEngineView::~QLEngineView() = default;

QString QLEngineView::pdfUnavailable(const QString &why)
{
    return QStringLiteral("This PDF can't be previewed: %1.").arg(why);
}

bool QLEngineView::makePdfView()
{
    // A view made once is reused for every later PDF.
    if (m_pdf)
        return true;
    // A remembered error makes the failure final for this view's lifetime.
    if (!m_pdfMissing.isEmpty())
        return false;
    const auto make =
        ModuleLoader::resolveAs<MakePdfPagesView>(QLatin1String(pdfModuleName), makePdfPagesViewSymbol);
    if (!make) {
        m_pdfMissing = make.error;
        qWarning("%s", qPrintable(pdfUnavailable(m_pdfMissing)));
        return false;
    }
    // Made as a child of this widget, so it is owned by this widget's children and goes with them.
    m_pdf = make.function(this);
    // Above the note, where the pages were always shown.
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, m_pdf->widget());
    return true;
}

void QLEngineView::setPath(const QString &path)
{
    m_path = path;
    // Reset first, so a path that fails shows nothing left over from the previous file.
    m_kind = Kind::none;
    m_image = QImage();
    m_pageCount = 0;
    // Releases the previous PDF even when the new file is not a PDF.
    if (m_pdf)
        m_pdf->close();

    const QFileInfo info(path);
    QString note = cannotPreview;
    // Only a path with nothing at it counts as missing. Any symlink, even a dangling one, skips
    // every branch and keeps the generic note.
    if (!info.exists() && !info.isSymLink()) {
        note = QStringLiteral("The receipt file is missing.");
    } else if (info.isFile() && !info.isSymLink() && info.size() > maxFileBytes) {
        note = QStringLiteral("The receipt file is too large to preview.");
    } else if (info.isFile() && !info.isSymLink()) {
        // The content decides, not the extension; the check also refuses
        // pipes, devices and files over the receipt size cap.
        const BoundedFile::Result file = BoundedFile::check(path, BoundedFile::Kind::Receipt);
        if (file.ok() && file.type == BoundedFile::Type::Pdf) {
            if (!makePdfView())
                note = pdfUnavailable(m_pdfMissing);
            else if ((m_pageCount = m_pdf->load(path)) > 0)
                m_kind = Kind::pdf;
        } else if (file.ok() && file.type == BoundedFile::Type::Heic) {
            if (std::optional<QImage> decoded = VisionOCRService::decodeImage(path)) {
                m_image = *decoded;
                // HEIC is decoded at full size and then scaled so its longer side becomes
                // maxImageSide, keeping the aspect ratio.
                if (m_image.width() > maxImageSide || m_image.height() > maxImageSide)
                    m_image = m_image.scaled(maxImageSide, maxImageSide, Qt::KeepAspectRatio,
                                             Qt::SmoothTransformation);
            }
        } else if (file.ok() && BoundedFile::isImage(file.type)) {
            QImageReader reader(path);
            reader.setDecideFormatFromContent(true);
            // Applies the image's orientation metadata, so photos appear upright.
            reader.setAutoTransform(true);
            const QSize size = reader.size();
            // Scales during decoding: a 4000 × 3000 image with a cap of M is read as M × 3M/4 and
            // never held at full size.
            if (size.isValid() && (size.width() > maxImageSide || size.height() > maxImageSide))
                reader.setScaledSize(size.scaled(maxImageSide, maxImageSide, Qt::KeepAspectRatio));
            m_image = reader.read();
        }
        // A failed decode leaves the image null, so the kind stays none and the note shows.
        if (!m_image.isNull())
            m_kind = Kind::image;
    }
    if (m_pdf)
        m_pdf->widget()->setVisible(m_kind == Kind::pdf);
    m_note->setVisible(m_kind == Kind::none);
    m_note->setText(m_kind == Kind::none ? note : QString());
    update();
}

void QLEngineView::paintEvent(QPaintEvent *)
{
    // PDF pages and the note are child widgets; only images are painted here.
    if (m_kind != Kind::image)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect room = rect().adjusted(16, 16, -16, -16);
    QSize shown = m_image.size().scaled(room.size(), Qt::KeepAspectRatio);
    // Images are only scaled down, never up: one that fits inside the 16-pixel margins is drawn at
    // its own size.
    if (m_image.width() <= room.width() && m_image.height() <= room.height())
        shown = m_image.size();
    // Centred horizontally, top-aligned: a 300-pixel image in a 400-pixel room starts 50 pixels
    // in.
    const QRect target(room.left() + (room.width() - shown.width()) / 2, room.top(), shown.width(),
                       shown.height());
    p.drawImage(target, m_image);
}

} // namespace kestova
