/*
 * Narrows dropped URLs to absolute local paths, then turns each into receipt files: a plain file
 * is taken as it is, while a folder is walked depth-first by Walk, which keeps a regular file only
 * when BoundedFile accepts it as a receipt. Walk holds the cap, the growing Result and one entry
 * counter shared by the whole recursion. deliver turns that Result into one import call plus at
 * most one toast.
 */
#include "kestova/screens/receipts/ReceiptDropReader.h"

#include "kestova/services/BoundedFile.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>

namespace kestova {

namespace {

// A dropped home folder must not keep the window busy: the walk stops after
// this many entries or this deep.
constexpr qsizetype maxEntriesVisited = 20000;
// The dropped folder itself is depth 0 and the test below is "greater than", so folders down to
// depth 24 are still listed.
constexpr int maxDepth = 24;

struct Walk {
    qsizetype cap;
    ReceiptDropReader::Result result;
    qsizetype visited = 0;

    // Files are kept in the order they arrive; once `cap` are held, each later one only raises
    // leftOut, e.g. cap 2 and five files found give two URLs and leftOut 3.
    void take(const QString &path)
    {
        if (result.files.size() < cap)
            result.files.append(QUrl::fromLocalFile(path));
        else
            ++result.leftOut;
    }

    void folder(const QString &path, int depth)
    {
        if (depth > maxDepth)
            return;
        // Without QDir::Hidden, hidden files and folders stay out; with
        // NoSymLinks no link is followed, so a loop cannot catch the walk.
        const QFileInfoList entries = QDir(path).entryInfoList(
            QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::DirsLast);
        for (const QFileInfo &entry : entries) {
            // The counter is shared across every level of the recursion, so once it passes the
            // limit each enclosing loop also returns at its next entry and the whole walk unwinds.
            if (++visited > maxEntriesVisited)
                return;
            if (entry.isDir())
                folder(entry.filePath(), depth + 1);
            else if (entry.isFile() && BoundedFile::check(entry.filePath(), BoundedFile::Kind::Receipt).ok())
                take(entry.filePath());
        }
    }
};

} // namespace

bool ReceiptDropReader::offersFiles(const QMimeData *mime)
{
    return mime && mime->hasUrls();
}

QList<QUrl> ReceiptDropReader::localFiles(const QList<QUrl> &urls)
{
    QList<QUrl> out;
    for (const QUrl &url : urls) {
        // "file:relative/name" and "file://otherhost/…" are no files of this computer.
        if (!url.isValid() || !url.isLocalFile())
            continue;
        const QString host = url.host();
        if (!host.isEmpty() && host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0)
            continue;
        const QString path = url.path(QUrl::FullyDecoded);
        if (!path.startsWith(QLatin1Char('/')))
            continue;
        out.append(QUrl::fromLocalFile(path));
    }
    return out;
}

ReceiptDropReader::Result ReceiptDropReader::read(const QList<QUrl> &urls, qsizetype cap)
{
    Walk walk{cap, {}};
    for (const QUrl &url : localFiles(urls)) {
        // cleanPath folds "." and ".." segments, so "/a/./b/../r.pdf" becomes "/a/r.pdf" before
        // the folder test.
        const QString path = QDir::cleanPath(url.toLocalFile());
        if (QFileInfo(path).isDir())
            walk.folder(path, 0);
        else
            walk.take(path);
    }
    return walk.result;
}

QString ReceiptDropReader::leftOutText(qsizetype count)
{
    return QStringLiteral("Only %1 files per drop \u2014 %2 more %3 not imported")
        .arg(maxFiles)
        .arg(count)
        .arg(count == 1 ? QStringLiteral("was") : QStringLiteral("were"));
}

void ReceiptDropReader::deliver(const QList<QUrl> &urls, const Import &import, const Toast &toast)
{
    const Result result = read(urls);
    // Empty covers both a drop with no local URL and folders holding no receipt file; import is
    // then never called.
    if (result.files.isEmpty()) {
        toast(nothingToImportText);
        return;
    }
    import(result.files);
    // The toast follows the import, e.g. a count of 1 reads "... 1 more was not imported".
    if (result.leftOut > 0)
        toast(leftOutText(result.leftOut));
}

} // namespace kestova
