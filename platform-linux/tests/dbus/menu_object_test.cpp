// The tray item's menu at "/MenuBar" as a GIO peer and gdbus call it.
#include <gtest/gtest.h>

#include <zub/platform/dbus/status_item.hpp>

#include "bus_fixtures.hpp"
#include "tray_peers.hpp"

namespace zub::platform {
namespace {

    using namespace testing;
    using V = DbusValue;
    using E = StatusItemEvent;

    // A layout node as the menu serves it: (id, a{sv}, av).
    V node(int32_t id, MenuProperties properties, std::vector<V> children = {})
    {
        std::vector<V> wrapped;
        for (auto& child : children)
            wrapped.push_back(V::variant(std::move(child)));
        return V::Struct { { V::Int32 { id }, DbusValue::dict_sv(std::move(properties)),
            DbusValue::array("v", std::move(wrapped)) } };
    }

    MenuProperties label_only(std::string label) { return { { "label", V::String { std::move(label) } } }; }

    MenuProperties item_properties(std::string label, bool enabled = true)
    {
        return { { "label", V::String { std::move(label) } }, { "enabled", V::Bool { enabled } },
            { "visible", V::Bool { true } } };
    }

    const MenuProperties ROOT { { "children-display", V::String { "submenu" } } };

    struct MenuFixture : ::testing::Test {
        PrivateBus bus;
        RunningItem item { bus };
        GioPeer peer { bus.address() };

        GioPeer::Reply menu(const char* member, const char* body)
        {
            return peer.call(item.name(), "/MenuBar", "com.canonical.dbusmenu", member, body);
        }
    };

