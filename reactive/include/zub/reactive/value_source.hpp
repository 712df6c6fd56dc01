#pragma once

// Two-way values handed to pieces: a SourceHandle is a signal holding a shared ValueSource, as
// cheap to copy as a signal and disposed with the scope that made it. Reads through the handle
// subscribe to what the source reads (the underlying signal), never to the handle's own node.

#include <functional>
#include <memory>
#include <source_location>
#include <unordered_set>
#include <utility>

#include <zub/reactive/signal.hpp>

namespace zub::reactive {

template <class T> class ValueSource {
public:
    virtual ~ValueSource() = default;
    // The value, tracked.
    virtual T get() const = 0;
    virtual T get_untracked() const = 0;
    virtual void set(T value) const = 0;
};

// A signal seen through the ValueSource operations.
template <class T> class SignalSource final : public ValueSource<T> {
public:
    explicit SignalSource(Signal<T> signal)
        : m_signal(signal)
    {
    }
    T get() const override { return m_signal.get(); }
    T get_untracked() const override { return m_signal.get_untracked(); }
    // Every write through a source is recorded, when dead, under this one site.
    void set(T value) const override { m_signal.set(std::move(value), write_site()); }

private:
    static std::source_location write_site()
    {
        static constexpr std::source_location site = std::source_location::current();
        return site;
    }
    Signal<T> m_signal;
};

template <class T> class SourceHandle {
public:
    SourceHandle() = default;

    // A handle under the current scope for the signal-backed source of `signal`; disposing the
    // current scope disposes the handle, the signal keeps its own owner.
    static SourceHandle from_signal(Signal<T> signal)
    {
        return from_source(std::make_shared<SignalSource<T>>(signal));
    }

    // A handle under the current scope for any source.
    static SourceHandle from_source(std::shared_ptr<const ValueSource<T>> source)
    {
        static constexpr std::source_location site = std::source_location::current();
        SourceHandle handle;
        handle.m_node = Signal<std::shared_ptr<const ValueSource<T>>>::create(std::move(source), site);
        return handle;
    }

    // The value, tracked on the underlying source.
    T get() const { return source()->get(); }
    T get_untracked() const { return source()->get_untracked(); }
    void set(T value) const { source()->set(std::move(value)); }

    // Writes only when the value differs from the current one (operator==: NaN always differs).
    // Returns whether it wrote.
    bool set_if_changed(T value) const
    {
        auto shared = source();
        if (shared->get_untracked() == value)
            return false;
        shared->set(std::move(value));
        return true;
    }

    Signal<std::shared_ptr<const ValueSource<T>>> node() const { return m_node; }

private:
    // The shared source, read untracked out of the handle's node (panics for a disposed handle).
    std::shared_ptr<const ValueSource<T>> source() const { return m_node.get_untracked(); }

    Signal<std::shared_ptr<const ValueSource<T>>> m_node;
};

// Membership queries and updates of a selection held in a SourceHandle of a hash set.
struct SelectionSet {
    // Whether `key` is selected; tracked on the underlying set.
    template <class K> static bool contains(const SourceHandle<std::unordered_set<K>>& handle, const K& key)
    {
        return handle.get().count(key) != 0;
    }

    // Inserts or removes `key`, and always writes the set back (subscribers run even when the set
    // did not change).
    template <class K>
    static void set_member(const SourceHandle<std::unordered_set<K>>& handle, const K& key, bool member)
    {
        std::unordered_set<K> set = handle.get_untracked();
        if (member)
            set.insert(key);
        else
            set.erase(key);
        handle.set(std::move(set));
    }

    // set_member with the current membership negated.
    template <class K>
    static void toggle(const SourceHandle<std::unordered_set<K>>& handle, const K& key, bool currently_member)
    {
        set_member(handle, key, !currently_member);
    }
};

// Calls the callable currently stored in `stored` with `value`.
template <class V>
void call_stored_callback(const Signal<std::shared_ptr<std::function<void(V)>>>& stored, V value)
{
    std::shared_ptr<std::function<void(V)>> callback = stored.get_untracked();
    if (callback && *callback)
        (*callback)(std::move(value));
}

}
