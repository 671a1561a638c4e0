#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace kestova {

// SIGTERM, SIGINT and SIGHUP end the application through its own quit path.
// The handler only writes a byte; a watcher thread then cancels keyring
// prompts in flight (a blocking one may hold the GUI thread) and asks the
// GUI thread to run `quit`. A second signal, or a quit still unfinished
// after `grace`, ends the process at once: nothing hangs. A quit that asks
// the user first (changes that could not be saved) has no time limit while
// the question is open; a second signal still ends the process.
class TerminationSignals {
public:
    static constexpr std::chrono::milliseconds defaultGrace{4000};

    explicit TerminationSignals(std::function<void()> quit, std::chrono::milliseconds grace = defaultGrace);
    // Puts the default handlers back and stops the watcher.
    ~TerminationSignals();

    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

    // False when the handlers could not be installed.
    bool installed() const { return m_installed; }

    // What the application tells the watcher about a quit (no effect when no
    // watcher runs, nor when no signal started the quit).
    enum class Note : unsigned char {
        awaitsUser = 0xf0, // the quit waits for the user's answer: no time limit
        goesOn = 0xf1,     // the user let the quit go on: the grace runs again
        calledOff = 0xf2,  // the user kept the application open
    };
    static void tell(Note note);

    // The watcher's rules, apart from the pipe and the clock. It hears one
    // byte at a time: a signal number, a Note, 0 (stop) or timedOut (the
    // grace ran out).
    class Watch {
    public:
        static constexpr int timedOut = -1;
        enum class Step { wait, startQuit, exit, stop };
        Step take(int byte);
        // How long the next wait may last; none while no quit is under way
        // or the user is being asked.
        bool timeLimited() const { return m_state == State::quitting; }
        // The process's exit code when it is ended.
        int exitCode() const { return 128 + m_firstSignal; }

    private:
        enum class State { idle, quitting, asking };
        State m_state = State::idle;
        int m_firstSignal = 0;
    };

private:
    void watch();

    std::function<void()> m_quit;
    std::chrono::milliseconds m_grace;
    bool m_installed = false;
    std::thread m_watcher;
};

} // namespace kestova
