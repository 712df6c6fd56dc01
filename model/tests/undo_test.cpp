#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/task.hpp"
#include "model/track.hpp"
#include "model_test_support.hpp"
#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/runtime/dispatch.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/model/store.hpp>
#include <zub/model/undo.hpp>
#include <zub/model/undo_commands.hpp>

namespace zub::model {
namespace {

    using testing::ChangeLog;
    using testing::on_fresh_thread;
    using testing::panic_text;
    using testing::Reader;
    using vitrello::Task;
    using vitrello::Track;

    void finish_turn() { reactive::drain_effects(); }

    Store<Task> tasks_with(uint32_t count)
    {
        std::vector<Task> tasks;
        for (uint32_t id = 1; id <= count; ++id)
            tasks.push_back(Task { id, "Task " + std::to_string(id), false });
        return Store<Task>::create(StoreData<Task>::from_records(tasks));
    }

    std::vector<uint32_t> ids(const Store<Task>& store)
    {
        std::vector<uint32_t> out;
        for (Key key : store.keys())
            out.push_back(uint32_t(key.word()));
        return out;
    }

    struct Shown {
        bool can_undo;
        std::string undo_label;
        bool can_redo;
        std::string redo_label;
        friend bool operator==(const Shown&, const Shown&) = default;
        friend std::ostream& operator<<(std::ostream& out, const Shown& s)
        {
            return out << "{" << s.can_undo << " '" << s.undo_label << "' " << s.can_redo << " '"
                       << s.redo_label << "'}";
        }
    };

    Shown shown(const UndoStack& history)
    {
        return Shown { history.can_undo().get_untracked(), history.undo_label().get_untracked(),
            history.can_redo().get_untracked(), history.redo_label().get_untracked() };
    }

    // A history with the tasks store registered, the way the model page sets it up.
    struct Page {
        std::shared_ptr<UndoStack> history;
        Store<Task> tasks;
        explicit Page(uint64_t capacity, uint32_t count = 3)
            : history(UndoStack::install(capacity))
            , tasks(tasks_with(count))
        {
            history->register_store(tasks);
        }
        void set_title(uint32_t id, std::string title) const
        {
            tasks.set_field(vitrello::task_title(tasks, Key(id)), std::move(title));
        }
        void set_done(uint32_t id, bool done) const
        {
            tasks.set_field(vitrello::task_done(tasks, Key(id)), done);
        }
        std::string title(uint32_t id) const { return tasks.get(Key(id))->title; }
    };

    TEST(UndoLabels, AreHumanised)
    {
        struct Case {
            const char* label;
            const char* shown;
        };
        const Case cases[] = { { "add", "Add" }, { "title", "Title" }, { "edit", "Edit" },
            { "move-up", "Move up" }, { "rename_all-now", "Rename all now" }, { "", "" },
            { "Éclair", "Éclair" }, { "9 lives", "9 lives" }, { "_x", " x" } };
        for (const Case& c : cases)
            EXPECT_EQ(humanize_label(c.label), c.shown) << c.label;
    }

    TEST(Undo, ACapacityOfZeroKeepsOneEntryAndTwoKeepTwoTurns)
    {
        on_fresh_thread([] {
            struct Case {
                uint64_t capacity;
                size_t kept;
            };
            for (Case c : { Case { 0, 1 }, Case { 1, 1 }, Case { 2, 2 }, Case { 5, 3 } }) {
                SCOPED_TRACE(c.capacity);
                Page page(c.capacity);
                for (uint32_t id = 1; id <= 3; ++id) {
                    page.set_title(id, "turn " + std::to_string(id));
                    finish_turn();
                }
                EXPECT_EQ(page.history->capacity(), std::max<uint64_t>(c.capacity, 1));
                EXPECT_EQ(page.history->undo_count(), c.kept);
                size_t undone = 0;
                while (page.history->undo())
                    ++undone;
                EXPECT_EQ(undone, c.kept);
                for (uint32_t id = 1; id <= 3; ++id)
                    EXPECT_EQ(page.title(id),
                        id + c.kept > 3 ? "Task " + std::to_string(id) : "turn " + std::to_string(id))
                        << "only the last " << c.kept << " turns come back";
            }
        });
    }

