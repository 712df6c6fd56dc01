#pragma once

// A stand-in for the GLib main loop in core tests: the main and delayed posters queue their jobs,
// and a test runs one "turn" at a time on its own thread, as the UI thread would.

#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include <zub/core/runtime/event_pump.hpp>
#include <zub/reactive/host.hpp>
#include <zub/reactive/panic.hpp>

namespace zub::core::testing {

class UiLoop {
public:
    // Installs the process-wide posters once; later calls only make sure they are in place.
    static void install()
    {
        static std::once_flag once;
        std::call_once(once, [] {
            zub::reactive::install_main_poster(
                [](zub::reactive::MainJob job) { queue().push(std::move(job)); });
            zub::reactive::install_delayed_poster(
                [](uint32_t, zub::reactive::MainJob job) { delayed().push(std::move(job)); });
        });
    }

    // Runs the jobs that were queued when the turn began (jobs they post wait for the next turn)
    // through the core's job runner; answers how many ran.
    static size_t run_turn() { return queue().run_all(); }
    // The same for delayed jobs, as if every delay had passed.
    static size_t run_delayed() { return delayed().run_all(); }
    static size_t pending() { return queue().size(); }
    static size_t pending_delayed() { return delayed().size(); }
    // Drops every queued job unrun (tests start from an empty loop).
    static void clear()
    {
        queue().clear();
        delayed().clear();
    }

private:
    struct Queue {
        std::mutex mutex;
        std::deque<zub::reactive::MainJob> jobs;
        void push(zub::reactive::MainJob job)
        {
            std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
        }
        size_t size()
        {
            std::lock_guard lock(mutex);
            return jobs.size();
        }
        void clear()
        {
            std::deque<zub::reactive::MainJob> dropped;
            std::lock_guard lock(mutex);
            dropped.swap(jobs);
        }
        size_t run_all()
        {
            std::deque<zub::reactive::MainJob> turn;
            {
                std::lock_guard lock(mutex);
                turn.swap(jobs);
            }
            size_t ran = 0;
            for (auto& job : turn) {
                run_now_or_defer(Job([job = std::move(job)]() mutable { job.run(); }));
                ++ran;
            }
            return ran;
        }
    };
    static Queue& queue()
    {
        static Queue q;
        return q;
    }
    static Queue& delayed()
    {
        static Queue q;
        return q;
    }
};

// Runs `body` on a new thread, so that it starts with fresh per-thread state (core state,
// reactive runtime, task table, registries), with an empty loop. A failure escaping the body
// fails the test.
inline void on_fresh_thread(const std::function<void()>& body)
{
    UiLoop::install();
    UiLoop::clear();
    std::thread thread([&] {
        try {
            body();
        } catch (...) {
            ADD_FAILURE() << "escaped the test body: " << zub::panic_message(std::current_exception());
        }
    });
    thread.join();
    UiLoop::clear();
}

}
