#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/task.hpp"
#include <zub/model/runtime.hpp>
#include <zub/model/store.hpp>
#include <zub/model/undo.hpp>
#include <zub/pieces/record_toggle.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/spec/node_props.hpp>
#include <zub/spec/node_updates.hpp>

#include <zub/testing/piece_fixture.hpp>

// The switch over a task's done flag in the model page's store, on the headless tree: a flip is one
// change record and one undo step, a repeated state writes nothing, and a change of the flag from
// elsewhere (an undo) reaches the switch without being written back.
namespace zub::pieces::testing {
namespace {

    using vitrello::Task;
    using zub::core::NativeEvent;
    using zub::model::ChangeRecord;
    using zub::model::Key;
    using zub::model::Store;
    using zub::model::StoreData;
    using zub::model::UndoStack;
    using Lines = std::vector<std::string>;

    // "label before -> after" of every flag change of the thread while it lives.
    class FlagChanges {
    public:
        FlagChanges()
        {
            m_id = zub::model::add_change_listener([lines = m_lines](const ChangeRecord& record) {
                auto text = [](const bool* flag) { return flag ? (*flag ? "on" : "off") : "?"; };
                lines->push_back(std::string(record.label) + " " + text(record.before.get<bool>()) + " -> "
                    + text(record.after.get<bool>()));
            });
        }
        ~FlagChanges() { zub::model::remove_change_listener(m_id); }
        FlagChanges(const FlagChanges&) = delete;
        FlagChanges& operator=(const FlagChanges&) = delete;
        Lines take() { return std::exchange(*m_lines, {}); }

    private:
        std::shared_ptr<Lines> m_lines = std::make_shared<Lines>();
        uint64_t m_id { 0 };
    };

    class RecordToggle : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            history->register_store(tasks);
            toolkit->on_create_props = [this](HeadlessWidget&, const PropsValue& props) {
                if (const auto* created = props.get<zub::spec::ToggleProps>())
                    shown_at_build.push_back(created->on);
            };
        }
        void TearDown() override
        {
            PieceTest::TearDown();
            history.reset();
        }
        void settle() { zub::reactive::drain_effects(); }
        NodeId build(Toggle piece)
        {
            NodeId node = build_piece(boxed(std::move(piece)), root());
            take_updates();
            return node;
        }
        void flip(NodeId node, bool on)
        {
            post(node, NativeEvent::toggled(on));
            settle();
        }
        bool done(uint32_t id) const { return tasks.get(Key(id))->done; }

        std::shared_ptr<UndoStack> history = UndoStack::install(100);
        Store<Task> tasks = Store<Task>::create(
            StoreData<Task>::from_records({ { 1, "Task 1", false }, { 2, "Task 2", true } }));
        std::vector<bool> shown_at_build;
    };

    TEST_F(RecordToggle, StartsFromTheRecordAndAnAbsentRecordIsOffAndTakesNoWrite)
    {
        build(record_toggle(vitrello::task_done(tasks, Key(1))));
        build(record_toggle(vitrello::task_done(tasks, Key(2))));
        FlagChanges changes;
        NodeId absent = build(record_toggle(vitrello::task_done(tasks, Key(42))));
        EXPECT_EQ(shown_at_build, (std::vector<bool> { false, true, false }));
        flip(absent, true);
        EXPECT_EQ(changes.take(), Lines {}) << "no record, no change";
        EXPECT_EQ(history->undo_count(), 0u);
        EXPECT_EQ(take_updates(), Lines {});
    }

    TEST_F(RecordToggle, AFlipIsOneChangeAndOneUndoStepAndARepeatedStateWritesNothing)
    {
        FlagChanges changes;
        NodeId node = build(record_toggle(vitrello::task_done(tasks, Key(1))));
        uint64_t revision = tasks.revision();
        flip(node, false);
        EXPECT_EQ(changes.take(), Lines {}) << "the stored state";
        EXPECT_EQ(tasks.revision(), revision);

        flip(node, true);
        EXPECT_TRUE(done(1));
        EXPECT_EQ(changes.take(), (Lines { "done off -> on" }));
        EXPECT_EQ(history->undo_count(), 1u);
        EXPECT_EQ(take_updates(), (Lines { "toggle on yes" }))
            << "the new state goes to the switch once (which shows it already)";
        flip(node, true);
        EXPECT_EQ(changes.take(), Lines {});
        EXPECT_EQ(history->undo_count(), 1u);
        EXPECT_EQ(take_updates(), Lines {});
        EXPECT_TRUE(done(2)) << "the other task is untouched";
    }

    TEST_F(RecordToggle, AnUndoReachesTheSwitchAndItsReportOfItWritesNothing)
    {
        NodeId node = build(record_toggle(vitrello::task_done(tasks, Key(1))));
        flip(node, true);
        flip(node, false);
        ASSERT_EQ(history->undo_count(), 2u);
        take_updates();
        FlagChanges changes;

        ASSERT_TRUE(history->undo());
        settle();
        EXPECT_TRUE(done(1));
        EXPECT_EQ(take_updates(), (Lines { "toggle on yes" })) << "the undo reaches the switch";
        changes.take();
        flip(node, true); // the switch reporting the state it was given
        EXPECT_EQ(changes.take(), Lines {}) << "no echo into the store";
        EXPECT_EQ(history->undo_count(), 1u);
        EXPECT_EQ(history->redo_count(), 1u) << "the redo is still there";

        ASSERT_TRUE(history->redo());
        settle();
        EXPECT_FALSE(done(1));
        EXPECT_EQ(take_updates(), (Lines { "toggle on no" }));
        tasks.set_field(vitrello::task_done(tasks, Key(1)), false);
        settle();
        EXPECT_EQ(take_updates(), Lines {}) << "an equal write: the switch shows it already";
        tasks.set_field(vitrello::task_done(tasks, Key(2)), false);
        settle();
        EXPECT_EQ(take_updates(), Lines {}) << "another task's flag";
    }

    TEST_F(RecordToggle, FlipsAfterTheScopeEndsAreIgnored)
    {
        FlagChanges changes;
        zub::reactive::ScopeKey page = zub::reactive::Scope::new_child();
        NodeId node = zub::reactive::with_scope(
            page, [&] { return build(record_toggle(vitrello::task_done(tasks, Key(1)))); });
        zub::reactive::Scope::dispose(page);
        flip(node, true);
        EXPECT_FALSE(done(1));
        EXPECT_EQ(changes.take(), Lines {});
        tasks.set_field(vitrello::task_done(tasks, Key(1)), true);
        settle();
        EXPECT_EQ(take_updates(), Lines {}) << "the switch no longer follows the field";
    }

}
}
