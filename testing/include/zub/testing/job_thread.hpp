#pragma once

// A stand-in UI thread for benchmarks: it runs the jobs posted to it in order and counts them, so
// a caller on another thread can wait until a given job has run.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include <zub/reactive/host.hpp>

namespace zub::testing {

class JobThread {
public:
    JobThread()
        : m_thread([this] { run(); })
    {
    }
    ~JobThread()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;

    void post(zub::reactive::MainJob job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }
    // How many jobs have run so far.
    uint64_t jobs_run() const { return m_ran.load(std::memory_order_acquire); }

    // The process-wide job thread, installed as the main poster on first use (never destroyed:
    // the poster stays installed for the process).
    static JobThread& as_main()
    {
        static JobThread* thread = [] {
            auto* created = new JobThread();
            zub::reactive::install_main_poster(
                [created](zub::reactive::MainJob job) { created->post(std::move(job)); });
            return created;
        }();
        return *thread;
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stop || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            auto job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            std::move(job)();
            m_ran.fetch_add(1, std::memory_order_release);
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<zub::reactive::MainJob> m_jobs;
    bool m_stop { false };
    std::atomic<uint64_t> m_ran { 0 };
    std::thread m_thread;
};

// Waits, spinning, until `value` reads `wanted`.
inline void spin_until(const std::atomic<uint64_t>& value, uint64_t wanted)
{
    while (value.load(std::memory_order_acquire) != wanted)
        std::this_thread::yield();
}

}
