#pragma once

// Helpers for the tests of the cross-thread services: a minimal coroutine executor that sets the
// current waker around each resume, thread counting by name, and bounded waiting for a condition.

#include <zub/reactive/waker.hpp>
#include <zub/testing/polling.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace zub::testing {

// A lazy coroutine run by Driver: it starts at the first poll and runs to completion.
class DriverTask {
public:
    struct promise_type {
        std::exception_ptr error;
        DriverTask get_return_object() { return DriverTask(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() { }
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    explicit DriverTask(Handle handle)
        : m_handle(handle)
    {
    }
    DriverTask(DriverTask&& other) noexcept
        : m_handle(std::exchange(other.m_handle, nullptr))
    {
    }
    DriverTask(const DriverTask&) = delete;
    ~DriverTask()
    {
        if (m_handle)
            m_handle.destroy();
    }

    Handle handle() const { return m_handle; }

private:
    Handle m_handle;
};

// Polls one DriverTask on the calling thread, resuming it only after its waker fired, as a UI
// executor does. Counts wakes and polls so tests can check "woken exactly once".
class Driver {
public:
    Driver()
        : m_shared(std::make_shared<Shared>())
        , m_waker([shared = m_shared] {
            std::lock_guard lock(shared->mutex);
            shared->wakes += 1;
            shared->woken.notify_all();
        })
    {
    }

    // One poll: resumes the task with the driver's waker current. True when the task finished.
    bool poll(DriverTask& task)
    {
        m_polls += 1;
        m_seen_wakes = wakes(); // wakes so far are answered by this poll
        {
            PollScope scope(m_waker);
            task.handle().resume();
        }
        if (task.handle().done() && task.handle().promise().error)
            std::rethrow_exception(task.handle().promise().error);
        return task.handle().done();
    }

    // Runs the task to completion: polls it first if it never ran, and after that only once a
    // wake arrived since the previous poll. False when no wake arrived within `timeout`.
    bool run(DriverTask& task, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        if (m_polls == 0 && poll(task))
            return true;
        while (!task.handle().done()) {
            {
                std::unique_lock lock(m_shared->mutex);
                if (!m_shared->woken.wait_for(lock, timeout, [&] { return m_shared->wakes > m_seen_wakes; }))
                    return false;
            }
            poll(task);
        }
        return true;
    }

    int wakes() const
    {
        std::lock_guard lock(m_shared->mutex);
        return m_shared->wakes;
    }
    int polls() const { return m_polls; }
    const Waker& waker() const { return m_waker; }

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable woken;
        int wakes { 0 };
    };
    std::shared_ptr<Shared> m_shared;
    Waker m_waker;
    int m_polls { 0 };
    int m_seen_wakes { 0 };
};

// A waker that counts its wakes, usable from any thread.
struct CountingWaker {
    std::shared_ptr<std::atomic<int>> count = std::make_shared<std::atomic<int>>(0);
    Waker waker { [count = count] { count->fetch_add(1); } };
    int wakes() const { return count->load(); }
};

// The thread ids of this process whose name (/proc/self/task/*/comm) is `name`.
inline std::set<std::string> threads_named(const std::string& name)
{
    std::set<std::string> ids;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name)
            ids.insert(task.path().filename().string());
    }
    return ids;
}

inline int count_threads_named(const std::string& name) { return int(threads_named(name).size()); }

// The threads named `name` that are not in `earlier`.
inline std::set<std::string> new_threads_named(const std::string& name, const std::set<std::string>& earlier)
{
    std::set<std::string> added;
    for (const std::string& id : threads_named(name))
        if (!earlier.contains(id))
            added.insert(id);
    return added;
}

// Waits until `condition` holds, checking every millisecond; false if it did not within `timeout`.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    return zub::testing::poll_until(condition, timeout, std::chrono::milliseconds(1));
}

// A one-shot gate that jobs wait on until the test opens it.
class Gate {
public:
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open { false };
};

}
