#pragma once

#include <concepts>
#include <memory>
#include <type_traits>
#include <utility>

namespace zub {

// A heap-allocated, type-erased callable without arguments or result that runs at most once and
// may move to another thread. Unlike std::function it takes move-only callables (a reply slot's
// sending half, a unique_ptr), which is what work handed to another thread usually holds.
class OnceJob {
public:
    OnceJob() = default;

    template <class F>
    requires(!std::same_as<std::remove_cvref_t<F>, OnceJob> && std::invocable<std::decay_t<F>&>)
        OnceJob(F&& callable)
        : m_impl(std::make_unique<Impl<std::decay_t<F>>>(std::forward<F>(callable)))
    {
    }

    OnceJob(OnceJob&&) noexcept = default;
    OnceJob& operator=(OnceJob&&) noexcept = default;

    // Runs the callable and destroys it (also when it throws); the job is empty afterwards.
    // Running an empty job does nothing.
    void operator()() &&
    {
        auto impl = std::move(m_impl);
        if (impl)
            impl->run();
    }

    // The same, for a job held by name: runs it at most once (later calls do nothing).
    void run() { std::move (*this)(); }

    explicit operator bool() const noexcept { return m_impl != nullptr; }

private:
    struct Base {
        virtual ~Base() = default;
        virtual void run() = 0;
    };
    template <class F> struct Impl final : Base {
        template <class G>
        explicit Impl(G&& callable)
            : callable(std::forward<G>(callable))
        {
        }
        void run() override { callable(); }
        F callable;
    };

    std::unique_ptr<Base> m_impl;
};

}
