#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

namespace kestova::test {

// The private folder this test process uses as its home (set by the test main).
QString testHome();

// ../shared beside the source tree (real receipts and transcriptions).
QString sharedDir();
// The source tree the tests were built from.
QString sourceDir();

// The permission bits of a file or folder (0600, 0755), not following a
// link; -1 when it is missing.
int fileMode(const QString &path);

// Runs the event loop until `done` returns true or `timeoutMs` passes;
// returns whether `done` became true. For waiting on real I/O or threads only:
// delays of the application run on the manual clock instead.
bool spinUntil(const std::function<bool()> &done, int timeoutMs = 5000);

// Held by every test that talks to the real Secret Service: gnome-keyring
// loses and mixes up items when several test processes use it at once, so
// those tests take turns (a lock file shared by the processes of one run).
class SecretServiceLock {
public:
    SecretServiceLock();
    ~SecretServiceLock();
    SecretServiceLock(const SecretServiceLock &) = delete;
    SecretServiceLock &operator=(const SecretServiceLock &) = delete;

private:
    int m_fd = -1;
};

// Sets an environment variable (or clears it) for one scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char *name, const QByteArray &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace kestova::test
