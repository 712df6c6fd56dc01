// The tray icons and the launcher entry of the GTK backend, driven as the desktop would drive
// them: a python3-dbus watcher, GIO calling the items, dbus-monitor watching their signals, on a
// bus of the test's own; what reaches the core is read from the tree's events and actions.
#include <algorithm>
#include <set>

#include <adwaita.h>

#include <zub/core/menus/menu.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/gtk/shell/launcher_entry.hpp>
#include <zub/platform/dbus/status_item.hpp>

#include "event_log.hpp"
#include "gtk_tree_fixture.hpp"
#include "tray_peers.hpp"
#include "vector_pixels.hpp"

namespace zub::gtk::test {
namespace {

    using namespace zub::core;
    using zub::platform::DbusValue;
    using zub::platform::testing::FakeWatcher;
    using zub::platform::testing::GioPeer;
    using zub::platform::testing::PrivateBus;
    using zub::platform::testing::SignalMonitor;
    using V = DbusValue;

    MenuItem action_item(std::string title, uint64_t action, uint8_t check = 2)
    {
        MenuEntry entry;
        entry.title = std::move(title);
        entry.action = action;
        entry.check = check;
        return MenuItem::item(std::move(entry));
    }

    MenuItem quit_item(std::string title)
    {
        MenuEntry entry;
        entry.title = std::move(title);
        entry.role = 8;
        return MenuItem::item(std::move(entry));
    }

    StatusItemSpec tray_spec(std::string id, std::vector<MenuItem> menu = {})
    {
        StatusItemSpec spec;
        spec.id = std::move(id);
        spec.title = "Vitrello";
        spec.menu = std::move(menu);
        return spec;
    }

    void publish(const std::vector<StatusItemSpec>& specs)
    {
        with_tree([&](NativeTree& tree) { tree.set_status_item(specs); });
    }

    // The unique names on the bus that own a status-notifier item name, with that name.
    std::vector<std::pair<std::string, std::string>> item_owners(GioPeer& peer)
    {
        std::vector<std::pair<std::string, std::string>> owners;
        auto names = peer.call(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames", nullptr);
        if (names.body.empty())
            return owners;
        for (const auto& listed : *names.body[0].as_array()) {
            std::string name(*listed.as_str());
            if (!name.starts_with("org.kde.StatusNotifierItem-"))
                continue;
            auto owner = peer.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "GetNameOwner", ("('" + name + "',)").c_str());
            if (!owner.body.empty())
                owners.emplace_back(name, std::string(*owner.body[0].as_str()));
        }
        std::sort(owners.begin(), owners.end());
        return owners;
    }

    // A bus of the test's own as the session bus, for the items and the launcher entry.
    struct TrayFixture : GtkTreeFixture {
        PrivateBus bus;
        zub::testing::ScopedEnv session { "DBUS_SESSION_BUS_ADDRESS", bus.address() };
        zub::testing::ScopedEnv no_snap { "SNAP", std::nullopt };
        GioPeer peer { bus.address() };

        void TearDown() override
        {
            publish({});
            GtkTreeFixture::TearDown();
        }

        // The one item on the bus: its connection's unique name.
        std::string only_item()
        {
            auto owners = item_owners(peer);
            return owners.size() == 1 ? owners[0].second : std::string();
        }

        GioPeer::Reply item_call(const std::string& owner, const char* interface, const char* member,
            const char* body, const char* path = "/StatusNotifierItem")
        {
            return peer.call(owner, path, interface, member, body);
        }

        V property(const std::string& owner, const char* name)
        {
            auto reply = item_call(owner, "org.freedesktop.DBus.Properties", "Get",
                ("('', '" + std::string(name) + "')").c_str());
            return reply.body.empty() ? V(V::String { reply.error() })
                                      : reply.body[0].get_if<V::Variant>()->inner();
        }
    };

