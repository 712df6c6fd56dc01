#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <zub/core/navigation/navigation.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/pieces/selecting_tap.hpp>
#include <zub/reactive/drain.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::reactive::Signal;
    using Report = std::pair<std::string, std::optional<std::string>>;

    // A route as the application's pages hold one: a path, or none for an item that leads nowhere.
    struct PageRoute {
        std::optional<std::string> path;
        bool operator==(const PageRoute&) const = default;
    };

    class SelectingTap : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            zub::core::set_nav_observer(std::nullopt);
            zub::core::notify_nav_change("", std::nullopt);
            zub::core::set_nav_observer(zub::core::RouteObserver(
                [this](const std::string& route, const std::optional<std::string>& detail) {
                    // The navigation also publishes its own current route after a pump; only the
                    // reports of a step the user took carry the key shown before it.
                    if (detail)
                        reports.emplace_back(route, detail);
                }));
        }
        void TearDown() override
        {
            zub::core::set_nav_observer(std::nullopt);
            PieceTest::TearDown();
        }
        // Taps the node as the backend would and lets the handlers and effects run.
        void tap(NodeId node)
        {
            post(node, zub::core::NativeEvent::tap_at(2, 2));
            zub::core::pump_events();
            zub::reactive::drain_effects();
        }

        std::vector<Report> reports;
    };

    TEST_F(SelectingTap, ATabItemReportsTheUsersStepAndSelectsItsTab)
    {
        auto state = Signal<NavItemState<std::string>>::create({ "inbox", std::string("archive") });
        auto selection = Signal<std::string>::create("inbox");
        NodeId item = build_piece(boxed(Decorated(Label("Archive"))
                                            .on_tap(selecting_tap<std::string>(state, selection,
                                                [](const std::string& tab) { return tab; }))),
            root());
        tap(item);
        EXPECT_EQ(selection.get_untracked(), "archive");
        EXPECT_EQ(reports, (std::vector<Report> { { "archive", "inbox" } }));

        // An item that leads nowhere neither reports nor writes.
        state.set({ "archive", std::nullopt });
        reactive::drain_effects();
        tap(item);
        EXPECT_EQ(selection.get_untracked(), "archive");
        EXPECT_EQ(reports.size(), 1u);
    }

    TEST_F(SelectingTap, ARouteWithoutAPathReportsTheEmptyKeyAndIsStillSelected)
    {
        auto key_of = [](const PageRoute& route) { return route.path.value_or(std::string {}); };
        auto state = Signal<NavItemState<PageRoute>>::create({ "7", PageRoute { "item-42" } });
        auto selection = Signal<PageRoute>::create(PageRoute { "7" });
        std::function<void()> on_tap = selecting_tap<PageRoute>(state, selection, key_of);
        on_tap();
        EXPECT_EQ(selection.get_untracked(), PageRoute { "item-42" });
        state.set({ "item-42", PageRoute { std::nullopt } });
        on_tap();
        EXPECT_EQ(selection.get_untracked(), PageRoute { std::nullopt });
        EXPECT_EQ(reports, (std::vector<Report> { { "item-42", "7" }, { "", "item-42" } }));
    }

}
}
