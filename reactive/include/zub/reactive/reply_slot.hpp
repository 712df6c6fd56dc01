#pragma once

#include <coroutine>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string_view>
#include <utility>

#include <zub/reactive/result.hpp>
#include <zub/reactive/waker.hpp>

namespace zub {

// What the receiving half of a reply slot yields when its sending half went away without a value.
struct ReplyDropped {
    std::string_view message() const { return "the completion was dropped before it delivered"; }
    bool operator==(const ReplyDropped&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ReplyDropped& error)
{
    return out << error.message();
}

namespace detail {
    // Wakes a waker taken out of a slot, from a context that must not throw (a destructor).
    void wake_quietly(const Waker& waker) noexcept;

    // An awaited reply slot or blocking task whose task was resumed before the result arrived, or
    // one awaited where no executor could ever resume it: both are programming errors.
    [[noreturn]] void panic_resumed_before_reply();
    [[noreturn]] void panic_awaited_outside_poll();

    template <class T> struct ReplyRecord {
        std::mutex mutex;
        std::optional<T> value;
        Waker waiter;
        bool closed { false };
    };
}

template <class T> class ReplyReceiver;

// The producer's half: completed once with a value, or dropped, which closes the slot. Either way
// the waiting task is woken (outside the lock), so a vanished producer never leaves it pending.
template <class T> class ReplySender {
public:
    ReplySender(ReplySender&&) noexcept = default;
    ReplySender& operator=(ReplySender&& other) noexcept
    {
        if (this != &other) {
            close();
            m_record = std::move(other.m_record);
        }
        return *this;
    }
    ReplySender(const ReplySender&) = delete;
    ReplySender& operator=(const ReplySender&) = delete;
    ~ReplySender() { close(); }

    // Delivers the value and gives up the sending half.
    void complete(T value) &&
    {
        auto record = std::move(m_record);
        if (!record)
            return;
        std::optional<T> stale;
        Waker waiter;
        {
            std::lock_guard lock(record->mutex);
            stale = std::move(record->value);
            record->value.emplace(std::move(value));
            record->closed = true;
            waiter = std::move(record->waiter);
            record->waiter = Waker();
        }
        waiter.wake();
    }

    // Whether this half can still complete (not completed, dropped or moved from).
    explicit operator bool() const noexcept { return m_record != nullptr; }

private:
    template <class> friend struct ReplySlot;
    explicit ReplySender(std::shared_ptr<detail::ReplyRecord<T>> record)
        : m_record(std::move(record))
    {
    }

    void close() noexcept
    {
        auto record = std::move(m_record);
        if (!record)
            return;
        Waker waiter;
        {
            std::lock_guard lock(record->mutex);
            record->closed = true;
            waiter = std::move(record->waiter);
            record->waiter = Waker();
        }
        detail::wake_quietly(waiter);
    }

    std::shared_ptr<detail::ReplyRecord<T>> m_record;
};

// The awaiting task's half: poll it with the task's waker, or co_await it inside a task whose
// executor sets the current waker (PollScope). Dropping it does not disturb the producer.
template <class T> class ReplyReceiver {
public:
    using Output = Result<T, ReplyDropped>;

    ReplyReceiver(ReplyReceiver&&) noexcept = default;
    ReplyReceiver& operator=(ReplyReceiver&&) noexcept = default;
    ReplyReceiver(const ReplyReceiver&) = delete;
    ReplyReceiver& operator=(const ReplyReceiver&) = delete;

    // Ready with the value (taken out of the slot) or with ReplyDropped; otherwise remembers
    // `waker` as the one to wake, replacing a waker remembered before, and returns nullopt.
    std::optional<Output> poll(const Waker& waker)
    {
        Waker replaced;
        std::unique_lock lock(m_record->mutex);
        if (m_record->value) {
            std::optional<Output> ready(std::in_place, std::move(*m_record->value));
            m_record->value.reset();
            return ready;
        }
        if (m_record->closed)
            return std::optional<Output>(std::in_place, Err { ReplyDropped {} });
        replaced = std::exchange(m_record->waiter, waker);
        lock.unlock();
        return std::nullopt;
    }

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<>)
    {
        const Waker& waker = current_waker();
        m_ready = poll(waker);
        if (!m_ready && !waker)
            detail::panic_awaited_outside_poll();
        return !m_ready;
    }
    Output await_resume()
    {
        if (!m_ready)
            m_ready = poll(current_waker());
        if (!m_ready)
            detail::panic_resumed_before_reply();
        Output out = std::move(*m_ready);
        m_ready.reset();
        return out;
    }

private:
    template <class> friend struct ReplySlot;
    explicit ReplyReceiver(std::shared_ptr<detail::ReplyRecord<T>> record)
        : m_record(std::move(record))
    {
    }

    std::shared_ptr<detail::ReplyRecord<T>> m_record;
    std::optional<Output> m_ready;
};

// One-shot hand-back of a result from any thread to one awaiting task. The two halves share one
// record, freed when both are gone.
template <class T> struct ReplySlot {
    ReplySender<T> sender;
    ReplyReceiver<T> receiver;

    static ReplySlot create()
    {
        auto record = std::make_shared<detail::ReplyRecord<T>>();
        return ReplySlot { ReplySender<T>(record), ReplyReceiver<T>(record) };
    }

    // Delivers `value` through `sender`, consuming it.
    static void complete(ReplySender<T> sender, T value) { std::move(sender).complete(std::move(value)); }

    // A receiver whose reply is already there, for a service that answers at once (such as one
    // this platform does not support).
    static ReplyReceiver<T> answered(T value)
    {
        ReplySlot slot = create();
        complete(std::move(slot.sender), std::move(value));
        return std::move(slot.receiver);
    }
};

}
