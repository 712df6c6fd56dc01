// The reply slots through which the pages' worker threads answer the UI thread's tasks, shown for
// the application's result types (the query page's database replies and a service's text answer):
// a reply stored before the first poll, a waker replaced by every pending poll, a sender dropped
// unsent, and a worker that throws. Every case hands over between real threads.

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <zub/persistence/database_worker.hpp>
#include <zub/reactive/reply_slot.hpp>
#include <zub/testing/parking.hpp>

#include "pages/query/engine.hpp"

namespace vitrello::test {
namespace {

    using zub::ReplySlot;
    using zub::Waker;
    using zub::persistence::DbResult;
    using zub::persistence::ErrorKind;

    // A waker that counts its wakes, from any thread.
    struct CountingWaker {
        std::shared_ptr<std::atomic<int>> count = std::make_shared<std::atomic<int>>(0);
        Waker waker { [count = count] { count->fetch_add(1); } };
        int wakes() const { return count->load(); }
    };

    using Rows = DbResult<std::vector<std::string>>;
    using SpeechAnswer = zub::Result<std::string, std::string>;

    // What a page task makes of its reply: the worker's result, or its own failure when the
    // worker went away without one. Never an empty success.
    template <class T> DbResult<T> page_reply(typename zub::ReplyReceiver<DbResult<T>>::Output output)
    {
        if (!output)
            return zub::persistence::fail(ErrorKind::Closed, std::string(output.error().message()));
        return std::move(output.value());
    }

    TEST(AppReplySlots, AReplyStoredBeforeTheFirstPollIsTakenWithoutAWaker)
    {
        auto slot = ReplySlot<Rows>::create();
        std::thread worker([sender = std::move(slot.sender)]() mutable {
            std::move(sender).complete(Rows(std::vector<std::string> { "Aria", "Bolero" }));
        });
        worker.join();
        auto token = std::make_shared<int>(0);
        Waker holding([token] {});
        auto ready = slot.receiver.poll(holding);
        ASSERT_TRUE(ready);
        ASSERT_TRUE(*ready);
        EXPECT_EQ(ready->value().value(), (std::vector<std::string> { "Aria", "Bolero" }));
        EXPECT_EQ(token.use_count(), 2) << "only the test holds the waker: the slot kept none";
    }

    TEST(AppReplySlots, EveryPendingPollReplacesTheWakerAndTheWorkerWakesTheLast)
    {
        for (int round = 0; round < 50; ++round) {
            auto slot = ReplySlot<SpeechAnswer>::create();
            std::vector<CountingWaker> wakers(3);
            for (CountingWaker& waker : wakers)
                ASSERT_FALSE(slot.receiver.poll(waker.waker));
            std::thread worker([sender = std::move(slot.sender)]() mutable {
                std::move(sender).complete(SpeechAnswer(std::string("spoken")));
            });
            worker.join();
            EXPECT_EQ(wakers[0].wakes() + wakers[1].wakes(), 0) << "replaced wakers are never woken";
            EXPECT_EQ(wakers[2].wakes(), 1);
            auto ready = slot.receiver.poll(wakers[2].waker);
            ASSERT_TRUE(ready && *ready);
            EXPECT_EQ(ready->value().value(), "spoken");
        }
    }

    TEST(AppReplySlots, ASenderDroppedUnsentWakesTheWaiterWhichSeesClosed)
    {
        for (int round = 0; round < 50; ++round) {
            auto slot = ReplySlot<Rows>::create();
            CountingWaker waker;
            ASSERT_FALSE(slot.receiver.poll(waker.waker));
            std::thread worker([sender = std::move(slot.sender)]() mutable {
                // The work is abandoned: the sender goes with the thread's lambda.
                auto gone = std::move(sender);
            });
            worker.join();
            EXPECT_EQ(waker.wakes(), 1) << "the waiter is not left waiting";
            auto closed = slot.receiver.poll(waker.waker);
            ASSERT_TRUE(closed);
            EXPECT_FALSE(*closed) << "no value came";
            DbResult<std::vector<std::string>> reported
                = page_reply<std::vector<std::string>>(std::move(*closed));
            ASSERT_FALSE(reported) << "the task reports a failure";
            EXPECT_EQ(reported.error().kind, ErrorKind::Closed);
            auto again = slot.receiver.poll(waker.waker);
            ASSERT_TRUE(again);
            EXPECT_FALSE(*again) << "a closed slot answers closed at once on every poll";
        }
    }

    TEST(AppReplySlots, AWorkerThatThrowsIsSeenAsClosedAndTheTaskFails)
    {
        auto slot = ReplySlot<Rows>::create();
        CountingWaker waker;
        ASSERT_FALSE(slot.receiver.poll(waker.waker));
        std::thread worker([sender = std::move(slot.sender)]() mutable {
            try {
                auto held = std::move(sender);
                throw std::runtime_error("the worker failed");
            } catch (const std::runtime_error&) {
                // The thread's boundary: the failure ends the work, the sender is gone.
            }
        });
        worker.join();
        EXPECT_EQ(waker.wakes(), 1);
        auto answer = zub::testing::poll_parked([&](const Waker& w) { return slot.receiver.poll(w); });
        ASSERT_FALSE(answer);
        EXPECT_FALSE(page_reply<std::vector<std::string>>(std::move(answer)));
    }

    TEST(AppReplySlots, TheQueryWorkersThrowingJobIsAnsweredWithAnErrorNeverAnEmptySuccess)
    {
        auto opened = pages::query::Engine::open();
        ASSERT_TRUE(opened) << opened.error().display();
        pages::query::Engine engine = std::move(*opened);
        auto throwing = engine.submit<int>([](zub::persistence::WorkerContext&) -> DbResult<int> {
            throw std::runtime_error("a job that throws");
        });
        DbResult<int> answer = page_reply<int>(zub::testing::poll_parked(
            [&](const Waker& w) { return throwing.poll(w); }, std::chrono::seconds(30)));
        ASSERT_FALSE(answer) << "a throwing job never reads as a result";
        EXPECT_FALSE(answer.error().message.empty());
    }

}
}
