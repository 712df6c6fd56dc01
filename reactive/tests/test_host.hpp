#pragma once

// A main poster that queues posted jobs for the test thread to run, shared by every test of this
// binary that needs one (posters are set once per process).

#include <zub/reactive/host.hpp>
#include <zub/testing/task_executor.hpp>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace zub::testing {

// The UI thread of the tests below: the main poster queues jobs that run_posted_until runs on the
// test thread, so a task's waker (which posts a poll of its id) resumes it here.
struct PostedJobs {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<zub::reactive::MainJob> jobs;
};

inline PostedJobs& posted_jobs()
{
    static PostedJobs* jobs = new PostedJobs();
    return *jobs;
}

// Installs the queueing main poster (once per process: posters are set once) and, for its
// lifetime, the test task table as this thread's spawner; other tests expect no spawner.
class TestHost {
public:
    TestHost()
    {
        static const bool installed = [] {
            zub::reactive::install_main_poster([](zub::reactive::MainJob job) {
                PostedJobs& posted = posted_jobs();
                std::lock_guard lock(posted.mutex);
                posted.jobs.push_back(std::move(job));
                posted.arrived.notify_all();
            });
            return true;
        }();
        (void)installed;
        zub::reactive::install_spawner(&zub::testing::spawn_task_handle);
    }
    ~TestHost() { zub::reactive::install_spawner({}); }
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;
};

template <class Done>
inline bool run_posted_until(Done done, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    PostedJobs& posted = posted_jobs();
    auto give_up = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        zub::reactive::MainJob job;
        {
            std::unique_lock lock(posted.mutex);
            if (!posted.arrived.wait_until(lock, give_up, [&] { return !posted.jobs.empty(); }))
                return false;
            job = std::move(posted.jobs.front());
            posted.jobs.pop_front();
        }
        job.run();
    }
    return true;
}

// Runs every job posted so far (and those they post), without waiting.
inline void run_posted_jobs()
{
    PostedJobs& posted = posted_jobs();
    for (;;) {
        zub::reactive::MainJob job;
        {
            std::lock_guard lock(posted.mutex);
            if (posted.jobs.empty())
                return;
            job = std::move(posted.jobs.front());
            posted.jobs.pop_front();
        }
        job.run();
    }
}

}
