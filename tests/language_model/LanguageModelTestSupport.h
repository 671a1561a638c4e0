#pragma once

#include "common/StubModelServer.h"

#include "kestova/language_model/LanguageModelBackend.h"
#include "kestova/services/Clock.h"

#include "common/TestSupport.h"

#include <QSettings>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace kestova::test {

// Holds the outcome of a coroutine the test started, so the test can drive
// the event loop and the manual clock while it runs.
template <typename T> struct Outcome {
    bool done = false;
    T value{};
};

template <typename T> QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out)
{
    out->value = co_await std::move(task);
    out->done = true;
}

template <typename T> std::shared_ptr<Outcome<T>> start(QCoro::Task<T> task)
{
    auto out = std::make_shared<Outcome<T>>();
    capture(std::move(task), out); // runs on by itself
    return out;
}

// A fresh backend pointed at a stub server, on a manual clock.
class LanguageModelFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings().clear();
        Clock::setShared(&clock);
        backend = std::make_unique<LanguageModelBackend>();
        LanguageModelBackend::setShared(backend.get());
        ASSERT_EQ(backend->setEndpoint(server.url()), QString());
        backend->setModel(QStringLiteral("test-model"));
    }

    void TearDown() override
    {
        // Let aborted replies and closed sockets settle before the backend goes.
        spinUntil([] { return false; }, 20);
        LanguageModelBackend::setShared(nullptr);
        backend.reset();
        Clock::setShared(nullptr);
        QSettings().clear();
    }

    template <typename T> static bool finish(const std::shared_ptr<Outcome<T>> &out)
    {
        return spinUntil([&] { return out->done; });
    }

    // Waits until the stub holds `n` chat requests.
    bool chatRequestsReach(int n)
    {
        return spinUntil([&] { return server.chatRequests().size() >= n; });
    }

    ManualClock clock;
    StubModelServer server;
    std::unique_ptr<LanguageModelBackend> backend;
};

} // namespace kestova::test
