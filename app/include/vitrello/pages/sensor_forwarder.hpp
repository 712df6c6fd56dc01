#pragma once

#include <cstdint>

#include <vitrello/pages/live_sensors.hpp>
#include <zub/reactive/keys.hpp>
#include <zub/sensors/sensors.hpp>

// What the device page hands a sensor subscription: called on the sensor thread "zub-sensors"
// with each reading, it posts the reading to the UI thread, tagged with the number of the
// subscription that delivered it, as a job that writes it into the card's sample signal.
namespace vitrello::pages::system {

// The three axis values of a reading, bit for bit as the sensor delivered them.
Axes axes_of(const zub::sensors::Reading& reading);

struct SensorForwarder {
    // The sample signal (a Signal<std::optional<SensorSample>>) the posted jobs write.
    zub::reactive::NodeKey target;
    // The number of the subscription this forwarder serves.
    uint64_t generation { 0 };

    // Any thread. Panics "zub-reactive: no main poster installed (backend not started)" before
    // anything is allocated when no main poster is installed; otherwise posts one job and returns
    // at once. The job writes the sample as a posted write: a disposed signal is left alone.
    void operator()(const zub::sensors::Reading& reading) const;
};

}
