#include "kestova/app/TerminationSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

using namespace kestova;

// The watcher's rules, fed one byte at a time: what each step does and
// whether the next wait is held to the grace period.
TEST(TerminationWatch, AQuitThatAsksTheUserWaitsWithoutLimitAndASecondSignalStillEndsIt)
{
    using Note = TerminationSignals::Note;
    using Step = TerminationSignals::Watch::Step;
    constexpr int timedOut = TerminationSignals::Watch::timedOut;
    constexpr int awaits = int(Note::awaitsUser);
    constexpr int goesOn = int(Note::goesOn);
    constexpr int calledOff = int(Note::calledOff);
    struct Heard {
        int byte;
        Step step;
        bool limitedAfter;
    };
    const struct {
        const char *name;
        std::vector<Heard> heard;
    } cases[] = {
        {"a quit that runs over its grace ends the process",
         {{SIGTERM, Step::startQuit, true}, {timedOut, Step::exit, false}}},
        {"a second signal ends it at once", {{SIGTERM, Step::startQuit, true}, {SIGINT, Step::exit, false}}},
        {"a quit that finishes stops the watcher", {{SIGHUP, Step::startQuit, true}, {0, Step::stop, false}}},
        {"asking the user lifts the limit; a second signal still ends it",
         {{SIGTERM, Step::startQuit, true}, {awaits, Step::wait, false}, {SIGTERM, Step::exit, false}}},
        {"the user lets the quit go on: the grace runs again",
         {{SIGTERM, Step::startQuit, true},
          {awaits, Step::wait, false},
          {goesOn, Step::wait, true},
          {timedOut, Step::exit, false}}},
        {"the user keeps the application open: the next signal is a first one again",
         {{SIGTERM, Step::startQuit, true},
          {awaits, Step::wait, false},
          {calledOff, Step::wait, false},
          {SIGTERM, Step::startQuit, true},
          {0, Step::stop, false}}},
        {"notes of a quit no signal started change nothing",
         {{awaits, Step::wait, false},
          {calledOff, Step::wait, false},
          {goesOn, Step::wait, false},
          {SIGINT, Step::startQuit, true}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TerminationSignals::Watch watch;
        EXPECT_FALSE(watch.timeLimited());
        for (size_t i = 0; i < c.heard.size(); ++i) {
            SCOPED_TRACE(i);
            const Heard &h = c.heard[i];
            EXPECT_EQ(watch.take(h.byte), h.step);
            if (h.step != Step::exit && h.step != Step::stop) {
                EXPECT_EQ(watch.timeLimited(), h.limitedAfter);
            }
        }
        if (c.heard.back().step == Step::exit) {
            EXPECT_EQ(watch.exitCode(), 128 + c.heard.front().byte) << "the first signal's code";
        }
    }
}
