#pragma once

#include <cstdint>
#include <memory>

namespace zub::reactive {

// What a spawner returns for a started task. Its one operation, cancel(), removes the task and
// destroys its future; destroying a handle without cancelling leaves the task running.
class TaskHandle {
public:
    class Impl {
    public:
        virtual ~Impl() = default;
        virtual void cancel() = 0;
        virtual uint64_t id() const { return 0; }
    };

    TaskHandle() = default;
    explicit TaskHandle(std::unique_ptr<Impl> impl)
        : m_impl(std::move(impl))
    {
    }

    // Cancels the task; nothing happens when it has already finished. The handle is consumed.
    void cancel()
    {
        if (auto impl = std::move(m_impl))
            impl->cancel();
    }

    // The task id the spawner chose (0 when it holds none).
    uint64_t id() const { return m_impl ? m_impl->id() : 0; }

private:
    std::unique_ptr<Impl> m_impl;
};

}
