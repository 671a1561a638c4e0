#pragma once

#include "kestova/services/DurableFile.h"

#include "common/FileContents.h"

#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <functional>
#include <mutex>
#include <utility>

namespace kestova::test {

// Stands in for the flush of a folder while it lives (through DurableFile's
// seam): each flush is recorded with the folder and what one watched file
// held at that moment, and can be made to fail. Any thread.
class RecordedFolderFlushes {
public:
    RecordedFolderFlushes() : m_system(DurableFile::setFolderFlushForTesting(record)) {}
    ~RecordedFolderFlushes()
    {
        DurableFile::setFolderFlushForTesting(m_system);
        State &s = state();
        std::lock_guard lock(s.mutex);
        s.watched.clear();
        s.flushes.clear();
        s.failWith = 0;
    }
    RecordedFolderFlushes(const RecordedFolderFlushes &) = delete;
    RecordedFolderFlushes &operator=(const RecordedFolderFlushes &) = delete;

    // Whether `write` flushed the folder of `path` while `path` held what it
    // holds after it.
    bool flushedAfter(const QString &path, const std::function<void()> &write)
    {
        {
            std::lock_guard lock(state().mutex);
            state().watched = path;
            state().flushes.clear();
        }
        write();
        const QByteArray now = readFile(path);
        std::lock_guard lock(state().mutex);
        return !now.isEmpty() && state().flushes.contains({QFileInfo(path).canonicalPath(), now});
    }
    // Every flush from now on fails with `error` (0: succeeds).
    void failWith(int error)
    {
        std::lock_guard lock(state().mutex);
        state().failWith = error;
    }

private:
    struct State {
        std::mutex mutex;
        QString watched;
        QList<std::pair<QString, QByteArray>> flushes;
        int failWith = 0;
    };
    static State &state()
    {
        static State shared;
        return shared;
    }
    static int record(int folder)
    {
        State &s = state();
        std::lock_guard lock(s.mutex);
        const QString path = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(folder)).symLinkTarget();
        s.flushes.append({path, readFile(s.watched)});
        return s.failWith;
    }

    DurableFile::FolderFlush m_system;
};

} // namespace kestova::test
