#include <zub/preferences/settings_shell.hpp>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/core/windows/windows.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/testing/fresh_thread.hpp>

namespace zub::preferences {
namespace {

    using zub::core::NativeEvent;
    using zub::core::NodeId;

    using zub::testing::on_fresh_thread;

    const zub::core::payload::Named* named(const std::optional<NativeEvent>& event)
    {
        return event ? event->as<zub::core::payload::Named>() : nullptr;
    }

    TEST(SettingsShell, SelectEventsOnlyForTheUsersOwnPageChanges)
    {
        struct Case {
            const char* name;
            bool applying;
            std::optional<std::string> page;
            bool sent;
        };
        const Case cases[] = {
            { "a page the user chose", false, "appearance", true },
            { "an empty name is a name", false, "", true },
            { "no visible page", false, std::nullopt, false },
            { "the renderer applying props", true, "appearance", false },
        };
        for (const Case& c : cases) {
            std::optional<NativeEvent> event = settings_select_event(c.applying, c.page);
            ASSERT_EQ(event.has_value(), c.sent) << c.name;
            if (!c.sent)
                continue;
            const auto* payload = named(event);
            ASSERT_TRUE(payload) << c.name;
            EXPECT_EQ(payload->name, "zub-piece-settings:select") << c.name;
            EXPECT_EQ(payload->detail, *c.page) << c.name;
            EXPECT_EQ(payload->value, 0.0) << c.name;
        }
    }

    TEST(SettingsShell, RowIdsTravelAsUnsignedDecimal)
    {
        struct Case {
            uint64_t id;
            const char* payload;
        };
        const Case cases[]
            = { { 0, "0" }, { 7, "7" }, { 1000, "1000" }, { UINT64_MAX, "18446744073709551615" } };
        for (const Case& c : cases) {
            std::optional<NativeEvent> event = settings_row_event(c.id);
            const auto* payload = named(event);
            ASSERT_TRUE(payload) << c.payload;
            EXPECT_EQ(payload->name, "zub-piece-settings:row");
            EXPECT_EQ(payload->detail, c.payload);
            EXPECT_EQ(parse_settings_row_payload(payload->detail), c.id) << "round trip of " << c.payload;
        }
    }

    TEST(SettingsShell, RowPayloadReading)
    {
        struct Case {
            const char* payload;
            std::optional<uint64_t> id;
        };
        const Case cases[] = {
            { "42", 42 },
            { "+42", 42 },
            { "007", 7 },
            { "-1", std::nullopt },
            { "", std::nullopt },
            { "+", std::nullopt },
            { " 1", std::nullopt },
            { "1 ", std::nullopt },
            { "1a", std::nullopt },
            { "++1", std::nullopt },
            { "18446744073709551615", UINT64_MAX },
            { "18446744073709551616", std::nullopt },
            { "99999999999999999999", std::nullopt },
        };
        for (const Case& c : cases)
            EXPECT_EQ(parse_settings_row_payload(c.payload), c.id) << '"' << c.payload << '"';
    }

    TEST(SettingsShell, EventsReachThePanelNodeOncePerNotification)
    {
        on_fresh_thread([] {
            zub::core::install_tree(zub::core::make_headless_tree(400, 300));
            NodeId panel = zub::core::append_new_layout_node(*zub::core::current_root(), nullptr);
            std::vector<std::string> seen;
            struct Recorder final : zub::core::NodeHandler {
                std::vector<std::string>* seen;
                void call(const NativeEvent& event) override
                {
                    if (const auto* n = event.as<zub::core::payload::Named>())
                        seen->push_back(n->name + "=" + n->detail);
                }
            };
            auto recorder = std::make_shared<Recorder>();
            recorder->seen = &seen;
            zub::core::with_tree_call(&zub::core::NativeTree::add_event_handler, panel, recorder);

            send_settings_event(panel.key(), settings_select_event(false, "language"));
            send_settings_event(panel.key(), settings_select_event(false, "language"));
            send_settings_event(panel.key(), settings_select_event(true, "about"));
            send_settings_event(panel.key(), settings_row_event(3));
            EXPECT_EQ(seen,
                (std::vector<std::string> { "zub-piece-settings:select=language",
                    "zub-piece-settings:select=language", "zub-piece-settings:row=3" }));
        });
    }

    TEST(SettingsShell, DoneActionsCloseOnlyTheirOwnWindow)
    {
        on_fresh_thread([] {
            auto tree = zub::core::make_headless_tree(800, 600);
            zub::core::HeadlessToolkit& toolkit = zub::core::headless_toolkit(*tree);
            zub::core::install_tree(std::move(tree));
            using zub::core::WindowRegistry;
            WindowRegistry::register_main_window(
                *zub::core::current_root(), zub::reactive::Scope::new_child_of(zub::reactive::root_scope()));
            auto open_keyed = [](std::string_view key) {
                zub::core::WindowConfig config;
                config.window_key = std::string(key);
                return WindowRegistry::open(config, {});
            };

            close_about_window(); // nothing open under the key: nothing happens
            EXPECT_EQ(toolkit.count("close_native_window"), 0u);

            NodeId preferences = open_keyed("zub.preferences");
            NodeId about = open_keyed("zub.about");
            close_about_window();
            close_about_window();
            EXPECT_EQ(toolkit.count("close_native_window"), 1u) << "a closing window is not closed again";
            EXPECT_EQ(WindowRegistry::find_by_key("zub.about"), std::nullopt);
            EXPECT_EQ(WindowRegistry::find_by_key("zub.preferences"), preferences);
            close_preferences_window();
            EXPECT_EQ(toolkit.count("close_native_window"), 2u);
            EXPECT_EQ(WindowRegistry::find_by_key("zub.preferences"), std::nullopt);
            EXPECT_NE(about, preferences);
        });
    }

}
}
