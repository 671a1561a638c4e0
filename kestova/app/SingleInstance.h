#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>

class QLocalServer;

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

    explicit SingleInstance(Paths paths, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Becomes the primary, or hands `files` (absolute paths) to the running
    // copy, giving it up to `patience` to start listening and answer.
    Role start(const QStringList &files, std::chrono::milliseconds patience = std::chrono::seconds(3));

    // For Unavailable: what went wrong, with the folder and the system's
    // reason.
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
    Taken takeLock(const QString &folder);
    // Records this process in the lock it holds; false (with problem())
    // when the folder or the file cannot be written.
    bool recordHolder(const QString &folder);
    void releaseLock();
    void fail(const QString &folder, const QString &reason);
    bool handOver(const QStringList &files, std::chrono::milliseconds patience);
    void serve();

    Paths m_paths;
    QString m_problem;
    // The open lock file while this process holds its lock, else -1.
    int m_lockFd = -1;
    QLocalServer *m_server = nullptr;
};

} // namespace kestova
