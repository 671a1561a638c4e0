#include "kestova/services/PromptCancellation.h"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>

namespace kestova {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<unsigned long long, std::function<void()>> actions;
    unsigned long long nextId = 1;
    std::atomic<bool> cancelled{false};
};

// The registry this copy of the code uses: its own, unless a loading
// program handed over its registry (a module's copy, see useSharedState()).
std::atomic<Registry *> &registryInUse()
{
    static Registry own;
    static std::atomic<Registry *> inUse{&own};
    return inUse;
}

Registry &registry()
{
    return *registryInUse().load();
}

} // namespace

void *PromptCancellation::sharedState()
{
    return registryInUse().load();
}

void PromptCancellation::useSharedState(void *state)
{
    if (state)
        registryInUse().store(static_cast<Registry *>(state));
}

void PromptCancellation::cancelAll()
{
    Registry &r = registry();
    // The actions run under the lock: a scope cannot end (and free what its
    // action touches) while its action runs.
    std::lock_guard lock(r.mutex);
    r.cancelled = true;
    for (auto &[id, action] : r.actions) {
        if (action)
            std::exchange(action, nullptr)();
    }
}

bool PromptCancellation::promptsAllowed()
{
    return !registry().cancelled.load();
}

void PromptCancellation::reset()
{
    registry().cancelled = false;
}

PromptCancellation::Scope::Scope(std::function<void()> onCancel)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    m_id = r.nextId++;
    if (r.cancelled) {
        if (onCancel)
            onCancel();
        return;
    }
    r.actions.emplace(m_id, std::move(onCancel));
}

PromptCancellation::Scope::~Scope()
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    r.actions.erase(m_id);
}

} // namespace kestova
