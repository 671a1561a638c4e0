#pragma once

#include "kestova/services/Clock.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>

class QFileSystemWatcher;
class QSocketNotifier;

namespace kestova {

// One running copy per user. The first launch holds a lock beside the
// ledger and listens on a local socket in the user's private runtime folder;
// a later launch sends its files there and ends, and the first one comes to
// the front. Two processes never write one ledger.
//
// The lock is the system's lock on the file, held from the start to the end
// of the run and let go by the system however the process ends. Only that
// lock means another copy: what the file says (a process id, a host) never
// does, so a copy that was killed, or one that ran as pid 1 in a sandbox of
// its own, never keeps the next one from starting. The file is never read.
//
// The lock stays beside the ledger, whose writers it keeps apart (also two
// computers sharing the home folder). When its folder is moved or removed
// while the copy runs, the lock would go with it: the running copy notices
// (a watch on the folder, and every launch that reaches it) and takes the
// lock again at its name, re-making the folder. Until it has, a launch that
// finds the lock free but the socket answering hands over to the copy
// behind it: a socket that answers is never removed.
//
// The socket is a plain Unix stream socket, only the user's (0700). A
// launch writes one line, {"files":[…]} as compact JSON, and the running
// copy answers "ok" and a line end; every version speaks these bytes, so an
// older running copy takes a newer launch's files and the other way round.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    struct Paths {
        QString lockFile;
        QString socket;
    };
    // The lock in the application-support folder, the socket in the user's
    // runtime folder.
    static Paths defaultPaths();

    enum class Role {
        // This process runs the application.
        Primary,
        // The running one took the files over; this process ends.
        HandedOver,
        // Another copy holds the lock but did not answer.
        Unreachable,
        // No lock could be made (a read-only or full disk): nothing else
        // runs, and this process cannot run safely either. problem() says why.
        Unavailable,
    };

    // Longest hand-over message accepted, and the files it may name.
    static constexpr qint64 maxMessageBytes = 256 * 1024;
    static constexpr int maxFiles = 1000;

    // The lock is taken again this long after its file went: a removal of
    // the folder (which takes a moment) is over by then and not undone.
    static constexpr Clock::Duration retakeDelay{1000};

    // `clock` defaults to Clock::shared().
    explicit SingleInstance(Paths paths, QObject *parent = nullptr, Clock *clock = nullptr);
    ~SingleInstance() override;

    // Becomes the primary, or hands `files` (absolute paths) to the running
    // copy, giving it up to `patience` to start listening and answer.
    Role start(const QStringList &files, std::chrono::milliseconds patience = std::chrono::seconds(3));

    // On the primary: when the lock's name no longer leads to the file this
    // process holds (moved, removed, replaced), takes it again there. Run
    // by the folder's watch (after retakeDelay) and by every hand-over;
    // public so tests can drive it.
    void keepLock();
    bool hasPendingRetake() const { return m_retake.isActive(); }

    // For Unavailable: what went wrong, with the folder and the system's
    // reason. Also set when the socket cannot be used at all (its path is
    // too long for a socket): for Unreachable, and for a Primary that
    // cannot listen.
    QString problem() const { return m_problem; }

    // The command line's files as absolute paths (file URLs too); relative
    // paths resolve against `workingDir`.
    static QStringList filesFromArguments(const QStringList &arguments, const QString &workingDir);

signals:
    // On the primary: another launch asked for the window, with its files.
    void activated(const QStringList &files);

private:
    enum class Taken {
        // This process holds the lock.
        mine,
        // A running copy holds it.
        held,
        // Neither: problem() says why.
        failed,
    };

    bool listen();
    // Whether a running copy listens on the socket (one that ended left a
    // file that refuses the connection).
    bool socketAnswers() const;
    Taken takeLock(const QString &folder);
    // Opens and locks the file at the lock's name: `fd` holds it when mine.
    Taken lockFile(const QString &folder, int &fd);
    // Records this process in the lock it holds; false (with problem())
    // when the folder or the file cannot be written.
    bool recordHolder(const QString &folder);
    // Writes who holds the lock into `fd`; 0 or the errno value.
    static int writeHolder(int fd);
    // The lock's name leads elsewhere than the file this process holds.
    bool lockNameMoved() const;
    void watchLock();
    void lockFolderChanged();
    void releaseLock();
    void fail(const QString &folder, const QString &reason);
    bool handOver(const QStringList &files, std::chrono::milliseconds patience);
    void serve();
    void stopListening();

    Paths m_paths;
    QString m_problem;
    // The open lock file while this process holds its lock, else -1.
    int m_lockFd = -1;
    // The listening socket while this process listens, else -1; the
    // socket file's identity, so only that file is removed at the end.
    int m_listenFd = -1;
    QSocketNotifier *m_listenNotifier = nullptr;
    quint64 m_socketDevice = 0;
    quint64 m_socketInode = 0;
    Clock *m_clock;
    QFileSystemWatcher *m_watcher = nullptr;
    Clock::Handle m_retake;
};

} // namespace kestova
