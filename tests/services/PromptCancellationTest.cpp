#include "kestova/services/PromptCancellation.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace kestova;

namespace {

class PromptCancellationTest : public ::testing::Test {
protected:
    void TearDown() override { PromptCancellation::reset(); }
};

} // namespace

TEST_F(PromptCancellationTest, QuittingEndsTheCallsInFlightAndRefusesNewPrompts)
{
    int ended = 0;
    int endedEarlier = 0;
    {
        const PromptCancellation::Scope finished([&] { ++endedEarlier; });
    }
    const PromptCancellation::Scope waiting([&] { ++ended; });
    EXPECT_TRUE(PromptCancellation::promptsAllowed());

    PromptCancellation::cancelAll();
    EXPECT_EQ(ended, 1);
    // A call that already ended is not touched, and a second quit ends nothing twice.
    EXPECT_EQ(endedEarlier, 0);
    PromptCancellation::cancelAll();
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(PromptCancellation::promptsAllowed());

    // A call that starts while quitting gives up at once.
    int late = 0;
    const PromptCancellation::Scope startedLate([&] { ++late; });
    EXPECT_EQ(late, 1);

    PromptCancellation::reset();
    EXPECT_TRUE(PromptCancellation::promptsAllowed());
}

TEST_F(PromptCancellationTest, ABlockedCallOnAnotherThreadIsReleased)
{
    // Stands for a keyring call waiting on an unlock prompt nobody answers.
    std::mutex mutex;
    std::condition_variable answered;
    bool dismissed = false;
    bool waiting = false;
    std::thread call([&] {
        const PromptCancellation::Scope scope([&] {
            std::lock_guard lock(mutex);
            dismissed = true;
            answered.notify_all();
        });
        std::unique_lock lock(mutex);
        waiting = true;
        answered.notify_all();
        answered.wait(lock, [&] { return dismissed; });
    });
    {
        std::unique_lock lock(mutex);
        answered.wait(lock, [&] { return waiting; });
    }
    PromptCancellation::cancelAll();
    call.join();
    EXPECT_TRUE(dismissed);
}
