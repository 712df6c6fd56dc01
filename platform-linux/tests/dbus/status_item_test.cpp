// The tray item, its menu object and the launcher entry on a bus of the test's own, checked from
// outside with GIO as the calling peer, gdbus, dbus-monitor and a python3-dbus watcher.
#include <gtest/gtest.h>

#include <mutex>
#include <unistd.h>

#include <zub/platform/dbus/launcher_entry.hpp>
#include <zub/platform/dbus/status_item.hpp>

#include "bus_fixtures.hpp"
#include "tray_peers.hpp"

namespace zub::platform {
namespace {

    using namespace testing;
    using V = DbusValue;
    using E = StatusItemEvent;

    TEST(DbusTrayRecords, PixmapsAndTheirWireForm)
    {
        auto pixel = IconPixmap::from_rgba(1, 1, std::vector<uint8_t> { 0x11, 0x22, 0x33, 0x44 });
        ASSERT_TRUE(pixel);
        EXPECT_EQ(pixel->pixels, (std::vector<uint32_t> { 0x44112233u }));
        EXPECT_EQ(pixel->to_value(),
            V(V::Struct { { V::Int32 { 1 }, V::Int32 { 1 }, V::byte_array("\x44\x11\x22\x33") } }));

        struct Case {
            const char* name;
            int32_t width;
            int32_t height;
            size_t bytes;
            bool made;
        };
        const Case cases[] = {
            { "2 x 2", 2, 2, 16, true },
            { "empty", 0, 0, 0, true },
            { "one byte short", 2, 2, 15, false },
            { "one pixel too many", 1, 1, 8, false },
            { "negative width", -1, 1, 4, false },
            { "negative height", 1, -2, 8, false },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(
                IconPixmap::from_rgba(c.width, c.height, std::vector<uint8_t>(c.bytes)).has_value(), c.made);
        }

        // Invalid pixmaps are left out of the array, the others keep their order.
        IconPixmap three_of_four { { 1, 2, 3 }, 2, 2 };
        IconPixmap negative { {}, -1, 0 };
        IconPixmap wide { { 0xff000000u, 0x00ffffffu }, 2, 1 };
        EXPECT_FALSE(three_of_four.to_value());
        EXPECT_EQ(pixmaps_value({ three_of_four, *pixel, negative, wide }),
            DbusValue::array("(iiay)", { *pixel->to_value(), *wide.to_value() }));
        EXPECT_EQ(pixmaps_value({}).signature(), "a(iiay)");
    }

    TEST(DbusTrayRecords, MenuEntriesAndTheirProperties)
    {
        using P = MenuProperties;
        MenuEntry unchecked = entry(9, "a_b_");
        unchecked.toggle = MenuToggle::Unchecked;
        unchecked.visible = false;
        MenuEntry separator_with_children = MenuEntry::make_separator(10);
        separator_with_children.children = { entry(11, "x") };
        struct Case {
            const char* name;
            MenuEntry entry;
            P expected;
        };
        const Case cases[] = {
            { "plain", entry(1, "Open"),
                { { "label", V::String { "Open" } }, { "enabled", V::Bool { true } },
                    { "visible", V::Bool { true } } } },
            { "underscores doubled, unchecked, hidden", unchecked,
                { { "label", V::String { "a__b__" } }, { "enabled", V::Bool { true } },
                    { "visible", V::Bool { false } }, { "toggle-type", V::String { "checkmark" } },
                    { "toggle-state", V::Int32 { 0 } } } },
            { "checked submenu child", sample_menu()[1].children[0],
                { { "label", V::String { "Save__As" } }, { "enabled", V::Bool { true } },
                    { "visible", V::Bool { true } }, { "toggle-type", V::String { "checkmark" } },
                    { "toggle-state", V::Int32 { 1 } } } },
            { "separator", MenuEntry::make_separator(4),
                { { "type", V::String { "separator" } }, { "visible", V::Bool { true } } } },
            { "separator with children", separator_with_children,
                { { "type", V::String { "separator" } }, { "visible", V::Bool { true } },
                    { "children-display", V::String { "submenu" } } } },
            { "submenu", sample_menu()[1],
                { { "label", V::String { "Recent" } }, { "enabled", V::Bool { true } },
                    { "visible", V::Bool { true } }, { "children-display", V::String { "submenu" } } } },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(menu_item_properties(c.entry), c.expected);
        }
        EXPECT_EQ(root_menu_properties(), (P { { "children-display", V::String { "submenu" } } }));

        const auto menu = sample_menu();
        std::vector<int32_t> order;
        for (const auto& [id, properties] : flatten_menu(menu))
            order.push_back(id);
        EXPECT_EQ(order, (std::vector<int32_t> { 1, 2, 3, 4, 5, 6, 7 }));
        ASSERT_NE(find_menu_entry(menu, 5), nullptr);
        EXPECT_EQ(find_menu_entry(menu, 5)->label, "Disabled");
        EXPECT_EQ(find_menu_entry(menu, 0), nullptr);
        EXPECT_EQ(find_menu_entry(menu, 99), nullptr);
        const MenuEntry separator = MenuEntry::make_separator(12);
        EXPECT_TRUE(separator.separator && separator.enabled && separator.visible && separator.label.empty());
    }

