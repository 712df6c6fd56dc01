#pragma once

#include <functional>
#include <memory>
#include <source_location>
#include <string>
#include <utility>
#include <variant>

#include <zub/reactive/signal.hpp>
#include <zub/reactive/untrack.hpp>

// How a piece property arrives from the application: a value fixed at build time, or a closure
// that the property's binding evaluates (tracked) on every run.
namespace zub::pieces {

template <class T> class ValueSource {
public:
    using Closure = std::shared_ptr<const std::function<T()>>;

    ValueSource(T value)
        : m_source(std::move(value))
    {
    }
    static ValueSource fixed(T value) { return ValueSource(std::move(value)); }
    template <class F> static ValueSource dynamic(F closure)
    {
        ValueSource out;
        out.m_source = std::make_shared<const std::function<T()>>(std::move(closure));
        return out;
    }
    // A dynamic source that reads the signal (tracked) on every call. Only the handle is captured,
    // so the source may outlive the signal; a call after that stops with the disposed-read message.
    static ValueSource from_signal(zub::reactive::Signal<T> signal)
    {
        return dynamic([signal] { return signal.get(); });
    }

    bool is_dynamic() const { return std::holds_alternative<Closure>(m_source); }
    // The value now: the fixed value, or the closure's result with the running observer tracking.
    T evaluate() const
    {
        if (const Closure* closure = std::get_if<Closure>(&m_source))
            return (**closure)();
        return std::get<T>(m_source);
    }
    // The value without recording a dependency: what a build uses for the initial props.
    T evaluate_untracked() const
    {
        return zub::reactive::untrack([&] { return evaluate(); });
    }
    // The same two reads under the names text sources are known by.
    T get() const { return evaluate(); }
    T get_untracked() const { return evaluate_untracked(); }

private:
    ValueSource() = default;
    std::variant<T, Closure> m_source;
};

// A text property: owned text or a closure giving fresh text on every call.
using TextSource = ValueSource<std::string>;
// A flag: a constant, or a closure read when the flag is wanted.
using BoolSource = ValueSource<bool>;

// A two-way value owned by the piece that receives it: `get` reads the current value, `set`
// stores one.
template <class T> struct Binding {
    std::function<T()> get;
    std::function<void(T)> set;

    // Over a signal: `get` is a tracked read (a binding effect calling it depends on the signal)
    // that stops with the disposed-read message once the signal is gone; `set` is a plain write,
    // dropped into the dead-write set after disposal.
    static Binding from_signal(
        zub::reactive::Signal<T> signal, std::source_location site = std::source_location::current())
    {
        return Binding {
            [signal] { return signal.get(); },
            [signal, site](T value) { signal.set(std::move(value), site); },
        };
    }
};

}
