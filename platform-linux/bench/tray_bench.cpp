// The tray item's menu object against python3-dbus: GetLayout of a 200-entry menu, answers per
// second to a python3-dbus client, and the same from a python3-dbus service serving the same
// layout, measured by one script (data/menu_layout_bench.py) that prints the ratio (above 1 means
// this client answers faster).
#include <cstdio>

#include <zub/platform/dbus/status_item.hpp>

#include "bus_fixtures.hpp"

namespace {

using namespace zub::platform;
using namespace zub::platform::testing;

// 20 submenus of 9 entries each (a separator and a checked entry among them): 200 entries.
std::vector<MenuEntry> menu_of_200()
{
    std::vector<MenuEntry> menu;
    int32_t id = 1;
    for (int group = 0; group < 20; ++group) {
        MenuEntry submenu;
        submenu.id = id++;
        submenu.label = "Group_" + std::to_string(group);
        for (int at = 0; at < 9; ++at) {
            if (at == 4) {
                submenu.children.push_back(MenuEntry::make_separator(id++));
                continue;
            }
            MenuEntry entry;
            entry.id = id++;
            entry.label = "Entry " + std::to_string(entry.id);
            entry.toggle = at == 2 ? MenuToggle::Checked : MenuToggle::None;
            submenu.children.push_back(std::move(entry));
        }
        menu.push_back(std::move(submenu));
    }
    return menu;
}

}

int main()
{
    PrivateBus bus;
    auto connection = Connection::open(bus.address());
    if (!connection) {
        std::fprintf(stderr, "cannot open a connection: %s\n", connection.error().message().c_str());
        return 1;
    }
    auto item = StatusItem::start(*connection, StatusItemProps {}, menu_of_200(), nullptr);
    if (!item) {
        std::fprintf(stderr, "cannot start the item: %s\n", item.error().message().c_str());
        return 1;
    }
    auto run = run_program(
        { system_python(), test_data("menu_layout_bench.py"), bus.address(), connection->unique_name(), "6" },
        std::chrono::seconds(60));
    std::printf("%s", run.output.c_str());
    return run.exit_code;
}
