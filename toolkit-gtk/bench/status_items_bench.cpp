// set_status_item with an unchanged list (one item, a 20-entry menu): what every later call of
// the core costs when nothing changed. It sends nothing on the bus.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include <zub/gtk/shell/status_items.hpp>

#include "bus_fixtures.hpp"

namespace {

using namespace zub::core;

StatusItemSpec spec_with_20_entries()
{
    StatusItemSpec spec;
    spec.id = "bench";
    spec.title = "Vitrello";
    std::vector<MenuItem> children;
    for (int at = 0; at < 9; ++at) {
        MenuEntry entry;
        entry.title = "Entry " + std::to_string(at);
        entry.action = uint64_t(100 + at);
        children.push_back(MenuItem::item(entry));
    }
    spec.menu.push_back(MenuItem::submenu("More", children));
    spec.menu.push_back(MenuItem::separator());
    for (int at = 0; at < 9; ++at) {
        MenuEntry entry;
        entry.title = "Top " + std::to_string(at);
        entry.action = uint64_t(200 + at);
        entry.check = at == 0 ? 1 : 2;
        spec.menu.push_back(MenuItem::item(entry));
    }
    return spec;
}

void BM_SetStatusItemUnchanged(benchmark::State& state)
{
    static zub::platform::testing::PrivateBus bus;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    const std::vector<StatusItemSpec> specs { spec_with_20_entries() };
    zub::gtk::apply_status_items(specs);
    for (auto _ : state)
        zub::gtk::apply_status_items(specs);
    zub::gtk::apply_status_items({});
}
BENCHMARK(BM_SetStatusItemUnchanged)->Unit(benchmark::kMicrosecond);

}

BENCHMARK_MAIN();