    TEST(Undo, TwoWritesInOneTurnAreOneEntryNamedByTheFirst)
    {
        on_fresh_thread([] {
            Page page(10);
            page.set_done(1, true);
            page.set_title(2, "renamed");
            finish_turn();
            EXPECT_EQ(page.history->undo_count(), 1u);
            EXPECT_EQ(shown(*page.history), (Shown { true, "Done", false, "" }));
            EXPECT_TRUE(page.history->undo());
            EXPECT_FALSE(page.tasks.get(Key(1))->done);
            EXPECT_EQ(page.title(2), "Task 2");
            EXPECT_EQ(shown(*page.history), (Shown { false, "", true, "Done" }));
            EXPECT_TRUE(page.history->redo());
            EXPECT_TRUE(page.tasks.get(Key(1))->done);
            EXPECT_EQ(page.title(2), "renamed");
            EXPECT_EQ(shown(*page.history), (Shown { true, "Done", false, "" }));
        });
    }

    TEST(Undo, AnEditOfThisTurnIsUndoneBeforeTheTurnEnds)
    {
        on_fresh_thread([] {
            Page page(10);
            page.set_title(1, "first");
            finish_turn();
            page.set_title(1, "second");
            EXPECT_TRUE(page.history->undo()) << "the pending change becomes the newest entry first";
            EXPECT_EQ(page.title(1), "first");
            EXPECT_EQ(page.history->undo_count(), 1u);
            EXPECT_EQ(page.history->redo_count(), 1u);
        });
    }

    TEST(Undo, ANewEditEmptiesTheRedoStack)
    {
        on_fresh_thread([] {
            Page page(10);
            page.set_title(1, "a");
            finish_turn();
            page.history->undo();
            EXPECT_TRUE(page.history->can_redo().get_untracked());
            page.set_title(2, "b");
            finish_turn();
            EXPECT_FALSE(page.history->can_redo().get_untracked());
            EXPECT_FALSE(page.history->redo());
            EXPECT_EQ(page.title(1), "Task 1");
        });
    }

    TEST(Undo, RedoDoesNotPushTheChangesOfItsTurnFirst)
    {
        on_fresh_thread([] {
            Page page(10);
            page.set_title(1, "a");
            finish_turn();
            page.set_title(2, "b");
            finish_turn();
            page.history->undo();
            page.history->undo();
            EXPECT_EQ(page.history->redo_count(), 2u);
            page.set_title(3, "c"); // pending, not yet an entry
            EXPECT_TRUE(page.history->redo());
            EXPECT_EQ(page.title(1), "a");
            EXPECT_EQ(page.history->redo_count(), 1u);
            finish_turn(); // pushes the pending change, which empties what is left to redo
            EXPECT_EQ(page.history->redo_count(), 0u);
            EXPECT_EQ(page.history->undo_count(), 2u);
            EXPECT_EQ(shown(*page.history), (Shown { true, "Title", false, "" }));
        });
    }

