#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/item.hpp"
#include "model/task.hpp"
#include "model/track.hpp"
#include "model_test_support.hpp"
#include <zub/model/store.hpp>
#include <zub/reactive/log.hpp>
#include <zub/testing/support.hpp>

namespace zub::model {
namespace {

    using testing::ChangeLog;
    using testing::on_fresh_thread;
    using testing::panic_text;
    using testing::Reader;
    using testing::words;
    using vitrello::Item;
    using vitrello::Task;
    using vitrello::Track;

    constexpr uint64_t ALL_ONES_WORD = ~uint64_t(0);

    Store<Task> five_tasks()
    {
        std::vector<Task> tasks;
        for (uint32_t id = 1; id <= 5; ++id)
            tasks.push_back(Task { id, "Task " + std::to_string(id), false });
        return Store<Task>::create(StoreData<Task>::from_records(tasks));
    }

    std::optional<size_t> position(const SharedValue& value)
    {
        if (const size_t* at = value.get<size_t>())
            return *at;
        return std::nullopt;
    }

    template <class F> std::string logged(F&& f)
    {
        zub::log::init_logging();
        zub::log::set_max_level(zub::log::Level::Info);
        zub::testing::StderrCapture capture;
        std::forward<F>(f)();
        return capture.text();
    }

    TEST(Transactions, AnAddWithoutListenersStillWakesTheRecordAndCollectionReaders)
    {
        on_fresh_thread([] {
            Store<Task> tasks = five_tasks();
            Reader record_reader([&] { track_path_read(PathAddress { tasks.node(), 6 }); });
            Reader list_reader([&] { track_path_read(PathAddress { tasks.node(), ALL_ONES_WORD }); });
            Reader other_record([&] { track_path_read(PathAddress { tasks.node(), 2 }); });
            EXPECT_EQ(vitrello::add_task(tasks), 6u);
            EXPECT_FALSE(has_change_listeners());
            EXPECT_EQ(tasks.get(Key(6)), (Task { 6, "Task 6", false }));
            EXPECT_EQ(tasks.revision(), 1u);
            reactive::drain_effects();
            EXPECT_EQ(record_reader.runs(), 2);
            EXPECT_EQ(list_reader.runs(), 2);
            EXPECT_EQ(other_record.runs(), 1);
        });
    }

    TEST(Transactions, WhileRecordingAnAddCarriesItsIndexAndTheNewRecordThenAMembershipChange)
    {
        on_fresh_thread([] {
            testing::Recording recording;
            Store<Task> tasks = five_tasks();
            ChangeLog log;
            vitrello::add_task(tasks);
            ASSERT_EQ(log.size(), 2u);
            uint64_t collection = tasks.collection_key().word();
            EXPECT_EQ(words(log[0].path), (std::vector<uint64_t> { collection, 6 }));
            EXPECT_EQ(log[0].label, "add");
            EXPECT_EQ(log[0].kind, ChangeKind::Created);
            EXPECT_EQ(position(log[0].before), 5u);
            ASSERT_NE(log[0].after.get<Task>(), nullptr);
            EXPECT_EQ(*log[0].after.get<Task>(), (Task { 6, "Task 6", false }));
            EXPECT_EQ(words(log[1].path), (std::vector<uint64_t> { collection, ALL_ONES_WORD }));
            EXPECT_EQ(log[1].kind, ChangeKind::Created);
            EXPECT_FALSE(log[1].before.has_value() || log[1].after.has_value());
        });
    }

    TEST(Transactions, WithoutAHistoryTheRecordsCarryNoValues)
    {
        on_fresh_thread([] {
            Store<Task> tasks = five_tasks();
            ChangeLog log;
            vitrello::add_task(tasks);
            vitrello::remove_task(tasks, Key(2));
            ASSERT_EQ(log.size(), 4u);
            for (const ChangeRecord& record : log.records())
                EXPECT_FALSE(record.before.has_value() || record.after.has_value());
        });
    }

