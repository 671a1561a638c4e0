/*
 * Opens a file the user picked, under a size cap that depends on what the file is for. It refuses
 * missing, non-regular, empty, oversized, wrong-type and cut-short files with a message meant for
 * the user. open() opens without blocking, checks the file type and size on the descriptor itself,
 * then reads the whole file (read) or only its first kilobyte (check). sniff() names the content
 * from its leading bytes, accepts() matches that to the kind, and for receipts and images
 * endsEarly() walks JPEG or PNG structure to its end marker.
 */
#include "kestova/services/BoundedFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestova {

namespace {

constexpr qint64 MiB = 1024 * 1024;
// Enough to sniff every type we accept (a PDF header may sit anywhere in its
// first kilobyte).
constexpr qint64 sniffBytes = 1024;

// Shows only the file name in curly quotes; a path with no name part, such as one ending in a
// slash, is shown whole.
QString quoted(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    return QStringLiteral("\u201C%1\u201D").arg(name.isEmpty() ? path : name);
}

// Kilobytes round up, so 1 byte reads "1 KB" and 1025 bytes "2 KB"; from a mebibyte on, one
// decimal is shown, so the 64 MiB cap reads "64.0 MB".
QString sizeText(qint64 bytes)
{
    if (bytes >= 1024 * MiB)
        return QString::number(double(bytes) / double(1024 * MiB), 'f', 1) + QStringLiteral(" GB");
    if (bytes >= MiB)
        return QString::number(double(bytes) / double(MiB), 'f', 1) + QStringLiteral(" MB");
    return QString::number((bytes + 1023) / 1024) + QStringLiteral(" KB");
}

QString kindNoun(BoundedFile::Kind kind)
{
    switch (kind) {
    case BoundedFile::Kind::Receipt:
        return QStringLiteral("a receipt");
    case BoundedFile::Kind::Image:
        return QStringLiteral("an image");
    case BoundedFile::Kind::Ledger:
        return QStringLiteral("a ledger");
    case BoundedFile::Kind::Backup:
        return QStringLiteral("a backup");
    case BoundedFile::Kind::Model:
        return QStringLiteral("a learned-parser file");
    }
    return QString();
}

// Decides from the sniffed type alone; ledgers and backups take any type, Unknown included.
bool accepts(BoundedFile::Kind kind, BoundedFile::Type type)
{
    switch (kind) {
    case BoundedFile::Kind::Receipt:
        return type == BoundedFile::Type::Pdf || BoundedFile::isImage(type);
    case BoundedFile::Kind::Image:
        return BoundedFile::isImage(type);
    case BoundedFile::Kind::Model:
        return type == BoundedFile::Type::Json;
    case BoundedFile::Kind::Ledger:
    case BoundedFile::Kind::Backup:
        // Sealed bytes have no signature; opening them is the check.
        return true;
    }
    return false;
}

QString wrongTypeMessage(const QString &path, BoundedFile::Kind kind)
{
    switch (kind) {
    case BoundedFile::Kind::Receipt:
        return QStringLiteral("%1 is not an image or PDF.").arg(quoted(path));
    case BoundedFile::Kind::Image:
        return QStringLiteral("%1 is not an image.").arg(quoted(path));
    default:
        return QStringLiteral("%1 is not %2.").arg(quoted(path), kindNoun(kind));
    }
}

// Called only for a non-regular mode; anything that is not a folder, pipe or socket gets the
// device text.
QString notAFileMessage(const QString &path, mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("%1 is a folder, not a file.").arg(quoted(path));
    if (S_ISFIFO(mode))
        return QStringLiteral("%1 is a pipe, not a file.").arg(quoted(path));
    if (S_ISSOCK(mode))
        return QStringLiteral("%1 is a socket, not a file.").arg(quoted(path));
    return QStringLiteral("%1 is a device, not a file.").arg(quoted(path));
}

// The resolved path is passed only by refusals made after the descriptor was opened.
BoundedFile::Result refused(BoundedFile::Refusal refusal, QString message, QString resolved = QString())
{
    BoundedFile::Result r;
    r.refusal = refusal;
    r.message = std::move(message);
    r.resolvedPath = std::move(resolved);
    return r;
}

// Reads up to `limit` bytes; false on an I/O error.
bool readUpTo(int fd, qint64 limit, QByteArray &out)
{
    out.clear();
    qint64 chunk = 64 * 1024;
    // The buffer grows before each read and shrinks back to what arrived, so on success out holds
    // exactly the bytes read.
    while (out.size() < limit) {
        const qint64 want = std::min(chunk, limit - out.size());
        const qsizetype before = out.size();
        out.resize(before + want);
        const ssize_t got = ::read(fd, out.data() + before, size_t(want));
        if (got < 0) {
            // A read interrupted by a signal gives back the slot it reserved and tries again.
            if (errno == EINTR) {
                out.resize(before);
                continue;
            }
            return false;
        }
        out.resize(before + got);
        // End of file before the limit ends the loop normally; the caller then sees fewer bytes
        // than asked for.
        if (got == 0)
            break;
        // Chunks double from 64 KiB (64, 128, 256 KiB and so on) up to 8 MiB, so large files need
        // few reads.
        chunk = std::min<qint64>(chunk * 2, 8 * MiB);
    }
    return true;
}

// A JPEG's segments from its start to its end-of-image marker. The
// compressed data after a start of scan runs to the next marker: within it an
// FF byte is followed by 00 (a stuffed FF) or a restart marker.
bool jpegReachesEnd(const QByteArray &bytes)
{
    const qsizetype n = bytes.size();
    const auto at = [&](qsizetype i) { return uchar(bytes[i]); };
    const auto standalone = [](uchar marker) {
        return marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
    };
    qsizetype i = 2; // after the start-of-image marker
    while (i + 1 < n) {
        if (at(i) != 0xFF || at(i + 1) == 0xFF) {
            ++i; // stray or fill bytes between segments
            continue;
        }
        const uchar marker = at(i + 1);
        // An end-of-image marker (FF D9) found before the bytes run out means the file is whole.
        if (marker == 0xD9)
            return true;
        // These markers carry no length and take two bytes.
        if (standalone(marker)) {
            i += 2;
            continue;
        }
        // The two length bytes must be present. The length counts itself but not the marker.
        if (i + 3 >= n)
            return false;
        // Example: FF E0 00 10 at i = 2 gives length 16, so i moves to 2 + 2 + 16 = 20, the byte
        // after the segment.
        i += 2 + ((qsizetype(at(i + 2)) << 8) | at(i + 3));
        // Only a start of scan (DA) is followed by compressed data.
        if (marker != 0xDA)
            continue;
        // Skips scan data up to the next real marker. FF 00, FF 01 and restart markers stay inside
        // the scan, and FF FF is treated as fill.
        while (i + 1 < n && !(at(i) == 0xFF && at(i + 1) != 0xFF && !standalone(at(i + 1))))
            ++i;
    }
    // The bytes ran out before an end-of-image marker, so the file is cut short.
    return false;
}

// A PNG's chunks from its signature to its IEND chunk.
bool pngReachesEnd(const QByteArray &bytes)
{
    // Starts after the 8-byte signature. Each chunk is a 4-byte big-endian length, a 4-byte type,
    // the data and a 4-byte CRC, hence the 12.
    qint64 i = 8;
    while (i + 8 <= bytes.size()) {
        const qint64 length = qFromBigEndian<quint32>(bytes.constData() + i);
        const qint64 next = i + 12 + length;
        // This is checked before IEND is matched, so an IEND whose CRC is cut off still counts as
        // incomplete.
        if (next > bytes.size())
            return false;
        if (QByteArrayView(bytes.constData() + i + 4, 4) == "IEND")
            return true;
        i = next;
    }
    return false;
}

// The first part of `path` (from the root) that the file system names in
// bytes that are not UTF-8. Such a name reaches a QString path as U+FFFD,
// which names nothing on the disk; the folder above it still lists it.
std::optional<QString> undecodablePart(const QString &path)
{
    // A path without U+FFFD cannot hold such a part, so most failed opens skip the folder scan.
    if (!path.contains(QChar::ReplacementCharacter))
        return std::nullopt;
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString folder = QStringLiteral("/");
    for (const QString &part : absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Avoids a double slash while the folder is still the root.
        const QString next = folder.endsWith(QLatin1Char('/')) ? folder + part : folder + u'/' + part;
        if (part.contains(QChar::ReplacementCharacter)) {
            DIR *dir = ::opendir(QFile::encodeName(folder).constData());
            if (!dir)
                return std::nullopt;
            bool listed = false;
            while (const dirent *entry = ::readdir(dir)) {
                const QByteArray raw(entry->d_name);
                // An entry matches when its raw name does not survive a round trip through UTF-8,
                // yet decodes to the same text as this part.
                if (QString::fromUtf8(raw).toUtf8() != raw && QFile::decodeName(raw) == part) {
                    listed = true;
                    break;
                }
            }
            ::closedir(dir);
            // Only the first part holding U+FFFD is examined; with no match, or an unreadable
            // folder, the caller reports a plain missing file.
            return listed ? std::optional<QString>(next) : std::nullopt;
        }
        folder = next;
    }
    return std::nullopt;
}

// Closes the descriptor on every return from open(), each refusal included.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

// The cap is used twice: against the size fstat reports, and as the read limit.
qint64 BoundedFile::maxBytes(Kind kind)
{
    switch (kind) {
    case Kind::Receipt:
    case Kind::Image:
        return 64 * MiB;
    case Kind::Ledger:
    case Kind::Backup:
        // A 100,000-transaction ledger seals to well under a tenth of this.
        return 512 * MiB;
    case Kind::Model:
        return 64 * MiB;
    }
    return 0;
}

BoundedFile::Type BoundedFile::sniff(const QByteArray &head)
{
    // Matches a signature at an offset, false when the head is too short; strlen limits a
    // signature to bytes other than NUL.
    const auto startsWith = [&head](const char *magic, qsizetype at = 0) {
        const qsizetype n = qsizetype(std::strlen(magic));
        return head.size() >= at + n && std::memcmp(head.constData() + at, magic, size_t(n)) == 0;
    };
    if (startsWith("\x89PNG\r\n\x1a\n"))
        return Type::Png;
    if (startsWith("\xFF\xD8\xFF"))
        return Type::Jpeg;
    if (startsWith("GIF87a") || startsWith("GIF89a"))
        return Type::Gif;
    if (startsWith("BM") && head.size() >= 14)
        return Type::Bmp;
    if (startsWith("II*") && head.size() >= 4 && head[3] == '\0')
        return Type::Tiff;
    if (startsWith("MM") && head.size() >= 4 && head[2] == '\0' && head[3] == '*')
        return Type::Tiff;
    if (startsWith("RIFF") && startsWith("WEBP", 8))
        return Type::Webp;
    // HEIF files carry the box type "ftyp" at offset 4 and their brand at offset 8; only the
    // listed brands count as HEIC.
    if (startsWith("ftyp", 4) && head.size() >= 12) {
        static const char *const brands[] = {"heic", "heix", "hevc", "hevx", "heim",
                                             "heis", "hevm", "hevs", "mif1", "msf1"};
        for (const char *brand : brands)
            if (startsWith(brand, 8))
                return Type::Heic;
    }
    // Readers find a PDF header anywhere in the first kilobyte.
    if (head.left(sniffBytes).contains("%PDF-"))
        return Type::Pdf;
    // Anything left counts as JSON only if its first non-whitespace byte is '{' or '['. A head
    // that is all whitespace is Unknown. Because PDF is tested first, text that holds "%PDF-" in
    // its first kilobyte is sniffed as PDF.
    for (const char c : head) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        return c == '{' || c == '[' ? Type::Json : Type::Unknown;
    }
    return Type::Unknown;
}