    TEST(Undo, AGroupIsOneEntryAcrossTurnsAndRefusesUndoWhileOpen)
    {
        on_fresh_thread([] {
            Page page(10);
            page.set_done(3, true);
            auto group = page.history->begin("edit");
            page.set_title(1, "one");
            finish_turn();
            page.set_title(2, "two");
            finish_turn();
            EXPECT_FALSE(page.history->undo()) << "a group is open";
            EXPECT_FALSE(page.history->redo());
            EXPECT_EQ(page.title(1), "one");
            group->end();
            group.reset();
            EXPECT_EQ(page.history->undo_count(), 2u) << "what came before the group is its own entry";
            EXPECT_EQ(shown(*page.history), (Shown { true, "Edit", false, "" }));
            EXPECT_TRUE(page.history->undo());
            EXPECT_EQ(page.title(1), "Task 1");
            EXPECT_EQ(page.title(2), "Task 2");
            EXPECT_TRUE(page.tasks.get(Key(3))->done);
            EXPECT_EQ(shown(*page.history), (Shown { true, "Done", true, "Edit" }));

            // Nested groups end with the outermost, under its label.
            auto outer = page.history->begin("edit");
            auto inner = page.history->begin("rename");
            page.set_title(1, "x");
            inner->end();
            finish_turn();
            EXPECT_EQ(page.history->group_depth(), 1u);
            page.set_title(2, "y");
            outer->end();
            EXPECT_EQ(page.history->undo_count(), 2u);
            EXPECT_EQ(page.history->undo_label().get_untracked(), "Edit");
        });
    }

    TEST(Undo, ARemovedRecordComesBackAtItsPlaceOrAtTheEnd)
    {
        on_fresh_thread([] {
            Page page(10, 5);
            vitrello::remove_task(page.tasks, Key(3)); // index 2 of five
            finish_turn();
            EXPECT_EQ(shown(*page.history), (Shown { true, "Remove", false, "" }));
            page.history->undo();
            EXPECT_EQ(ids(page.tasks), (std::vector<uint32_t> { 1, 2, 3, 4, 5 }));
            EXPECT_EQ(page.tasks.read([](const StoreData<Task>& data) { return data.find(Key(4)); }), 3u);

            page.history->redo();
            EXPECT_EQ(ids(page.tasks), (std::vector<uint32_t> { 1, 2, 4, 5 }));
            // Outside the history's view (no handlers of this store), two records go.
            std::vector<Key> gone { Key(4), Key(5) };
            page.tasks.remove_keys(gone);
            page.history->undo();
            EXPECT_EQ(ids(page.tasks), (std::vector<uint32_t> { 1, 2, 3 })) << "index 2 of two: appended";
        });
    }

    TEST(Undo, AnAddIsUndoneAndRedoneAtItsIndex)
    {
        on_fresh_thread([] {
            Page page(10, 3);
            Reader record_reader([&] { track_path_read(PathAddress { page.tasks.node(), 4 }); });
            Reader list_reader([&] { track_path_read(PathAddress { page.tasks.node(), ~uint64_t(0) }); });
            vitrello::add_task(page.tasks);
            finish_turn();
            EXPECT_EQ(page.history->undo_label().get_untracked(), "Add");
            page.history->undo();
            EXPECT_EQ(ids(page.tasks), (std::vector<uint32_t> { 1, 2, 3 }));
            EXPECT_EQ(record_reader.runs(), 3) << "the add and its undo both reach the record path";
            EXPECT_EQ(list_reader.runs(), 3);
            EXPECT_TRUE(page.history->redo());
            EXPECT_EQ(ids(page.tasks), (std::vector<uint32_t> { 1, 2, 3, 4 }));
            EXPECT_EQ(page.title(4), "Task 4");
        });
    }

    TEST(Undo, RedoOfAnAddPutsTheRecordBackAtTheRecordedIndex)
    {
        on_fresh_thread([] {
            Page page(10, 3);
            page.tasks.transact("add", ChangeKind::Created, Key(9), [](StoreData<Task>& data) {
                data.records.insert(data.records.begin() + 1, Task { 9, "middle", false });
                data.index_rebuild = true;
            });
            finish_turn();
            page.history->undo();
            EXPECT_EQ(ids(page.tasks), (std::vector<uint32_t> { 1, 2, 3 }));
            page.history->redo();
            EXPECT_EQ(ids(page.tasks), (std::vector<uint32_t> { 1, 9, 2, 3 }));
            EXPECT_EQ(page.title(9), "middle");
        });
    }

