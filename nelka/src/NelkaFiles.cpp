/*
 * Reads and replaces files, with one process-wide replaceable reader used for all reads. setReader
 * installs the reader under a mutex. read copies the reader out under the lock and calls it
 * unlocked, or reads the file directly when no reader is set. replace creates the folder through
 * PrivateFiles and moves an existing file that does not decode aside under a corrupt suffix. It
 * then writes the new bytes through QSaveFile.
 */
#include "nelka/NelkaFiles.h"

#include "nelka/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>

namespace nelka {

namespace {

QMutex &readerMutex()
{
    static QMutex mutex;
    return mutex;
}

NelkaFiles::Reader &installedReader()
{
    static NelkaFiles::Reader reader;
    return reader;
}

} // namespace

void NelkaFiles::setReader(Reader reader)
{
    QMutexLocker lock(&readerMutex());
    installedReader() = std::move(reader);
}

std::optional<QByteArray> NelkaFiles::read(const QString &path)
{
    Reader reader;
    {
        QMutexLocker lock(&readerMutex());
        // The reader is copied so it runs without the lock held; a slow reader then does not block
        // setReader, and a reader may call setReader itself.
        reader = installedReader();
    }
    if (reader)
        return reader(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

std::optional<QString> NelkaFiles::setAsideIfUndecodable(const QString &path, const Decoder &decodes)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return std::nullopt;
    const std::optional<QByteArray> bytes = read(path);
    // A file that cannot be read counts as undecodable and is moved aside too.
    if (bytes && decodes(*bytes))
        return std::nullopt;
    QString target = path + corruptSuffix();
    // Picks the first free name: the suffix alone, then the suffix followed by .2, .3 and so on.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + corruptSuffix() + QLatin1Char('.') + QString::number(n);
    if (!QFile::rename(path, target))
        return std::nullopt;
    return target;
}

QString NelkaFiles::replace(const QString &path, const QByteArray &bytes, const Decoder &decodes)
{
    // What was learned from the user's receipts is the user's alone.
    const QString folder = QFileInfo(path).absolutePath();
    if (const QString why = PrivateFiles::makeFolder(folder); !why.isEmpty())
        return QStringLiteral("cannot create the folder %1: %2").arg(folder, why);
    // The result of setting aside is ignored, so a failed rename still lets the write go ahead
    // over the old file.
    if (decodes)
        setAsideIfUndecodable(path, decodes);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    PrivateFiles::restrict(file);
    // A short write cancels the save, so the existing file stays as it was.
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    // An empty string means success; every failure returns a message.
    return {};
}

} // namespace nelka
