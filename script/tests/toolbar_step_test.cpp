// The toolbar verb over the window's bar: items found by id, refused in order (disabled, no
// command, segments, toggles, submits), then used through the toolbar's own event delivery.

#include <string>
#include <vector>

#include <zub/core/menus/menu.hpp>
#include <zub/core/menus/menu_bar.hpp>
#include <zub/core/menus/toolbar.hpp>

#include "ui_thread_fixture.hpp"

namespace zub::script::test {
namespace {

    using zub::core::BarItem;
    using zub::core::ToolbarEvent;

    // What the handlers heard, as one line per event: "<item> text abc", "<item> on 1", …
    struct Heard {
        std::vector<std::string> lines;
        zub::core::ToolbarHandler handler_for(std::string item)
        {
            return zub::core::make_toolbar_handler([this, item](const ToolbarEvent& e) {
                switch (e.kind) {
                case ToolbarEvent::Kind::Text:
                    lines.push_back(item + " text " + e.text);
                    break;
                case ToolbarEvent::Kind::Submit:
                    lines.push_back(item + " submit " + e.text);
                    break;
                case ToolbarEvent::Kind::Toggle:
                    lines.push_back(item + " on " + std::to_string(e.on));
                    break;
                case ToolbarEvent::Kind::Select:
                    lines.push_back(item + " segment " + std::to_string(e.index));
                    break;
                }
            });
        }
    };

    class ToolbarStepTest : public UiThreadTest {
    protected:
        void SetUp() override
        {
            UiThreadTest::SetUp();
            auto item = [](std::string id, uint64_t action, zub::core::BarItemState state = {}) {
                BarItem i;
                i.id = id;
                i.title = id;
                i.action = action;
                i.state = std::move(state);
                return i;
            };
            uint64_t share
                = zub::core::register_menu_action([this] { heard.lines.push_back("share pressed"); });
            zub::core::BarSegmented views;
            views.options = { { "List", std::nullopt }, { "Grid", std::nullopt }, { "Map", std::nullopt } };
            BarItem off = item("off", share);
            off.enabled = false;
            std::vector<BarItem> items {
                item("share", share),
                item("bold", zub::core::register_toolbar_handler(heard.handler_for("bold")),
                    zub::core::BarToggle {}),
                item("views", zub::core::register_toolbar_handler(heard.handler_for("views")), views),
                item("find", zub::core::register_toolbar_handler(heard.handler_for("find")),
                    zub::core::BarSearch {}),
                off,
                item("spacer", 0, zub::core::BarLabel {}),
            };
            window = zub::core::with_tree([](NativeTree& tree) { return tree.root(); });
            registration
                = zub::core::register_toolbar(zub::core::ToolbarOwner { false, window }, items, nullptr);
            zub::core::rebuild_toolbars();
            ASSERT_EQ(zub::core::toolbar_items_snapshot().size(), items.size());
        }
        void TearDown() override
        {
            zub::core::unregister_toolbar(registration);
            zub::core::forget_window_toolbars(window);
            UiThreadTest::TearDown();
        }
        Heard heard;
        uint64_t registration { 0 };
        NodeId window {};
    };

    TEST_F(ToolbarStepTest, ItemsAreUsedAsTheirKindSays)
    {
        struct Case {
            const char* step;
            std::vector<std::string> heard;
        } cases[] = {
            { R"({"op":"toolbar","item":"share"})", { "share pressed" } },
            { R"({"op":"toolbar","item":"bold","on":false})", { "bold on 0" } },
            { R"({"op":"toolbar","item":"bold","on":true})", { "bold on 1" } },
            { R"({"op":"toolbar","item":"views","index":2})", { "views segment 2" } },
            // A text is set first, then the same text submitted.
            { R"({"op":"toolbar","item":"find","text":"cats","submit":true})",
                { "find text cats", "find submit cats" } },
            { R"({"op":"toolbar","item":"find","text":"dogs"})", { "find text dogs" } },
            { R"({"op":"toolbar","item":"find","key":"zub_cut","submit":true})",
                { "find text Cut", "find submit Cut" } },
        };
        for (const Case& c : cases) {
            heard.lines.clear();
            Reply reply = run(c.step);
            EXPECT_TRUE(reply.ok) << c.step << ": " << reply.error.value_or("");
            EXPECT_EQ(heard.lines, c.heard) << c.step;
        }
        // The search item's state follows the texts the steps set.
        for (const BarItem& item : zub::core::toolbar_items_snapshot())
            if (item.id == "find") {
                EXPECT_EQ(std::get<zub::core::BarSearch>(item.state).text, "Cut");
            }
    }

    TEST_F(ToolbarStepTest, RefusalsComeInOrderAndUseNothing)
    {
        struct Case {
            const char* step;
            const char* error;
            bool retryable;
        } cases[] = {
            { R"({"op":"toolbar","item":"missing"})", "toolbar: no item \"missing\"", true },
            { R"({"op":"toolbar","item":"off"})", "toolbar: \"off\" is disabled", false },
            { R"({"op":"toolbar","item":"spacer"})", "toolbar: \"spacer\" has no command", false },
            { R"({"op":"toolbar","item":"views"})", "toolbar: \"views\" is segmented — say `index: <n>`",
                false },
            { R"({"op":"toolbar","item":"views","index":3})",
                "toolbar: \"views\" has 3 segments, asked for 3", false },
            { R"({"op":"toolbar","item":"bold"})",
                "toolbar: \"bold\" is a toggle — say `on: true` or `on: false`", false },
            { R"({"op":"toolbar","item":"find","submit":true})",
                "toolbar: submitting \"find\" needs `text:` (or `key:`)", false },
            { R"({"op":"toolbar","item":"zub::search","text":"x"})", "toolbar: no item \"zub::search\"",
                true },
        };
        for (const Case& c : cases) {
            Reply reply = run(c.step);
            EXPECT_FALSE(reply.ok) << c.step;
            EXPECT_EQ(reply.error, c.error) << c.step;
            EXPECT_EQ(reply.retryable, c.retryable) << c.step;
        }
        EXPECT_TRUE(heard.lines.empty()) << heard.lines.front();
    }

    TEST_F(ToolbarStepTest, TheSearchItemRidesTheNavigationSurface)
    {
        std::shared_ptr<EventRecord> record;
        NodeId surface = element("nav", { 0, 0, 100, 100 }, &record);
        zub::core::register_nav_surface(surface);
        Reply bare = run(R"({"op":"toolbar","item":"zub::search"})");
        EXPECT_EQ(bare.error,
            "toolbar: zub::search rides the navigation surface here, which takes text (or key) only");
        EXPECT_FALSE(bare.retryable);
        EXPECT_TRUE(run(R"({"op":"toolbar","item":"zub::search","key":"zub_edit"})").ok);
        EXPECT_TRUE(run(R"({"op":"toolbar","item":"zub::search","text":"owl","submit":true})").ok);
        std::vector<std::pair<zub::core::EventKind, std::string>> events;
        for (const NativeEvent& event : record->events)
            if (const auto* text = event.as<zub::core::payload::Text>())
                events.emplace_back(event.kind, text->text);
        using K = zub::core::EventKind;
        EXPECT_EQ(events,
            (std::vector<std::pair<K, std::string>> {
                { K::SearchChanged, "Edit" }, { K::SearchChanged, "owl" }, { K::SearchSubmitted, "owl" } }));
        zub::core::unregister_nav_surface(surface);
    }

}
}
