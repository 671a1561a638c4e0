/*
 * Checks how stored auto-lock text is read: which strings count as presets and which show as
 * Custom, how custom:minutes:seconds values are built and parsed, and what lock interval each
 * stored string gives. Each test runs a table of stored strings through one AutoLock function and
 * tags any failure with that string.
 */
#include "kestova/model/AutoLock.h"

#include <gtest/gtest.h>

using namespace kestova;
using namespace std::chrono_literals;

TEST(AutoLock, LabelsAndCustomValues)
{
    // The preset count is pinned, so adding or removing a preset fails here first.
    EXPECT_EQ(AutoLock::presets().size(), 8);
    struct Case {
        const char *stored;
        const char *label;
    };
    // Only exact preset text keeps its label. A different case ("5 Minutes"), an unlisted
    // duration, the bare word "Custom" and the empty string all label as Custom, and isCustom
    // agrees with the label in every row.
    for (const Case &c : std::initializer_list<Case>{{"5 minutes", "5 minutes"},
                                                     {"Never", "Never"},
                                                     {"custom:7:30", "Custom"},
                                                     {"Custom", "Custom"},
                                                     {"2 minutes", "Custom"},
                                                     {"5 Minutes", "Custom"},
                                                     {"", "Custom"}}) {
        EXPECT_EQ(AutoLock::label(QString::fromUtf8(c.stored)), QString::fromUtf8(c.label)) << c.stored;
        EXPECT_EQ(AutoLock::isCustom(QString::fromUtf8(c.stored)), QByteArray(c.label) == "Custom")
            << c.stored;
    }
    // Zero parts still give a well-formed value: no padding and no range check.
    EXPECT_EQ(AutoLock::customValue(7, 30), QStringLiteral("custom:7:30"));
    EXPECT_EQ(AutoLock::customValue(0, 0), QStringLiteral("custom:0:0"));
}

TEST(AutoLock, StoredCustomValuesAsTheScreenReadsThem)
{
    struct Case {
        const char *stored;
        bool read;
        qint64 minutes;
        qint64 seconds;
    };
    // The prefix must be exactly lower-case "custom:" and followed by two non-empty fields; any
    // fields after the second are ignored. A minutes field that is not a plain signed integer
    // reads as 2, not as a failure; this includes a leading space, "+-" and a 20-digit overflow. A
    // "+" sign on seconds is accepted.
    for (const Case &c : std::initializer_list<Case>{
             {"custom:10:30", true, 10, 30},
             {"custom:abc:5", true, 2, 5},
             {"custom:x:15", true, 2, 15},
             {"custom:1:2:3", true, 1, 2},
             {"custom:-3:+4", true, -3, 4},
             {"custom:+-3:4", true, 2, 4},
             {"custom: 3:4", true, 2, 4},
             {"custom:99999999999999999999:4", true, 2, 4},
             {"custom:7", false, 0, 0},
             {"custom::5", false, 0, 0},
             {"custom:", false, 0, 0},
             {"5 minutes", false, 0, 0},
             {"Custom:1:2", false, 0, 0},
         }) {
        const auto parts = AutoLock::readCustom(QString::fromUtf8(c.stored));
        ASSERT_EQ(parts.has_value(), c.read) << c.stored;
        if (parts) {
            EXPECT_EQ(parts->minutes, c.minutes) << c.stored;
            EXPECT_EQ(parts->seconds, c.seconds) << c.stored;
        }
    }
}

TEST(AutoLock, IntervalsNeverLockAtOnceAndUnreadableTextLocksAfterFiveMinutes)
{
    struct Case {
        const char *stored;
        std::optional<std::chrono::seconds> interval;
    };
    // Custom values give minutes*60 + seconds, so 7:30 is 450 s and 0:90 is 90 s. Results under 30
    // s, including negative minutes, rise to 30 s. The largest minutes value is capped at
    // longestInterval. Any unreadable text falls back to 300 s.
    for (const Case &c : std::initializer_list<Case>{
             {"Never", std::nullopt},
             {"30 seconds", 30s},
             {"1 minute", 60s},
             {"5 minutes", 300s},
             {"1 hour", 3600s},
             {"custom:7:30", 450s},
             {"custom:0:45", 45s},
             // Under 30 s would lock right after every sign-in.
             {"custom:0:0", 30s},
             {"custom:0:10", 30s},
             {"custom:-5:0", 30s},
             {"custom:0:90", 90s},
             {"custom:9223372036854775807:0", AutoLock::longestInterval},
             {"custom:abc:5", 300s},
             {"custom:7", 300s},
             {"Custom", 300s},
             {"2 minutes", 300s},
             {"", 300s},
         }) {
        EXPECT_EQ(AutoLock::interval(QString::fromUtf8(c.stored)), c.interval) << c.stored;
    }
}
