#include "nelka/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nelka {

namespace {

constexpr mode_t othersAccess = S_IRWXG | S_IRWXO;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString PrivateFiles::makeFolder(const QString &folder)
{
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    // The missing levels, innermost first; each is made 0700 (which the
    // umask cannot widen), so nothing of ours is ever open to others.
    QStringList missing;
    for (QString level = clean; !level.isEmpty(); level = QFileInfo(level).path()) {
        struct stat st {};
        if (::stat(QFile::encodeName(level).constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return systemReason(ENOTDIR);
            break;
        }
        if (errno != ENOENT)
            return systemReason(errno);
        missing.prepend(level);
        if (level == QLatin1String("/"))
            break;
    }
    for (const QString &level : std::as_const(missing)) {
        const QByteArray native = QFile::encodeName(level);
        if (::mkdir(native.constData(), S_IRWXU) != 0) {
            if (errno != EEXIST)
                return systemReason(errno);
            continue;
        }
        // Exactly 0700, whatever the umask took from it (the levels below
        // are made inside it); never through a link put in its place.
        const int made = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (made >= 0) {
            ::fchmod(made, S_IRWXU);
            ::close(made);
        }
    }
    tighten(clean);
    return {};
}

void PrivateFiles::restrict(QFileDevice &file)
{
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void PrivateFiles::tighten(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // Not through a link: only what is ours is changed.
    if (::lstat(native.constData(), &st) != 0 || S_ISLNK(st.st_mode) || (st.st_mode & othersAccess) == 0)
        return;
    ::chmod(native.constData(), st.st_mode & ~othersAccess & 07777);
}

} // namespace nelka