    TEST(DbusTrayRecords, EventsPrintTheirDebugForm)
    {
        struct Case {
            StatusItemEvent event;
            const char* text;
        };
        const Case cases[] = {
            { { E::Activate { 1, -2 } }, "Activate { x: 1, y: -2 }" },
            { { E::SecondaryActivate { 0, 0 } }, "SecondaryActivate { x: 0, y: 0 }" },
            { { E::ContextMenu { 5, 6 } }, "ContextMenu { x: 5, y: 6 }" },
            { { E::Scroll { -120, true } }, "Scroll { delta: -120, horizontal: true }" },
            { { E::MenuItem { 7 } }, "MenuItem { id: 7 }" },
        };
        for (const auto& c : cases) {
            std::ostringstream text;
            text << c.event;
            EXPECT_EQ(text.str(), c.text);
        }
    }

    // The registration of items: names, the watcher coming later or coming back, and signals that
    // must not cause a registration.
    TEST(DbusTrayRegistration, ItemsOwnCountedNamesAndFollowTheWatcher)
    {
        PrivateBus bus;
        auto session = bus.as_session_bus();
        zub::testing::ScopedEnv no_snap("SNAP", std::nullopt);
        CallMonitor calls(bus, "RegisterStatusNotifierItem");

        // No watcher yet: both items start unregistered.
        RunningItem first(bus);
        RunningItem second(bus);
        const std::string prefix = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-";
        ASSERT_TRUE(first.item->service_name().starts_with(prefix)) << first.item->service_name();
        const int n = std::stoi(first.item->service_name().substr(prefix.size()));
        EXPECT_GE(n, 1);
        EXPECT_EQ(second.item->service_name(), prefix + std::to_string(n + 1));
        EXPECT_TRUE(first.connection.name_has_owner(first.item->service_name()));
        const std::vector<const Connection*> both { &first.connection, &second.connection };
        EXPECT_EQ(calls.after_marker(both), std::vector<std::string> {});

        // A watcher that appears is registered with by both, without a call from the application.
        auto watcher = std::make_optional<FakeWatcher>(bus);
        EXPECT_TRUE(watcher->wait_registered(first.item->service_name(), first.name()));
        EXPECT_TRUE(watcher->wait_registered(second.item->service_name(), second.name()));
        EXPECT_EQ(calls.after_marker(both).size(), 2u);

        // Its going away (an empty new owner) causes no call; its coming back, one from each.
        watcher.reset();
        EXPECT_EQ(calls.after_marker(both), std::vector<std::string> {});
        FakeWatcher again(bus);
        EXPECT_TRUE(again.wait_registered(first.item->service_name(), first.name()));
        EXPECT_TRUE(again.wait_registered(second.item->service_name(), second.name()));
        auto registered = calls.after_marker(both);
        std::sort(registered.begin(), registered.end());
        std::vector<std::string> expected { "string \"" + first.item->service_name() + "\" from "
                + first.name(),
            "string \"" + second.item->service_name() + "\" from " + second.name() };
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(registered, expected);

        // An ordinary peer that claims the watcher name changed hands causes nothing, even where a
        // rule of the connection's own lets the forgery through the bus.
        ASSERT_TRUE(first.connection.add_match("type='signal',member='NameOwnerChanged'"));
        auto spoof
            = run_program({ system_python(), test_data("spoof_name_owner_changed.py"), bus.address() });
        ASSERT_EQ(spoof.exit_code, 0) << spoof.output;
        EXPECT_EQ(calls.after_marker(both), std::vector<std::string> {});

        // Dropping an item takes its objects and its name off the bus.
        const std::string name = first.item->service_name();
        first.item.reset();
        EXPECT_TRUE(eventually([&] { return !second.connection.name_has_owner(name); }));
        GioPeer peer(bus.address());
        auto gone = peer.call(
            first.name(), "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "GetAll", "('',)");
        EXPECT_EQ(gone.error_name, "org.freedesktop.DBus.Error.UnknownObject");
    }

    // Run in a process of its own by the next test: the counter of item names is the process's.
    TEST(DbusTrayRegistration, DISABLED_TheFirstTwoItemsOfTheProcess)
    {
        auto first = Connection::session();
        auto second = Connection::session();
        ASSERT_TRUE(first && second);
        const std::string prefix = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-";
        auto one = StatusItem::start(*first, sample_props(), {}, nullptr);
        auto two = StatusItem::start(*second, sample_props(), {}, nullptr);
        ASSERT_TRUE(one && two);
        EXPECT_EQ(one->service_name(), prefix + "1");
        EXPECT_EQ(two->service_name(), prefix + "2");
    }

    TEST(DbusTrayRegistration, TheFirstItemOfAProcessIsNumberedOne)
    {
        PrivateBus bus;
        auto session = bus.as_session_bus();
        zub::testing::ScopedEnv no_snap("SNAP", std::nullopt);
        auto run = run_program(
            { std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_also_run_disabled_tests",
                "--gtest_filter=DbusTrayRegistration.DISABLED_TheFirstTwoItemsOfTheProcess" });
        EXPECT_EQ(run.exit_code, 0) << run.output;
        EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
    }

    TEST(DbusTrayRegistration, ARunningWatcherIsRegisteredWithAtStart)
    {
        PrivateBus bus;
        auto session = bus.as_session_bus();
        zub::testing::ScopedEnv no_snap("SNAP", std::nullopt);
        FakeWatcher watcher(bus);
        RunningItem item(bus);
        EXPECT_TRUE(watcher.wait_registered(item.item->service_name(), item.name()));

        // A watcher that refuses fails the start, and nothing of the item stays on the bus.
        PrivateBus other;
        auto other_session = other.as_session_bus();
        FakeWatcher refuser(other, FakeWatcher::Answer::Refuse);
        Connection connection = tray_connection(other);
        auto failed = StatusItem::start(connection, sample_props(), {}, nullptr);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().message(), "org.zub.Error.Refused: refused");
        EXPECT_EQ(connection.child_nodes("/"), std::vector<std::string> {});
        const std::string prefix = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-";
        auto names = GioPeer(other.address())
                         .call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "ListNames", nullptr);
        ASSERT_EQ(names.body.size(), 1u);
        for (const auto& listed : *names.body[0].as_array())
            EXPECT_FALSE(listed.as_str()->starts_with(prefix)) << *listed.as_str();
    }

