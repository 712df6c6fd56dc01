#pragma once

// A scripted transport for the client's tests: it records every attempt (the prepared request,
// its sink and its driver) and lets the test deliver events through the sink, from the test thread
// or from a thread of its own.

#include <zub/http/provider.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zub::http::testing {

class FakeDriver final : public ExchangeDriver {
public:
    void grant(uint32_t credit) override
    {
        std::function<void(uint32_t)> hook;
        {
            std::lock_guard lock(mutex);
            grants.push_back(credit);
            total += credit;
            hook = on_grant;
        }
        if (hook)
            hook(credit);
    }
    void answer(uint64_t question_id, Answer answer) override
    {
        std::lock_guard lock(mutex);
        answers.emplace_back(question_id, std::move(answer));
    }
    void cancel() override
    {
        std::lock_guard lock(mutex);
        ++cancels;
    }

    void set_on_grant(std::function<void(uint32_t)> hook)
    {
        std::lock_guard lock(mutex);
        on_grant = std::move(hook);
    }
    uint32_t granted() const
    {
        std::lock_guard lock(mutex);
        return total;
    }
    int cancelled() const
    {
        std::lock_guard lock(mutex);
        return cancels;
    }

    mutable std::mutex mutex;
    std::vector<uint32_t> grants;
    uint32_t total { 0 };
    int cancels { 0 };
    std::vector<std::pair<uint64_t, Answer>> answers;
    // Called after each grant, outside the driver's lock (a transport answering grants with data).
    std::function<void(uint32_t)> on_grant;
};

struct FakeAttempt {
    PreparedRequest request;
    EventSink sink;
    std::shared_ptr<FakeDriver> driver;

    void head(
        uint16_t status, Headers headers = {}, std::string url = {}, std::optional<uint64_t> length = {})
    {
        sink(event::Head { status, length, std::move(headers), url.empty() ? request.url : std::move(url) });
    }
    void data(Bytes bytes) { sink(event::Data { std::move(bytes) }); }
    void done() { sink(event::Done {}); }
    void fail(HttpError error) { sink(event::Failed { std::move(error) }); }
};

// Every live FakeProvider, so that the attempts it keeps can be let go of when the tests end: an
// attempt's sink holds its exchange, which holds the client and so the provider itself.
struct FakeProviderRegistry {
    std::mutex mutex;
    std::vector<class FakeProvider*> providers;

    static FakeProviderRegistry& instance()
    {
        static FakeProviderRegistry registry;
        return registry;
    }
};

class FakeProvider final : public HttpProvider {
public:
    FakeProvider()
    {
        caps = ProviderCapabilities::up_to(3);
        auto& registry = FakeProviderRegistry::instance();
        std::lock_guard lock(registry.mutex);
        registry.providers.push_back(this);
    }
    ~FakeProvider() override
    {
        auto& registry = FakeProviderRegistry::instance();
        std::lock_guard lock(registry.mutex);
        std::erase(registry.providers, this);
    }

    // Lets go of every recorded attempt (and with it the sinks and their exchanges).
    std::vector<std::shared_ptr<FakeAttempt>> take_attempts()
    {
        std::lock_guard lock(m_mutex);
        on_start = nullptr;
        on_websocket = nullptr;
        return std::move(m_attempts);
    }

    NetworkConditions network_conditions() const override
    {
        ++conditions_asked;
        return conditions;
    }
    ProviderCapabilities capabilities() const override { return caps; }

    std::shared_ptr<ExchangeDriver> start_exchange(PreparedRequest request, EventSink sink) override
    {
        auto attempt = std::make_shared<FakeAttempt>();
        attempt->request = std::move(request);
        attempt->sink = std::move(sink);
        attempt->driver = std::make_shared<FakeDriver>();
        std::function<void(FakeAttempt&)> script;
        {
            std::lock_guard lock(m_mutex);
            m_attempts.push_back(attempt);
            script = on_start;
        }
        m_changed.notify_all();
        if (script)
            script(*attempt);
        return attempt->driver;
    }

