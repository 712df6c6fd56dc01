#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <zub/reactive/reply_slot.hpp>
#include <zub/reactive/result.hpp>

// Where the machine is: one fix on request, or a stream of fixes while a watch runs. This platform
// has no location capability.
namespace zub::location {

struct LocationFix {
    double latitude { 0 };
    double longitude { 0 };
    std::optional<double> altitude;
    std::optional<double> accuracy;
    std::optional<double> heading;
    std::optional<double> speed;
    bool operator==(const LocationFix&) const = default;
};

class LocationError {
public:
    enum class Kind : uint8_t { PermissionDenied, ServicesOff, Timeout, Unsupported, Platform };

    static LocationError permission_denied() { return LocationError(Kind::PermissionDenied, {}); }
    static LocationError services_off() { return LocationError(Kind::ServicesOff, {}); }
    static LocationError timeout() { return LocationError(Kind::Timeout, {}); }
    static LocationError unsupported() { return LocationError(Kind::Unsupported, {}); }
    static LocationError platform(std::string message)
    {
        return LocationError(Kind::Platform, std::move(message));
    }

    Kind kind() const { return m_kind; }
    // "location permission denied", "location services are off", "no location fix in time", "no
    // location capability on this platform", or the platform's message unchanged.
    std::string text() const;
    bool operator==(const LocationError&) const = default;

private:
    LocationError(Kind kind, std::string message)
        : m_kind(kind)
        , m_message(std::move(message))
    {
    }
    Kind m_kind;
    std::string m_message;
};

using LocationResult = Result<LocationFix, LocationError>;

// One fix to poll or co_await; the first await yields the fix or the error.
class LocationRequest {
public:
    std::optional<LocationResult> poll(const Waker& waker);
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> handle);
    LocationResult await_resume();

    bool finished() const { return m_finished; }

private:
    friend LocationRequest request();
    explicit LocationRequest(ReplyReceiver<LocationResult> receiver)
        : m_receiver(std::move(receiver))
    {
    }
    static LocationResult outcome(ReplyReceiver<LocationResult>::Output reply);

    ReplyReceiver<LocationResult> m_receiver;
    std::optional<LocationResult> m_ready;
    bool m_finished { false };
};

using WatchCallback = std::function<void(const std::string& error)>;

LocationRequest request();
// Starts a watch. Here: the callback receives the unsupported error's text once, from a job posted
// to the UI thread; nothing is registered and the answer is no watch (0).
uint64_t watch(WatchCallback callback);
// Removes every watch registered under `id`, keeping the others in order.
void clear_watch(uint64_t id);

// How many watches are registered.
size_t watch_count();

}
