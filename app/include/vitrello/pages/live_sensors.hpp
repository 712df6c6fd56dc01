#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <zub/reactive/signal.hpp>
#include <zub/sensors/sensors.hpp>

// The device page's live sensors card: while its live switch is on, one subscription to the
// sensor hub delivers readings, which reach the UI thread tagged with the number of the
// subscription that asked for them; readings of an earlier subscription are dropped.
namespace vitrello::pages::system {

// The three axis values of one reading, in the unit of the sensor the card shows.
struct Axes {
    double x { 0.0 };
    double y { 0.0 };
    double z { 0.0 };
    bool operator==(const Axes&) const = default;
};

// A reading as the subscription hands it to the UI thread.
struct SensorSample {
    uint64_t subscription { 0 };
    Axes axes;
    bool operator==(const SensorSample&) const = default;
};

// At most this many readings are kept, the oldest dropped first.
inline constexpr size_t SENSOR_HISTORY = 120;

struct LiveSensorCard {
    zub::reactive::Signal<bool> live;
    // On: the first group of sensor slots, off: the second.
    zub::reactive::Signal<bool> first_group;
    zub::reactive::Signal<std::optional<SensorSample>> sample;
    zub::reactive::Signal<std::optional<Axes>> latest;
    zub::reactive::Signal<std::vector<Axes>> history;
    // The number of the current subscription; every change of either switch takes the next one.
    std::shared_ptr<uint64_t> subscription;
    // The subscription in force, if any.
    std::shared_ptr<std::optional<zub::sensors::SensorStream>> stream;
};

// The card's signals and effects in the current scope (all of it ends with the scope): the
// subscription follows both switches, accepted readings become the latest one and join the
// history, and every change of the live switch clears both.
LiveSensorCard live_sensor_card(
    uint8_t sensor, std::shared_ptr<zub::sensors::SensorHub> hub = zub::sensors::hub());

}