    TEST(Transactions, RemovalsAndMovesDescribeTheirPositions)
    {
        on_fresh_thread([] {
            testing::Recording recording;
            Store<Task> tasks = five_tasks();
            ChangeLog log;
            vitrello::remove_task(tasks, Key(3));
            ASSERT_EQ(log.size(), 2u);
            EXPECT_EQ(log[0].kind, ChangeKind::Removed);
            ASSERT_NE(log[0].before.get<Task>(), nullptr);
            EXPECT_EQ(log[0].before.get<Task>()->id, 3u);
            EXPECT_EQ(position(log[0].after), 2u);
            EXPECT_EQ(tasks.keys(), (std::vector<Key> { Key(1), Key(2), Key(4), Key(5) }));
            EXPECT_EQ(tasks.read([](const StoreData<Task>& data) { return data.find(Key(5)); }), 3u)
                << "the index follows the removal";

            log.clear();
            Store<Item> items = Store<Item>::create(StoreData<Item>::from_records({ { 1, "a", false },
                { 2, "b", false }, { 3, "c", false }, { 4, "d", false }, { 5, "e", false } }));
            std::string lines = logged([&] { EXPECT_TRUE(vitrello::move_item(items, 0, 3)); });
            EXPECT_NE(lines.find("INFO  zubapp::pages::content_list::model: Moved item 1 from row 0 to 3"),
                std::string::npos)
                << lines;
            ASSERT_EQ(log.size(), 2u);
            EXPECT_EQ(log[0].label, "move");
            EXPECT_EQ(position(log[0].before), 0u);
            EXPECT_EQ(position(log[0].after), 3u);
            EXPECT_EQ(log[1].kind, ChangeKind::Moved);
            std::vector<uint64_t> order;
            for (Key key : items.keys())
                order.push_back(key.word());
            EXPECT_EQ(order, (std::vector<uint64_t> { 2, 3, 4, 1, 5 }));

            log.clear();
            EXPECT_FALSE(vitrello::move_item(items, 2, 2)) << "the same row is refused before any edit";
            EXPECT_FALSE(vitrello::move_item(items, 1, 5));
            EXPECT_EQ(log.size(), 0u);
        });
    }

    TEST(Transactions, EditsThatChangeNothingAreStillChanges)
    {
        on_fresh_thread([] {
            testing::Recording recording;
            Store<Task> tasks = five_tasks();
            ChangeLog log;
            vitrello::remove_task(tasks, Key(42));
            EXPECT_EQ(tasks.len(), 5u);
            EXPECT_EQ(tasks.revision(), 1u);
            ASSERT_EQ(log.size(), 2u);
            EXPECT_FALSE(log[0].before.has_value() || log[0].after.has_value())
                << "an absent key has no position";

            log.clear();
            tasks.transact(
                "move", ChangeKind::Moved, Key(2), [](StoreData<Task>& data) { data.move_row(1, 9); });
            ASSERT_EQ(log.size(), 2u);
            EXPECT_EQ(position(log[0].before), 1u) << "the unchanged position in both slots";
            EXPECT_EQ(position(log[0].after), 1u);
            EXPECT_EQ(tasks.revision(), 2u);
        });
    }

    TEST(Transactions, TheLastTaskIdIsNeverWrappedOntoAStoredTask)
    {
        on_fresh_thread([] {
            uint32_t last = std::numeric_limits<uint32_t>::max();
            Store<Task> tasks = Store<Task>::create(
                StoreData<Task>::from_records({ { 0, "zero", false }, { last, "last", false } }));
            ChangeLog log;
            EXPECT_EQ(vitrello::add_task(tasks), std::nullopt);
            EXPECT_EQ(tasks.len(), 2u);
            EXPECT_EQ(tasks.get(Key(0))->title, "zero");
            EXPECT_EQ(tasks.revision(), 0u);
            EXPECT_EQ(log.size(), 0u);

            Store<Task> almost
                = Store<Task>::create(StoreData<Task>::from_records({ { last - 1, "x", false } }));
            EXPECT_EQ(vitrello::add_task(almost), last);
            EXPECT_EQ(almost.get(Key(last))->title, "Task 4294967295");
        });
    }

