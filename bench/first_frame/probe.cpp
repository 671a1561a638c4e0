// Loaded into a window program with LD_PRELOAD by bench_first_frame, so the
// application and the plain Qt window are measured the same way and neither
// carries code of its own for it. It writes to the file named by
// FIRST_FRAME_PROBE_REPORT:
//   frame_ns=<CLOCK_MONOTONIC when the first frame of a window was painted and flushed>
//   libraries=<shared libraries mapped into the process at that moment>
// and quits. With FIRST_FRAME_PROBE_USER and FIRST_FRAME_PROBE_PASSWORD set it
// signs in through the sign-in screen's inputs first, waits until the shell
// shows and the process has sat idle FIRST_FRAME_PROBE_IDLE_MS, and adds
//   signed_in_ns=<when the shell showed>
//   rss_kb=<resident memory>  pss_kb=<proportional share>
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <dlfcn.h>
#include <time.h>

namespace {

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void report(const QByteArray &line)
{
    QFile out(qEnvironmentVariable("FIRST_FRAME_PROBE_REPORT"));
    if (out.open(QIODevice::WriteOnly | QIODevice::Append))
        out.write(line + '\n');
}

// Every shared object file mapped now, this probe left out.
int mappedLibraries()
{
    Dl_info self{};
    dladdr(reinterpret_cast<void *>(&mappedLibraries), &self);
    const QByteArray probePath = self.dli_fname ? QByteArray(self.dli_fname) : QByteArray();
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    QSet<QByteArray> files;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QByteArray path = line.mid(slash).trimmed();
        const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
        const qsizetype so = name.indexOf(".so");
        if (so < 0 || (so + 3 < name.size() && name[so + 3] != '.'))
            continue;
        if (!probePath.isEmpty() && path.endsWith(probePath.mid(probePath.lastIndexOf('/'))))
            continue;
        files.insert(path);
    }
    return int(files.size());
}

QByteArray memoryLine()
{
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (!rollup.open(QIODevice::ReadOnly))
        return "rss_kb=-1 pss_kb=-1";
    qint64 rss = -1;
    qint64 pss = -1;
    for (const QByteArray &line : rollup.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        if (parts[0] == "Rss:")
            rss = parts[1].toLongLong();
        else if (parts[0] == "Pss:")
            pss = parts[1].toLongLong();
    }
    return "rss_kb=" + QByteArray::number(rss) + " pss_kb=" + QByteArray::number(pss);
}

template <typename T> T *visibleNamed(const char *name)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        for (T *found : window->findChildren<T *>(QString::fromLatin1(name)))
            if (found->isVisible())
                return found;
    }
    return nullptr;
}

class FrameWatch : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The paint of the first widget of a shown window: the report waits
        // for the rest of that frame (painted and flushed in the same turn).
        if (!m_painted && event->type() == QEvent::Paint && watched->isWidgetType()) {
            m_painted = true;
            QMetaObject::invokeMethod(
                this, [this] { framePainted(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void framePainted()
    {
        const qint64 at = monotonicNs();
        report("frame_ns=" + QByteArray::number(at) + " libraries=" + QByteArray::number(mappedLibraries()));
        if (qEnvironmentVariableIsEmpty("FIRST_FRAME_PROBE_USER")) {
            QCoreApplication::quit();
            return;
        }
        m_poll = new QTimer(this);
        QObject::connect(m_poll, &QTimer::timeout, this, [this] { signInStep(); });
        m_poll->start(10);
        m_deadline = at + 120LL * 1000000000;
    }

    void signInStep()
    {
        if (monotonicNs() > m_deadline) {
            report("failed=no-shell");
            QCoreApplication::quit();
            return;
        }
        if (m_signedIn)
            return;
        if (visibleNamed<QWidget>("appShell")) {
            m_signedIn = true;
            report("signed_in_ns=" + QByteArray::number(monotonicNs()));
            QTimer::singleShot(qEnvironmentVariableIntValue("FIRST_FRAME_PROBE_IDLE_MS"), this, [] {
                report(memoryLine());
                QCoreApplication::quit();
            });
            return;
        }
        if (m_submitted)
            return;
        // The sign-in form, once it shows: its username input, and no name
        // input (that would be the form of a new workspace).
        QLineEdit *username = visibleNamed<QLineEdit>("usernameInput");
        QLineEdit *password = visibleNamed<QLineEdit>("passwordInput");
        auto *button = visibleNamed<QAbstractButton>("primaryButton");
        if (!username || !password || !button || visibleNamed<QLineEdit>("nameInput"))
            return;
        username->setText(qEnvironmentVariable("FIRST_FRAME_PROBE_USER"));
        password->setText(qEnvironmentVariable("FIRST_FRAME_PROBE_PASSWORD"));
        button->click();
        m_submitted = true;
    }

    bool m_painted = false;
    bool m_submitted = false;
    bool m_signedIn = false;
    qint64 m_deadline = 0;
    QTimer *m_poll = nullptr;
};

void watchFirstFrame()
{
    auto *watch = new FrameWatch;
    QCoreApplication::instance()->installEventFilter(watch);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchFirstFrame)