// Only JPEG and PNG are walked to their end; every other type is taken as complete.
bool BoundedFile::endsEarly(const QByteArray &bytes, Type type)
{
    switch (type) {
    case Type::Jpeg:
        return !jpegReachesEnd(bytes);
    case Type::Png:
        return !pngReachesEnd(bytes);
    default:
        return false;
    }
}

bool BoundedFile::isImage(Type type)
{
    switch (type) {
    case Type::Png:
    case Type::Jpeg:
    case Type::Heic:
    case Type::Gif:
    case Type::Bmp:
    case Type::Tiff:
    case Type::Webp:
        return true;
    default:
        return false;
    }
}

QString BoundedFile::typeName(Type type)
{
    switch (type) {
    case Type::Pdf:
        return QStringLiteral("PDF");
    case Type::Png:
        return QStringLiteral("PNG image");
    case Type::Jpeg:
        return QStringLiteral("JPEG image");
    case Type::Heic:
        return QStringLiteral("HEIC image");
    case Type::Gif:
        return QStringLiteral("GIF image");
    case Type::Bmp:
        return QStringLiteral("BMP image");
    case Type::Tiff:
        return QStringLiteral("TIFF image");
    case Type::Webp:
        return QStringLiteral("WebP image");
    case Type::Json:
        return QStringLiteral("JSON");
    case Type::Unknown:
        break;
    }
    return QStringLiteral("unknown content");
}

