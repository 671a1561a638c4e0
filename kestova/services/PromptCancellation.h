#pragma once

#include <functional>

namespace kestova {

// Quitting must never wait for a person to answer a keyring prompt. A
// blocking call that may show one holds a Scope while it runs; cancelAll()
// ends every such call in flight, and from then on calls must not prompt
// (promptsAllowed() is false): a locked keyring simply answers "unavailable",
// while an open one still serves the last save.
// Thread-safe; not for use inside a signal handler.
class PromptCancellation {
public:
    // The application is quitting: ends the prompts in flight and allows no
    // new ones. Each registered action runs once, on the calling thread.
    static void cancelAll();
    static bool promptsAllowed();
    // Allows prompts again: the quit was held up to ask the user about
    // unsaved changes, and Kestova may stay open (also tests that quit more
    // than once).
    static void reset();

    // A loadable module carries its own copy of this code (the keyring's,
    // see LibsecretSecretStore): the program hands it sharedState() and the
    // module's copy passes it to useSharedState() before its first call, so
    // both copies cancel and allow the same calls. The state lives as long as
    // the program.
    static void *sharedState();
    static void useSharedState(void *state);

    // Registers `onCancel` for the scope's lifetime. When cancelAll() has
    // already come, it runs at once. The destructor waits for an action
    // already running, so what the action touches may go right after.
    class Scope {
    public:
        explicit Scope(std::function<void()> onCancel);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        unsigned long long m_id;
    };
};

} // namespace kestova