    TEST(Transactions, TheContentListLogsItsEdits)
    {
        on_fresh_thread([] {
            Store<Item> items = Store<Item>::create();
            std::string lines = logged([&] {
                EXPECT_EQ(vitrello::add_item(items), 1u);
                EXPECT_EQ(vitrello::add_item(items), 2u);
                vitrello::remove_item(items, 1);
                vitrello::remove_item(items, 1);
            });
            EXPECT_EQ(lines,
                "INFO  zubapp::pages::content_list::model: Created item 1\n"
                "INFO  zubapp::pages::content_list::model: Created item 2\n"
                "INFO  zubapp::pages::content_list::model: Deleted item 1\n")
                << "a removal of an absent item logs nothing";
            EXPECT_EQ(items.get(Key(2)), (Item { 2, "", false }));

            Store<Item> full = Store<Item>::create(
                StoreData<Item>::from_records({ { (uint64_t(1) << 63) - 1, "last", false } }));
            ChangeLog log;
            lines = logged([&] { EXPECT_EQ(vitrello::add_item(full), std::nullopt); });
            EXPECT_EQ(
                lines, "WARN  zubapp::pages::content_list::model: Cannot add an item: no more item IDs\n");
            EXPECT_EQ(full.len(), 1u);
            EXPECT_EQ(log.size(), 0u);
        });
    }

    TEST(Transactions, AFieldWriteIsOneFieldChangeWithItsOldAndNewValue)
    {
        on_fresh_thread([] {
            testing::Recording recording;
            Store<Track> tracks = Store<Track>::create(StoreData<Track>::from_records(
                { { 1, "one", 0, false, 0, 0 }, { 2, "two", 0, false, 0, 0 } }));
            auto starred = vitrello::track_starred(tracks, Key(1));
            Reader field_reader([&] { tracks.read_field_tracked(starred); });
            Reader list_reader([&] { track_path_read(PathAddress { tracks.node(), ALL_ONES_WORD }); });
            ChangeLog log;
            vitrello::toggle_starred(tracks, Key(1));
            EXPECT_TRUE(tracks.get(Key(1))->starred);
            ASSERT_EQ(log.size(), 1u) << "a field write emits no collection change";
            EXPECT_EQ(words(log[0].path),
                (std::vector<uint64_t> { tracks.collection_key().word(), 1, 0x2BF269E2F1784310ull }));
            EXPECT_EQ(log[0].label, "starred");
            EXPECT_EQ(*log[0].before.get<bool>(), false);
            EXPECT_EQ(*log[0].after.get<bool>(), true);
            reactive::drain_effects();
            EXPECT_EQ(field_reader.runs(), 2);
            EXPECT_EQ(list_reader.runs(), 1);

            log.clear();
            vitrello::toggle_starred(tracks, Key(9));
            EXPECT_EQ(log.size(), 0u) << "an absent track: nothing written, nothing emitted";
            EXPECT_EQ(tracks.revision(), 1u);
        });
    }

    TEST(Transactions, DuringASilentWriteEditsWakeReadersButCallNoListener)
    {
        on_fresh_thread([] {
            testing::Recording recording;
            Store<Task> tasks = five_tasks();
            Reader list_reader([&] { track_path_read(PathAddress { tasks.node(), ALL_ONES_WORD }); });
            ChangeLog log;
            {
                SilentWriteScope silent;
                vitrello::add_task(tasks);
                tasks.set_field(vitrello::task_done(tasks, Key(1)), true);
            }
            EXPECT_FALSE(silent_write_active());
            EXPECT_EQ(log.size(), 0u);
            EXPECT_EQ(tasks.len(), 6u);
            reactive::drain_effects();
            EXPECT_EQ(list_reader.runs(), 2);
        });
    }

    TEST(Transactions, AFailingEditPoisonsTheStoreAndEmitsNothing)
    {
        on_fresh_thread([] {
            Store<Task> tasks = five_tasks();
            ChangeLog log;
            EXPECT_THROW(tasks.transact("add", ChangeKind::Created, Key(9),
                             [](StoreData<Task>& data) {
                                 data.push(Task { 9, "half", false });
                                 throw std::runtime_error("edit failed");
                             }),
                std::runtime_error);
            EXPECT_EQ(log.size(), 0u);
            EXPECT_EQ(tasks.revision(), 0u);
            EXPECT_EQ(panic_text([&] { tasks.len(); }), "store poisoned");
            EXPECT_EQ(panic_text([&] { vitrello::remove_task(tasks, Key(1)); }), "store poisoned");
            EXPECT_EQ(log.size(), 0u);
            Store<Task> other = five_tasks();
            EXPECT_EQ(other.len(), 5u) << "only the store whose edit failed";
        });
    }

}
}
