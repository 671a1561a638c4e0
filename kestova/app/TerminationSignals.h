#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace kestova {

// SIGTERM, SIGINT and SIGHUP end the application through its own quit path.
// The handler only writes a byte; a watcher thread then cancels keyring
// prompts in flight (a blocking one may hold the GUI thread) and asks the
// GUI thread to run `quit`. A second signal, or a quit still unfinished
// after `grace`, ends the process at once: nothing hangs.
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

private:
    void watch();

    std::function<void()> m_quit;
    std::chrono::milliseconds m_grace;
    bool m_installed = false;
    std::thread m_watcher;
};

} // namespace kestova
