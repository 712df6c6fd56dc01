#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/runtime/delays.hpp>
#include <zub/core/runtime/tasks.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/gtk/application/launch.hpp>
#include <zub/reactive/host.hpp>
#include <zub/reactive/log.hpp>
#include <zub/testing/main_loop.hpp>

namespace zub::gtk {
namespace {

    using namespace std::chrono_literals;
    using zub::testing::run_until;

    class HostsTest : public ::testing::Test {
    protected:
        static void SetUpTestSuite()
        {
            zub::log::init_logging();
            install_main_thread_hosts();
        }
        void SetUp() override
        {
            zub::log::set_max_level(zub::log::Level::Warn);
            zub::core::install_tree(zub::core::make_headless_tree(200, 100));
        }
        void TearDown() override
        {
            while (g_main_context_iteration(nullptr, FALSE)) { }
            zub::core::install_tree(nullptr);
        }
    };

    TEST_F(HostsTest, JobsPostedFromAWorkerRunOnTheMainThreadInPostingOrder)
    {
        auto seen = std::make_shared<std::vector<std::pair<int, std::thread::id>>>();
        std::thread worker([seen] {
            for (int i = 0; i < 5; ++i)
                zub::reactive::post_to_main([seen, i] { seen->emplace_back(i, std::this_thread::get_id()); });
        });
        worker.join();
        ASSERT_TRUE(run_until([&] { return seen->size() == 5; }));
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ((*seen)[size_t(i)].first, i);
            EXPECT_EQ((*seen)[size_t(i)].second, std::this_thread::get_id());
        }
    }

    TEST_F(HostsTest, AJobThatFallsDueDuringATreeOperationRunsRightAfterIt)
    {
        std::vector<std::string> order;
        bool in_operation = false;
        zub::reactive::post_to_main([&] { order.push_back(in_operation ? "job inside" : "job after"); });
        zub::core::with_tree([&](zub::core::NativeTree&) {
            in_operation = true;
            // A main-loop iteration run from inside the operation fires the job's source.
            while (g_main_context_iteration(nullptr, FALSE)) { }
            order.push_back("operation");
            in_operation = false;
        });
        EXPECT_EQ(order, (std::vector<std::string> { "operation", "job after" }));
    }

    TEST_F(HostsTest, ADelayOfZeroRunsOnALaterTurn)
    {
        bool ran = false;
        zub::reactive::post_delayed(0, [&] { ran = true; });
        EXPECT_FALSE(ran);
        EXPECT_TRUE(run_until([&] { return ran; }));
    }

    zub::LocalTask wait_once(std::shared_ptr<int> steps)
    {
        ++*steps;
        zub::core::DelayFuture delay = zub::core::delay_for(0);
        co_await delay;
        ++*steps;
    }

    TEST_F(HostsTest, TasksRunInTheCoresTaskTableAndCancelThroughTheirHandle)
    {
        auto steps = std::make_shared<int>(0);
        zub::reactive::TaskHandle handle = zub::reactive::spawn_local(wait_once(steps));
        uint64_t id = handle.id();
        ASSERT_NE(id, 0u);
        EXPECT_EQ(*steps, 1); // polled once at once
        EXPECT_FALSE(zub::core::task_finished(id));
        EXPECT_TRUE(run_until([&] { return zub::core::task_finished(id); }));
        EXPECT_EQ(*steps, 2);

        auto cancelled = std::make_shared<int>(0);
        zub::reactive::TaskHandle second = zub::reactive::spawn_local(wait_once(cancelled));
        uint64_t second_id = second.id();
        EXPECT_GT(second_id, id);
        second.cancel();
        EXPECT_TRUE(zub::core::task_finished(second_id));
        while (g_main_context_iteration(nullptr, FALSE)) { }
        EXPECT_EQ(*cancelled, 1);
    }

}
}
