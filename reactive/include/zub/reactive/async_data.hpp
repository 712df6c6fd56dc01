#pragma once

// An asynchronous resource as a reactive status: a source closure (read with tracking) yields an
// optional key, a fetch closure turns a key into a task that yields a value or an error. At most
// one request runs at a time; a per-resource generation makes superseded, cancelled and orphaned
// completions harmless.

#include <cstdint>
#include <memory>
#include <optional>
#include <source_location>
#include <utility>

#include <zub/reactive/drain.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/host.hpp>
#include <zub/reactive/result.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/reactive/task.hpp>
#include <zub/reactive/untrack.hpp>

namespace zub::reactive {

// What a resource shows. Values and errors are shared: copying a state never copies them.
template <class T, class E> struct AsyncState {
    enum class Kind : uint8_t { Idle = 0, Loading = 1, Ready = 2, Refreshing = 3, Failed = 4 };
    Kind kind { Kind::Idle };
    std::shared_ptr<const T> value; // Ready and Refreshing: the value; Failed: the retained value
    std::shared_ptr<const E> error; // Failed only

    static AsyncState idle() { return {}; }
    static AsyncState loading() { return { Kind::Loading, nullptr, nullptr }; }
    static AsyncState ready(std::shared_ptr<const T> v) { return { Kind::Ready, std::move(v), nullptr }; }
    static AsyncState refreshing(std::shared_ptr<const T> v)
    {
        return { Kind::Refreshing, std::move(v), nullptr };
    }
    static AsyncState failed(std::shared_ptr<const E> e, std::shared_ptr<const T> retained)
    {
        return { Kind::Failed, std::move(retained), std::move(e) };
    }

    bool is_loading() const { return kind == Kind::Loading || kind == Kind::Refreshing; }
    bool is_refreshing() const { return kind == Kind::Refreshing; }
    bool is_failed() const { return kind == Kind::Failed; }
    bool has_value() const { return kind != Kind::Idle && kind != Kind::Loading && value != nullptr; }

    // Equal when the variant and the shared payloads are the same (by identity).
    friend bool operator==(const AsyncState&, const AsyncState&) = default;
};

template <class T, class E> struct AsyncStatus {
    AsyncState<T, E> state;
    bool stale { false }; // the value held was fetched for another key than the current one
    friend bool operator==(const AsyncStatus&, const AsyncStatus&) = default;
};

template <class K, class T, class E> class AsyncData {
public:
    using State = AsyncState<T, E>;
    using Status = AsyncStatus<T, E>;
    using Kind = typename State::Kind;

    // Creates the resource in the current scope (its owner) and runs its driver once: when
    // `source` yields a key, the first request starts before this returns. With `keep_previous`
    // a key change keeps showing the old value, marked stale, until the new key's value arrives.
    template <class Source, class Fetch>
    static AsyncData create(Source source, Fetch fetch, bool keep_previous,
        std::source_location created_at = std::source_location::current())
    {
        AsyncData data;
        ScopeKey owner = current_scope();
        data.m_status = Signal<Status>::create_in(Status {}, owner, created_at);
        auto inner = std::make_shared<Inner>();
        data.m_inner = Signal<std::shared_ptr<Inner>>::create_in(inner, owner, created_at);
        data.m_version = Signal<uint64_t>::create_in(0, owner, created_at);
        Scope::on_cleanup(owner, [inner] { cancel_in_flight(*inner); });
        auto value_key = std::make_shared<std::optional<K>>();
        Effect::create_in_phase(
            [source = std::move(source), fetch = std::move(fetch), version = data.m_version, inner, owner,
                value_key, status = data.m_status, keep_previous,
                last_inputs = std::optional<std::pair<std::optional<K>, uint64_t>>()]() mutable {
                uint64_t current_version = version.get();
                std::optional<K> key = source();
                untrack([&] {
                    start_request(std::move(key), current_version, fetch, inner, owner, value_key, status,
                        keep_previous, last_inputs);
                });
            },
            1, created_at);
        return data;
    }

    // The current state (tracked), without the stale flag.
    State get() const
    {
        return m_status.with([](const Status& status) { return status.state; });
    }

    // Lends the whole status (tracked) to `f`.
    template <class F> decltype(auto) with(F&& f) const { return m_status.with(std::forward<F>(f)); }

    // Fetches the current key again.
    void refresh(std::source_location at = std::source_location::current()) const
    {
        m_version.update([](uint64_t& v) { v += 1; }, at);
    }

    // Cancels the request in flight, if any, and shows the last settled status again.
    void cancel() const
    {
        std::optional<std::shared_ptr<Inner>> found = m_inner.try_get_untracked();
        if (!found || !*found)
            return;
        Inner& inner = **found;
        if (!inner.pending)
            return;
        uint64_t generation = cancel_in_flight(inner);
        if (inner.generation != generation)
            return;
        Status settled = inner.settled;
        batch([&] { m_status.set(settled); });
    }

    Signal<Status> status_signal() const { return m_status; }

private:
    struct Inner {
        uint64_t generation { 0 };
        std::optional<TaskHandle> in_flight;
        Status settled;
        bool pending { false };
    };

    static uint64_t cancel_in_flight(Inner& inner)
    {
        inner.generation += 1;
        inner.pending = false;
        std::optional<TaskHandle> handle = std::exchange(inner.in_flight, std::nullopt);
        uint64_t generation = inner.generation;
        if (handle)
            handle->cancel();
        return generation;
    }

    template <class Fetch>
    static void start_request(std::optional<K> key, uint64_t version, Fetch& fetch,
        const std::shared_ptr<Inner>& inner, ScopeKey owner,
        const std::shared_ptr<std::optional<K>>& value_key, Signal<Status> status, bool keep_previous,
        std::optional<std::pair<std::optional<K>, uint64_t>>& last_inputs)
    {
        bool key_changed = !last_inputs || last_inputs->first != key;
        if (last_inputs && !key_changed && last_inputs->second == version)
            return; // an unrelated re-run
        last_inputs = std::make_pair(key, version);
        uint64_t generation = cancel_in_flight(*inner);
        auto moved_on = [&] { return !Scope::is_alive(owner) || inner->generation != generation; };
        if (moved_on())
            return;
        if (!key) {
            value_key->reset();
            inner->settled = Status {};
            status.set(Status {});
            return;
        }
        State snapshot = inner->settled.state;
        bool stale = false;
        if (key_changed && !keep_previous) {
            value_key->reset();
            snapshot = State::idle();
            inner->settled = Status {};
        } else {
            bool holds_value = snapshot.has_value();
            stale = holds_value && !(*value_key && **value_key == *key);
            inner->settled.stale = stale;
        }
        inner->pending = true;
        if (snapshot.has_value())
            status.set(Status { State::refreshing(snapshot.value), stale });
        else
            status.set(Status { State::loading(), false });
        if (moved_on())
            return;
        Task<Result<T, E>> future = fetch(*key);
        if (moved_on())
            return;
        TaskHandle handle = spawn_local(complete_request(
            inner, owner, value_key, status, std::move(future), generation, *key, stale, snapshot));
        if (inner->generation == generation && inner->pending && Scope::is_alive(owner))
            inner->in_flight = std::move(handle);
        else
            handle.cancel();
    }

    static LocalTask complete_request(std::shared_ptr<Inner> inner, ScopeKey owner,
        std::shared_ptr<std::optional<K>> value_key, Signal<Status> status, Task<Result<T, E>> future,
        uint64_t generation, K key, bool stale, State snapshot)
    {
        Result<T, E> result = co_await std::move(future);
        if (!Scope::is_alive(owner) || inner->generation != generation)
            co_return;
        inner->pending = false;
        std::optional<TaskHandle> done = std::exchange(inner->in_flight, std::nullopt); // dropped uncalled
        Status next;
        if (result.is_ok()) {
            *value_key = key;
            next = Status { State::ready(std::make_shared<const T>(std::move(result).value())), false };
        } else {
            std::shared_ptr<const T> retained = snapshot.has_value() ? snapshot.value : nullptr;
            next = Status { State::failed(std::make_shared<const E>(std::move(result).error()), retained),
                stale };
        }
        inner->settled = next;
        status.set(next);
    }

    Signal<Status> m_status;
    Signal<std::shared_ptr<Inner>> m_inner;
    Signal<uint64_t> m_version;
};

}
