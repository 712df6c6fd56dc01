#pragma once

#include <zub/reactive/once_job.hpp>

#include <utility>
#include <vector>

namespace zub::http {

// Work collected while an exchange's lock is held (calls into the transport, observers, wakers, application
// handlers, timer calls) and run in the order collected once it is released.
class Actions {
public:
    Actions() = default;
    Actions(const Actions&) = delete;
    Actions& operator=(const Actions&) = delete;

    template <class F> void add(F&& action) { m_jobs.emplace_back(std::forward<F>(action)); }

    // Runs every collected action in order; actions collected by them go to a list of their own.
    void run()
    {
        auto jobs = std::move(m_jobs);
        m_jobs.clear();
        for (auto& job : jobs)
            std::move(job)();
    }

private:
    std::vector<OnceJob> m_jobs;
};

}