    TEST(Undo, AMoveIsUndoneWhateverNowHoldsItsFormerIndex)
    {
        on_fresh_thread([] {
            Page page(10, 5);
            EXPECT_TRUE(page.tasks.move_record(Key(1), 3));
            finish_turn();
            EXPECT_EQ(ids(page.tasks), (std::vector<uint32_t> { 2, 3, 4, 1, 5 }));
            EXPECT_EQ(page.history->undo_label().get_untracked(), "Move");
            page.history->undo();
            EXPECT_EQ(ids(page.tasks), (std::vector<uint32_t> { 1, 2, 3, 4, 5 }));
            page.history->redo();
            EXPECT_EQ(ids(page.tasks), (std::vector<uint32_t> { 2, 3, 4, 1, 5 }));
            // Task 1 now sits at index 2 behind another record; the undo still brings it to index 0.
            std::vector<Key> gone { Key(2) };
            page.tasks.remove_keys(gone);
            page.history->undo();
            EXPECT_EQ(ids(page.tasks), (std::vector<uint32_t> { 1, 3, 4, 5 }));
        });
    }

    TEST(ReplayHandlers, RefuseWhatTheyCannotApply)
    {
        on_fresh_thread([] {
            Store<Task> tasks = tasks_with(5);
            Store<Track> tracks
                = Store<Track>::create(StoreData<Track>::from_records({ { 1, "t", 3, false, 1.5, 2.5 } }));
            ChangeLog log;
            struct Case {
                const char* name;
                bool applied;
            };
            std::vector<std::pair<Case, bool>> results {
                { { "move to one past the last", false }, tasks.move_record(Key(1), 5) },
                { { "move to the same place", false }, tasks.move_record(Key(2), 1) },
                { { "move an absent record", false }, tasks.move_record(Key(8), 0) },
                { { "move 1 to 3", true }, tasks.move_record(Key(2), 3) },
                { { "starred given an int", false },
                    tracks.apply_field(Key(1), "starred", SharedValue::of<int>(1)) },
                { { "plays given an int32", false },
                    tracks.apply_field(Key(1), "plays", SharedValue::of<int32_t>(4)) },
                { { "plays given an int64", true },
                    tracks.apply_field(Key(1), "plays", SharedValue::of<int64_t>(4)) },
                { { "an unknown field", false },
                    tracks.apply_field(Key(1), "Title", SharedValue::of<std::string>("x")) },
                { { "an absent track", false },
                    tracks.apply_field(Key(7), "title", SharedValue::of<std::string>("x")) },
                { { "restore a track into tasks", false },
                    tasks.restore_at(Key(1), SharedValue::of<Track>({}), 0) },
                { { "remove an absent task", true }, tasks.remove_record(Key(99)) },
            };
            for (const auto& [c, got] : results)
                EXPECT_EQ(got, c.applied) << c.name;
            EXPECT_EQ(ids(tasks), (std::vector<uint32_t> { 1, 3, 4, 2, 5 })) << "[a, b, c, d, e] 1 → 3";
            EXPECT_EQ(tracks.get(Key(1)), (Track { 1, "t", 4, false, 1.5, 2.5 }));
            // One move (two records), one field (one record), one removal of nothing (two records).
            ASSERT_EQ(log.size(), 5u);
            EXPECT_EQ(log[2].label, "plays");
            EXPECT_FALSE(log[2].before.has_value()) << "a replayed field change carries no values";
        });
    }

