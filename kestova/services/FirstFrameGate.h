#pragma once

#include <functional>

class QObject;

namespace kestova {

// Work the window's first frame does not show waits until that frame is on
// the screen: the keyring, the ledger and the fingerprint reader are asked
// for after it rather than in the middle of building and painting it (their
// libraries, threads and bus connections compete with it for the loader's
// lock and the processor). The program holds the gate before it builds its
// window and the window opens it once its first frame has been painted;
// where nothing holds it (the tests, a window shown again), work runs at
// once. Used on the GUI thread only.
namespace FirstFrameGate {

// Closes the gate until open() is called.
void hold();

// Opens the gate and runs, in the order they came, the pieces of work that
// waited, each whose context still exists.
void open();

bool held();

// Runs `work` now when the gate is open, else once it opens, provided
// `context` still exists then.
void afterFirstFrame(QObject *context, std::function<void()> work);

} // namespace FirstFrameGate

} // namespace kestova
