#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <vitrello/pages/stack_route.hpp>
#include <zub/core/navigation/nav_registry.hpp>
#include <zub/core/navigation/navigation.hpp>
#include <zub/pieces/nav_container.hpp>
#include <zub/reactive/signal.hpp>

#include "app_fixture.hpp"

namespace vitrello::test {
namespace {

    using pages::StackPageRoute;
    using Routes = std::vector<StackPageRoute>;
    using StackRoutes = AppTest;

    struct OneEntryStore final : zub::core::NavStateStore {
        std::map<std::string, std::string> texts;
        std::optional<std::string> load(std::string_view key) override
        {
            auto found = texts.find(std::string(key));
            return found == texts.end() ? std::nullopt : std::optional<std::string>(found->second);
        }
        void save(std::string_view key, std::string_view route) override { texts[std::string(key)] = route; }
    };

    TEST_F(StackRoutes, SegmentTextsParseToNumberedAndItemPages)
    {
        struct Case {
            const char* text;
            std::optional<StackPageRoute> route;
        } cases[] = {
            { "7", StackPageRoute::numbered(7) },
            { "+7", StackPageRoute::numbered(7) },
            { "0", StackPageRoute::numbered(0) },
            { "4294967295", StackPageRoute::numbered(4294967295u) },
            { "item-42", StackPageRoute::item(42) },
            { "item-+3", StackPageRoute::item(3) },
            { "item-", std::nullopt },
            { "-7", std::nullopt },
            { "", std::nullopt },
            { "+", std::nullopt },
            { "7a", std::nullopt },
            { " 7", std::nullopt },
            { "4294967296", std::nullopt },
            { "99999999999999999999", std::nullopt },
            { "item-x", std::nullopt },
            { "Item-4", std::nullopt },
        };
        for (const Case& c : cases)
            EXPECT_EQ(StackPageRoute::parse(c.text), c.route) << "\"" << c.text << "\"";
        EXPECT_EQ(StackPageRoute::item(42).text(), "item-42");
        EXPECT_EQ(StackPageRoute::numbered(7).text(), "7");
    }

    TEST_F(StackRoutes, TheStackContainerTakesItsSegmentsAndRestoresItsStoredList)
    {
        auto store = std::make_shared<OneEntryStore>();
        zub::core::install_nav_store(store);
        struct Case {
            const char* stored;
            Routes restored;
        } cases[] = {
            { "item-3/7", { StackPageRoute::item(3), StackPageRoute::numbered(7) } },
            { "item-3/x", {} },
        };
        for (const Case& c : cases) {
            zub::reactive::ScopeKey page = zub::reactive::Scope::new_child();
            store->texts["stack"] = c.stored;
            auto routes = zub::reactive::Signal<Routes>::create({});
            zub::core::NodeId nav = zub::reactive::with_scope(page, [&] {
                return zub::pieces::build_piece(zub::pieces::boxed(zub::pieces::NavContainer<StackPageRoute>(
                                                    routes, zub::pieces::empty_page())
                                                                       .id("stack")),
                    tree->root());
            });
            zub::reactive::drain_effects();
            EXPECT_EQ(routes.get_untracked(), c.restored) << c.stored;
            EXPECT_EQ(tree->node(nav)->children.size(), c.restored.size() + 1) << c.stored;
            zub::reactive::Scope::dispose(page);
        }

        auto routes = zub::reactive::Signal<Routes>::create({});
        zub::pieces::build_piece(
            zub::pieces::boxed(zub::pieces::NavContainer<StackPageRoute>(routes, zub::pieces::empty_page())),
            tree->root());
        zub::core::NavStackRef hooks = zub::core::nav_registry().stacks.borrow()->back().second;
        for (const char* taken : { "7", "+7", "item-42" })
            EXPECT_TRUE(hooks->push(taken)) << taken;
        for (const char* refused : { "item-", "-7", "", "7a", "4294967296" })
            EXPECT_FALSE(hooks->push(refused)) << refused;
        EXPECT_EQ(routes.get_untracked(),
            (Routes { StackPageRoute::numbered(7), StackPageRoute::numbered(7), StackPageRoute::item(42) }));
        EXPECT_EQ(hooks->current(), "item-42");
        EXPECT_EQ(hooks->path(), (std::vector<std::string> { "7", "7", "item-42" }));
        zub::core::install_nav_store(nullptr);
    }

}
}