    TEST_F(TrayFixture, ItemsFollowTheListAndSignalOnlyWhatChanged)
    {
        FakeWatcher watcher(bus);
        publish({ tray_spec("mail"), tray_spec("sync") });
        auto owners = item_owners(peer);
        ASSERT_EQ(owners.size(), 2u);
        for (const auto& [name, owner] : owners)
            EXPECT_TRUE(watcher.wait_registered(name, owner)) << name;
        EXPECT_EQ(with_tree([](NativeTree& tree) { return tree.toolkit().native_support(Cap::StatusItem); }),
            Support::Native);

        // Dropping "sync" leaves "mail" untouched; the same list again sends nothing.
        publish({ tray_spec("mail") });
        ASSERT_TRUE(run_until([&] { return item_owners(peer).size() == 1; }));
        const std::string mail = only_item();
        EXPECT_EQ(property(mail, "Id"), V(V::String { "mail" }));
        SignalMonitor signals(bus, "type='signal',sender='" + mail + "'");
        publish({ tray_spec("mail") });

        // A tooltip change of an item without title: NewToolTip alone, the Title kept.
        StatusItemSpec untitled = tray_spec("mail");
        untitled.title = "";
        untitled.tooltip = "first";
        publish({ untitled });
        untitled.tooltip = "second";
        publish({ untitled });
        EXPECT_EQ(signals.take(3),
            (std::vector<std::string> { "/StatusNotifierItem org.kde.StatusNotifierItem NewTitle",
                "/StatusNotifierItem org.kde.StatusNotifierItem NewToolTip",
                "/StatusNotifierItem org.kde.StatusNotifierItem NewToolTip" }));
        EXPECT_EQ(property(mail, "Title"), V(V::String { "first" }));
        EXPECT_EQ(property(mail, "ToolTip"),
            V(V::Struct { { V::String { "" }, DbusValue::array("(iiay)", {}), V::String { "second" },
                V::String { "" } } }));

        // An empty list removes every item.
        publish({});
        EXPECT_TRUE(run_until([&] { return item_owners(peer).empty(); }));
        // Its connection went with it.
        EXPECT_EQ(item_call(mail, "org.freedesktop.DBus.Properties", "GetAll", "('',)").error_name,
            "org.freedesktop.DBus.Error.ServiceUnknown");
    }

    TEST_F(TrayFixture, MenusAreNumberedAndClicksReachTheCore)
    {
        auto events = record_events();
        std::vector<std::string> ran;
        const uint64_t open = register_menu_action([&] { ran.push_back("open"); });
        const uint64_t checked = register_menu_action([&] { ran.push_back("checked"); });
        const uint64_t activate = register_menu_action([&] { ran.push_back("activate"); });
        StatusItemSpec spec = tray_spec("mail",
            { action_item("Open", open), action_item("No action", 0), quit_item(""),
                MenuItem::submenu("More", { MenuItem::separator(), action_item("Check_me", checked, 1) }) });
        spec.activate_action = activate;
        publish({ spec });
        const std::string item = only_item();
        ASSERT_FALSE(item.empty());

        // Ids count every entry, the one left out included: 1 Open, (2), 3 Quit, 4 More, 5, 6.
        auto layout = item_call(item, "com.canonical.dbusmenu", "GetLayout",
            "(0, -1, ['label', 'type', 'toggle-state'])", "/MenuBar");
        ASSERT_EQ(layout.error(), "");
        auto node = [](int32_t id, zub::platform::MenuProperties properties, std::vector<V> children = {}) {
            std::vector<V> wrapped;
            for (auto& child : children)
                wrapped.push_back(V::variant(std::move(child)));
            return V(V::Struct { { V::Int32 { id }, DbusValue::dict_sv(std::move(properties)),
                DbusValue::array("v", std::move(wrapped)) } });
        };
        auto label = [](const char* text) {
            return zub::platform::MenuProperties { { "label", V::String { text } } };
        };
        EXPECT_EQ(layout.body.at(1),
            node(0, {},
                { node(1, label("Open")), node(3, label("Quit")),
                    node(4, label("More"),
                        { node(5, { { "type", V::String { "separator" } } }),
                            node(6,
                                { { "label", V::String { "Check__me" } },
                                    { "toggle-state", V::Int32 { 1 } } }) }) }));

        // A click on a menu entry becomes the entry's menu action at the window root.
        ASSERT_EQ(
            item_call(item, "com.canonical.dbusmenu", "Event", "(6, 'clicked', <0>, uint32 0)", "/MenuBar")
                .error(),
            "");
        ASSERT_TRUE(run_until([&] { return events->count(EventKind::MenuAction) == 1; }));
        auto actions = events->of_kind(EventKind::MenuAction);
        EXPECT_EQ(actions[0].first, WINDOW_ROOT_KEY);
        EXPECT_EQ(actions[0].second, NativeEvent::menu_action(checked));

        // Activate runs the item's action at once.
        ASSERT_EQ(item_call(item, "org.kde.StatusNotifierItem", "Activate", "(10, 20)").error(), "");
        ASSERT_TRUE(run_until([&] { return !ran.empty(); }));
        EXPECT_EQ(ran, std::vector<std::string> { "activate" });
        EXPECT_EQ(property(item, "ItemIsMenu"), V(V::Bool { false }));

        // Without an activate action a primary click does nothing and hosts see a menu-only item;
        // a changed action alone sends nothing and takes effect.
        spec.activate_action = 0;
        publish({ spec });
        ASSERT_EQ(item_call(item, "org.kde.StatusNotifierItem", "Activate", "(1, 1)").error(), "");
        ASSERT_EQ(item_call(item, "org.kde.StatusNotifierItem", "Scroll", "(1, 'vertical')").error(), "");
        // A click on the submenu entry, which has no action of its own, reaches nothing.
        ASSERT_EQ(
            item_call(item, "com.canonical.dbusmenu", "Event", "(4, 'clicked', <0>, uint32 0)", "/MenuBar")
                .error(),
            "");
        // Something that does reach the core afterwards: whatever came before it was handled.
        ASSERT_EQ(
            item_call(item, "com.canonical.dbusmenu", "Event", "(1, 'clicked', <0>, uint32 0)", "/MenuBar")
                .error(),
            "");
        ASSERT_TRUE(run_until([&] { return events->count(EventKind::MenuAction) == 2; }));
        EXPECT_EQ(events->of_kind(EventKind::MenuAction)[1].second, NativeEvent::menu_action(open));
        EXPECT_EQ(ran, std::vector<std::string> { "activate" });

        // Events for an item that is gone are dropped.
        ASSERT_EQ(
            item_call(item, "com.canonical.dbusmenu", "Event", "(1, 'clicked', <0>, uint32 0)", "/MenuBar")
                .error(),
            "");
        publish({});
        run_pending();
        EXPECT_EQ(events->count(EventKind::MenuAction), 2u);
    }

