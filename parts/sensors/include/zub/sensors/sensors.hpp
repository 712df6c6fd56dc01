#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// Motion-sensor streams: subscribers register a callback on a (mode, sensor) slot; a native source
// stores the newest reading of a slot in the hub and the dispatcher thread "zub-sensors" hands it to
// the slot's subscribers. Callbacks run on that thread and hand UI work to the UI thread themselves.
namespace zub::sensors {

// One reading: three 64-bit values, copied whole to every subscriber.
using Reading = std::array<uint64_t, 3>;
using SensorCallback = std::function<void(const Reading& reading)>;

inline constexpr size_t SLOT_COUNT = 6;

// The slot of mode 0 or 1 and sensor 0, 1 or 2: mode × 3 + sensor. Panics on other coordinates.
size_t slot_index(uint8_t mode, uint8_t sensor);

// One subscriber's delivery state.
class Subscription {
public:
    explicit Subscription(SensorCallback callback)
        : m_callback(std::move(callback))
    {
    }

private:
    friend class SensorHub;
    std::mutex m_mutex;
    std::optional<Reading> m_pending;
    std::optional<SensorCallback> m_callback; // taken out while it runs
    bool m_active { true };
};

class SensorStream;

class SensorHub : public std::enable_shared_from_this<SensorHub> {
public:
    struct Registration {
        std::shared_ptr<Subscription> subscription;
        // Whether the caller must start the dispatcher.
        bool start_dispatcher { false };
    };

    static std::shared_ptr<SensorHub> create() { return std::shared_ptr<SensorHub>(new SensorHub()); }

    // Registers a subscription on the slot; a slot that had none moves to its next generation
    // (panics "sensor generation exhausted" past 4294967295).
    Registration subscribe(size_t slot, SensorCallback callback);
    // Removes every occurrence of `subscription` from the slot; an emptied slot drops its pending
    // reading.
    void unsubscribe(size_t slot, const std::shared_ptr<Subscription>& subscription);
    // Runs the subscription's callback with `reading`, coalescing: a reading that arrives while the
    // callback runs is passed on right after it, the newest one only.
    static void deliver(Subscription& subscription, const Reading& reading);

    // The native source's contract: the newest reading of a slot replaces an older pending one and
    // wakes the dispatcher.
    void store_reading(size_t slot, const Reading& reading);

    // The dispatcher loop; ends when a pass finds no subscription in any slot.
    void run_dispatcher();

    uint32_t generation(size_t slot) const;
    size_t subscriber_count(size_t slot) const;
    bool has_pending(size_t slot) const;
    bool dispatcher_running() const;

private:
    SensorHub() = default;

    struct Slot {
        std::optional<Reading> pending;
        std::vector<std::shared_ptr<Subscription>> subscriptions;
        uint32_t generation { 0 };
    };

    // How long the dispatcher looks for a next reading before it sleeps.
    static constexpr std::chrono::microseconds DISPATCHER_SPIN { 100 };
    // Whether a reading was stored after `seen` stores, looking for at most DISPATCHER_SPIN.
    bool await_store(uint64_t seen) const;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::array<Slot, SLOT_COUNT> m_slots;
    bool m_dispatcher_running { false };
    bool m_dispatcher_sleeping { false }; // waiting on m_wake; a stored reading must wake it
    std::atomic<uint64_t> m_stores { 0 };
};

// What a subscriber holds: dropping it unsubscribes.
class SensorStream {
public:
    SensorStream(std::shared_ptr<SensorHub> hub, std::shared_ptr<Subscription> subscription, uint8_t mode,
        uint8_t sensor);
    ~SensorStream();
    SensorStream(SensorStream&& other) noexcept;
    SensorStream& operator=(SensorStream&& other) noexcept;
    SensorStream(const SensorStream&) = delete;
    SensorStream& operator=(const SensorStream&) = delete;

    uint8_t mode() const { return m_mode; }
    uint8_t sensor() const { return m_sensor; }

private:
    void release();

    std::shared_ptr<SensorHub> m_hub;
    std::shared_ptr<Subscription> m_subscription;
    uint8_t m_mode { 0 };
    uint8_t m_sensor { 0 };
};

// The process-wide hub, created on first use.
std::shared_ptr<SensorHub> hub();

// Subscribes on `on_hub` and starts its dispatcher thread "zub-sensors" when none runs (panics
// "start sensor dispatcher" when the thread cannot be started).
SensorStream subscribe(
    const std::shared_ptr<SensorHub>& on_hub, uint8_t mode, uint8_t sensor, SensorCallback callback);
// The same on the process-wide hub.
SensorStream subscribe(uint8_t mode, uint8_t sensor, SensorCallback callback);

}
