#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "posted_jobs.hpp"

#include <vitrello/pages/async_data_card.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/testing/task_executor.hpp>

namespace vitrello::test {
namespace {

    using pages::network::AsyncDataCard;
    using pages::network::CardResource;

    class AsyncDataCardTest : public AppTest {
    protected:
        void SetUp() override
        {
            AppTest::SetUp();
            PostedJobs::get().take();
            PostedJobs::get().take_delayed();
            zub::reactive::install_spawner(&zub::testing::spawn_task_handle);
            card = pages::network::async_data_card("first text");
            // Every status the resource shows, as "kind stamp".
            zub::reactive::Effect::create_plain([this, status = card.resource.status_signal()] {
                CardResource::Status now = status.get();
                std::string line = std::to_string(int(now.state.kind));
                if (now.state.value)
                    line += " " + std::to_string(now.state.value->stamp) + " " + now.state.value->text;
                if (now.state.error)
                    line += " failed";
                shown.push_back(line);
            });
        }
        void TearDown() override
        {
            AppTest::TearDown();
            zub::reactive::install_spawner({});
            PostedJobs::get().take();
            PostedJobs::get().take_delayed();
        }
        void settle()
        {
            PostedJobs::get().run_main();
            zub::reactive::drain_effects();
        }
        // The 600 ms pass: every wait due fires.
        void time_passes()
        {
            for (auto& job : PostedJobs::get().take_delayed())
                std::move(job)();
            settle();
        }
        void load()
        {
            card.request.set(card.request.get_untracked() + 1);
            settle();
        }

        AsyncDataCard card;
        std::vector<std::string> shown;
    };

    TEST_F(AsyncDataCardTest, ARequestSupersededWithinTheWaitLeavesNoTrace)
    {
        load();
        card.source.set("second text");
        load();
        time_passes();
        EXPECT_EQ(*card.last_loaded, std::optional<uint64_t>(2));
        // Idle, loading (the first request), loading (the second), then the second's value only.
        EXPECT_EQ(shown, (std::vector<std::string> { "0", "1", "1", "2 2 second text" }));
    }

    TEST_F(AsyncDataCardTest, TheFailSwitchAsARequestStartsDecidesAndKeepsTheValueHeld)
    {
        load();
        time_passes();
        ASSERT_EQ(shown.back(), "2 1 first text");
        card.fail.set(true);
        load();
        card.fail.set(false); // too late for the request in flight
        time_passes();
        EXPECT_EQ(shown.back(), "4 1 first text failed") << "the failure keeps the value loaded before";
        EXPECT_EQ(*card.last_loaded, std::optional<uint64_t>(1));
    }

}
}
