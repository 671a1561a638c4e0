/*
 * Builds a sheet with three parts stacked in a column: a header row (type symbol, middle-elided
 * file name, close button), a divider, and a QLEngineView that takes all remaining height. The
 * static openOnce and shown let a caller keep at most one visible sheet per QPointer. Each sheet
 * deletes itself once it finishes, which nulls the pointer for the next call.
 */
#include "kestova/components/ReceiptPreviewSheet.h"

#include "kestova/components/Divider.h"
#include "kestova/components/ElidedLabel.h"
#include "kestova/components/QLEngineView.h"
#include "kestova/components/SheetCloseButton.h"
#include "kestova/components/SheetFit.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"
#include "kestova/ui/theme/Theme.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace kestova {

ReceiptPreviewSheet::ReceiptPreviewSheet(const QString &path, QWidget *parent) : QDialog(parent), m_path(path)
{
    setWindowTitle(QFileInfo(path).fileName());
    setMinimumSize(580, 480);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 16, 20, 16);
    row->setSpacing(10);
    m_icon = new QLabel(header);
    m_icon->setObjectName(QStringLiteral("previewIcon"));
    m_icon->setPixmap(
        IconRegistry::pixmap(iconName(path), Theme::current().accentTextColor(), 14, devicePixelRatioF()));
    row->addWidget(m_icon);
    // Cut in the middle, so the start of the name and its extension stay.
    m_name = new ElidedLabel(QFileInfo(path).fileName(), Fonts::text(14, QFont::DemiBold), Palette::ink(),
                             Qt::ElideMiddle, header);
    m_name->setObjectName(QStringLiteral("previewName"));
    m_name->setToolTip(QFileInfo(path).fileName());
    row->addWidget(m_name, 1);
    m_close = new SheetCloseButton(28, 8, Palette::surface(), header);
    // The close button rejects the dialog, so it ends through finished just as Escape does, and
    // that is the signal openOnce uses to delete the sheet.
    connect(m_close, &QAbstractButton::clicked, this, &QDialog::reject);
    row->addWidget(m_close);
    column->addWidget(header);
    column->addWidget(makeDivider(this));

    m_preview = new QLEngineView(path, this);
    column->addWidget(m_preview, 1);

    SheetFit::fitWhenShown(this);
}

QString ReceiptPreviewSheet::iconName(const QString &path)
{
    // Chosen by the lower-cased suffix alone, never by content. "Scan.PDF" gets the PDF symbol,
    // "photo.HEIC" the photo symbol, and a name with no suffix or an unlisted one (for example
    // ".txt") gets the generic document symbol.
    static const QStringList images = {QStringLiteral("png"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                       QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("tiff"),
                                       QStringLiteral("tif"),  QStringLiteral("gif"),  QStringLiteral("webp"),
                                       QStringLiteral("bmp")};
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QStringLiteral("pdf"))
        return QStringLiteral("doc.richtext.fill");
    if (images.contains(extension))
        return QStringLiteral("photo.fill");
    return QStringLiteral("doc.fill");
}

void ReceiptPreviewSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Palette::canvas());
}

void ReceiptPreviewSheet::openOnce(QPointer<ReceiptPreviewSheet> &sheet, const QString &path, QWidget *parent)
{
    // A sheet that still exists but is hidden does not block: a new sheet is made and the pointer
    // moves to it.
    if (shown(sheet))
        return;
    sheet = new ReceiptPreviewSheet(path, parent);
    // deleteLater on finished makes the QPointer go null once the sheet is destroyed.
    // QDialog::open shows the sheet window-modal over parent and returns at once.
    connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
    sheet->open();
}

ReceiptPreviewSheet *ReceiptPreviewSheet::shown(const QPointer<ReceiptPreviewSheet> &sheet)
{
    // A deleted sheet (null pointer) and a hidden one both give null.
    return sheet && sheet->isVisible() ? sheet.data() : nullptr;
}

} // namespace kestova
