#pragma once

#include <type_traits>
#include <utility>
#include <variant>

#include <zub/reactive/panic.hpp>

namespace zub {

// The error half of a Result, so that `return zub::Err { error };` converts to any Result<T, E>.
template <class E> struct Err {
    E error;
};
template <class E> Err(E) -> Err<E>;

// A value or an error: the small expected-like type every fallible operation of Zub returns.
// Errors that users or automation see are values; reading the wrong half is a programming error.
template <class T, class E> class [[nodiscard]] Result {
public:
    using value_type = T;
    using error_type = E;

    Result(const T& value) requires std::is_copy_constructible_v<T> : m_state(std::in_place_index<0>, value)
    {
    }
    Result(T&& value)
        : m_state(std::in_place_index<0>, std::move(value))
    {
    }
    template <class G>
    Result(Err<G> err)
        : m_state(std::in_place_index<1>, std::move(err.error))
    {
    }

    bool has_value() const noexcept { return m_state.index() == 0; }
    bool is_ok() const noexcept { return has_value(); }
    bool is_err() const noexcept { return !has_value(); }
    explicit operator bool() const noexcept { return has_value(); }

    T& value() &
    {
        if (!has_value())
            panic("zub: value() of a Result that holds an error");
        return std::get<0>(m_state);
    }
    const T& value() const&
    {
        if (!has_value())
            panic("zub: value() of a Result that holds an error");
        return std::get<0>(m_state);
    }
    T&& value() && { return std::move(value()); }

    E& error() &
    {
        if (has_value())
            panic("zub: error() of a Result that holds a value");
        return std::get<1>(m_state);
    }
    const E& error() const&
    {
        if (has_value())
            panic("zub: error() of a Result that holds a value");
        return std::get<1>(m_state);
    }
    E&& error() && { return std::move(error()); }

    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    template <class U> T value_or(U&& fallback) const&
    {
        return has_value() ? std::get<0>(m_state) : static_cast<T>(std::forward<U>(fallback));
    }

    bool operator==(const Result&) const = default;

private:
    std::variant<T, E> m_state;
};

// A Result without a value: success, or an error.
template <class E> class [[nodiscard]] Result<void, E> {
public:
    using value_type = void;
    using error_type = E;

    Result() = default;
    template <class G>
    Result(Err<G> err)
        : m_error(std::move(err.error))
        , m_failed(true)
    {
    }

    bool has_value() const noexcept { return !m_failed; }
    bool is_ok() const noexcept { return !m_failed; }
    bool is_err() const noexcept { return m_failed; }
    explicit operator bool() const noexcept { return !m_failed; }

    void value() const
    {
        if (m_failed)
            panic("zub: value() of a Result that holds an error");
    }
    const E& error() const&
    {
        if (!m_failed)
            panic("zub: error() of a Result that holds a value");
        return m_error;
    }
    E& error() &
    {
        if (!m_failed)
            panic("zub: error() of a Result that holds a value");
        return m_error;
    }

    bool operator==(const Result&) const = default;

private:
    E m_error {};
    bool m_failed { false };
};

}