    TEST_F(MenuFixture, LayoutsToEachDepthWithTheWantedProperties)
    {
        MenuProperties save = item_properties("Save__As");
        save.emplace_back("toggle-type", V::String { "checkmark" });
        save.emplace_back("toggle-state", V::Int32 { 1 });
        MenuProperties recent = item_properties("Recent");
        recent.emplace_back("children-display", V::String { "submenu" });
        const MenuProperties separator { { "type", V::String { "separator" } },
            { "visible", V::Bool { true } } };
        const V whole = node(0, ROOT,
            { node(1, item_properties("Open")),
                node(2, recent,
                    { node(3, save), node(4, separator), node(5, item_properties("Disabled", false)) }),
                node(6, item_properties("Quit")), node(7, item_properties("Share")) });
        struct Case {
            const char* name;
            const char* body;
            std::vector<V> reply;
            std::string error;
        };
        const Case cases[] = {
            { "root only", "(0, 0, @as [])", { V::UInt32 { 1 }, node(0, ROOT) }, "" },
            { "whole tree", "(0, -1, @as [])", { V::UInt32 { 1 }, whole }, "" },
            { "one level", "(0, 1, @as [])",
                { V::UInt32 { 1 },
                    node(0, ROOT,
                        { node(1, item_properties("Open")), node(2, recent), node(6, item_properties("Quit")),
                            node(7, item_properties("Share")) }) },
                "" },
            { "labels only", "(2, -1, ['label'])",
                { V::UInt32 { 1 },
                    node(2, label_only("Recent"),
                        { node(3, label_only("Save__As")), node(4, {}), node(5, label_only("Disabled")) }) },
                "" },
            { "names in variants", "(3, 0, [<'label'>, <<'enabled'>>])",
                { V::UInt32 { 1 },
                    node(3, { { "label", V::String { "Save__As" } }, { "enabled", V::Bool { true } } }) },
                "" },
            { "any other third value gives every property", "(1, 0, 5)",
                { V::UInt32 { 1 }, node(1, item_properties("Open")) }, "" },
            { "unknown parent", "(99, 0, @as [])", {},
                "org.freedesktop.DBus.Error.InvalidArgs: no menu entry 99" },
            { "parent as uint32", "(uint32 0, 0, @as [])", {},
                "org.freedesktop.DBus.Error.InvalidArgs: expected (iias)" },
            { "two arguments", "(0, 0)", {}, "org.freedesktop.DBus.Error.InvalidArgs: expected (iias)" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            auto reply = menu("GetLayout", c.body);
            EXPECT_EQ(reply.error(), c.error);
            EXPECT_EQ(reply.body, c.reply);
        }
        // gdbus reads the same tree.
        EXPECT_EQ(gdbus_call(bus, item.name(), "/MenuBar", "com.canonical.dbusmenu.GetLayout",
                      { "--", "0", "-1", "[]" }),
            (std::vector<V> { V::UInt32 { 1 }, whole }));
    }

    TEST_F(MenuFixture, ClicksOnEnabledEntriesBecomeEvents)
    {
        struct Case {
            const char* name;
            const char* member;
            const char* body;
            std::vector<V> reply;
            std::string error;
            std::vector<StatusItemEvent> events;
        };
        const std::string not_isvu = "org.freedesktop.DBus.Error.InvalidArgs: expected (isvu)";
        const Case cases[] = {
            { "click", "Event", "(7, 'clicked', <0>, uint32 0)", {}, "", { E { E::MenuItem { 7 } } } },
            { "click in a submenu", "Event", "(3, 'clicked', <''>, uint32 5)", {}, "",
                { E { E::MenuItem { 3 } } } },
            { "disabled", "Event", "(5, 'clicked', <0>, uint32 0)", {}, "", {} },
            { "separator", "Event", "(4, 'clicked', <0>, uint32 0)", {}, "", {} },
            { "root", "Event", "(0, 'clicked', <0>, uint32 0)", {}, "", {} },
            { "hovered", "Event", "(7, 'hovered', <0>, uint32 0)", {}, "", {} },
            { "Clicked in capitals", "Event", "(7, 'Clicked', <0>, uint32 0)", {}, "", {} },
            { "only id and event id", "Event", "(7, 'clicked')", {}, "", { E { E::MenuItem { 7 } } } },
            { "unknown id", "Event", "(99, 'clicked', <0>, uint32 0)", {},
                "org.freedesktop.DBus.Error.InvalidArgs: no menu entry 99", {} },
            { "id as uint32", "Event", "(uint32 7, 'clicked', <0>, uint32 0)", {}, not_isvu, {} },
            { "no event id", "Event", "(7,)", {}, not_isvu, {} },
            { "group", "EventGroup", "([(7, 'clicked', <0>, uint32 0), (99, 'clicked', <0>, uint32 0)],)",
                { DbusValue::array("i", { V::Int32 { 99 } }) }, "", { E { E::MenuItem { 7 } } } },
            { "group skips items of another kind", "EventGroup",
                "(<[<(6, 'clicked', <0>, uint32 0)>, <(1,)>, <'x'>]>,)", { DbusValue::array("i", {}) }, "",
                { E { E::MenuItem { 6 } } } },
            { "group without an array", "EventGroup", "(5,)", { DbusValue::array("i", {}) }, "", {} },
            { "about to show", "AboutToShow", "(3,)", { V::Bool { false } }, "", {} },
            { "about to show a group", "AboutToShowGroup", "([0, 3, 99],)",
                { DbusValue::array("i", {}), DbusValue::array("i", { V::Int32 { 99 } }) }, "", {} },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            auto reply = menu(c.member, c.body);
            EXPECT_EQ(reply.error(), c.error);
            EXPECT_EQ(reply.body, c.reply);
            EXPECT_EQ(item.recorder.taken(), c.events);
        }
    }

    TEST_F(MenuFixture, PropertiesOfEntriesAndOfTheMenu)
    {
        MenuProperties save = item_properties("Save__As");
        save.emplace_back("toggle-type", V::String { "checkmark" });
        save.emplace_back("toggle-state", V::Int32 { 1 });
        auto group_item = [](int32_t id, MenuProperties properties) {
            return V(V::Struct { { V::Int32 { id }, DbusValue::dict_sv(std::move(properties)) } });
        };
        struct Case {
            const char* name;
            const char* interface;
            const char* member;
            const char* body;
            std::vector<V> reply;
            std::string error;
        };
        const std::string invalid = "org.freedesktop.DBus.Error.InvalidArgs: ";
        const Case cases[] = {
            { "group of ids", "com.canonical.dbusmenu", "GetGroupProperties", "([0, 99, 3], @as [])",
                { DbusValue::array("(ia{sv})", { group_item(0, ROOT), group_item(3, save) }) }, "" },
            { "group of labels", "com.canonical.dbusmenu", "GetGroupProperties", "([1, 1], ['label'])",
                { DbusValue::array(
                    "(ia{sv})", { group_item(1, label_only("Open")), group_item(1, label_only("Open")) }) },
                "" },
            { "one property", "com.canonical.dbusmenu", "GetProperty", "(3, 'toggle-state')",
                { V::variant(V::Int32 { 1 }) }, "" },
            { "a property the entry lacks", "com.canonical.dbusmenu", "GetProperty", "(1, 'toggle-state')",
                {}, "org.freedesktop.DBus.Error.UnknownProperty: no property toggle-state" },
            { "property of an unknown entry", "com.canonical.dbusmenu", "GetProperty", "(99, 'label')", {},
                invalid + "no menu entry 99" },
            { "property with a bad id", "com.canonical.dbusmenu", "GetProperty", "('1', 'label')", {},
                invalid + "expected (is)" },
            { "Version", "org.freedesktop.DBus.Properties", "Get", "('com.canonical.dbusmenu', 'Version')",
                { V::variant(V::UInt32 { 3 }) }, "" },
            { "every property", "org.freedesktop.DBus.Properties", "GetAll", "('',)",
                { DbusValue::dict_sv({ { "Version", V::UInt32 { 3 } },
                    { "TextDirection", V::String { "ltr" } }, { "Status", V::String { "normal" } },
                    { "IconThemePath", DbusValue::array("s", {}) } }) },
                "" },
            { "another interface", "org.freedesktop.DBus.Properties", "GetAll",
                "('org.kde.StatusNotifierItem',)", { DbusValue::dict_sv({}) }, "" },
            { "Set", "org.freedesktop.DBus.Properties", "Set",
                "('com.canonical.dbusmenu', 'Version', <uint32 4>)", {},
                "org.freedesktop.DBus.Error.PropertyReadOnly: properties are read-only" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            auto reply = peer.call(item.name(), "/MenuBar", c.interface, c.member, c.body);
            EXPECT_EQ(reply.error(), c.error);
            EXPECT_EQ(reply.body, c.reply);
        }
        // No ids: every entry in pre-order, the root left out.
        auto all = menu("GetGroupProperties", "(@ai [], @as [])");
        ASSERT_EQ(all.body.size(), 1u);
        std::vector<int32_t> ids;
        for (const auto& listed : *all.body[0].as_array())
            ids.push_back(listed.as_struct()->at(0).get_if<V::Int32>()->value);
        EXPECT_EQ(ids, (std::vector<int32_t> { 1, 2, 3, 4, 5, 6, 7 }));
    }

    TEST_F(MenuFixture, ANewMenuIsServedWithTheNextRevision)
    {
        SignalMonitor signals(bus, "type='signal',interface='com.canonical.dbusmenu'");
        ASSERT_TRUE(item.item->set_menu({ entry(1, "Only") }));
        ASSERT_TRUE(item.item->set_menu({ entry(1, "Only"), entry(2, "Then") }));
        EXPECT_EQ(signals.take(2),
            (std::vector<std::string> { "/MenuBar com.canonical.dbusmenu LayoutUpdated uint32 2 int32 0",
                "/MenuBar com.canonical.dbusmenu LayoutUpdated uint32 3 int32 0" }));
        auto layout = menu("GetLayout", "(0, -1, ['label'])");
        EXPECT_EQ(layout.body,
            (std::vector<V> { V::UInt32 { 3 },
                node(0, {}, { node(1, label_only("Only")), node(2, label_only("Then")) }) }));
        // The old entries are gone.
        EXPECT_EQ(menu("Event", "(7, 'clicked', <0>, uint32 0)").error(),
            "org.freedesktop.DBus.Error.InvalidArgs: no menu entry 7");
        EXPECT_EQ(item.recorder.taken(), std::vector<StatusItemEvent> {});
    }

}
}
