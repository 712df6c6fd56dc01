#include <zub/reactive/reply_slot.hpp>

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <zub/reactive/host.hpp>
#include <zub/reactive/task.hpp>
#include <zub/testing/task_executor.hpp>

#include "test_host.hpp"
#include "thread_test_support.hpp"

namespace {
using zub::testing::run_posted_until;
using zub::testing::TestHost;

using zub::ReplyDropped;
using zub::ReplySlot;
using zub::testing::CountingWaker;
using zub::testing::Driver;
using zub::testing::DriverTask;

enum class Producer { Completes, Drops };
enum class Timing { BeforeFirstPoll, AfterFirstPoll };

struct HandBackCase {
    const char* name;
    Producer producer;
    Timing timing;
};

class ReplySlotHandBack : public ::testing::TestWithParam<HandBackCase> { };

// The producer runs on another thread, before or after the task's first poll; the task is woken
// exactly once when it had to wait, never when it did not, and then sees the value or the drop.
TEST_P(ReplySlotHandBack, DeliversOnceAndWakesOnlyAWaitingTask)
{
    const HandBackCase& c = GetParam();
    auto slot = ReplySlot<int>::create();
    CountingWaker waker;
    auto produce = [&, sender = std::move(slot.sender)]() mutable {
        if (c.producer == Producer::Completes) {
            std::move(sender).complete(7);
        } else {
            auto dropped = std::move(sender);
        }
    };

    std::optional<zub::ReplyReceiver<int>::Output> first;
    if (c.timing == Timing::BeforeFirstPoll) {
        std::thread(std::move(produce)).join();
        first = slot.receiver.poll(waker.waker);
        ASSERT_TRUE(first.has_value());
        EXPECT_EQ(waker.wakes(), 0);
    } else {
        first = slot.receiver.poll(waker.waker);
        ASSERT_FALSE(first.has_value());
        std::thread(std::move(produce)).join();
        EXPECT_EQ(waker.wakes(), 1);
        first = slot.receiver.poll(waker.waker);
        ASSERT_TRUE(first.has_value());
    }
    if (c.producer == Producer::Completes) {
        ASSERT_TRUE(first->is_ok());
        EXPECT_EQ(first->value(), 7);
    } else {
        ASSERT_TRUE(first->is_err());
        EXPECT_EQ(first->error(), ReplyDropped {});
    }
    EXPECT_EQ(waker.wakes(), c.timing == Timing::AfterFirstPoll ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplySlotHandBack,
    ::testing::Values(HandBackCase { "complete_before_poll", Producer::Completes, Timing::BeforeFirstPoll },
        HandBackCase { "complete_after_poll", Producer::Completes, Timing::AfterFirstPoll },
        HandBackCase { "drop_before_poll", Producer::Drops, Timing::BeforeFirstPoll },
        HandBackCase { "drop_after_poll", Producer::Drops, Timing::AfterFirstPoll }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplySlot, DroppedTextIsTheUsersMessage)
{
    EXPECT_EQ(ReplyDropped {}.message(), "the completion was dropped before it delivered");
}

// Completion races with the first poll: whichever wins, the value arrives once and a waiting task
// is woken exactly once.
TEST(ReplySlot, CompletionRacingThePollWakesAtMostOnce)
{
    for (int round = 0; round < 200; ++round) {
        auto slot = ReplySlot<int>::create();
        CountingWaker waker;
        std::thread producer(
            [sender = std::move(slot.sender), round]() mutable { std::move(sender).complete(round); });
        auto first = slot.receiver.poll(waker.waker);
        bool waited = !first.has_value();
        if (waited) {
            ASSERT_TRUE(zub::testing::eventually([&] { return waker.wakes() == 1; })) << "round " << round;
        }
        producer.join();
        auto ready = waited ? slot.receiver.poll(waker.waker) : std::move(first);
        ASSERT_TRUE(ready.has_value()) << "round " << round;
        EXPECT_EQ(ready->value(), round);
        EXPECT_EQ(waker.wakes(), waited ? 1 : 0) << "round " << round;
    }
}

TEST(ReplySlot, ReadyPollStoresNoWakerAndLaterPollsReplaceTheStoredOne)
{
    auto token = std::make_shared<int>(0);
    auto slot = ReplySlot<int>::create();
    std::move(slot.sender).complete(1);
    {
        zub::Waker holding([token] {});
        ASSERT_TRUE(slot.receiver.poll(holding).has_value());
    }
    EXPECT_EQ(token.use_count(), 1) << "a ready poll kept the waker";

    auto pending = ReplySlot<int>::create();
    CountingWaker latest;
    int earlier_wakes = 0;
    {
        zub::Waker earlier([token, &earlier_wakes] { ++earlier_wakes; });
        ASSERT_FALSE(pending.receiver.poll(earlier).has_value());
    }
    EXPECT_EQ(token.use_count(), 2) << "a pending poll must keep its waker";
    ASSERT_FALSE(pending.receiver.poll(latest.waker).has_value());
    EXPECT_EQ(token.use_count(), 1) << "the replaced waker was not released";
    ReplySlot<int>::complete(std::move(pending.sender), 2);
    EXPECT_EQ(earlier_wakes, 0);
    EXPECT_EQ(latest.wakes(), 1);
    EXPECT_EQ(pending.receiver.poll(latest.waker)->value(), 2);
}

// An answered receiver gives its value on the first poll and keeps no waker.
TEST(ReplySlot, AnAnsweredReceiverIsReadyAtOnce)
{
    auto token = std::make_shared<int>(0);
    zub::ReplyReceiver<std::string> receiver = ReplySlot<std::string>::answered("at once");
    {
        zub::Waker holding([token] {});
        auto first = receiver.poll(holding);
        ASSERT_TRUE(first.has_value());
        ASSERT_TRUE(first->is_ok());
        EXPECT_EQ(first->value(), "at once");
    }
    EXPECT_EQ(token.use_count(), 1) << "a ready poll kept the waker";
}

TEST(ReplySlot, ValueForAGoneReceiverIsReleasedWithTheSender)
{
    auto token = std::make_shared<int>(0);
    auto slot = ReplySlot<std::shared_ptr<int>>::create();
    {
        auto gone = std::move(slot.receiver);
    }
    std::move(slot.sender).complete(token);
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_FALSE(slot.sender);
}

TEST(ReplySlot, TakenValueLeavesTheSlotAndMoveOnlyValuesTravel)
{
    auto slot = ReplySlot<std::unique_ptr<int>>::create();
    std::thread([sender = std::move(slot.sender)]() mutable {
        std::move(sender).complete(std::make_unique<int>(5));
    }).join();
    CountingWaker waker;
    auto ready = slot.receiver.poll(waker.waker);
    ASSERT_TRUE(ready && ready->is_ok());
    EXPECT_EQ(*ready->value(), 5);
    // The value was taken; the closed slot now reports the producer as gone.
    auto again = slot.receiver.poll(waker.waker);
    ASSERT_TRUE(again && again->is_err());
}

DriverTask await_reply(zub::ReplyReceiver<std::string> receiver, std::string& out)
{
    auto result = co_await receiver;
    out = result.is_ok() ? result.value() : std::string(result.error().message());
}

struct AwaitCase {
    const char* name;
    bool completes;
    const char* expected;
};

class ReplySlotAwait : public ::testing::TestWithParam<AwaitCase> { };

TEST_P(ReplySlotAwait, TaskResumesOnceTheProducerIsDone)
{
    const AwaitCase& c = GetParam();
    auto slot = ReplySlot<std::string>::create();
    std::string out;
    DriverTask task = await_reply(std::move(slot.receiver), out);
    Driver driver;
    ASSERT_FALSE(driver.poll(task)) << "nothing was produced yet";
    std::thread producer([sender = std::move(slot.sender), completes = c.completes]() mutable {
        if (completes)
            std::move(sender).complete("from the worker");
    });
    ASSERT_TRUE(driver.run(task));
    producer.join();
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(driver.wakes(), 1);
    EXPECT_EQ(driver.polls(), 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplySlotAwait,
    ::testing::Values(AwaitCase { "completed", true, "from the worker" },
        AwaitCase { "dropped", false, "the completion was dropped before it delivered" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplySlot, AwaitingOutsideAPollPanicsInsteadOfHangingForever)
{
    auto slot = ReplySlot<std::string>::create();
    std::string out;
    DriverTask task = await_reply(std::move(slot.receiver), out);
    task.handle().resume(); // no PollScope: nothing could ever wake this task
    ASSERT_TRUE(task.handle().done());
    ASSERT_TRUE(task.handle().promise().error);
    EXPECT_EQ(zub::panic_message(task.handle().promise().error),
        "zub-reactive: a reply was awaited outside a task poll (no waker to wake)");
}

zub::Task<std::string> reply_text(zub::ReplyReceiver<std::string> receiver)
{
    auto result = co_await receiver; // the innermost coroutine of the task parks here
    co_return result.is_ok() ? result.value() : std::string(result.error().message());
}

class ReplySlotSpawned : public ::testing::TestWithParam<AwaitCase> { };

TEST_P(ReplySlotSpawned, SpawnedTaskIsResumedByTheReplyFromAWorker)
{
    TestHost host;
    const AwaitCase& c = GetParam();
    auto slot = ReplySlot<std::string>::create();
    std::string out;
    bool finished = false;
    size_t before = zub::testing::task_count();
    zub::reactive::TaskHandle handle = zub::reactive::spawn_local(
        [](zub::ReplyReceiver<std::string> receiver, std::string& out, bool& finished) -> zub::LocalTask {
            out = co_await reply_text(std::move(receiver));
            finished = true;
        }(std::move(slot.receiver), out, finished));
    EXPECT_FALSE(finished) << "the task parks at its first poll";
    EXPECT_EQ(zub::testing::task_count(), before + 1);
    std::thread worker([sender = std::move(slot.sender), completes = c.completes]() mutable {
        if (completes)
            std::move(sender).complete("from the worker");
    });
    worker.join();
    ASSERT_TRUE(run_posted_until([&] { return finished; }));
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(zub::testing::task_count(), before);
    handle.cancel(); // finished: nothing happens
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplySlotSpawned,
    ::testing::Values(AwaitCase { "completed", true, "from the worker" },
        AwaitCase { "dropped", false, "the completion was dropped before it delivered" }),
    [](const auto& info) { return std::string(info.param.name); });

}
