#include "nelka/ProgramLocation.h"

#include <QFile>
#include <QFileInfo>

#include <link.h>

namespace nelka {

namespace {

// An address inside the main program's first loaded segment. The main
// program is always the first object the loader lists, whether the kernel
// or the loader itself mapped it.
int mainProgramAddress(dl_phdr_info *info, size_t, void *out)
{
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        if (info->dlpi_phdr[i].p_type == PT_LOAD) {
            *static_cast<quintptr *>(out) = quintptr(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
            break;
        }
    }
    return 1;
}

QString findProgramFile()
{
    quintptr address = 0;
    dl_iterate_phdr(mainProgramAddress, &address);
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (address != 0 && maps.open(QIODevice::ReadOnly)) {
        // "start-end perms offset dev inode   /path": the kernel names the
        // file it maps, by the path it was opened through.
        for (const QByteArray &line : maps.readAll().split('\n')) {
            const qsizetype dash = line.indexOf('-');
            const qsizetype space = line.indexOf(' ');
            const qsizetype slash = line.indexOf('/');
            if (dash <= 0 || space <= dash || slash < 0)
                continue;
            bool okStart = false;
            bool okEnd = false;
            const quintptr start = line.left(dash).toULongLong(&okStart, 16);
            const quintptr end = line.mid(dash + 1, space - dash - 1).toULongLong(&okEnd, 16);
            if (!okStart || !okEnd || address < start || address >= end)
                continue;
            QString path = QFile::decodeName(line.mid(slash));
            // A program replaced on disk while it runs still lies in its folder.
            if (path.endsWith(QLatin1String(" (deleted)")))
                path.chop(10);
            return path;
        }
    }
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

} // namespace

QString ProgramLocation::filePath()
{
    static const QString path = findProgramFile();
    return path;
}

QString ProgramLocation::directory()
{
    const QString path = filePath();
    return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
}

} // namespace nelka