BoundedFile::Result BoundedFile::read(const QString &path, Kind kind)
{
    return open(path, kind, true);
}

// A missing file, and an empty path (also Missing), yield nullopt without a log line; every other
// refusal is logged with its message.
std::optional<QByteArray> BoundedFile::readOrLog(const QString &path, Kind kind)
{
    Result file = read(path, kind);
    if (file.ok())
        return std::move(file.bytes);
    if (file.refusal != Refusal::Missing)
        qWarning().noquote() << "Not read:" << file.message;
    return std::nullopt;
}

// Runs every check up to the type using only the first kilobyte, so success carries no bytes and
// no truncation test.
BoundedFile::Result BoundedFile::check(const QString &path, Kind kind)
{
    return open(path, kind, false);
}

BoundedFile::Result BoundedFile::open(const QString &path, Kind kind, bool whole)
{
    if (path.isEmpty())
        return refused(Refusal::Missing, QStringLiteral("No file was given."));
    const QByteArray native = QFile::encodeName(path);
    // Taken before opening; empty when the path does not resolve, and returned only once the
    // descriptor exists.
    QString resolved = QFileInfo(path).canonicalFilePath();

    // Non-blocking, so opening a FIFO with no writer returns at once; the type
    // is then checked on the descriptor itself, so a swap after the check
    // cannot slip a device in.
    Fd file;
    do {
        file.fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (file.fd < 0 && errno == EINTR);
    if (file.fd < 0) {
        const int error = errno;
        // These errors may mean a part of the name never reached the disk because it was not
        // UTF-8, which is told apart from a file that is simply gone.
        if (error == ENOENT || error == ENOTDIR) {
            if (const std::optional<QString> part = undecodablePart(path))
                return refused(Refusal::Unreadable,
                               QStringLiteral("%1 has a name that is not valid UTF-8, so it cannot be read. "
                                              "Rename it (for example in the file manager) and try again.")
                                   .arg(quoted(*part)));
            return refused(Refusal::Missing, QStringLiteral("%1 no longer exists.").arg(quoted(path)));
        }
        // These errors come from special files, so they are reported as a device rather than as
        // unreadable.
        if (error == ENXIO || error == ENODEV)
            return refused(Refusal::NotAFile,
                           QStringLiteral("%1 is a device, not a file.").arg(quoted(path)));
        return refused(Refusal::Unreadable,
                       QStringLiteral("%1 cannot be read: %2.")
                           .arg(quoted(path), QString::fromLocal8Bit(std::strerror(error))));
    }
    struct stat st {};
    if (::fstat(file.fd, &st) != 0)
        return refused(Refusal::Unreadable, QStringLiteral("%1 cannot be read.").arg(quoted(path)), resolved);
    if (!S_ISREG(st.st_mode))
        return refused(Refusal::NotAFile, notAFileMessage(path, st.st_mode), resolved);
    const qint64 cap = maxBytes(kind);
    // The size fstat reports is checked before any read. The read below checks again, because the
    // file can change in between.
    if (st.st_size == 0)
        return refused(Refusal::Empty, QStringLiteral("%1 is empty.").arg(quoted(path)), resolved);
    if (st.st_size > cap)
        return refused(Refusal::TooLarge,
                       QStringLiteral("%1 is too large (%2; at most %3 for %4).")
                           .arg(quoted(path), sizeText(st.st_size), sizeText(cap), kindNoun(kind)),
                       resolved);
    // A regular file never blocks; plain reads from here on.
    ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);

    QByteArray bytes;
    // One byte past the cap shows a file that grew while being read.
    if (!readUpTo(file.fd, whole ? cap + 1 : std::min<qint64>(sniffBytes, cap), bytes))
        return refused(Refusal::Unreadable,
                       QStringLiteral("%1 cannot be read: %2.")
                           .arg(quoted(path), QString::fromLocal8Bit(std::strerror(errno))),
                       resolved);
    // The file shrank to nothing after fstat.
    if (bytes.isEmpty())
        return refused(Refusal::Empty, QStringLiteral("%1 is empty.").arg(quoted(path)), resolved);
    // Only a whole read can get here. It asked for cap + 1 bytes, so more than cap means the file
    // grew while being read.
    if (bytes.size() > cap)
        return refused(Refusal::TooLarge,
                       QStringLiteral("%1 is too large (over %2 for %3).")
                           .arg(quoted(path), sizeText(cap), kindNoun(kind)),
                       resolved);

    Result result;
    // Both read() and check() sniff the same first kilobyte, so they agree on the type.
    result.type = sniff(bytes.left(sniffBytes));
    result.resolvedPath = resolved;
    // Unlike the other refusals, a wrong type keeps the sniffed type and resolved path alongside
    // the message.
    if (!accepts(kind, result.type)) {
        result.refusal = Refusal::WrongType;
        result.message = wrongTypeMessage(path, kind);
        return result;
    }
    // Sealed bytes may begin like a picture by chance: only pictures are checked.
    const bool picture = kind == Kind::Receipt || kind == Kind::Image;
    // check() skips this test, since its first kilobyte cannot show where the picture ends.
    if (whole && picture && endsEarly(bytes, result.type))
        return refused(Refusal::Incomplete,
                       QStringLiteral("%1 is incomplete or damaged: the %2 ends before its picture does.")
                           .arg(quoted(path), typeName(result.type)),
                       resolved);
    // Only read() hands over the bytes; check() leaves them empty even on success.
    if (whole)
        result.bytes = std::move(bytes);
    return result;
}

} // namespace kestova
