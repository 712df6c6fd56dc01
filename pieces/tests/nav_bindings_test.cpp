#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <zub/core/environment/ambient.hpp>
#include <zub/pieces/nav_bindings.hpp>
#include <zub/reactive/signal.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::WindowSizeClass;
    using zub::reactive::Signal;
    using zub::spec::NavHostChange;
    using zub::spec::NavMenuChange;
    using zub::spec::NavMenuItem;

    class NavBindings : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            zub::core::forget_window_ambient(root());
            toolkit->on_update = [this](HeadlessWidget&, const PropsValue& props) {
                if (const auto* menu = props.get<NavMenuChange>())
                    menu_changes.push_back(*menu);
                if (const auto* host = props.get<NavHostChange>())
                    host_changes.push_back(*host);
            };
        }
        void TearDown() override
        {
            zub::core::clear_forced_size_classes();
            zub::core::forget_window_ambient(root());
            PieceTest::TearDown();
        }
        std::vector<std::string> titles_sent()
        {
            std::vector<std::string> out;
            for (const NavMenuChange& change : menu_changes) {
                if (change.tag != NavMenuChange::Tag::Items || !change.changed || change.changed->size() != 1)
                    continue;
                uint32_t index = change.changed->front();
                out.push_back(std::to_string(index) + " " + change.items[index].title);
            }
            menu_changes.clear();
            return out;
        }
        std::vector<NavMenuChange> menu_changes;
        std::vector<NavHostChange> host_changes;
    };

    TEST_F(NavBindings, AMenuItemTitleFollowsItsSourcesAndTheStateOnlyWithThem)
    {
        auto shown = std::make_shared<zub::spec::NavMenuProps>();
        shown->items.resize(3);
        shown->items[0].title = "Inbox";
        shown->items[1].title = "Drafts";
        shown->items[2].title = "Sent";
        shown->selected = 2;
        PropsValue boxed = PropsValue::make(*shown);
        NodeId menu = leaf(root(), "zub.nav_menu", &boxed);
        Signal<bool> editing = Signal<bool>::create(false);
        Signal<std::string> title = Signal<std::string>::create("Drafts");
        Signal<std::string> alternative = Signal<std::string>::create("Drafts (editing)");
        MenuItemTitle source { editing, TextSource::from_signal(alternative), TextSource::from_signal(title),
            "" };
        bind_menu_item_title(menu, shown, 1, source, menu_item_title_text(source));
        EXPECT_TRUE(titles_sent().empty()) << "seeded with what the item shows";

        title.set("Drafts 2");
        zub::reactive::drain_effects();
        ASSERT_EQ(menu_changes.size(), 1u);
        EXPECT_EQ(menu_changes[0].items[0].title, "Inbox") << "the other items are sent as they were";
        EXPECT_EQ(menu_changes[0].selected, std::optional<uint32_t>(2)) << "and the selection as it stands";
        EXPECT_EQ(titles_sent(), std::vector<std::string> { "1 Drafts 2" });

        editing.set(true);
        zub::reactive::drain_effects();
        EXPECT_TRUE(titles_sent().empty()) << "the state flag alone changes nothing";
        title.set("Drafts 3");
        zub::reactive::drain_effects();
        EXPECT_EQ(titles_sent(), std::vector<std::string> { "1 Drafts (editing)" })
            << "the next run caused by a title source follows the flag";
        alternative.set("Editing");
        zub::reactive::drain_effects();
        EXPECT_EQ(titles_sent(), std::vector<std::string> { "1 Editing" });
        alternative.set("Editing");
        zub::reactive::drain_effects();
        EXPECT_TRUE(titles_sent().empty());

        EXPECT_EQ(menu_item_title_text({ std::nullopt, std::nullopt, std::nullopt, "Untitled" }), "Untitled");
        EXPECT_EQ(menu_item_title_text({ editing, std::nullopt, TextSource("Plain"), "x" }), "Plain")
            << "no alternative: the title, whatever the state";
    }

    TEST_F(NavBindings, PageAndContainerTitles)
    {
        NodeId page = leaf(root(), "zub.nav_page");
        std::vector<std::string> titles;
        toolkit->on_update = [&](HeadlessWidget&, const PropsValue& props) {
            if (const auto* change = props.get<zub::spec::NavPageChange>())
                titles.push_back(change->title);
        };
        bind_nav_page_title(page, TextSource("Fixed"), "Fixed");
        Signal<std::string> name = Signal<std::string>::create("Order 1");
        bind_nav_page_title(page, TextSource::from_signal(name), "Order 1");
        name.set("Order 2");
        zub::reactive::drain_effects();
        name.set("Order 2");
        zub::reactive::drain_effects();
        EXPECT_EQ(titles, std::vector<std::string> { "Order 2" });

        // The container's title waits while routes are pushed.
        titles.clear();
        NodeId first = leaf(root(), "zub.nav_page");
        Signal<std::string> title = Signal<std::string>::create("Library");
        Signal<std::vector<std::string>> routes = Signal<std::vector<std::string>>::create({});
        bind_nav_title(
            first, TextSource::from_signal(title), [routes] { return routes.get().empty(); }, "Library");
        struct Step {
            const char* name;
            std::function<void()> write;
            std::vector<std::string> sent;
        } steps[] = {
            { "a title change with no route", [&] { title.set("Books"); }, { "Books" } },
            { "a route pushed: nothing", [&] { routes.set({ "book/1" }); }, {} },
            { "the title changes meanwhile: nothing", [&] { title.set("All books"); }, {} },
            { "the list empties: the changed title", [&] { routes.set({}); }, { "All books" } },
            { "pushed and popped with the same title", [&] { routes.set({ "book/2" }); }, {} },
            { "popped again", [&] { routes.set({}); }, { "All books" } },
        };
        for (const Step& step : steps) {
            titles.clear();
            step.write();
            zub::reactive::drain_effects();
            EXPECT_EQ(titles, step.sent) << step.name;
        }
    }

    TEST_F(NavBindings, TheMenuStateIsAppliedAtCreationAndOnChange)
    {
        zub::spec::NavMenuProps props;
        PropsValue boxed = PropsValue::make(props);
        NodeId menu = leaf(root(), "zub.nav_menu", &boxed);
        Signal<uint8_t> state = Signal<uint8_t>::create(0);
        bind_nav_menu_state(menu, ValueSource<uint8_t>::from_signal(state));
        std::vector<uint8_t> seen;
        auto take = [&] {
            for (const NavMenuChange& change : menu_changes)
                if (change.tag == NavMenuChange::Tag::State)
                    seen.push_back(change.state);
            menu_changes.clear();
        };
        take();
        for (uint8_t byte : { uint8_t(0), uint8_t(3), uint8_t(3), uint8_t(1) }) {
            state.set(byte);
            zub::reactive::drain_effects();
            take();
        }
        EXPECT_EQ(seen, (std::vector<uint8_t> { 0, 3, 1 }));
    }

    TEST_F(NavBindings, TheDisplayModeTable)
    {
        using C = WindowSizeClass;
        struct Case {
            SplitModeConfig config;
            std::optional<C> width;
            uint8_t mode;
        } cases[] = {
            { { 1, false, 0 }, C::Compact, 2 },
            { { 1, true, 1 }, std::nullopt, 2 },
            { { 0, false, 0 }, C::Large, 1 },
            { { 0, false, 2 }, C::Compact, 3 },
            { { 0, true, 0 }, std::nullopt, 0 },
            { { 0, true, 0 }, C::Compact, 1 },
            { { 0, true, 1 }, C::Compact, 2 },
            { { 0, true, 0 }, C::Medium, 3 },
            { { 0, true, 0 }, C::Expanded, 0 },
            { { 0, true, 0 }, C::ExtraLarge, 0 },
            { { 2, false, 0 }, C::Compact, 1 },
            { { 2, true, 0 }, C::Compact, 1 },
            { { 2, true, 0 }, std::nullopt, 0 },
            { { 7, true, 0 }, C::Medium, 0 },
        };
        for (const Case& c : cases)
            EXPECT_EQ(split_display_mode(c.config, c.width), c.mode)
                << int(c.config.column_mode) << " " << c.config.adaptive << " "
                << int(c.config.compact_choice) << " " << (c.width ? int(*c.width) : -1);
    }

    TEST_F(NavBindings, WideningTheWindowChangesTheModeAndRearrangesAfterTheLayout)
    {
        NodeId nav = leaf(root(), "zub.nav");
        std::vector<std::string> order;
        toolkit->on_update = [&](HeadlessWidget&, const PropsValue& props) {
            if (const auto* host = props.get<NavHostChange>())
                if (host->tag == NavHostChange::Tag::DisplayMode)
                    order.push_back("mode " + std::to_string(host->mode));
        };
        zub::reactive::Signal<int> read_while_rearranging = zub::reactive::Signal<int>::create(0);
        int rearranged = 0;
        bind_split_mode(nav, { 0, true, 0 }, 0, [&](uint8_t mode) {
            (void)read_while_rearranging.get(); // untracked: never a source of the binding
            EXPECT_FALSE(tree->needs_layout()) << "laid out before the stacks are re-arranged";
            order.push_back("rearrange " + std::to_string(mode));
            ++rearranged;
        });
        EXPECT_TRUE(order.empty()) << "not measured yet: mode 0, as seeded";
        struct Step {
            WindowSizeClass width;
            std::vector<std::string> sent;
        } steps[] = {
            { WindowSizeClass::Compact, { "mode 1", "rearrange 1" } },
            { WindowSizeClass::Medium, { "mode 3", "rearrange 3" } },
            { WindowSizeClass::Expanded, { "mode 0", "rearrange 0" } },
            { WindowSizeClass::Large, {} },
        };
        for (const Step& step : steps) {
            order.clear();
            zub::core::force_size_classes(step.width, WindowSizeClass::Medium);
            zub::reactive::drain_effects();
            EXPECT_EQ(order, step.sent) << int(step.width);
        }
        int before = rearranged;
        read_while_rearranging.set(1);
        zub::reactive::drain_effects();
        EXPECT_EQ(rearranged, before);
    }

}
}