    TEST_F(TrayFixture, BuiltInSymbolsArePublishedAsTintedPixmaps)
    {
        StatusItemSpec spec = tray_spec("mail");
        spec.icon = uint8_t(0);
        publish({ spec });
        const std::string item = only_item();
        ASSERT_FALSE(item.empty());
        V pixmaps = property(item, "IconPixmap");
        ASSERT_NE(pixmaps.as_array(), nullptr) << pixmaps;
        std::vector<int32_t> widths;
        bool only_the_tint = true;
        bool some_opaque = false;
        for (const auto& pixmap : *pixmaps.as_array()) {
            const auto& fields = *pixmap.as_struct();
            widths.push_back(fields[0].get_if<V::Int32>()->value);
            EXPECT_EQ(fields[1], fields[0]) << "a square symbol";
            const auto& bytes = fields[2].get_if<V::Array>()->items;
            for (size_t at = 0; at + 3 < bytes.size(); at += 4) {
                const uint8_t alpha = bytes[at].get_if<V::Byte>()->value;
                some_opaque = some_opaque || alpha == 255;
                for (size_t channel = 1; channel < 4; ++channel)
                    only_the_tint = only_the_tint && bytes[at + channel].get_if<V::Byte>()->value == 26;
            }
        }
        EXPECT_EQ(widths, (std::vector<int32_t> { 16, 22, 32, 48 }));
        EXPECT_TRUE(only_the_tint) << "every pixel in the light style's near black";
        EXPECT_TRUE(some_opaque);

        // No icon: the name from ZUB_ICON_NAME, no pixmaps.
        zub::testing::ScopedEnv icon_name("ZUB_ICON_NAME", "org.example.Vitrello");
        spec.icon = std::monostate {};
        publish({ spec });
        EXPECT_EQ(property(item, "IconName"), V(V::String { "org.example.Vitrello" }));
        EXPECT_EQ(property(item, "IconPixmap"), DbusValue::array("(iiay)", {}));
    }