    std::shared_ptr<WebSocketDriver> start_websocket(PreparedRequest request, WebSocketSink sink) override
    {
        std::function<std::shared_ptr<WebSocketDriver>(PreparedRequest, WebSocketSink)> hook;
        {
            std::lock_guard lock(m_mutex);
            ++m_websockets;
            hook = on_websocket;
        }
        return hook ? hook(std::move(request), std::move(sink)) : nullptr;
    }

    size_t attempt_count() const
    {
        std::lock_guard lock(m_mutex);
        return m_attempts.size();
    }
    std::shared_ptr<FakeAttempt> attempt(size_t index) const
    {
        std::lock_guard lock(m_mutex);
        return index < m_attempts.size() ? m_attempts[index] : nullptr;
    }
    std::shared_ptr<FakeAttempt> last() const
    {
        std::lock_guard lock(m_mutex);
        return m_attempts.empty() ? nullptr : m_attempts.back();
    }
    // Waits (at most a few seconds) until `count` attempts were started.
    std::shared_ptr<FakeAttempt> wait_for_attempt(size_t count) const
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_attempts.size() >= count; });
        return m_attempts.size() >= count ? m_attempts[count - 1] : nullptr;
    }
    int websocket_count() const
    {
        std::lock_guard lock(m_mutex);
        return m_websockets;
    }

    ProviderCapabilities caps;
    NetworkConditions conditions;
    mutable std::atomic<int> conditions_asked { 0 };
    // Runs inside start_exchange, before it returns (a transport that answers at once).
    std::function<void(FakeAttempt&)> on_start;
    std::function<std::shared_ptr<WebSocketDriver>(PreparedRequest, WebSocketSink)> on_websocket;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::shared_ptr<FakeAttempt>> m_attempts;
    int m_websockets { 0 };
};

}

namespace zub::http::testing {

// Drops the attempts of every provider still alive once all tests ran, so that the leak checker
// sees only real leaks.
class ReleaseFakeAttempts final : public ::testing::Environment {
public:
    void TearDown() override
    {
        std::vector<std::shared_ptr<FakeAttempt>> attempts;
        {
            auto& registry = FakeProviderRegistry::instance();
            std::lock_guard lock(registry.mutex);
            for (FakeProvider* provider : registry.providers) {
                auto taken = provider->take_attempts();
                attempts.insert(attempts.end(), taken.begin(), taken.end());
            }
        }
        attempts.clear();
    }
};

inline ::testing::Environment* const RELEASE_FAKE_ATTEMPTS
    = ::testing::AddGlobalTestEnvironment(new ReleaseFakeAttempts);

// A transport thread that answers grants with body chunks: `count` chunks of `size` bytes (chunk
// n filled with 'a' + n % 26), then Done. It records the most unused credit it ever held.
class ChunkPump {
public:
    ChunkPump(std::shared_ptr<FakeAttempt> attempt, int count, size_t size)
        : m_attempt(std::move(attempt))
    {
        m_attempt->driver->set_on_grant([this](uint32_t credit) {
            {
                std::lock_guard lock(m_mutex);
                m_credit += credit;
                m_most_ahead = std::max(m_most_ahead, m_credit);
            }
            m_changed.notify_one();
        });
        m_thread = std::thread([this, count, size] {
            for (int n = 0; n < count; ++n) {
                {
                    std::unique_lock lock(m_mutex);
                    m_changed.wait(lock, [&] { return m_credit > 0 || m_stop; });
                    if (m_stop)
                        return;
                    --m_credit;
                }
                m_attempt->data(std::string(size, static_cast<char>('a' + n % 26)));
            }
            m_attempt->done();
        });
    }
    ~ChunkPump()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_one();
        m_thread.join();
        m_attempt->driver->set_on_grant(nullptr);
    }
    uint32_t most_ahead() const
    {
        std::lock_guard lock(m_mutex);
        return m_most_ahead;
    }

private:
    std::shared_ptr<FakeAttempt> m_attempt;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    uint32_t m_credit { 0 };
    uint32_t m_most_ahead { 0 };
    bool m_stop { false };
    std::thread m_thread;
};

}
