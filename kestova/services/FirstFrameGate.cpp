#include "kestova/services/FirstFrameGate.h"

#include <QObject>
#include <QPointer>

#include <utility>
#include <vector>

namespace kestova::FirstFrameGate {

namespace {

struct WaitingWork {
    QPointer<QObject> context;
    std::function<void()> work;
};

struct GateState {
    bool held = false;
    std::vector<WaitingWork> waiting;
};

GateState &gateState()
{
    static GateState state;
    return state;
}

} // namespace

void hold()
{
    gateState().held = true;
}

bool held()
{
    return gateState().held;
}

void open()
{
    GateState &state = gateState();
    state.held = false;
    // Work run here may ask for more work after the first frame: it runs at
    // once, the gate being open, and never lands in the list being emptied.
    std::vector<WaitingWork> due = std::exchange(state.waiting, {});
    for (WaitingWork &waiting : due) {
        if (waiting.context)
            waiting.work();
    }
}

void afterFirstFrame(QObject *context, std::function<void()> work)
{
    GateState &state = gateState();
    if (!state.held) {
        work();
        return;
    }
    state.waiting.push_back(WaitingWork{QPointer<QObject>(context), std::move(work)});
}

} // namespace kestova::FirstFrameGate
