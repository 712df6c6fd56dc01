#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace zub::reactive {

// A heap-allocated one-shot job that may move to another thread. Whoever owns it either runs it
// once or destroys it unrun.
class MainJob {
public:
    MainJob() = default;
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, MainJob>>>
    MainJob(F f)
        : m_impl(std::make_unique<Impl<std::decay_t<F>>>(std::move(f)))
    {
    }
    MainJob(MainJob&&) noexcept = default;
    MainJob& operator=(MainJob&&) noexcept = default;

    // Runs the job; a job runs at most once (later calls do nothing).
    void run()
    {
        if (auto impl = std::move(m_impl))
            impl->run();
    }
    explicit operator bool() const { return m_impl != nullptr; }

private:
    struct Base {
        virtual ~Base() = default;
        virtual void run() = 0;
    };
    template <class F> struct Impl final : Base {
        explicit Impl(F f)
            : f(std::move(f))
        {
        }
        void run() override { f(); }
        F f;
    };
    std::unique_ptr<Base> m_impl;
};

}
