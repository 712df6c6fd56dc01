#include <zub/sensors/sensors.hpp>

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>
#include <utility>

#include <zub/reactive/log.hpp>
#include <zub/reactive/named_thread.hpp>
#include <zub/reactive/panic.hpp>

namespace zub::sensors {

namespace {

    // A callback that throws must not take the dispatcher thread (and with it every stream) down:
    // it is logged and the subscription loses its callback.
    bool call_contained(const SensorCallback& callback, const Reading& reading)
    {
        try {
            callback(reading);
            return true;
        } catch (...) {
            log::error(
                "zub_part_sensors", "sensor callback panicked: {}", panic_message(std::current_exception()));
            return false;
        }
    }

}

size_t slot_index(uint8_t mode, uint8_t sensor)
{
    if (mode > 1 || sensor > 2)
        panic("sensor slot out of range: mode {} sensor {}", mode, sensor);
    return size_t(mode) * 3 + sensor;
}

SensorHub::Registration SensorHub::subscribe(size_t slot, SensorCallback callback)
{
    auto subscription = std::make_shared<Subscription>(std::move(callback));
    bool was_running = false;
    {
        std::unique_lock lock(m_mutex);
        Slot& entry = m_slots.at(slot);
        if (entry.subscriptions.empty()) {
            if (entry.generation == std::numeric_limits<uint32_t>::max()) {
                lock.unlock();
                panic("sensor generation exhausted");
            }
            ++entry.generation;
        }
        entry.subscriptions.push_back(subscription);
        was_running = m_dispatcher_running;
        m_dispatcher_running = true;
    }
    m_wake.notify_all();
    return { std::move(subscription), !was_running };
}

void SensorHub::unsubscribe(size_t slot, const std::shared_ptr<Subscription>& subscription)
{
    {
        std::lock_guard lock(subscription->m_mutex);
        subscription->m_active = false;
    }
    {
        std::lock_guard lock(m_mutex);
        Slot& entry = m_slots.at(slot);
        std::erase(entry.subscriptions, subscription);
        if (entry.subscriptions.empty())
            entry.pending.reset();
    }
    m_wake.notify_all();
}

void SensorHub::deliver(Subscription& subscription, const Reading& reading)
{
    std::unique_lock lock(subscription.m_mutex);
    if (!subscription.m_active)
        return;
    if (!subscription.m_callback) {
        // Another delivery is running the callback: it passes this on when it returns.
        subscription.m_pending = reading;
        return;
    }
    SensorCallback callback = std::move(*subscription.m_callback);
    subscription.m_callback.reset();
    Reading next = reading;
    for (;;) {
        lock.unlock();
        const bool kept = call_contained(callback, next);
        lock.lock();
        if (!kept)
            return;
        if (!subscription.m_pending)
            break;
        next = *subscription.m_pending;
        subscription.m_pending.reset();
    }
    if (subscription.m_active)
        subscription.m_callback = std::move(callback);
}

void SensorHub::store_reading(size_t slot, const Reading& reading)
{
    bool sleeping = false;
    {
        std::lock_guard lock(m_mutex);
        m_slots.at(slot).pending = reading;
        sleeping = m_dispatcher_sleeping;
    }
    m_stores.fetch_add(1, std::memory_order_release);
    // A dispatcher that is not asleep sees the reading on its next pass, without a wake-up call.
    if (sleeping)
        m_wake.notify_one(); // the dispatcher is the only thread that waits for readings
}

bool SensorHub::await_store(uint64_t seen) const
{
    const auto until = std::chrono::steady_clock::now() + DISPATCHER_SPIN;
    for (;;) {
        // Yielding, not spinning on the processor: the UI thread this thread has just woken is often
        // placed on this processor, and a reading comes only after it ran (spinning with the pause
        // instruction made a reading delivered in lockstep about three times slower).
        for (int i = 0; i < 16; ++i) {
            if (m_stores.load(std::memory_order_acquire) != seen)
                return true;
            std::this_thread::yield();
        }
        if (std::chrono::steady_clock::now() >= until)
            return false;
    }
}

void SensorHub::run_dispatcher()
{
    std::array<uint32_t, SLOT_COUNT> seen {};
    std::array<bool, SLOT_COUNT> active {};
    // What one pass takes out of the slots; kept across passes, so a pass allocates nothing.
    std::array<std::optional<Reading>, SLOT_COUNT> readings {};
    std::array<std::vector<std::shared_ptr<Subscription>>, SLOT_COUNT> receivers {};
    bool looked_before_sleeping = false;
    std::unique_lock lock(m_mutex);
    for (;;) {
        bool changed = false;
        for (size_t i = 0; i < SLOT_COUNT; ++i) {
            const Slot& slot = m_slots[i];
            const bool subscribed = !slot.subscriptions.empty();
            if (subscribed && !active[i]) {
                active[i] = true;
                seen[i] = slot.generation;
                changed = true;
            } else if (subscribed && seen[i] != slot.generation) {
                // A restarted stream: treated as new on the next pass.
                active[i] = false;
                changed = true;
            } else if (!subscribed && active[i]) {
                active[i] = false;
                changed = true;
            }
        }
        if (changed) {
            // Let subscribers and sources in before the next pass.
            lock.unlock();
            lock.lock();
            continue;
        }
        bool taken = false;
        for (size_t i = 0; i < SLOT_COUNT; ++i) {
            Slot& slot = m_slots[i];
            if (slot.pending) {
                readings[i] = std::exchange(slot.pending, std::nullopt);
                receivers[i] = slot.subscriptions;
                taken = true;
            }
        }
        if (taken) {
            lock.unlock();
            for (size_t i = 0; i < SLOT_COUNT; ++i) {
                if (!readings[i])
                    continue;
                for (const auto& subscription : receivers[i])
                    deliver(*subscription, *readings[i]);
                readings[i].reset();
                receivers[i].clear();
            }
            looked_before_sleeping = false;
            lock.lock();
            continue;
        }
        const bool any = std::any_of(
            m_slots.begin(), m_slots.end(), [](const Slot& slot) { return !slot.subscriptions.empty(); });
        if (!any) {
            m_dispatcher_running = false;
            return;
        }
        if (!looked_before_sleeping) {
            // A source that streams usually stores its next reading soon after a delivery: looking
            // for it a little while spares the source a wake-up call and this thread a wake-up.
            // The pass after the look checks every slot again under the lock.
            const uint64_t stores = m_stores.load(std::memory_order_acquire);
            lock.unlock();
            (void)await_store(stores);
            looked_before_sleeping = true;
            lock.lock();
            continue;
        }
        m_dispatcher_sleeping = true;
        m_wake.wait(lock);
        m_dispatcher_sleeping = false;
        looked_before_sleeping = false;
    }
}

uint32_t SensorHub::generation(size_t slot) const
{
    std::lock_guard lock(m_mutex);
    return m_slots.at(slot).generation;
}

size_t SensorHub::subscriber_count(size_t slot) const
{
    std::lock_guard lock(m_mutex);
    return m_slots.at(slot).subscriptions.size();
}

bool SensorHub::has_pending(size_t slot) const
{
    std::lock_guard lock(m_mutex);
    return m_slots.at(slot).pending.has_value();
}

bool SensorHub::dispatcher_running() const
{
    std::lock_guard lock(m_mutex);
    return m_dispatcher_running;
}

SensorStream::SensorStream(
    std::shared_ptr<SensorHub> hub, std::shared_ptr<Subscription> subscription, uint8_t mode, uint8_t sensor)
    : m_hub(std::move(hub))
    , m_subscription(std::move(subscription))
    , m_mode(mode)
    , m_sensor(sensor)
{
}

SensorStream::~SensorStream() { release(); }

SensorStream::SensorStream(SensorStream&& other) noexcept
    : m_hub(std::move(other.m_hub))
    , m_subscription(std::move(other.m_subscription))
    , m_mode(other.m_mode)
    , m_sensor(other.m_sensor)
{
}

SensorStream& SensorStream::operator=(SensorStream&& other) noexcept
{
    if (this != &other) {
        release();
        m_hub = std::move(other.m_hub);
        m_subscription = std::move(other.m_subscription);
        m_mode = other.m_mode;
        m_sensor = other.m_sensor;
    }
    return *this;
}

void SensorStream::release()
{
    if (m_hub && m_subscription)
        m_hub->unsubscribe(slot_index(m_mode, m_sensor), m_subscription);
    m_hub.reset();
    m_subscription.reset();
}

std::shared_ptr<SensorHub> hub()
{
    static const std::shared_ptr<SensorHub> instance = SensorHub::create();
    return instance;
}

SensorStream subscribe(
    const std::shared_ptr<SensorHub>& on_hub, uint8_t mode, uint8_t sensor, SensorCallback callback)
{
    const size_t slot = slot_index(mode, sensor);
    auto registration = on_hub->subscribe(slot, std::move(callback));
    SensorStream stream(on_hub, std::move(registration.subscription), mode, sensor);
    if (registration.start_dispatcher) {
        if (!reactive::start_named_thread("zub-sensors", [hub = on_hub] { hub->run_dispatcher(); }))
            panic("start sensor dispatcher");
    }
    return stream;
}

SensorStream subscribe(uint8_t mode, uint8_t sensor, SensorCallback callback)
{
    return subscribe(hub(), mode, sensor, std::move(callback));
}

}
