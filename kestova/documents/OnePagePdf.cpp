#include "kestova/documents/OnePagePdf.h"

#include "kestova/documents/DocumentLayout.h"

#include "nelka/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>

namespace kestova {

bool OnePagePdf::write(const DocumentLayout &layout, const QString &path)
{
    const QSizeF size = layout.size();
    if (!(size.width() > 0) || !(size.height() > 0))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    bool painted = false;
    {
        QPdfWriter writer(&file);
        writer.setResolution(72);
        writer.setCreator(QString());
        // Whole points, rounded up, so the last row is never cut.
        const QSizeF points(std::ceil(size.width()), std::ceil(size.height()));
        writer.setPageLayout(
            QPageLayout(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch),
                        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter painter;
        if (painter.begin(&writer)) {
            painter.setRenderHint(QPainter::Antialiasing);
            layout.paint(painter);
            painted = painter.end();
        }
    }
    // The writer has flushed into `file` when it is destroyed; a failed write
    // leaves the device in error and commit() refuses.
    if (!painted || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::optional<QString> OnePagePdf::exportFolder()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                         QStringLiteral("/Kestova/Exports");
    // Every folder made on the way is the user's alone, whatever the umask.
    if (!nelka::PrivateFiles::makeFolder(path).isEmpty())
        return std::nullopt;
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir())
        return std::nullopt;
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                               QFileDevice::WriteUser | QFileDevice::ExeUser;
    if (info.permissions() != ownerOnly && !QFile::setPermissions(path, ownerOnly))
        return std::nullopt;
    return path;
}

} // namespace kestova