    TEST(Undo, UndoingAFlagWritesTheOldValueWithoutRecordingTheReplay)
    {
        on_fresh_thread([] {
            Page page(10);
            page.set_done(2, true);
            finish_turn();
            ChangeLog log;
            page.history->undo();
            EXPECT_FALSE(page.tasks.get(Key(2))->done);
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0].label, "done");
            EXPECT_EQ(log[0].transaction_label, "undo");
            EXPECT_FALSE(log[0].before.has_value() || log[0].after.has_value());
            EXPECT_EQ(current_transaction_label(), std::nullopt);
            EXPECT_EQ(page.history->undo_count(), 0u);
        });
    }

    TEST(Undo, NothingMadeUnderATransactionLabelBecomesAnEntry)
    {
        on_fresh_thread([] {
            for (StaticText label : { "undo", "redo", "worker-read", "database" }) {
                SCOPED_TRACE(label);
                Page page(10);
                with_transaction_label(label, [&] {
                    vitrello::add_task(page.tasks);
                    page.set_title(1, "under a label");
                    page.tasks.move_record(Key(1), 2);
                });
                finish_turn();
                EXPECT_EQ(page.history->undo_count(), 0u);
                EXPECT_FALSE(page.history->can_undo().get_untracked());
            }
        });
    }

    TEST(Undo, EffectsRunAfterAReplayAreNotRecordedEither)
    {
        on_fresh_thread([] {
            Page page(10);
            auto title = vitrello::task_title(page.tasks, Key(1));
            // Mirrors task 1's title into task 2 whenever it changes.
            Reader mirror([&] {
                std::string text = page.tasks.read_field_tracked(title);
                reactive::untrack([&] {
                    if (page.title(2) != text)
                        page.set_title(2, text);
                });
            });
            finish_turn();
            page.history->undo(); // the mirror's own first write
            page.set_title(1, "changed");
            finish_turn();
            EXPECT_EQ(page.title(2), "changed");
            size_t entries = page.history->undo_count();
            page.history->undo();
            EXPECT_EQ(page.title(1), "Task 1");
            EXPECT_EQ(page.title(2), "Task 1") << "the mirror ran at the end of the replay's batch";
            EXPECT_EQ(page.history->undo_count(), entries - 1) << "its write there was not recorded";
        });
    }

    TEST(Undo, AReplacementOfTheWholeStoreEmptiesTheHistory)
    {
        on_fresh_thread([] {
            Page page(10);
            page.set_title(1, "a");
            finish_turn();
            page.history->undo();
            page.set_title(1, "b");
            page.tasks.replace_all("seed", [] { return std::vector<Task> { Task { 1, "seeded", false } }; });
            EXPECT_EQ(page.history->undo_count(), 0u);
            EXPECT_EQ(page.history->redo_count(), 0u);
            finish_turn();
            EXPECT_EQ(page.history->undo_count(), 0u) << "the pending change went too";
            EXPECT_EQ(shown(*page.history), (Shown { false, "", false, "" }));

            Store<Task> elsewhere = tasks_with(1);
            elsewhere.set_field(vitrello::task_title(elsewhere, Key(1)), std::string("not registered"));
            finish_turn();
            EXPECT_EQ(page.history->undo_count(), 0u) << "a store without handlers is not recorded";
        });
    }

    TEST(Undo, RestoringASnapshotBringsBackEntriesAndSignals)
    {
        on_fresh_thread([] {
            Page page(10);
            page.set_title(1, "a");
            finish_turn();
            page.set_title(2, "b");
            finish_turn();
            page.history->undo();
            Shown before = shown(*page.history);
            UndoSnapshot snapshot = page.history->snapshot();

            auto group = page.history->begin("edit");
            page.set_done(1, true);
            group->end();
            EXPECT_EQ(shown(*page.history), (Shown { true, "Edit", false, "" }));

            page.history->restore(snapshot);
            EXPECT_EQ(shown(*page.history), before);
            EXPECT_EQ(page.history->undo_count(), 1u);
            EXPECT_EQ(page.history->redo_count(), 1u);
            EXPECT_TRUE(page.history->redo());
            EXPECT_EQ(page.title(2), "b");
        });
    }

    TEST(Undo, ReleasingTheLastShareEndsRecording)
    {
        on_fresh_thread([] {
            EXPECT_FALSE(in_transaction());
            auto first = UndoStack::install(5);
            auto second = UndoStack::install(5);
            EXPECT_TRUE(in_transaction());
            EXPECT_TRUE(has_change_listeners());
            first.reset();
            EXPECT_TRUE(in_transaction());
            second.reset();
            EXPECT_FALSE(in_transaction());
            EXPECT_FALSE(has_change_listeners());
            Store<Task> tasks = tasks_with(1);
            tasks.set_field(vitrello::task_title(tasks, Key(1)), std::string("x"));
            finish_turn(); // the hooks of the released histories find nothing
        });
    }

    TEST(Undo, AHandlerThatRegistersAStorePanicsAndTheHistoryStaysUsable)
    {
        on_fresh_thread([] {
            Page page(10);
            Store<Track> tracks = Store<Track>::create();
            ReplayHandlers handlers;
            std::shared_ptr<UndoStack> history = page.history;
            Store<Task> tasks = page.tasks;
            handlers.apply_field
                = std::make_shared<const std::function<bool(Key, StaticText, const SharedValue&)>>(
                    [history, tracks](Key, StaticText, const SharedValue&) {
                        history->register_store(tracks);
                        return true;
                    });
            handlers.restore_at
                = std::make_shared<const std::function<bool(Key, const SharedValue&, std::optional<size_t>)>>(
                    [tasks](Key key, const SharedValue& value, std::optional<size_t> at) {
                        return tasks.restore_at(key, value, at);
                    });
            handlers.remove_record = std::make_shared<const std::function<bool(Key)>>(
                [tasks](Key key) { return tasks.remove_record(key); });
            handlers.move_record = std::make_shared<const std::function<bool(Key, size_t)>>(
                [tasks](Key key, size_t at) { return tasks.move_record(key, at); });
            page.history->register_handlers(tasks.collection_key(), handlers);

            page.set_title(1, "edited");
            finish_turn();
            EXPECT_EQ(panic_text([&] { page.history->undo(); }), "already borrowed");
            EXPECT_EQ(current_transaction_label(), std::nullopt) << "the replay's label was put back";
            EXPECT_EQ(shown(*page.history), (Shown { false, "", false, "" })) << "the failed entry is gone";

            page.history->register_store(tasks); // the ordinary handlers again
            page.set_title(1, "again");
            finish_turn();
            EXPECT_EQ(page.history->undo_count(), 1u) << "recording goes on after the failure";
            EXPECT_TRUE(page.history->undo());
            EXPECT_EQ(page.title(1), "edited");
        });
    }

    TEST(UndoCommands, TheEditMenuDrivesTheHistoryAndFollowsItsState)
    {
        on_fresh_thread([] {
            auto tree = core::make_headless_tree(400, 300);
            core::HeadlessToolkit& toolkit = core::headless_toolkit(*tree);
            core::install_tree(std::move(tree));
            Page page(10);
            install_undo_commands(page.history);
            ASSERT_EQ(toolkit.undo_states.size(), 1u);
            EXPECT_EQ(toolkit.undo_states[0], (core::UndoState { "", "", false, false }));

            page.set_title(1, "renamed");
            finish_turn();
            EXPECT_EQ(toolkit.undo_states.back(), (core::UndoState { "Title", "", true, false }));
            EXPECT_TRUE(core::dispatch_undo_command(0));
            EXPECT_EQ(page.title(1), "Task 1");
            EXPECT_EQ(toolkit.undo_states.back(), (core::UndoState { "", "Title", false, true }));
            EXPECT_TRUE(core::dispatch_undo_command(1));
            EXPECT_EQ(page.title(1), "renamed");
            EXPECT_EQ(toolkit.undo_states.back(), (core::UndoState { "Title", "", true, false }));
        });
    }

}
}
