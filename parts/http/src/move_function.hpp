#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace zub::http {

// A move-only type-erased callable (std::function needs copyable targets; observers hold the sending half of
// a reply slot).
template <class Signature> class MoveFunction;

template <class R, class... Args> class MoveFunction<R(Args...)> {
public:
    MoveFunction() = default;
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>,
                 MoveFunction> && std::is_invocable_r_v<R, std::decay_t<F>&, Args...>)
        MoveFunction(F&& callable)
        : m_impl(std::make_unique<Impl<std::decay_t<F>>>(std::forward<F>(callable)))
    {
    }
    MoveFunction(MoveFunction&&) noexcept = default;
    MoveFunction& operator=(MoveFunction&&) noexcept = default;

    explicit operator bool() const noexcept { return m_impl != nullptr; }
    R operator()(Args... args) { return m_impl->call(std::forward<Args>(args)...); }

private:
    struct Base {
        virtual ~Base() = default;
        virtual R call(Args... args) = 0;
    };
    template <class F> struct Impl final : Base {
        template <class G>
        explicit Impl(G&& callable)
            : callable(std::forward<G>(callable))
        {
        }
        R call(Args... args) override { return callable(std::forward<Args>(args)...); }
        F callable;
    };
    std::unique_ptr<Base> m_impl;
};

}
