#include <vitrello/pages/live_sensors.hpp>
#include <vitrello/pages/sensor_forwarder.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/untrack.hpp>

namespace vitrello::pages::system {

using zub::reactive::Effect;
using zub::reactive::Signal;

namespace {

    // Starts and stops the subscription: once at creation and on every change of either switch,
    // the current subscription goes first, then, while live, a new one starts under the next
    // number.
    void follow_switches(
        const LiveSensorCard& card, uint8_t sensor, std::shared_ptr<zub::sensors::SensorHub> hub)
    {
        Effect::create_in_phase(
            [card, sensor, hub, previous = std::optional<std::pair<bool, bool>>()]() mutable {
                std::pair<bool, bool> now { card.live.get(), card.first_group.get() };
                if (previous && *previous == now)
                    return;
                previous = now;
                zub::reactive::untrack([&] {
                    uint64_t number = ++*card.subscription;
                    card.stream->reset();
                    if (!now.first)
                        return;
                    uint8_t mode = now.second ? 0 : 1;
                    // Runs on the sensor thread: the reading goes to the UI thread with its number.
                    *card.stream = zub::sensors::subscribe(
                        hub, mode, sensor, SensorForwarder { card.sample.key(), number });
                });
            },
            0);
    }

    // Takes a delivered reading while live and of the current subscription.
    void accept_samples(const LiveSensorCard& card)
    {
        Effect::create([sample = card.sample] { return sample.get(); },
            [card](const std::optional<SensorSample>& sample) {
                if (!sample || !card.live.get() || sample->subscription != *card.subscription)
                    return;
                card.latest.set(sample->axes);
                card.history.update([&](std::vector<Axes>& kept) {
                    if (kept.size() >= SENSOR_HISTORY)
                        kept.erase(kept.begin(), kept.begin() + long(kept.size() - SENSOR_HISTORY + 1));
                    kept.push_back(sample->axes);
                });
            });
    }

}

LiveSensorCard live_sensor_card(uint8_t sensor, std::shared_ptr<zub::sensors::SensorHub> hub)
{
    LiveSensorCard card {
        Signal<bool>::create(false),
        Signal<bool>::create(true),
        Signal<std::optional<SensorSample>>::create(std::nullopt),
        Signal<std::optional<Axes>>::create(std::nullopt),
        Signal<std::vector<Axes>>::create({}),
        std::make_shared<uint64_t>(0),
        std::make_shared<std::optional<zub::sensors::SensorStream>>(),
    };
    zub::reactive::Scope::on_cleanup(
        zub::reactive::current_scope(), [stream = card.stream] { stream->reset(); });
    follow_switches(card, sensor, std::move(hub));
    accept_samples(card);
    // A change of the live switch starts the readings afresh.
    Effect::create([live = card.live] { return live.get(); },
        [card](bool) {
            card.latest.set(std::nullopt);
            card.history.update([](std::vector<Axes>& kept) { kept.clear(); });
        });
    return card;
}

}
