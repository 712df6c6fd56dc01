#include <vector>

#include <gtest/gtest.h>

#include "test_support.hpp"
#include "ui_loop.hpp"
#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/menus/menu.hpp>
#include <zub/core/menus/menu_bar.hpp>
#include <zub/core/menus/undo.hpp>
#include <zub/core/runtime/dispatch.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>

namespace zub::core {
namespace {

    using testing::on_fresh_thread;

    TEST(Dispatch, UndoWithoutAHandlerRunsNothingAndAnswersFalse)
    {
        on_fresh_thread([] {
            EXPECT_FALSE(dispatch_undo_command(0));
            dispatch_edit_command(2); // no handler: nothing happens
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
            EXPECT_TRUE(dispatch_undo_command(1));
            EXPECT_EQ(runs, 2) << "two writes, one drain at the end of the delivery";
            EXPECT_TRUE(dispatch_undo_command(0));
            EXPECT_EQ(received, (std::vector<uint8_t> { 1, 10 }));
            set_undo_handler({});
            EXPECT_FALSE(dispatch_undo_command(0));

            std::vector<uint8_t> edits;
            set_edit_handler([&](uint8_t command) { edits.push_back(command); });
            dispatch_edit_command(3);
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

    // A history of named steps whose four readings are signals, as a record model's history
    // publishes them.
    class StepHistory final : public UndoHistory {
    public:
        StepHistory()
            : m_can_undo(zub::reactive::Signal<bool>::create(false))
            , m_can_redo(zub::reactive::Signal<bool>::create(false))
            , m_undo_label(zub::reactive::Signal<std::string>::create(""))
            , m_redo_label(zub::reactive::Signal<std::string>::create(""))
        {
        }
        void push(std::string step)
        {
            m_done.push_back(std::move(step));
            m_undone.clear();
            publish();
        }
        bool undo() override { return move_step(m_done, m_undone); }
        bool redo() override { return move_step(m_undone, m_done); }
        bool can_undo() const override { return m_can_undo.get(); }
        bool can_redo() const override { return m_can_redo.get(); }
        std::string undo_label() const override { return m_undo_label.get(); }
        std::string redo_label() const override { return m_redo_label.get(); }
        std::vector<std::string> done() const { return m_done; }

    private:
        bool move_step(std::vector<std::string>& from, std::vector<std::string>& to)
        {
            if (from.empty())
                return false;
            to.push_back(from.back());
            from.pop_back();
            publish();
            return true;
        }
        void publish()
        {
            m_can_undo.set_if_changed(!m_done.empty());
            m_can_redo.set_if_changed(!m_undone.empty());
            m_undo_label.set_if_changed(m_done.empty() ? "" : m_done.back());
            m_redo_label.set_if_changed(m_undone.empty() ? "" : m_undone.back());
        }
        std::vector<std::string> m_done;
        std::vector<std::string> m_undone;
        zub::reactive::Signal<bool> m_can_undo;
        zub::reactive::Signal<bool> m_can_redo;
        zub::reactive::Signal<std::string> m_undo_label;
        zub::reactive::Signal<std::string> m_redo_label;
    };

    using zub::core::testing::install_headless;

    TEST(UndoHandler, CommandsReachTheHistoryAndTheTreeLearnsEachNewState)
    {
        on_fresh_thread([] {
            HeadlessToolkit& toolkit = install_headless(400, 300);
            auto history = std::make_shared<StepHistory>();
            history->push("Rename");
            install_undo_handler(history);
            ASSERT_EQ(toolkit.undo_states.size(), 1u) << "reported at once";
            EXPECT_EQ(toolkit.undo_states[0], (UndoState { "Rename", "", true, false }));

            history->push("Delete");
            zub::reactive::drain_effects();
            EXPECT_TRUE(dispatch_undo_command(0));
            EXPECT_EQ(history->done(), std::vector<std::string> { "Rename" });
            EXPECT_TRUE(dispatch_undo_command(1));
            EXPECT_EQ(history->done(), (std::vector<std::string> { "Rename", "Delete" }));

            const std::vector<UndoState> expected {
                { "Rename", "", true, false },
                { "Delete", "", true, false },
                { "Rename", "Delete", true, true },
                { "Delete", "", true, false },
            };
            EXPECT_EQ(toolkit.undo_states, expected)
                << "one report per change, the labels as the history shows them";

            EXPECT_TRUE(dispatch_undo_command(0));
            EXPECT_TRUE(dispatch_undo_command(0));
            EXPECT_TRUE(dispatch_undo_command(0))
                << "a handler is installed, even when nothing is left to undo";
            EXPECT_EQ(toolkit.undo_states.back(), (UndoState { "", "Rename", false, true }));
            size_t reports = toolkit.undo_states.size();
            dispatch_undo_command(0);
            EXPECT_EQ(toolkit.undo_states.size(), reports) << "an unchanged state is not reported again";
        });
    }

    TEST(UndoHandler, ALaterHistoryReplacesTheEarlierAndTheMenuIdsFollowIt)
    {
        on_fresh_thread([] {
            install_headless(400, 300);
            auto first = std::make_shared<StepHistory>();
            auto second = std::make_shared<StepHistory>();
            first->push("a");
            second->push("b");
            uint64_t undo = undo_action_id(0);
            EXPECT_EQ(undo_action_id(0), undo);
            EXPECT_NE(undo_action_id(1), undo);
            install_undo_handler(first);
            install_undo_handler(second);
            dispatch_menu_action(undo);
            EXPECT_EQ(first->done(), std::vector<std::string> { "a" }) << "no longer the target";
            EXPECT_TRUE(second->done().empty());
            dispatch_menu_action(undo_action_id(1));
            EXPECT_EQ(second->done(), std::vector<std::string> { "b" });
        });
    }

    TEST(UndoHandler, WithoutATreeTheHistoryStillWorksAndNothingIsReported)
    {
        on_fresh_thread([] {
            auto history = std::make_shared<StepHistory>();
            history->push("x");
            install_undo_handler(history);
            EXPECT_TRUE(dispatch_undo_command(0));
            EXPECT_TRUE(history->done().empty());
        });
    }

}
}
