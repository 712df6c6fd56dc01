#pragma once

#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include <zub/reactive/host.hpp>
#include <zub/reactive/panic.hpp>

namespace vitrello::test {

// Jobs posted from any thread, main and delayed, queued for the test thread to run (the posters
// are process-wide and set once). While `refuse` is set, a main post fails as it does where no
// backend started.
struct PostedJobs {
    std::mutex mutex;
    std::deque<zub::reactive::MainJob> jobs;
    std::deque<zub::reactive::MainJob> delayed;
    bool refuse { false };

    static PostedJobs& get()
    {
        static PostedJobs* queue = new PostedJobs();
        static bool installed = [] {
            zub::reactive::install_main_poster([](zub::reactive::MainJob job) {
                PostedJobs& self = PostedJobs::get();
                std::lock_guard lock(self.mutex);
                if (self.refuse)
                    zub::panic("zub-reactive: no main poster installed (backend not started)");
                self.jobs.push_back(std::move(job));
            });
            zub::reactive::install_delayed_poster([](uint32_t, zub::reactive::MainJob job) {
                PostedJobs& self = PostedJobs::get();
                std::lock_guard lock(self.mutex);
                self.delayed.push_back(std::move(job));
            });
            return true;
        }();
        (void)installed;
        return *queue;
    }
    std::deque<zub::reactive::MainJob> take()
    {
        std::lock_guard lock(mutex);
        return std::exchange(jobs, {});
    }
    std::deque<zub::reactive::MainJob> take_delayed()
    {
        std::lock_guard lock(mutex);
        return std::exchange(delayed, {});
    }
    // Waits (up to two seconds) until `count` main jobs were posted, and takes them.
    std::deque<zub::reactive::MainJob> wait_for(size_t count)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                std::lock_guard lock(mutex);
                if (jobs.size() >= count)
                    return std::exchange(jobs, {});
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return take();
    }
    // Runs the main jobs posted so far and those they post.
    void run_main()
    {
        for (;;) {
            std::deque<zub::reactive::MainJob> now = take();
            if (now.empty())
                return;
            for (auto& job : now)
                std::move(job)();
        }
    }
};

}
