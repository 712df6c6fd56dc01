#pragma once

// A small coroutine task type. A Task starts when it is first awaited (or, for a top-level task,
// first polled by the executor) and hands its result or failure to whoever awaits it. Top-level
// tasks are Task<void> (LocalTask); the executor resumes the innermost suspended coroutine of the
// chain with the task's waker current, so awaitables take current_waker() in await_suspend and
// wake it when they are ready.

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include <zub/reactive/waker.hpp>

namespace zub {

template <class T = void> class Task;

namespace detail {

    // One per top-level task: the coroutine of the chain that is suspended innermost.
    struct TaskRoot {
        std::coroutine_handle<> leaf;
    };

    struct TaskPromiseBase {
        std::coroutine_handle<> continuation;
        TaskRoot* root { nullptr };
        std::exception_ptr error;

        std::suspend_always initial_suspend() noexcept { return {}; }

        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            template <class P>
            std::coroutine_handle<> await_suspend(std::coroutine_handle<P> finished) noexcept
            {
                TaskPromiseBase& promise = finished.promise();
                if (promise.continuation) {
                    if (promise.root)
                        promise.root->leaf = promise.continuation;
                    return promise.continuation;
                }
                return std::noop_coroutine();
            }
            void await_resume() noexcept { }
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };

    template <class T> struct TaskPromise : TaskPromiseBase {
        std::optional<T> value;
        Task<T> get_return_object();
        template <class U> void return_value(U&& result) { value.emplace(std::forward<U>(result)); }
        T take()
        {
            if (error)
                std::rethrow_exception(error);
            return std::move(*value);
        }
    };

    template <> struct TaskPromise<void> : TaskPromiseBase {
        Task<void> get_return_object();
        void return_void() { }
        void take()
        {
            if (error)
                std::rethrow_exception(error);
        }
    };

}

template <class T> class Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle handle)
        : m_handle(handle)
    {
    }
    Task(Task&& other) noexcept
        : m_handle(std::exchange(other.m_handle, {}))
        , m_root(std::move(other.m_root))
    {
    }
    Task& operator=(Task&& other) noexcept
    {
        if (this != &other) {
            destroy();
            m_handle = std::exchange(other.m_handle, {});
            m_root = std::move(other.m_root);
        }
        return *this;
    }
    ~Task() { destroy(); }

    explicit operator bool() const { return bool(m_handle); }
    bool done() const { return !m_handle || m_handle.done(); }

    struct Awaiter {
        Handle child;
        bool await_ready() noexcept { return !child || child.done(); }
        template <class P> std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept
        {
            auto& promise = child.promise();
            promise.continuation = parent;
            promise.root = parent.promise().root;
            if (promise.root)
                promise.root->leaf = child;
            return child;
        }
        T await_resume() { return child.promise().take(); }
    };

    // Awaiting a task starts it and resumes the awaiter with its result (or its failure).
    Awaiter operator co_await() && noexcept { return Awaiter { m_handle }; }

    // Executor side, for top-level tasks: resumes the innermost suspended coroutine with `waker`
    // current and says whether the task has finished; a failure of the task is rethrown here.
    bool poll(const Waker& waker)
    {
        if (!m_handle)
            return true;
        if (!m_root) {
            m_root = std::make_unique<detail::TaskRoot>();
            m_root->leaf = m_handle;
            m_handle.promise().root = m_root.get();
        }
        if (!m_handle.done()) {
            PollScope scope(waker);
            m_root->leaf.resume();
        }
        if (!m_handle.done())
            return false;
        if (m_handle.promise().error)
            std::rethrow_exception(std::exchange(m_handle.promise().error, nullptr));
        return true;
    }

private:
    void destroy()
    {
        if (m_handle)
            std::exchange(m_handle, {}).destroy();
        m_root.reset();
    }

    Handle m_handle;
    std::unique_ptr<detail::TaskRoot> m_root;
};

namespace detail {
    template <class T> Task<T> TaskPromise<T>::get_return_object()
    {
        return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
    }
    inline Task<void> TaskPromise<void>::get_return_object()
    {
        return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
    }
}

// A top-level task: a future without output that stays on the UI thread.
using LocalTask = Task<void>;

}

namespace zub::reactive {
using zub::LocalTask;
using zub::Task;
}
