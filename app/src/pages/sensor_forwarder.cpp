#include <bit>
#include <optional>

#include <vitrello/pages/sensor_forwarder.hpp>
#include <zub/reactive/host.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/reactive/signal.hpp>

namespace vitrello::pages::system {

Axes axes_of(const zub::sensors::Reading& reading)
{
    return Axes { std::bit_cast<double>(reading[0]), std::bit_cast<double>(reading[1]),
        std::bit_cast<double>(reading[2]) };
}

void SensorForwarder::operator()(const zub::sensors::Reading& reading) const
{
    if (!zub::reactive::main_poster_installed()) [[unlikely]]
        zub::panic("zub-reactive: no main poster installed (backend not started)");
    zub::reactive::post_to_main([target = target, sample = SensorSample { generation, axes_of(reading) }] {
        zub::reactive::Signal<std::optional<SensorSample>>(target, std::source_location::current())
            .set_posted(sample);
    });
}

}
