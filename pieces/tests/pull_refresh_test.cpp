#include <string>
#include <vector>

#include <zub/core/runtime/event_pump.hpp>
#include <zub/pieces/pull_refresh.hpp>
#include <zub/reactive/effect.hpp>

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

}
}
