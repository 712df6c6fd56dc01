#include <vector>

#include <gtest/gtest.h>

#include "ui_loop.hpp"
#include <zub/core/dispatch.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/signal.hpp>

namespace zub::core {
namespace {

    using testing::on_fresh_thread;

    TEST(Dispatch, UndoWithoutAHandlerRunsNothingAndAnswersFalse)
    {
        on_fresh_thread([] {
            EXPECT_FALSE(deliver_undo(0));
            deliver_edit(2); // no handler: nothing happens
        });
    }

    TEST(Dispatch, AnUndoHandlersWritesAreDrainedOnceAndItMayReplaceItself)
    {
        on_fresh_thread([] {
            auto value = zub::reactive::Signal<int>::create(0);
            int runs = 0;
            zub::reactive::Effect::create_in_phase(
                [&] {
                    value.get();
                    ++runs;
                },
                1);
            std::vector<uint8_t> received;
            set_undo_handler([&](uint8_t redo) {
                received.push_back(redo);
                value.set(1);
                value.set(2);
                set_undo_handler([&](uint8_t redo_again) { received.push_back(uint8_t(10 + redo_again)); });
            });
            EXPECT_TRUE(deliver_undo(1));
            EXPECT_EQ(runs, 2) << "two writes, one drain at the end of the delivery";
            EXPECT_TRUE(deliver_undo(0));
            EXPECT_EQ(received, (std::vector<uint8_t> { 1, 10 }));
            set_undo_handler({});
            EXPECT_FALSE(deliver_undo(0));

            std::vector<uint8_t> edits;
            set_edit_handler([&](uint8_t command) { edits.push_back(command); });
            deliver_edit(3);
            EXPECT_EQ(edits, std::vector<uint8_t> { 3 });
        });
    }

    TEST(Dispatch, DeferToTurnEndWaitsOnlyInsideABatch)
    {
        on_fresh_thread([] {
            int ran = 0;
            EXPECT_TRUE(defer_to_turn_end([&] { ++ran; }));
            EXPECT_EQ(ran, 0) << "outside a batch the caller runs the work itself";
            bool answered = true;
            zub::reactive::batch([&] {
                auto value = zub::reactive::Signal<int>::create(0);
                value.set(1);
                answered = defer_to_turn_end([&] { ++ran; });
                EXPECT_EQ(ran, 0);
            });
            EXPECT_FALSE(answered);
            EXPECT_EQ(ran, 1) << "run once at the end of the batch's drain";
        });
    }

}
}
