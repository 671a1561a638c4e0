#include "kestova/services/DurableFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestova {

namespace {

std::atomic<DurableFile::FolderFlush> folderFlushStandIn{nullptr};

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// 0 once the folder's names are on the disk, else the errno value.
int flushFolder(int folder)
{
    if (const DurableFile::FolderFlush standIn = folderFlushStandIn.load())
        return standIn(folder);
    if (::fsync(folder) == 0)
        return 0;
    // A file system that cannot flush a folder (some network and virtual
    // ones) has nothing more to give.
    return errno == EINVAL || errno == ENOTSUP ? 0 : errno;
}

QString flushFailure(int error)
{
    return QStringLiteral("its folder could not be flushed to the disk: %1").arg(systemText(error));
}

int writeFully(int fd, QByteArrayView piece)
{
    const char *at = piece.data();
    qsizetype left = piece.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A disk that takes nothing and says nothing is full.
        if (written == 0)
            return ENOSPC;
        at += written;
        left -= written;
    }
    return 0;
}

} // namespace

DurableFile::FolderFlush DurableFile::setFolderFlushForTesting(FolderFlush flush)
{
    return folderFlushStandIn.exchange(flush);
}

std::optional<QString> DurableFile::flushFolderOf(const QString &path)
{
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return flushFailure(errno);
    const int error = flushFolder(folder);
    ::close(folder);
    if (error != 0)
        return flushFailure(error);
    return std::nullopt;
}

std::optional<QString> DurableFile::replace(const QString &path, std::initializer_list<QByteArrayView> pieces,
                                            Folder folder)
{
    const QFileInfo info(path);
    const QString folderPath = info.absolutePath();
    const QByteArray name = QFile::encodeName(info.fileName());
    const auto failed = [&](const QString &why) {
        return QStringLiteral("could not write %1 (%2)").arg(QDir::toNativeSeparators(path), why);
    };
    // Every step below works in this folder, opened once: what stands at the
    // folder's name later cannot redirect the write.
    const int dir = ::open(QFile::encodeName(folderPath).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC | (folder == Folder::NoLink ? O_NOFOLLOW : 0));
    if (dir < 0) {
        const int error = errno;
        if (folder == Folder::NoLink && QFileInfo(folderPath).isSymLink())
            return failed(QStringLiteral("its folder %1 is a link to another place; Kestova writes only into "
                                         "the folder itself, so remove the link")
                              .arg(QDir::toNativeSeparators(folderPath)));
        return failed(systemText(error));
    }
    const auto closeFolder = qScopeGuard([dir] { ::close(dir); });
    struct stat there {};
    if (::fstatat(dir, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(there.st_mode))
        return failed(
            QStringLiteral("it is a link to another place; Kestova does not write through links, so "
                           "remove the link"));

    // The new bytes go to a file without a name, which gets one only when
    // whole, so an interrupted write leaves nothing behind; where the file
    // system cannot make one, to a hidden name beside the old file.
    const QByteArray part = '.' + name + '.' +
                            QByteArray::number(QRandomGenerator::global()->generate64(), 16) +
                            QByteArrayLiteral(".part");
    int fd = ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    const bool unnamed = fd >= 0;
    if (!unnamed)
        fd = ::openat(dir, part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return failed(systemText(errno));
    bool named = !unnamed;
    const auto cleanUp = qScopeGuard([&] {
        ::close(fd);
        if (named)
            ::unlinkat(dir, part.constData(), 0);
    });
    // The user's alone, whatever the umask (file systems without modes
    // refuse, and the write goes on).
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    for (const QByteArrayView piece : pieces) {
        if (const int error = writeFully(fd, piece))
            return failed(systemText(error));
    }
    if (::fdatasync(fd) != 0)
        return failed(systemText(errno));
    if (unnamed) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        if (::linkat(AT_FDCWD, self.constData(), dir, part.constData(), AT_SYMLINK_FOLLOW) != 0)
            return failed(systemText(errno));
        named = true;
    }
    // The rename replaces whatever stands at the name, a link included,
    // and never follows it.
    if (::renameat(dir, part.constData(), dir, name.constData()) != 0)
        return failed(systemText(errno));
    named = false;
    if (const int error = flushFolder(dir))
        return failed(flushFailure(error));
    return std::nullopt;
}

} // namespace kestova