    // The colour bytes of every pixel of the item's pixmaps, and whether any pixel is opaque.
    std::set<int> pixmap_colours(const V& pixmaps, bool& some_opaque)
    {
        std::set<int> colours;
        some_opaque = false;
        for (const auto& pixmap : *pixmaps.as_array()) {
            const auto& bytes = (*pixmap.as_struct())[2].get_if<V::Array>()->items;
            for (size_t at = 0; at + 3 < bytes.size(); at += 4) {
                some_opaque = some_opaque || bytes[at].get_if<V::Byte>()->value == 255;
                for (size_t channel = 1; channel < 4; ++channel)
                    colours.insert(bytes[at + channel].get_if<V::Byte>()->value);
            }
        }
        return colours;
    }

    TEST_F(TrayFixture, ABuiltInSymbolNamesTheThemesIconAndIsTintedForTheStyle)
    {
        zub::testing::TempDir icons;
        ThemeFolder theme(icons.path());
        adw_init();
        struct Case {
            const char* name;
            bool theme_icon;
            AdwColorScheme scheme;
            const char* icon_name;
            int tint;
        };
        const Case cases[] = {
            { "no theme icon, light", false, ADW_COLOR_SCHEME_FORCE_LIGHT, "", 26 },
            { "the theme's icon, light", true, ADW_COLOR_SCHEME_FORCE_LIGHT, "list-add-symbolic", 26 },
            { "the theme's icon, dark", true, ADW_COLOR_SCHEME_FORCE_DARK, "list-add-symbolic", 255 },
        };
        for (const Case& c : cases) {
            if (c.theme_icon)
                theme.add("list-add-symbolic");
            adw_style_manager_set_color_scheme(adw_style_manager_get_default(), c.scheme);
            publish({});
            StatusItemSpec spec = tray_spec(std::string("add-") + (c.theme_icon ? "themed" : "plain"));
            spec.icon = uint8_t(0);
            publish({ spec });
            const std::string item = only_item();
            ASSERT_FALSE(item.empty()) << c.name;
            EXPECT_EQ(property(item, "IconName"), V(V::String { c.icon_name })) << c.name;
            bool some_opaque = false;
            EXPECT_EQ(pixmap_colours(property(item, "IconPixmap"), some_opaque), std::set<int> { c.tint })
                << c.name;
            EXPECT_TRUE(some_opaque) << c.name;
        }
        adw_style_manager_set_color_scheme(adw_style_manager_get_default(), ADW_COLOR_SCHEME_DEFAULT);
    }

    TEST_F(TrayFixture, WithoutAWatcherTheItemWaitsForOne)
    {
        EXPECT_EQ(with_tree([](NativeTree& tree) { return tree.toolkit().native_support(Cap::StatusItem); }),
            Support::Unsupported);
        publish({ tray_spec("mail") });
        auto owners = item_owners(peer);
        ASSERT_EQ(owners.size(), 1u);
        // Without an activate action hosts see a menu-only item.
        EXPECT_EQ(property(owners[0].second, "ItemIsMenu"), V(V::Bool { true }));
        FakeWatcher watcher(bus);
        EXPECT_TRUE(watcher.wait_registered(owners[0].first, owners[0].second));
        EXPECT_EQ(with_tree([](NativeTree& tree) { return tree.toolkit().native_support(Cap::StatusItem); }),
            Support::Native);
    }

    TEST_F(TrayFixture, WithoutASessionBusNothingIsShownAndAWarningSaysWhy)
    {
        zub::testing::ScopedEnv no_bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
        zub::testing::ScopedEnv no_runtime("XDG_RUNTIME_DIR", std::nullopt);
        zub::testing::StderrCapture captured;
        publish({ tray_spec("mail") });
        EXPECT_EQ(with_tree([](NativeTree& tree) { return tree.toolkit().native_support(Cap::StatusItem); }),
            Support::Unsupported);
        captured.restore();
        EXPECT_NE(captured.text().find("gtk: no session bus for status item mail: no session bus: "),
            std::string::npos)
            << captured.text();
        EXPECT_TRUE(item_owners(peer).empty());
    }

