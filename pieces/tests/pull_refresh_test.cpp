#include <string>
#include <vector>

#include <zub/core/environment/native_support.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/pieces/pull_refresh.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/spec/pull_refresh.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::NativeEvent;
    using zub::reactive::Signal;

    class PullRefreshTest : public PieceTest {
    protected:
        void deliver(NodeId node, NativeEvent event)
        {
            post(node, std::move(event));
            zub::core::pump_events();
            zub::reactive::drain_effects();
        }
    };

    TEST_F(PullRefreshTest, APullStartsOneRefreshUntilTheApplicationEndsIt)
    {
        NodeId node = leaf(root(), "zub.scroll");
        Signal<bool> refreshing = Signal<bool>::create(false);
        int notified = 0;
        zub::reactive::Effect::create_plain([&] {
            refreshing.get();
            ++notified;
        });
        int refreshes = 0;
        install_pull_refresh(
            node, refreshing, std::make_shared<const std::function<void()>>([&] { ++refreshes; }));

        struct Step {
            const char* name;
            std::function<void()> act;
            int refreshes;
            bool refreshing;
        };
        const Step steps[] = {
            { "the native pull", [&] { deliver(node, NativeEvent::named("pullrefresh:begin", "")); }, 1,
                true },
            { "a second pull while refreshing",
                [&] { deliver(node, NativeEvent::named("pullrefresh:begin", "")); }, 1, true },
            { "a flag change to on while refreshing", [&] { deliver(node, NativeEvent::toggled(true)); }, 1,
                true },
            { "the application is done", [&] { refreshing.set(false); }, 1, false },
            { "a flag change to on starts again", [&] { deliver(node, NativeEvent::toggled(true)); }, 2,
                true },
            { "a flag change to off ends it", [&] { deliver(node, NativeEvent::toggled(false)); }, 2, false },
            { "other events are ignored", [&] { deliver(node, NativeEvent::tap()); }, 2, false },
        };
        for (const Step& step : steps) {
            step.act();
            EXPECT_EQ(refreshes, step.refreshes) << step.name;
            EXPECT_EQ(refreshing.get_untracked(), step.refreshing) << step.name;
        }

        // An end while idle writes false again, and the subscribers hear it.
        int before = notified;
        deliver(node, NativeEvent::toggled(false));
        zub::reactive::drain_effects();
        EXPECT_GT(notified, before);
    }

    TEST_F(PullRefreshTest, WithoutAnActionAPullOnlySetsTheFlag)
    {
        NodeId node = leaf(root(), "zub.scroll");
        Signal<bool> refreshing = Signal<bool>::create(false);
        install_pull_refresh(node, refreshing, nullptr);
        deliver(node, NativeEvent::named("pullrefresh:begin", ""));
        EXPECT_TRUE(refreshing.get_untracked());
        deliver(node, NativeEvent::named("pullrefresh:begin", ""));
        EXPECT_TRUE(refreshing.get_untracked());
    }

    class PullRefreshArea : public PullRefreshTest {
    protected:
        void SetUp() override
        {
            PullRefreshTest::SetUp();
            toolkit->on_update = [this](HeadlessWidget& widget, const PropsValue& props) {
                if (const auto* update = props.get<zub::spec::PullRefreshUpdate>())
                    area_updates.emplace_back(widget.node_key, update->refreshing);
            };
        }
        void use(zub::core::Support support)
        {
            toolkit->support.clear();
            toolkit->support.push_back({ zub::core::Cap::PullRefresh, support });
        }
        // A pull-to-refresh area around one scroll leaf, whose action counts its runs.
        NodeId build_area()
        {
            PullRefresh area(leaf_piece("zub.scroll", &content), refreshing,
                std::make_shared<const std::function<void()>>([this] { ++refreshes; }));
            NodeId node = build_piece(boxed(std::move(area)), root());
            zub::reactive::drain_effects();
            return node;
        }
        std::vector<NodeId> children_of(NodeId node) { return tree->node(node)->children; }
        // Whether the emulated area's indicator (an indeterminate progress bar) is built.
        bool indicator_shown(NodeId area)
        {
            std::vector<NodeId> open { area };
            while (!open.empty()) {
                NodeId at = open.back();
                open.pop_back();
                if (tree->node(at)->kind == "zub.progress")
                    return true;
                for (NodeId child : children_of(at))
                    open.push_back(child);
            }
            return false;
        }

        Signal<bool> refreshing = Signal<bool>::create(false);
        NodeId content;
        int refreshes = 0;
        std::vector<std::pair<uint64_t, bool>> area_updates;
    };

    TEST_F(PullRefreshArea, EmulatedAPullPastTheContentsTopShowsTheIndicatorUntilTheApplicationEndsIt)
    {
        // Unsupported counts as emulated, as emulated does.
        for (zub::core::Support support : { zub::core::Support::Emulated, zub::core::Support::Unsupported }) {
            use(support);
            refreshing.set(false);
            refreshes = 0;
            toolkit->overshoot_watches.clear();
            NodeId area = build_area();
            EXPECT_EQ(tree->node(area)->kind, "zub.container");
            ASSERT_FALSE(children_of(area).empty());
            EXPECT_EQ(children_of(area).front(), content) << "the content first, built into the area";
            EXPECT_EQ(tree->node(content)->tweaked, 1);
            EXPECT_EQ(toolkit->overshoot_watches, std::vector<uint64_t> { area.key() })
                << "the content's pulls go to the area";
            EXPECT_FALSE(indicator_shown(area));

            // The backend's pull, as the content's scroll container posts it.
            deliver(area, NativeEvent::named("pullrefresh:begin", ""));
            EXPECT_TRUE(refreshing.get_untracked());
            EXPECT_TRUE(indicator_shown(area));
            deliver(area, NativeEvent::named("pullrefresh:begin", ""));
            EXPECT_EQ(refreshes, 1) << "a pull while refreshing is ignored";

            refreshing.set(false);
            zub::reactive::drain_effects();
            EXPECT_FALSE(indicator_shown(area));
            EXPECT_EQ(children_of(area).front(), content) << "the content stays";
            EXPECT_TRUE(area_updates.empty()) << "the container has no refreshing state of its own";
            zub::core::with_tree_call(&zub::core::NativeTree::remove_node, area);
        }
    }

    TEST_F(PullRefreshArea, NativeTheControlShowsTheRefreshingSignal)
    {
        use(zub::core::Support::Native);
        refreshing.set(true);
        std::vector<std::pair<std::string, zub::spec::PullRefreshProps>> created;
        toolkit->on_create_props = [&](HeadlessWidget& widget, const PropsValue& props) {
            if (const auto* p = props.get<zub::spec::PullRefreshProps>())
                created.emplace_back(widget.kind, *p);
        };
        NodeId area = build_area();
        EXPECT_EQ(tree->node(area)->kind, zub::spec::PULL_REFRESH_KIND);
        ASSERT_EQ(created.size(), 1u);
        EXPECT_TRUE(created[0].second.refreshing) << "created in the state of the moment";
        EXPECT_EQ(children_of(area), std::vector<NodeId> { content });
        EXPECT_TRUE(toolkit->overshoot_watches.empty()) << "the control does its own pulling";
        EXPECT_TRUE(area_updates.empty()) << "the creation already showed it";

        refreshing.set(false);
        zub::reactive::drain_effects();
        deliver(area, NativeEvent::toggled(true)); // the user pulled the control
        EXPECT_EQ(refreshes, 1);
        refreshing.set(false);
        zub::reactive::drain_effects();
        refreshing.set(false);
        zub::reactive::drain_effects();
        EXPECT_EQ(area_updates,
            (std::vector<std::pair<uint64_t, bool>> {
                { area.key(), false }, { area.key(), true }, { area.key(), false } }))
            << "each change once, an equal write nothing";
    }

}
}
