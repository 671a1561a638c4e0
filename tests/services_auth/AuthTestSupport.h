#pragma once

#include "common/TestSupport.h"
#include "kestova/services/AuthError.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kestova::test {

// Runs `body` and returns the AuthError it threw, or none.
inline std::optional<AuthError> authErrorOf(const std::function<void()> &body)
{
    try {
        body();
    } catch (const AuthError &error) {
        return error;
    }
    return std::nullopt;
}

// A started coroutine whose end (value or exception) the test can wait for
// while it drives the outside world.
template <typename T> class Running {
public:
    explicit Running(QCoro::Task<T> task)
        : m_state(std::make_shared<State>()), m_capture(capture(std::move(task), m_state))
    {
    }
    bool done() const { return m_state->done; }
    // Spins the event loop until the coroutine ended; false on time-out.
    bool wait(int timeoutMs = 10000)
    {
        auto state = m_state;
        return spinUntil([state] { return state->done; }, timeoutMs);
    }
    // The thrown AuthError, if any (call after wait()).
    std::optional<AuthError> error() const
    {
        if (!m_state->error)
            return std::nullopt;
        try {
            std::rethrow_exception(m_state->error);
        } catch (const AuthError &e) {
            return e;
        } catch (...) {
            ADD_FAILURE() << "a coroutine threw something other than AuthError";
        }
        return std::nullopt;
    }

private:
    struct State {
        bool done = false;
        std::exception_ptr error;
    };
    static QCoro::Task<void> capture(QCoro::Task<T> task, std::shared_ptr<State> state)
    {
        try {
            co_await task;
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
    }
    std::shared_ptr<State> m_state;
    QCoro::Task<void> m_capture;
};

// Runs a coroutine that returns nothing to its end; the AuthError it threw, or none.
inline std::optional<AuthError> errorOf(QCoro::Task<void> task)
{
    Running<void> running(std::move(task));
    EXPECT_TRUE(running.wait()) << "coroutine did not finish";
    return running.error();
}

// Runs a coroutine to its end and returns its value, rethrowing what it threw.
template <typename T> T valueOf(QCoro::Task<T> task)
{
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        try {
            value = co_await task;
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto t = run();
    EXPECT_TRUE(spinUntil([&] { return done; }));
    if (error)
        std::rethrow_exception(error);
    return *value;
}

} // namespace kestova::test