    TEST_F(TrayFixture, TheLauncherEntryCarriesBadgeAndProgressTogether)
    {
        zub::log::set_max_level(zub::log::Level::Debug);
        zub::testing::ScopedEnv app_id("ZUB_APP_ID", "");
        SignalMonitor signals(bus, "type='signal',interface='com.canonical.Unity.LauncherEntry'");
        zub::testing::StderrCapture captured;
        with_tree([](NativeTree& tree) { tree.set_launcher_badge(LauncherBadge::count(3)); });
        with_tree([](NativeTree& tree) { tree.set_launcher_progress(2, 1.7); });
        with_tree([](NativeTree& tree) { tree.set_launcher_badge(LauncherBadge::text("new")); });
        with_tree([](NativeTree& tree) { tree.set_launcher_progress(4, -0.2); });
        with_tree([](NativeTree& tree) { tree.set_launcher_badge(LauncherBadge::count(0)); });
        captured.restore();
        const std::string path = zub::platform::launcher_entry_path("org.example.vitrello");
        auto update = [&](const std::string& props) {
            return path
                + " com.canonical.Unity.LauncherEntry Update string "
                  "\"application://org.example.vitrello.desktop\" array [ "
                + props + " ]";
        };
        auto entry = [](const char* key, const std::string& value) {
            return std::string("dict entry( string \"") + key + "\" variant " + value + " )";
        };
        auto props = [&](const char* count, bool count_visible, const char* progress, bool progress_visible,
                         bool urgent) {
            auto boolean = [](bool on) { return std::string("boolean ") + (on ? "true" : "false"); };
            return entry("count", std::string("int64 ") + count) + " "
                + entry("count-visible", boolean(count_visible)) + " "
                + entry("progress", std::string("double ") + progress) + " "
                + entry("progress-visible", boolean(progress_visible)) + " "
                + entry("urgent", boolean(urgent));
        };
        // The badge text changes nothing; the progress after the badge still carries it.
        EXPECT_EQ(signals.take(4),
            (std::vector<std::string> { update(props("3", true, "0", false, false)),
                update(props("3", true, "1", true, false)), update(props("3", true, "0", true, true)),
                update(props("0", false, "0", true, true)) }));
        EXPECT_EQ(signals.senders().size(), 4u);
        EXPECT_EQ(
            std::count(signals.senders().begin(), signals.senders().end(), signals.senders().front()), 4)
            << "one connection for every update";
        EXPECT_NE(captured.text().find(
                      "gtk: launcher entry org.example.vitrello LauncherProps { count: Some(3), progress: "
                      "None, urgent: None }"),
            std::string::npos)
            << captured.text();
    }

    TEST_F(TrayFixture, AClosedLauncherConnectionIsReplaced)
    {
        zub::testing::ScopedEnv app_id("ZUB_APP_ID", "abc");
        {
            PrivateBus first;
            zub::testing::ScopedEnv on_first("DBUS_SESSION_BUS_ADDRESS", first.address());
            SignalMonitor signals(first, "type='signal',interface='com.canonical.Unity.LauncherEntry'");
            with_tree([](NativeTree& tree) { tree.set_launcher_badge(LauncherBadge::count(1)); });
            ASSERT_EQ(signals.take(1).size(), 1u);
        }
        // That bus is gone. An update sent before the connection has seen it fails quietly; the
        // first one after it goes out on a new connection to the current bus.
        SignalMonitor signals(bus, "type='signal',interface='com.canonical.Unity.LauncherEntry'");
        std::vector<std::string> sent;
        for (int attempt = 0; attempt < 50 && sent.empty(); ++attempt) {
            with_tree([](NativeTree& tree) { tree.set_launcher_badge(LauncherBadge::count(2)); });
            sent = signals.take(1, std::chrono::milliseconds(100));
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_TRUE(sent[0].starts_with("/com/canonical/unity/launcherentry/16654208175385433931 "))
            << sent[0];
        EXPECT_NE(sent[0].find("int64 2"), std::string::npos) << sent[0];
    }

    TEST_F(TrayFixture, WithoutASessionBusTheLauncherIsSilent)
    {
        zub::log::set_max_level(zub::log::Level::Debug);
        zub::testing::ScopedEnv no_bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
        zub::testing::ScopedEnv no_runtime("XDG_RUNTIME_DIR", std::nullopt);
        zub::testing::StderrCapture captured;
        with_tree([](NativeTree& tree) { tree.set_launcher_badge(LauncherBadge::count(3)); });
        with_tree([](NativeTree& tree) { tree.set_launcher_progress(2, 0.5); });
        captured.restore();
        EXPECT_EQ(captured.text().find("launcher entry"), std::string::npos) << captured.text();
        // The record is kept all the same.
        EXPECT_EQ(launcher_state(), (zub::platform::LauncherProps { 3, 0.5, false }));
    }

}
}
