#include <zub/location/location.hpp>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include <zub/reactive/host.hpp>

namespace zub::location {

namespace {

    struct WatchRegistry {
        std::mutex mutex;
        std::vector<std::pair<uint64_t, WatchCallback>> entries;
    };

    WatchRegistry& registry()
    {
        static WatchRegistry instance;
        return instance;
    }

    std::atomic<uint64_t> next_watch { 1 };

}

std::string LocationError::text() const
{
    switch (m_kind) {
    case Kind::PermissionDenied:
        return "location permission denied";
    case Kind::ServicesOff:
        return "location services are off";
    case Kind::Timeout:
        return "no location fix in time";
    case Kind::Unsupported:
        return "no location capability on this platform";
    case Kind::Platform:
        return m_message;
    }
    return m_message;
}

LocationResult LocationRequest::outcome(ReplyReceiver<LocationResult>::Output reply)
{
    if (!reply)
        return Err { LocationError::platform(std::string(reply.error().message())) };
    return std::move(*reply);
}

std::optional<LocationResult> LocationRequest::poll(const Waker& waker)
{
    if (m_ready) {
        m_finished = true;
        return std::exchange(m_ready, std::nullopt);
    }
    auto reply = m_receiver.poll(waker);
    if (!reply)
        return std::nullopt;
    m_finished = true;
    return outcome(std::move(*reply));
}

bool LocationRequest::await_suspend(std::coroutine_handle<>)
{
    m_ready = poll(current_waker());
    return !m_ready;
}

LocationResult LocationRequest::await_resume()
{
    if (!m_ready)
        m_ready = poll(current_waker());
    if (!m_ready)
        return Err { LocationError::platform("location request resumed before its answer") };
    return std::exchange(m_ready, std::nullopt).value();
}

LocationRequest request()
{
    return LocationRequest(ReplySlot<LocationResult>::answered(Err { LocationError::unsupported() }));
}

uint64_t watch(WatchCallback callback)
{
    next_watch.fetch_add(1, std::memory_order_relaxed);
    reactive::post_to_main(
        [callback = std::move(callback)] { callback(LocationError::unsupported().text()); });
    return 0;
}

void clear_watch(uint64_t id)
{
    std::vector<std::pair<uint64_t, WatchCallback>> removed;
    {
        std::lock_guard lock(registry().mutex);
        auto& entries = registry().entries;
        auto kept = std::stable_partition(
            entries.begin(), entries.end(), [id](const auto& entry) { return entry.first != id; });
        removed.assign(std::make_move_iterator(kept), std::make_move_iterator(entries.end()));
        entries.erase(kept, entries.end());
    }
    // The callbacks are dropped outside the lock: they may own anything.
}

size_t watch_count()
{
    std::lock_guard lock(registry().mutex);
    return registry().entries.size();
}

}
