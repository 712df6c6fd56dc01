// The hand-over of steps to the UI thread: time-outs, retries, abandoned attempts and the
// sequence number all attempts of one call share.

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <zub/script/bridge.hpp>

#include "bridge_runner.hpp"
#include "ui_thread_fixture.hpp"

namespace zub::script::test {
namespace {

    using zub::testing::run_until;

    Step tap_step(const char* id)
    {
        auto step = decode_step(std::string(R"({"op":"tap","id":")") + id + "\"}");
        return step.value();
    }

    // A call of the bridge on a thread of its own, as the agent makes it.
    struct BridgeCall {
        std::atomic<bool> done { false };
        Reply reply;
        std::thread thread;
        BridgeCall(Step step, agent::BridgeTiming timing)
        {
            thread = std::thread([this, step = std::move(step), timing] {
                reply = agent::run_on_main_thread(step, timing);
                done = true;
            });
        }
        ~BridgeCall() { thread.join(); }
    };

    class BridgeTest : public UiThreadTest {
    protected:
        void TearDown() override
        {
            agent::set_step_runner(nullptr);
            UiThreadTest::TearDown();
        }
    };

    TEST_F(BridgeTest, AStepRunsOnTheUiThreadAndItsReplyComesBack)
    {
        std::shared_ptr<EventRecord> record;
        element("ok_button", { 0, 0, 80, 30 }, &record);
        std::thread::id ui = std::this_thread::get_id();
        BridgeCall call(tap_step("ok_button"), { 5, 30 });
        ASSERT_TRUE(run_until([&] { return call.done.load(); }));
        EXPECT_TRUE(call.reply.ok) << call.reply.error.value_or("");
        EXPECT_EQ(record->count(zub::core::EventKind::Tap), 1u);
        EXPECT_EQ(std::this_thread::get_id(), ui);
    }

    TEST_F(BridgeTest, AUiThreadThatDoesNotAnswerGivesTheStalledReplyAndTheLateJobDoesNothing)
    {
        std::shared_ptr<EventRecord> record;
        element("slow_button", { 0, 0, 80, 30 }, &record);
        auto start = std::chrono::steady_clock::now();
        BridgeCall call(tap_step("slow_button"), { 0.2, 0.4 });
        // The UI thread is busy: it turns no main loop until the bridge gave up.
        while (!call.done)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(390));
        EXPECT_FALSE(call.reply.ok);
        EXPECT_FALSE(call.reply.retryable);
        EXPECT_TRUE(call.reply.main_thread_stalled);
        EXPECT_EQ(call.reply.error->substr(0, 35), "main thread did not respond within ");
        zub::testing::run_pending();
        EXPECT_EQ(record->events.size(), 0u) << "the abandoned job ran the step";
    }

    std::mutex g_seen_mutex;
    std::vector<uint32_t> g_seen;
    Reply fail_twice(Step, uint32_t sequence)
    {
        std::lock_guard lock(g_seen_mutex);
        g_seen.push_back(sequence);
        if (g_seen.size() <= 2) {
            Reply reply = Reply::failure("not yet");
            reply.retryable = true;
            reply.quick_retry = g_seen.size() == 2;
            return reply;
        }
        return Reply::success();
    }
    Reply fail_for_good(Step, uint32_t sequence)
    {
        std::lock_guard lock(g_seen_mutex);
        g_seen.push_back(sequence);
        return Reply::failure("never");
    }

    TEST_F(BridgeTest, RetryableFailuresArePostedAgainWithTheSameSequenceNumber)
    {
        g_seen.clear();
        agent::set_step_runner(fail_twice);
        {
            BridgeCall call(tap_step("any"), { 5, 30 });
            ASSERT_TRUE(run_until([&] { return call.done.load(); }));
            EXPECT_TRUE(call.reply.ok);
        }
        ASSERT_EQ(g_seen.size(), 3u);
        EXPECT_EQ(g_seen[0], g_seen[1]);
        EXPECT_EQ(g_seen[1], g_seen[2]);
        // The next call takes the next number, and a failure that is not retryable is final.
        agent::set_step_runner(fail_for_good);
        BridgeCall call(tap_step("any"), { 5, 30 });
        ASSERT_TRUE(run_until([&] { return call.done.load(); }));
        EXPECT_EQ(call.reply.error, "never");
        ASSERT_EQ(g_seen.size(), 4u);
        EXPECT_EQ(g_seen[3], g_seen[0] + 1);
    }

    TEST_F(BridgeTest, ARetryableFailureIsAnsweredOnceTheBudgetIsSpent)
    {
        auto start = std::chrono::steady_clock::now();
        BridgeCall call(tap_step("nowhere"), { 0.3, 30 });
        ASSERT_TRUE(run_until([&] { return call.done.load(); }));
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
        EXPECT_EQ(call.reply.error, "no element \"nowhere\"");
        EXPECT_TRUE(call.reply.retryable);
        EXPECT_FALSE(call.reply.main_thread_stalled);
    }

    TEST_F(BridgeTest, WithoutATreeTheAppIsStillStarting)
    {
        zub::core::install_tree(nullptr);
        BridgeCall call(tap_step("x"), { 0.2, 30 });
        ASSERT_TRUE(run_until([&] { return call.done.load(); }));
        EXPECT_EQ(call.reply.error, "the app is still starting");
        EXPECT_TRUE(call.reply.retryable);
        zub::core::install_tree(zub::core::make_headless_tree(400, 300));
    }

}
}
