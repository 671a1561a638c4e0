#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

class QLocalServer;

namespace kestova {

// One running copy per user. The first launch holds a lock beside the
// ledger and listens on a local socket in the user's private runtime folder;
// a later launch sends its files there and ends, and the first one comes to
// the front. Two processes never write one ledger.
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
    // What became of a lock file that says nothing of its holder.
    enum class LeftLock {
        // A running copy holds it.
        held,
        // Nobody held it, and it is gone: the next try makes ours.
        cleared,
        // Just made: a launch at this moment may be about to hold it.
        young,
        // Nobody holds it, but it cannot be removed.
        failed,
    };
    // How long a file nobody holds may be one a launch has just made.
    static constexpr qint64 leftLockAgeMs = 2000;

    bool listen();
    // Whether the lock's holder (as its file names it) is a copy that still
    // runs, or one on another computer.
    static bool heldByRunningCopy(qint64 pid, const QString &host);
    LeftLock clearUnreadableLock() const;
    void fail(const QString &folder, const QString &reason);
    static QString writeProblem(const QString &folder);
    bool handOver(const QStringList &files, std::chrono::milliseconds patience);
    void serve();

    Paths m_paths;
    QString m_problem;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};

} // namespace kestova
