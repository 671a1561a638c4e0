/*
 * Checks the gate in one run. While it is open, work runs at once. While it is held, work waits
 * until open() and then runs in the order it was asked for. Work whose context object was
 * destroyed in the meantime is dropped, and a second open() runs nothing again.
 */
#include "kestova/services/FirstFrameGate.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace kestova;

TEST(FirstFrameGate, WorkWaitsWhileHeldAndRunsInOrderForTheContextsStillThere)
{
    std::vector<int> ran;
    QObject kept;
    auto gone = std::make_unique<QObject>();

    // Open: at once.
    ASSERT_FALSE(FirstFrameGate::held());
    FirstFrameGate::afterFirstFrame(&kept, [&] { ran.push_back(0); });
    EXPECT_EQ(ran, (std::vector<int>{0}));

    FirstFrameGate::hold();
    FirstFrameGate::afterFirstFrame(&kept, [&] { ran.push_back(1); });
    // This context is destroyed by gone.reset() before the gate opens, so 2 must never appear in
    // ran.
    FirstFrameGate::afterFirstFrame(gone.get(), [&] { ran.push_back(2); });
    FirstFrameGate::afterFirstFrame(&kept, [&] {
        ran.push_back(3);
        // Asked for while the waiting work runs: the gate is open by then.
        FirstFrameGate::afterFirstFrame(&kept, [&] { ran.push_back(4); });
    });
    gone.reset();
    EXPECT_EQ(ran, (std::vector<int>{0}));

    FirstFrameGate::open();
    EXPECT_FALSE(FirstFrameGate::held());
    // 4 comes straight after 3, from the same drain of the queue that open() starts.
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 3, 4}));
    // Opening again runs nothing twice.
    FirstFrameGate::open();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 3, 4}));
}
