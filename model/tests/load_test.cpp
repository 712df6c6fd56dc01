#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "model/task.hpp"
#include "model/track.hpp"
#include "model_test_support.hpp"
#include <zub/model/store.hpp>
#include <zub/model/undo.hpp>

namespace zub::model {
namespace {

    using testing::ChangeLog;
    using testing::on_fresh_thread;
    using testing::Reader;
    using testing::words;
    using vitrello::Task;
    using vitrello::Track;

    constexpr uint64_t ALL_ONES = ~uint64_t(0);
    constexpr uint64_t TITLE = 0x9BBE176C0C1B6029ull;

    // Loads `rows` the way the container hands reloaded rows to a store.
    template <class R> bool load(const Store<R>& store, std::vector<R> rows)
    {
        std::unordered_set<Key> loaded;
        for (const R& row : rows)
            loaded.insert(record_key(row));
        bool changed = false;
        store.load_from_container("database", std::move(rows), store.keys(), changed, loaded);
        return changed;
    }

    std::vector<Task> three() { return { { 1, "a", false }, { 2, "b", false }, { 3, "c", true } }; }

    struct Change {
        std::vector<uint64_t> path;
        std::string label;
        ChangeKind kind;
        friend bool operator==(const Change&, const Change&) = default;
        friend std::ostream& operator<<(std::ostream& out, const Change& c)
        {
            out << c.label << " " << int(c.kind) << " [";
            for (uint64_t word : c.path)
                out << word << " ";
            return out << "]";
        }
    };

    std::vector<Change> changes(const ChangeLog& log)
    {
        std::vector<Change> out;
        for (const ChangeRecord& record : log.records())
            out.push_back(Change { words(record.path), std::string(record.label), record.kind });
        return out;
    }

    TEST(Loading, IdenticalRowsChangeNothing)
    {
        on_fresh_thread([] {
            Store<Task> tasks = Store<Task>::create(StoreData<Task>::from_records(three()));
            ChangeLog log;
            size_t nodes = live_path_count();
            EXPECT_FALSE(load(tasks, three()));
            EXPECT_EQ(tasks.revision(), 0u);
            EXPECT_EQ(log.size(), 0u);
            EXPECT_EQ(live_path_count(), nodes) << "no node is made for an unchanged record";
        });
    }

    TEST(Loading, AnEmptyListRemovesEveryRecordInStoreOrder)
    {
        on_fresh_thread([] {
            Store<Task> tasks = Store<Task>::create(StoreData<Task>::from_records(three()));
            uint64_t c = tasks.collection_key().word();
            ChangeLog log;
            EXPECT_TRUE(load(tasks, {}));
            EXPECT_EQ(tasks.len(), 0u);
            EXPECT_EQ(tasks.revision(), 3u);
            std::vector<Change> expected;
            for (uint64_t id : { 1, 2, 3 }) {
                expected.push_back(Change { { c, id }, "external", ChangeKind::Removed });
                expected.push_back(Change { { c, ALL_ONES }, "external", ChangeKind::Removed });
            }
            EXPECT_EQ(changes(log), expected);
            for (const ChangeRecord& record : log.records())
                EXPECT_EQ(record.transaction_label, "database");
            EXPECT_EQ(current_transaction_label(), std::nullopt) << "the previous label is back";
        });
    }

    TEST(Loading, OnlyTheDifferingColumnsAreReportedAndOnlyTheirReadersWoken)
    {
        on_fresh_thread([] {
            Store<Task> tasks = Store<Task>::create(StoreData<Task>::from_records(three()));
            uint64_t c = tasks.collection_key().word();
            auto title_1 = vitrello::task_title(tasks, Key(1));
            auto done_1 = vitrello::task_done(tasks, Key(1));
            auto title_2 = vitrello::task_title(tasks, Key(2));
            Reader title_reader([&] { tasks.read_field_tracked(title_1); });
            Reader done_reader([&] { tasks.read_field_tracked(done_1); });
            Reader other_reader([&] { tasks.read_field_tracked(title_2); });
            ChangeLog log;
            std::vector<Task> rows = three();
            rows[0].title = "changed";
            EXPECT_TRUE(load(tasks, rows));
            EXPECT_EQ(
                changes(log), (std::vector<Change> { { { c, 1, TITLE }, "title", ChangeKind::Updated } }));
            EXPECT_FALSE(log[0].before.has_value() || log[0].after.has_value());
            EXPECT_EQ(tasks.get(Key(1))->title, "changed");
            EXPECT_EQ(tasks.revision(), 1u);
            reactive::drain_effects();
            EXPECT_EQ(title_reader.runs(), 2);
            EXPECT_EQ(done_reader.runs(), 1);
            EXPECT_EQ(other_reader.runs(), 1);

            log.clear();
            rows[1].title = "b2";
            rows[1].done = true;
            EXPECT_TRUE(load(tasks, rows));
            EXPECT_EQ(changes(log),
                (std::vector<Change> { { { c, 2, TITLE }, "title", ChangeKind::Updated },
                    { { c, 2, field_key("done") }, "done", ChangeKind::Updated } }));
        });
    }

