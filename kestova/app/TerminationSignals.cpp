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

// The next byte; Watch::timedOut when none came within `timeoutMs` (-1: no
// limit), 0 when the pipe failed (which stops the watcher).
int nextByte(int timeoutMs)
{
    pollfd fd{g_pipe[0], POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&fd, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return 0;
        if (ready == 0)
            return TerminationSignals::Watch::timedOut;
        char byte = 0;
        const ssize_t got = ::read(g_pipe[0], &byte, 1);
        if (got == 1)
            return static_cast<unsigned char>(byte);
        if (got < 0 && errno == EINTR)
            continue;
        return 0;
    }
}

bool isWatcherNote(int byte)
{
    using Note = TerminationSignals::Note;
    return byte == int(Note::awaitsUser) || byte == int(Note::goesOn) || byte == int(Note::calledOff);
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

void TerminationSignals::tell(Note note)
{
    if (g_pipe[1] < 0)
        return;
    const char byte = static_cast<char>(note);
    [[maybe_unused]] const auto written = ::write(g_pipe[1], &byte, 1);
}

TerminationSignals::Watch::Step TerminationSignals::Watch::take(int byte)
{
    if (byte == 0)
        return Step::stop;
    const bool note = isWatcherNote(byte);
    switch (m_state) {
    case State::idle:
        // Notes of a quit that no signal started change nothing here.
        if (note || byte == timedOut)
            return Step::wait;
        m_state = State::quitting;
        m_firstSignal = byte;
        return Step::startQuit;
    case State::quitting:
    case State::asking:
        if (byte == int(Note::awaitsUser)) {
            m_state = State::asking;
            return Step::wait;
        }
        if (byte == int(Note::goesOn)) {
            m_state = State::quitting;
            return Step::wait;
        }
        if (byte == int(Note::calledOff)) {
            m_state = State::idle;
            return Step::wait;
        }
        // A second signal, or a quit that did not finish in time.
        return Step::exit;
    }
    return Step::wait;
}

void TerminationSignals::watch()
{
    Watch watch;
    for (;;) {
        const int byte = nextByte(watch.timeLimited() ? int(m_grace.count()) : -1);
        switch (watch.take(byte)) {
        case Watch::Step::wait:
            break;
        case Watch::Step::stop:
            return;
        case Watch::Step::startQuit:
            // The GUI thread may be waiting on a keyring prompt; end it first
            // so the quit below can run at all.
            PromptCancellation::cancelAll();
            if (QCoreApplication *app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, m_quit, Qt::QueuedConnection);
            break;
        case Watch::Step::exit:
            ::_exit(watch.exitCode());
        }
    }
}

} // namespace kestova