    TEST(DbusTrayRegistration, InASandboxTheUniqueNameIsRegistered)
    {
        PrivateBus bus;
        auto session = bus.as_session_bus();
        zub::testing::ScopedEnv snap("SNAP", "");
        EXPECT_TRUE(detect_sandbox());
        FakeWatcher watcher(bus);
        RunningItem item(bus);
        EXPECT_EQ(item.item->service_name(), item.name());
        EXPECT_TRUE(watcher.wait_registered(item.name()));
        auto names = GioPeer(bus.address())
                         .call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "ListNames", nullptr);
        ASSERT_EQ(names.body.size(), 1u);
        for (const auto& listed : *names.body[0].as_array())
            EXPECT_FALSE(listed.as_str()->starts_with("org.kde.StatusNotifierItem-")) << *listed.as_str();

        // A second item on the same connection is refused and leaves the first untouched.
        auto again = StatusItem::start(item.connection, sample_props(), {}, nullptr);
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error(), DbusError::protocol("/StatusNotifierItem is already exported"));
        EXPECT_EQ(
            item.connection.child_nodes("/"), (std::vector<std::string> { "MenuBar", "StatusNotifierItem" }));
    }

    TEST(DbusTrayItem, PropertiesAsGdbusReadsThem)
    {
        PrivateBus bus;
        RunningItem item(bus);
        auto all = gdbus_call(bus, item.name(), "/StatusNotifierItem",
            "org.freedesktop.DBus.Properties.GetAll", { "org.kde.StatusNotifierItem" });
        ASSERT_EQ(all.size(), 1u);
        const auto* entries = all[0].as_array();
        ASSERT_NE(entries, nullptr);
        std::vector<std::string> names;
        for (const auto& dict_entry : *entries)
            names.emplace_back(*dict_entry.get_if<V::DictEntry>()->key().as_str());
        EXPECT_EQ(names,
            (std::vector<std::string> { "Category", "Id", "Title", "Status", "WindowId", "IconName",
                "IconThemePath", "IconPixmap", "OverlayIconName", "OverlayIconPixmap", "AttentionIconName",
                "AttentionIconPixmap", "AttentionMovieName", "ToolTip", "ItemIsMenu", "Menu" }));
        auto value_of = [&](const std::string& name) {
            for (const auto& dict_entry : *entries) {
                const auto& pair = *dict_entry.get_if<V::DictEntry>();
                if (pair.key().as_str() == name)
                    return pair.value().get_if<V::Variant>()->inner();
            }
            return V(V::String { "(missing)" });
        };
        const V no_pixmaps = DbusValue::array("(iiay)", {});
        EXPECT_EQ(value_of("Category"), V(V::String { "ApplicationStatus" }));
        EXPECT_EQ(value_of("Status"), V(V::String { "Active" }));
        EXPECT_EQ(value_of("Id"), V(V::String { "zub-tray" }));
        EXPECT_EQ(value_of("WindowId"), V(V::Int32 { 0 }));
        EXPECT_EQ(value_of("Menu"), V(V::ObjectPath { "/MenuBar" }));
        EXPECT_EQ(value_of("ItemIsMenu"), V(V::Bool { false }));
        EXPECT_EQ(value_of("IconPixmap"), pixmaps_value(sample_props().icon_pixmaps));
        EXPECT_EQ(value_of("OverlayIconPixmap"), no_pixmaps);
        // The tooltip is empty: the title stands in.
        EXPECT_EQ(value_of("ToolTip"),
            V(V::Struct { { V::String { "" }, no_pixmaps, V::String { "Vitrello" }, V::String { "" } } }));

        GioPeer peer(bus.address());
        struct Case {
            const char* name;
            const char* member;
            const char* body;
            std::vector<V> reply;
            std::string error;
        };
        const Case cases[] = {
            { "GetAll of another interface", "GetAll", "('org.zub.Other',)", { DbusValue::dict_sv({}) }, "" },
            { "GetAll of the empty interface", "GetAll", "('',)", { all[0] }, "" },
            { "GetAll with a number", "GetAll", "(1,)", {},
                "org.freedesktop.DBus.Error.InvalidArgs: argument 0 must be a string" },
            { "GetAll with a string in a variant", "GetAll", "(<''>,)", {},
                "org.freedesktop.DBus.Error.InvalidArgs: argument 0 must be a string" },
            { "Get of Menu", "Get", "('', 'Menu')", { V::variant(V::ObjectPath { "/MenuBar" }) }, "" },
            { "Get of WindowId", "Get", "('org.kde.StatusNotifierItem', 'WindowId')",
                { V::variant(V::Int32 { 0 }) }, "" },
            { "Get of another interface", "Get", "('org.zub.Other', 'Menu')", {},
                "org.freedesktop.DBus.Error.UnknownProperty: no property Menu" },
            { "Get of an unknown property", "Get", "('', 'Colour')", {},
                "org.freedesktop.DBus.Error.UnknownProperty: no property Colour" },
            { "Get with a number second", "Get", "('', 5)", {},
                "org.freedesktop.DBus.Error.InvalidArgs: argument 1 must be a string" },
            { "Get with a number first", "Get", "(5, 5)", {},
                "org.freedesktop.DBus.Error.InvalidArgs: argument 0 must be a string" },
            { "Set", "Set", "('', 'Title', <'x'>)", {},
                "org.freedesktop.DBus.Error.PropertyReadOnly: properties are read-only" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            auto reply = peer.call(
                item.name(), "/StatusNotifierItem", "org.freedesktop.DBus.Properties", c.member, c.body);
            EXPECT_EQ(reply.error(), c.error);
            if (c.error.empty()) {
                EXPECT_EQ(reply.body, c.reply);
            }
        }
    }

    TEST(DbusTrayItem, ClicksAndScrollsReachTheHandlerAndBadArgumentsAreRefused)
    {
        PrivateBus bus;
        RunningItem item(bus);
        GioPeer peer(bus.address());
        struct Case {
            const char* name;
            const char* member;
            const char* body;
            std::optional<StatusItemEvent> event;
            std::string error;
        };
        const std::string not_ii = "org.freedesktop.DBus.Error.InvalidArgs: expected (ii)";
        const std::string not_is = "org.freedesktop.DBus.Error.InvalidArgs: expected (is)";
        const Case cases[] = {
            { "activate", "Activate", "(3, 4)", E { E::Activate { 3, 4 } }, "" },
            { "secondary", "SecondaryActivate", "(-1, 0)", E { E::SecondaryActivate { -1, 0 } }, "" },
            { "context menu", "ContextMenu", "(7, 8)", E { E::ContextMenu { 7, 8 } }, "" },
            { "activate (ui)", "Activate", "(uint32 1, 2)", std::nullopt, not_ii },
            { "activate with one argument", "Activate", "(1,)", std::nullopt, not_ii },
            { "activate with three", "Activate", "(1, 2, 3)", std::nullopt, not_ii },
            { "scroll HORIZONTAL", "Scroll", "(120, 'HORIZONTAL')", E { E::Scroll { 120, true } }, "" },
            { "scroll horizontal", "Scroll", "(-1, 'horizontal')", E { E::Scroll { -1, true } }, "" },
            { "scroll horizontally", "Scroll", "(1, 'horizontally')", E { E::Scroll { 1, false } }, "" },
            { "scroll empty", "Scroll", "(1, '')", E { E::Scroll { 1, false } }, "" },
            { "scroll vertical", "Scroll", "(1, 'vertical')", E { E::Scroll { 1, false } }, "" },
            { "scroll (ss)", "Scroll", "('1', 'vertical')", std::nullopt, not_is },
            { "activation token", "ProvideXdgActivationToken", "('token',)", std::nullopt, "" },
            { "unknown member", "Explode", "()", std::nullopt,
                "org.freedesktop.DBus.Error.UnknownMethod: no method org.kde.StatusNotifierItem.Explode on "
                "/StatusNotifierItem" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            auto reply = peer.call(
                item.name(), "/StatusNotifierItem", "org.kde.StatusNotifierItem", c.member, c.body);
            EXPECT_EQ(reply.error(), c.error);
            EXPECT_EQ(reply.body, std::vector<V> {});
            auto events = item.recorder.taken();
            if (c.event) {
                EXPECT_EQ(events, std::vector<StatusItemEvent> { *c.event });
            } else {
                EXPECT_EQ(events, std::vector<StatusItemEvent> {});
            }
        }
        // Without an interface the item's own methods answer; another interface is unknown.
        auto bare = peer.call(item.name(), "/StatusNotifierItem", nullptr, "Activate", "(1, 1)");
        EXPECT_EQ(bare.error(), "");
        EXPECT_EQ(item.recorder.taken(), (std::vector<StatusItemEvent> { E { E::Activate { 1, 1 } } }));
        auto other = peer.call(item.name(), "/StatusNotifierItem", "org.zub.Other", "Activate", "(1, 1)");
        EXPECT_EQ(other.error_name, "org.freedesktop.DBus.Error.UnknownMethod");
        EXPECT_EQ(item.recorder.taken(), std::vector<StatusItemEvent> {});
    }

    TEST(DbusTrayItem, IntrospectionReadsAsTheInterfacesItServes)
    {
        PrivateBus bus;
        RunningItem item(bus);
        GioPeer peer(bus.address());
        for (const char* path : { "/StatusNotifierItem", "/MenuBar" }) {
            SCOPED_TRACE(path);
            auto reply
                = peer.call(item.name(), path, "org.freedesktop.DBus.Introspectable", "Introspect", "()");
            ASSERT_EQ(reply.error(), "");
            const std::string xml(*reply.body.at(0).as_str());
            const std::string_view fragment
                = std::string_view(path) == "/MenuBar" ? menu_interface_xml() : item_interface_xml();
            EXPECT_EQ(xml, introspection_xml(fragment, {}));
            EXPECT_EQ(std::count(fragment.begin(), fragment.end(), '\n'),
                std::string_view(path) == "/MenuBar" ? 20 : 32);
            GError* error = nullptr;
            GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml.c_str(), &error);
            ASSERT_NE(info, nullptr) << error->message;
            GDBusInterfaceInfo* own = g_dbus_node_info_lookup_interface(info,
                std::string_view(path) == "/MenuBar" ? "com.canonical.dbusmenu"
                                                     : "org.kde.StatusNotifierItem");
            ASSERT_NE(own, nullptr);
            if (std::string_view(path) == "/MenuBar") {
                GDBusMethodInfo* layout = g_dbus_interface_info_lookup_method(own, "GetLayout");
                ASSERT_NE(layout, nullptr);
                EXPECT_STREQ(layout->out_args[1]->signature, "(ia{sv}av)");
                EXPECT_NE(g_dbus_interface_info_lookup_signal(own, "LayoutUpdated"), nullptr);
                EXPECT_EQ(g_dbus_interface_info_lookup_property(own, "Version")->flags,
                    G_DBUS_PROPERTY_INFO_FLAGS_READABLE);
            } else {
                EXPECT_STREQ(
                    g_dbus_interface_info_lookup_property(own, "ToolTip")->signature, "(sa(iiay)ss)");
                EXPECT_STREQ(g_dbus_interface_info_lookup_method(own, "Scroll")->in_args[1]->signature, "s");
                EXPECT_EQ(g_dbus_interface_info_lookup_method(own, "ProvideXdgActivationToken"), nullptr);
                EXPECT_NE(g_dbus_interface_info_lookup_signal(own, "NewStatus"), nullptr);
            }
            EXPECT_NE(g_dbus_node_info_lookup_interface(info, "org.freedesktop.DBus.Properties"), nullptr);
            g_dbus_node_info_unref(info);
        }
    }

    TEST(DbusTrayItem, SettersSignalTheirChangesAndPropertiesFollow)
    {
        PrivateBus bus;
        RunningItem item(bus);
        SignalMonitor signals(bus, "type='signal',sender='" + item.name() + "'");
        ASSERT_TRUE(item.item->set_title("New title"));
        ASSERT_TRUE(item.item->set_tooltip("Tip"));
        ASSERT_TRUE(item.item->set_icon("mail-read-symbolic", {}));
        ASSERT_TRUE(item.item->set_menu({ entry(1, "Only") }));
        ASSERT_TRUE(item.item->set_menu({ entry(1, "Only"), entry(2, "Second") }));
        const std::vector<std::string> expected { "/StatusNotifierItem org.kde.StatusNotifierItem NewTitle",
            "/StatusNotifierItem org.kde.StatusNotifierItem NewToolTip",
            "/StatusNotifierItem org.kde.StatusNotifierItem NewIcon",
            "/MenuBar com.canonical.dbusmenu LayoutUpdated uint32 2 int32 0",
            "/MenuBar com.canonical.dbusmenu LayoutUpdated uint32 3 int32 0" };
        EXPECT_EQ(signals.take(expected.size()), expected);

        GioPeer peer(bus.address());
        auto get = [&](const char* name) {
            auto reply = peer.call(item.name(), "/StatusNotifierItem", "org.freedesktop.DBus.Properties",
                "Get", ("('', '" + std::string(name) + "')").c_str());
            return reply.body.empty() ? V(V::String { reply.error() })
                                      : reply.body[0].get_if<V::Variant>()->inner();
        };
        EXPECT_EQ(get("Title"), V(V::String { "New title" }));
        EXPECT_EQ(get("IconName"), V(V::String { "mail-read-symbolic" }));
        EXPECT_EQ(get("IconPixmap"), DbusValue::array("(iiay)", {}));
        EXPECT_EQ(get("ToolTip"),
            V(V::Struct { { V::String { "" }, DbusValue::array("(iiay)", {}), V::String { "Tip" },
                V::String { "" } } }));
        auto layout
            = peer.call(item.name(), "/MenuBar", "com.canonical.dbusmenu", "GetLayout", "(0, 1, @as [])");
        ASSERT_EQ(layout.error(), "");
        EXPECT_EQ(layout.body.at(0), V(V::UInt32 { 3 }));
    }

}
}
