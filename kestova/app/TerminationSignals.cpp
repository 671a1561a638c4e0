#include "kestova/app/TerminationSignals.h"

#include "kestova/services/PromptCancellation.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace kestova {

namespace {

// Written by the handler: a signal number. Written by the destructor: 0.
int g_pipe[2] = {-1, -1};
constexpr int handledSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onSignal(int number)
{
    const int saved = errno;
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const auto written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

// The next byte, or -1 when none came within `timeoutMs` (-1: no limit).
int nextByte(int timeoutMs)
{
    pollfd fd{g_pipe[0], POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&fd, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return -1;
        char byte = 0;
        if (::read(g_pipe[0], &byte, 1) == 1)
            return static_cast<unsigned char>(byte);
    }
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void()> quit, std::chrono::milliseconds grace)
    : m_quit(std::move(quit)), m_grace(grace)
{
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : handledSignals)
        sigaction(number, &action, nullptr);
    m_installed = true;
    m_watcher = std::thread([this] { watch(); });
}

TerminationSignals::~TerminationSignals()
{
    if (!m_installed)
        return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int number : handledSignals)
        sigaction(number, &action, nullptr);
    const char stop = 0;
    [[maybe_unused]] const auto written = ::write(g_pipe[1], &stop, 1);
    m_watcher.join();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void TerminationSignals::watch()
{
    const int first = nextByte(-1);
    if (first <= 0)
        return;
    // The GUI thread may be waiting on a keyring prompt; end it first so the
    // quit below can run at all.
    PromptCancellation::cancelAll();
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, m_quit, Qt::QueuedConnection);
    const int next = nextByte(int(m_grace.count()));
    if (next == 0)
        return;
    // A second signal, or a quit that did not finish in time.
    ::_exit(128 + first);
}

} // namespace kestova