    TEST(Loading, NewRecordsComeFirstAndAreNotUndoable)
    {
        on_fresh_thread([] {
            auto history = UndoStack::install(10);
            Store<Task> tasks = Store<Task>::create(StoreData<Task>::from_records(three()));
            history->register_store(tasks);
            uint64_t c = tasks.collection_key().word();
            ChangeLog log;
            std::vector<Task> rows { { 1, "a", false }, { 3, "c", true }, { 7, "new", false } };
            EXPECT_TRUE(load(tasks, rows));
            EXPECT_EQ(changes(log),
                (std::vector<Change> { { { c, 7 }, "external", ChangeKind::Created },
                    { { c, ALL_ONES }, "external", ChangeKind::Created },
                    { { c, 2 }, "external", ChangeKind::Removed },
                    { { c, ALL_ONES }, "external", ChangeKind::Removed } }));
            ASSERT_NE(log[0].before.get<size_t>(), nullptr) << "recorded: an undo history is installed";
            EXPECT_EQ(*log[0].before.get<size_t>(), 3u);
            EXPECT_EQ(log[0].after.get<Task>()->title, "new");
            EXPECT_EQ(log[2].before.get<Task>()->title, "b");
            EXPECT_EQ(*log[2].after.get<size_t>(), 1u);
            reactive::drain_effects();
            EXPECT_EQ(history->undo_count(), 0u) << "loaded under \"database\"";
            std::vector<Key> keys = tasks.keys();
            EXPECT_EQ(keys, (std::vector<Key> { Key(1), Key(3), Key(7) }));
        });
    }

    TEST(Loading, AnIdLoadedTwiceIsInsertedThenRewritten)
    {
        on_fresh_thread([] {
            Store<Task> tasks = Store<Task>::create();
            uint64_t c = tasks.collection_key().word();
            ChangeLog log;
            EXPECT_TRUE(load(tasks, { { 4, "first", false }, { 4, "second", false } }));
            EXPECT_EQ(tasks.len(), 1u);
            EXPECT_EQ(tasks.get(Key(4))->title, "second");
            EXPECT_EQ(changes(log),
                (std::vector<Change> { { { c, 4 }, "external", ChangeKind::Created },
                    { { c, ALL_ONES }, "external", ChangeKind::Created },
                    { { c, 4, TITLE }, "title", ChangeKind::Updated } }));
        });
    }

    TEST(Loading, AKeyThatWentMeanwhileStillCountsAsARemoval)
    {
        on_fresh_thread([] {
            Store<Task> tasks = Store<Task>::create(StoreData<Task>::from_records(three()));
            std::vector<Key> previous = tasks.keys();
            std::vector<Key> gone { Key(2) };
            tasks.remove_keys(gone);
            uint64_t revision = tasks.revision();
            ChangeLog log;
            bool changed = false;
            std::unordered_set<Key> loaded { Key(1), Key(3) };
            tasks.load_from_container(
                "database", { { 1, "a", false }, { 3, "c", true } }, previous, changed, loaded);
            EXPECT_TRUE(changed);
            EXPECT_EQ(tasks.revision(), revision + 1);
            EXPECT_EQ(log.size(), 2u);
            EXPECT_EQ(tasks.len(), 2u);
        });
    }

    TEST(Loading, RealColumnsCompareNumerically)
    {
        on_fresh_thread([] {
            double nan = std::numeric_limits<double>::quiet_NaN();
            Store<Track> tracks = Store<Track>::create(StoreData<Track>::from_records(
                { { 1, "zero", 0, false, 0.0, 1.0 }, { 2, "nan", 0, false, nan, 1.0 } }));
            ChangeLog log;
            EXPECT_TRUE(
                load(tracks, { { 1, "zero", 0, false, -0.0, 1.0 }, { 2, "nan", 0, false, nan, 1.0 } }));
            ASSERT_EQ(log.size(), 1u) << "-0.0 equals 0.0; NaN equals nothing";
            EXPECT_EQ(log[0].label, "lat");
            EXPECT_EQ(words(log[0].path).back(), field_key("lat"));
            EXPECT_EQ(words(log[0].path)[1], 2u);
        });
    }

    TEST(Loading, AFailingListenerEndsTheLoadAndPutsTheLabelBack)
    {
        on_fresh_thread([] {
            Store<Task> tasks = Store<Task>::create(StoreData<Task>::from_records(three()));
            uint64_t id = add_change_listener(
                [](const ChangeRecord&) { throw std::runtime_error("listener failed"); });
            EXPECT_THROW(load(tasks, {}), std::runtime_error);
            remove_change_listener(id);
            EXPECT_EQ(current_transaction_label(), std::nullopt);
            EXPECT_FALSE(tasks.is_poisoned()) << "no lock is held while listeners run";
            EXPECT_EQ(tasks.len(), 2u) << "the first removal happened, the rest did not";
        });
    }

}
}
