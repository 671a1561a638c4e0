#pragma once

#include <QString>

#include <functional>

namespace kestova::test {

// The private folder this test process uses as its home (set by the test main).
QString testHome();

// ../shared beside the source tree (real receipts and transcriptions).
QString sharedDir();

// Runs the event loop until `done` returns true or `timeoutMs` passes;
// returns whether `done` became true. For waiting on real I/O or threads only:
// delays of the application run on the manual clock instead.
bool spinUntil(const std::function<bool()> &done, int timeoutMs = 5000);

} // namespace kestova::test
