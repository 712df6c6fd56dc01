#pragma once

#include <zub/preferences/store.hpp>
#include <zub/preferences/value.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/runtime.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/reactive/untrack.hpp>

#include <any>
#include <cstdlib>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>

namespace zub::preferences {

namespace detail {

    // One signal per key on each thread, boxed with its value type: a lookup uses an entry only
    // when the type matches, and a preference of another type replaces it.
    struct CachedSignal {
        std::type_index type;
        std::any signal;
    };

    // Looks `key` up in this thread's cache; the signal when one of `type` is cached.
    std::optional<std::any> cached_signal(std::string_view key, std::type_index type);
    void cache_signal(std::string_view key, std::type_index type, std::any signal);
    // For tests that run one after another on one thread: forgets this thread's signals, so that
    // the next use of a preference makes a fresh signal from the store.
    void forget_cached_signals();

    // Where the typed layer's signals and write-back effects say they were created.
    std::source_location typed_location();

    // The write-back effect of one preference: records the value on its first run, and on every
    // later run removes the key (value equal to the default) or stores the encoded value.
    template <class T> struct PreferenceBinding {
        reactive::Signal<T> signal;
        T (*make_default)();
        std::string key;
        std::optional<T> previous {};

        void operator()()
        {
            T value = signal.get();
            const bool first = !previous.has_value();
            previous = value;
            if (first)
                return;
            reactive::untrack([&] {
                if (value == make_default())
                    preferences::remove(key);
                else
                    typed::note_write(key, write_stored(key, PreferenceValue<T>::encode(value)));
            });
        }
    };

}

// A typed preference, declared once as a constant: its dotted key, the function that makes its
// default value and, optionally, an environment variable that overrides the stored value.
template <StoredPreference T> struct Preference {
    std::string_view key;
    T (*make_default)();
    // When this variable is set and not empty as the preference's signal is created, the stored
    // value is ignored for the run and the default is used.
    const char* env_override { nullptr };

    // Whether the override variable is in force right now.
    bool overridden() const
    {
        if (env_override == nullptr)
            return false;
        const char* value = std::getenv(env_override);
        return value != nullptr && *value != '\0';
    }

    // The value a new signal of this preference starts from: the default under an override, for a
    // key that is not stored, or for a text that does not decode; else the decoded stored text.
    T initial_value() const
    {
        if (overridden())
            return make_default();
        if (auto text = read_stored(key)) {
            if (auto value = PreferenceValue<T>::decode(*text))
                return std::move(*value);
        }
        return make_default();
    }

    // The preference's signal on this thread, created on the first call in the root scope with
    // the write-back effect that keeps the store in step with it. Creating it writes nothing.
    reactive::Signal<T> signal() const
    {
        const std::type_index type = typeid(T);
        if (auto cached = detail::cached_signal(key, type))
            return std::any_cast<reactive::Signal<T>>(*cached);
        const reactive::ScopeKey root = reactive::root_scope();
        auto created = reactive::Signal<T>::create_in(initial_value(), root, detail::typed_location());
        detail::cache_signal(key, type, created);
        reactive::OwnerGuard owner(root);
        reactive::Effect::create_in_phase(
            detail::PreferenceBinding<T> { created, make_default, std::string(key) }, 1,
            detail::typed_location());
        return created;
    }

    // The value, read with tracking: an effect that calls this re-runs when the preference changes.
    T get() const { return signal().get(); }

    // Sets the value; the store is written by the write-back effect at the next drain.
    void set(T value) const { signal().set(std::move(value)); }

    // Calls `action` with the new value, untracked, on every change after this call; the effect
    // belongs to the current scope and ends with it.
    template <class Action> void on_change(Action action) const
    {
        struct OnChange {
            reactive::Signal<T> signal;
            Action action;
            bool first { true };
            void operator()()
            {
                T value = signal.get();
                if (std::exchange(first, false))
                    return;
                reactive::untrack([&] { action(std::move(value)); });
            }
        };
        reactive::Effect::create_in_phase(
            OnChange { signal(), std::move(action) }, 1, detail::typed_location());
    }
};

}
