#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "model/item.hpp"
#include "model/task.hpp"
#include "model/track.hpp"
#include "model_test_support.hpp"
#include <zub/model/store.hpp>
#include <zub/testing/support.hpp>

namespace zub::model {
namespace {

    using testing::ChangeLog;
    using testing::on_fresh_thread;
    using testing::panic_text;
    using testing::Reader;
    using vitrello::Item;
    using vitrello::Task;
    using vitrello::Track;

    Store<Task> task_store(std::vector<Task> tasks)
    {
        return Store<Task>::create(StoreData<Task>::from_records(std::move(tasks)));
    }

    std::vector<uint32_t> task_ids(const Store<Task>& store)
    {
        std::vector<uint32_t> ids;
        for (Key key : store.keys())
            ids.push_back(uint32_t(key.word()));
        return ids;
    }

    // Runs python3 on `script` with the file at `path` as its argument; answers what it printed.
    std::string python(const std::string& script, const std::filesystem::path& path)
    {
        return zub::testing::run_command("python3 -c '" + script + "' " + path.string()).output;
    }

    TEST(FieldKeys, TheModelsMultiplierGivesTheFixedKeys)
    {
        struct Case {
            const char* name;
            uint64_t key;
        };
        const Case cases[] = {
            { "title", 0x9BBE176C0C1B6029ull },
            { "done", 0xCF1C9B6761FD6E91ull },
            { "starred", 0x2BF269E2F1784310ull },
            { "name", 0x55C7BBBA8E631B86ull },
            { "", 0xCBF29CE484222325ull },
        };
        for (const Case& c : cases)
            EXPECT_EQ(field_key(c.name), c.key) << c.name;
        static_assert(field_key("done") == 0xCF1C9B6761FD6E91ull, "usable in constant field declarations");
    }

    // Run in a re-executed copy of this binary, which has made no store yet.
    int first_two_stores_in_a_fresh_process()
    {
        Store<Task> first = Store<Task>::create();
        Store<Item> second = Store<Item>::create();
        bool ok = first.collection_key() == Key(1) && second.collection_key() == Key(2)
            && path_node_payload(first.node()) == PathAddress { PathNode::root(), 1 }
            && path_node_payload(second.node()) == PathAddress { PathNode::root(), 2 };
        return ok ? 0 : 1;
    }

    TEST(Stores, AFreshProcessNumbersStoresFromOne)
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(std::exit(first_two_stores_in_a_fresh_process()), ::testing::ExitedWithCode(0), "");
    }

    TEST(Stores, NumbersFollowCreationOrderAcrossThreadsAndStoreNodesArePinned)
    {
        Store<Task> before = Store<Task>::create();
        std::vector<uint64_t> numbers(4);
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i)
            threads.emplace_back([&, i] { numbers[i] = Store<Track>::create().collection_key().word(); });
        for (std::thread& thread : threads)
            thread.join();
        Store<Task> after = Store<Task>::create();
        std::sort(numbers.begin(), numbers.end());
        EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end()) << "never shared";
        EXPECT_GT(numbers.front(), before.collection_key().word());
        EXPECT_GT(after.collection_key().word(), numbers.back());
        EXPECT_EQ(after.revision(), 0u);
    }

    TEST(Stores, RowsAndRecordsOfTheThreeRecordTypes)
    {
        on_fresh_thread([] {
            Store<Task> tasks = task_store({ { 7, "a", true }, { 4000000000u, "big", false } });
            EXPECT_EQ(tasks.get_row(Key(7)),
                (std::vector<SqlValue> { SqlValue::integer(7), SqlValue::text("a"), SqlValue::integer(1) }));
            EXPECT_EQ(tasks.get_row(Key(4000000000u)),
                (std::vector<SqlValue> {
                    SqlValue::integer(4000000000), SqlValue::text("big"), SqlValue::integer(0) }))
                << "a 32-bit id above 2^31 stays positive";
            EXPECT_EQ(tasks.get_row(Key(8)), std::nullopt);
            EXPECT_EQ(tasks.get(Key(7)), (Task { 7, "a", true }));
            EXPECT_FALSE(tasks.get(Key(8)).has_value());
            EXPECT_TRUE(tasks.contains(Key(7)));
            EXPECT_FALSE(tasks.contains(Key(8)));
            EXPECT_EQ(tasks.len(), 2u);
            EXPECT_EQ(tasks.max_id(), 4000000000u) << "compared as unsigned 32-bit numbers";

            Store<Track> tracks = Store<Track>::create(
                StoreData<Track>::from_records({ { 3, "Song", -5, true, 48.5, -2.25 } }));
            auto rows = tracks.rows();
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0].first, Key(3));
            EXPECT_EQ(rows[0].second,
                (std::vector<SqlValue> { SqlValue::integer(3), SqlValue::text("Song"), SqlValue::integer(-5),
                    SqlValue::integer(1), SqlValue::real(48.5), SqlValue::real(-2.25) }));

            EXPECT_EQ(Store<Task>::create().max_id(), 0u);
        });
    }

    TEST(Stores, TheLaterOfTwoRecordsWithOneIdIsIndexed)
    {
        on_fresh_thread([] {
            Store<Task> tasks = task_store({ { 1, "first", false }, { 1, "second", true } });
            EXPECT_EQ(tasks.len(), 2u);
            EXPECT_EQ(tasks.get(Key(1))->title, "second");
            EXPECT_EQ(tasks.keys(), (std::vector<Key> { Key(1), Key(1) }));
        });
    }

    TEST(Stores, RemovingRebuildsTheIndexOfTheRecordsAfter)
    {
        StoreData<Task> data
            = StoreData<Task>::from_records({ { 1, "a", false }, { 2, "b", false }, { 3, "c", false } });
        std::optional<Task> removed = data.remove(Key(1));
        ASSERT_TRUE(removed.has_value());
        EXPECT_EQ(removed->title, "a");
        EXPECT_EQ(data.find(Key(3)), 1u);
        EXPECT_EQ(data.find(Key(2)), 0u);
        EXPECT_EQ(data.find(Key(1)), std::nullopt);
        EXPECT_FALSE(data.remove(Key(1)).has_value());
        EXPECT_FALSE(data.index_rebuild);
    }

    // A field handle remembers where it last found its record. Moves, removals, an insertion in
    // front and a second record with the same key each leave that guess wrong; reads and writes
    // still reach the record the key index names.
    TEST(Stores, AFieldHandleFindsItsRecordAfterTheRecordsAroundItChange)
    {
        on_fresh_thread([] {
            struct Case {
                const char* name;
                std::function<void(const Store<Task>&)> change;
                std::vector<std::string> titles_after_write; // in store order
            };
            std::vector<Case> cases {
                { "unchanged", [](const Store<Task>&) {}, { "a", "b", "written", "d" } },
                { "moved to the front", [](const Store<Task>& tasks) { tasks.move_record(Key(3), 0); },
                    { "written", "a", "b", "d" } },
                { "record before it removed",
                    [](const Store<Task>& tasks) { tasks.remove_keys(std::vector<Key> { Key(1) }); },
                    { "b", "written", "d" } },
                { "record inserted in front",
                    [](const Store<Task>& tasks) {
                        tasks.transact("add", ChangeKind::Created, Key(9), [](StoreData<Task>& data) {
                            data.records.insert(data.records.begin(), Task { 9, "i", false });
                            data.index_rebuild = true;
                        });
                    },
                    { "i", "a", "b", "written", "d" } },
                { "a later record with the same key",
                    [](const Store<Task>& tasks) {
                        tasks.transact("add", ChangeKind::Created, Key(3), [](StoreData<Task>& data) {
                            data.push(Task { 3, "later", false });
                        });
                    },
                    { "a", "b", "c", "d", "written" } },
                { "record removed", [](const Store<Task>& tasks) { tasks.remove_record(Key(3)); },
                    { "a", "b", "d" } },
            };
            for (const Case& c : cases) {
                SCOPED_TRACE(c.name);
                Store<Task> tasks = task_store(
                    { { 1, "a", false }, { 2, "b", false }, { 3, "c", false }, { 4, "d", false } });
                auto title = vitrello::task_title(tasks, Key(3));
                EXPECT_EQ(tasks.read_field(title), "c") << "the handle learns the position";
                c.change(tasks);
                std::optional<Task> indexed = tasks.get(Key(3));
                EXPECT_EQ(tasks.read_field(title), indexed ? indexed->title : "");
                tasks.set_field(title, std::string("written"));
                std::vector<std::string> titles;
                for (const auto& [key, row] : tasks.rows())
                    titles.push_back(*row[1].as_text());
                EXPECT_EQ(titles, c.titles_after_write);
                auto copy = title; // a copy carries the guess and finds the record alike
                EXPECT_EQ(tasks.read_field(copy), indexed ? "written" : "");
            }
        });
    }

    TEST(Stores, NextItemIds)
    {
        on_fresh_thread([] {
            struct Case {
                const char* name;
                std::vector<uint64_t> ids;
                std::optional<uint64_t> next;
            };
            const Case cases[] = {
                { "empty", {}, 1 },
                { "ids 2 and 5", { 5, 2 }, 6 },
                { "largest 2^63 - 2", { (uint64_t(1) << 63) - 2 }, (uint64_t(1) << 63) - 1 },
                { "largest 2^63 - 1", { (uint64_t(1) << 63) - 1 }, std::nullopt },
                { "largest 2^64 - 1", { ~uint64_t(0) }, std::nullopt },
            };
            for (const Case& c : cases) {
                std::vector<Item> items;
                for (uint64_t id : c.ids)
                    items.push_back(Item { id, "", false });
                Store<Item> store = Store<Item>::create(StoreData<Item>::from_records(items));
                EXPECT_EQ(store.next_item_id(), c.next) << c.name;
            }
        });
    }

    TEST(Stores, MoveChecksAndTheLastIndex)
    {
        on_fresh_thread([] {
            Store<Item> items = Store<Item>::create(StoreData<Item>::from_records(
                { { 10, "a", false }, { 20, "b", false }, { 30, "c", false } }));
            struct Case {
                size_t source;
                size_t target;
                bool movable;
            };
            const Case cases[]
                = { { 1, 1, false }, { 0, 3, false }, { 3, 0, false }, { 2, 0, true }, { 0, 2, true } };
            for (const Case& c : cases) {
                auto [movable, id] = items.check_move(c.source, c.target);
                EXPECT_EQ(movable, c.movable) << c.source << " → " << c.target;
                if (movable) {
                    EXPECT_EQ(id, (c.source + 1) * 10);
                }
            }
            EXPECT_EQ(items.last_index(), 2u);
        });
    }

    TEST(Stores, ItemsAreWrittenAsCompactJsonThatPythonReadsBackEqual)
    {
        on_fresh_thread([] {
            zub::testing::TempDir dir;
            EXPECT_EQ(Store<Item>::create().items_json().value(), "[]");
            Store<Item> one = Store<Item>::create(StoreData<Item>::from_records({ { 1, "x", false } }));
            EXPECT_EQ(one.items_json().value(), R"([{"id":1,"name":"x","done":false}])");

            const std::vector<Item> items {
                { 1, "x", false },
                { 18446744073709551615ull, "quote \" backslash \\ slash /", true },
                { 3, "tab\tline\nnul", false },
                { 4, "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", true },
                { 5, "", false },
            };
            std::vector<Item> with_nul = items;
            with_nul[2].name.push_back('\0');
            with_nul[2].name += "end";
            Store<Item> store = Store<Item>::create(StoreData<Item>::from_records(with_nul));
            std::string json = store.items_json().value();
            EXPECT_EQ(json.find(' '), json.find("quote") + 5) << "no white space but inside names: " << json;
            std::filesystem::path file = dir.path() / "items.json";
            std::ofstream(file, std::ios::binary) << json;
            // Python reads the text and compares it with the same items written as its own literals.
            std::string script
                = "import json,sys\n"
                  "got = json.load(open(sys.argv[1], encoding=\"utf-8\"))\n"
                  "want = [\n"
                  " {\"id\": 1, \"name\": \"x\", \"done\": False},\n"
                  " {\"id\": 18446744073709551615, \"name\": \"quote \\\" backslash \\\\ slash /\", "
                  "\"done\": True},\n"
                  " {\"id\": 3, \"name\": \"tab\\tline\\nnul\\u0000end\", \"done\": False},\n"
                  " {\"id\": 4, \"name\": \"\\u00e9t\\u00e9 \\u20ac \\U0001F600\", \"done\": True},\n"
                  " {\"id\": 5, \"name\": \"\", \"done\": False}]\n"
                  "print(\"equal\" if got == want else \"differs: %r\" % (got,))\n"
                  "print(\",\".join(list(got[0].keys())))\n";
            EXPECT_EQ(python(script, file), "equal\nid,name,done\n");
        });
    }

    TEST(Stores, AnItemNameThatIsNotUtf8GivesTheSerialisersError)
    {
        on_fresh_thread([] {
            Store<Item> store
                = Store<Item>::create(StoreData<Item>::from_records({ { 1, "bad \xff byte", false } }));
            auto json = store.items_json();
            ASSERT_FALSE(json.has_value());
            EXPECT_NE(json.error().find("UTF-8"), std::string::npos) << json.error();
        });
    }

    TEST(Stores, ReplacingEverythingIsOneChangeOfTheWholeStore)
    {
        on_fresh_thread([] {
            Store<Task> tasks = task_store({ { 1, "a", false } });
            Reader store_reader([&] { tasks.track(); });
            auto title = vitrello::task_title(tasks, Key(1));
            Reader field_reader([&] { tasks.read_field_tracked(title); });
            ChangeLog log;
            tasks.replace_all("seed", [] {
                std::vector<Task> seeded;
                for (uint32_t id = 1; id <= 300; ++id)
                    seeded.push_back(Task { id, "Task " + std::to_string(id), false });
                return seeded;
            });
            EXPECT_EQ(tasks.len(), 300u);
            EXPECT_EQ(tasks.revision(), 1u);
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(testing::words(log[0].path), std::vector<uint64_t> { tasks.collection_key().word() });
            EXPECT_EQ(log[0].label, "seed");
            EXPECT_EQ(log[0].kind, ChangeKind::Updated);
            EXPECT_FALSE(log[0].before.has_value() || log[0].after.has_value());
            reactive::drain_effects();
            EXPECT_EQ(store_reader.runs(), 2);
            EXPECT_EQ(field_reader.runs(), 1) << "a replacement never reaches the places below the store";
        });
    }

    TEST(Stores, TheKeySetIsReadApartFromTheFields)
    {
        on_fresh_thread([] {
            Store<Task> tasks = task_store({ { 1, "a", false }, { 2, "b", false }, { 3, "c", false } });
            Reader keys([&] { tasks.track_keys(); });
            Reader whole([&] { tasks.track(); });
            struct Step {
                const char* name;
                std::function<void()> edit;
                bool wakes_keys;
            };
            const Step steps[] = {
                { "a title written",
                    [&] { tasks.set_field(vitrello::task_title(tasks, Key(2)), std::string("B")); }, false },
                { "a flag written by key",
                    [&] { tasks.apply_field(Key(1), "done", zub::model::SharedValue::of<bool>(true)); },
                    false },
                { "a task added", [&] { vitrello::add_task(tasks); }, true },
                { "a task moved", [&] { tasks.move_record(Key(1), 2); }, true },
                { "a task removed", [&] { vitrello::remove_task(tasks, Key(2)); }, true },
                { "everything replaced",
                    [&] {
                        tasks.replace_all("seed", [] { return std::vector<Task> { { 9, "i", false } }; });
                    },
                    true },
            };
            int key_runs = keys.runs();
            int whole_runs = whole.runs();
            for (const Step& step : steps) {
                step.edit();
                reactive::drain_effects();
                EXPECT_EQ(keys.runs() - key_runs, step.wakes_keys ? 1 : 0) << step.name;
                EXPECT_EQ(whole.runs() - whole_runs, 1) << step.name << ": the whole store's reader wakes";
                key_runs = keys.runs();
                whole_runs = whole.runs();
            }
        });
    }

    TEST(Stores, AFailingProducerLeavesTheContentPoisoned)
    {
        on_fresh_thread([] {
            Store<Task> tasks = task_store({ { 1, "a", false } });
            Reader reader([&] { tasks.track(); });
            EXPECT_THROW(
                tasks.replace_all("seed", []() -> std::vector<Task> { throw std::runtime_error("no"); }),
                std::runtime_error);
            reactive::drain_effects();
            EXPECT_EQ(reader.runs(), 1);
            EXPECT_EQ(tasks.revision(), 0u);
            EXPECT_TRUE(tasks.is_poisoned());
            EXPECT_EQ(panic_text([&] { tasks.len(); }), "store poisoned");
        });
    }

    TEST(Stores, SilentBulkWrites)
    {
        on_fresh_thread([] {
            Store<Task> tasks = task_store({ { 1, "a", false }, { 2, "b", false }, { 3, "c", false } });
            Reader reader([&] { tasks.track(); });
            ChangeLog log;
            std::vector<Key> none;
            EXPECT_EQ(tasks.remove_keys(none), 0u);
            std::vector<Key> absent { Key(9), Key(10) };
            EXPECT_EQ(tasks.remove_keys(absent), 0u);
            EXPECT_EQ(tasks.revision(), 0u) << "nothing removed, no revision";
            std::vector<Key> two { Key(3), Key(1), Key(3) };
            EXPECT_EQ(tasks.remove_keys(two), 2u);
            EXPECT_EQ(task_ids(tasks), std::vector<uint32_t> { 2 });
            EXPECT_EQ(tasks.revision(), 1u);

            tasks.upsert_records({ { 2, "b2", true }, { 5, "e", false } });
            EXPECT_EQ(task_ids(tasks), (std::vector<uint32_t> { 2, 5 }));
            EXPECT_EQ(tasks.get(Key(2))->title, "b2") << "replaced at its place";
            EXPECT_EQ(tasks.revision(), 2u);
            tasks.upsert_records({});
            EXPECT_EQ(tasks.revision(), 3u) << "an empty upsert still counts";

            reactive::drain_effects();
            EXPECT_EQ(reader.runs(), 1);
            EXPECT_EQ(log.size(), 0u);
        });
    }

    TEST(Stores, ARecordIsReadWhileAComputationReadsItOrOneOfItsFields)
    {
        on_fresh_thread([] {
            Store<Task> tasks = task_store({ { 1, "a", false }, { 2, "b", false }, { 3, "c", false } });
            Store<Task> others = task_store({ { 2, "x", false } });
            reactive::ScopeKey views = reactive::Scope::new_child_of(reactive::root_scope());
            std::vector<Reader> readers;
            reactive::with_scope(views, [&] {
                readers.emplace_back([&] { tasks.track(); });
                readers.emplace_back([&] { tasks.read_field_tracked(vitrello::task_title(tasks, Key(2))); });
                readers.emplace_back([&] { track_path_read(PathAddress { tasks.node(), Key(3).word() }); });
            });
            struct Case {
                const char* name;
                const Store<Task>* store;
                uint64_t key;
                bool read;
            };
            const Case cases[] = {
                { "a field read", &tasks, 2, true },
                { "a read of the record's own place", &tasks, 3, true },
                { "the store is read, not the record", &tasks, 1, false },
                { "the same key in another store", &others, 2, false },
                { "an absent record", &tasks, 9, false },
            };
            for (const Case& c : cases)
                EXPECT_EQ(c.store->is_record_read(Key(c.key)), c.read) << c.name;
            reactive::Scope::dispose(views);
            EXPECT_FALSE(tasks.is_record_read(Key(2))) << "its reader went";
            EXPECT_FALSE(tasks.is_record_read(Key(3)));
        });
    }

    TEST(Stores, ClearingEmptiesEvenAPoisonedStoreWhichStaysPoisoned)
    {
        on_fresh_thread([] {
            Store<Task> tasks = task_store({ { 1, "a", false } });
            EXPECT_THROW(tasks.transact("add", ChangeKind::Created, Key(2),
                             [](StoreData<Task>&) { throw std::runtime_error("edit failed"); }),
                std::runtime_error);
            EXPECT_EQ(panic_text([&] { tasks.keys(); }), "store poisoned");
            EXPECT_EQ(panic_text([&] { tasks.get_row(Key(1)); }), "store poisoned");
            EXPECT_EQ(panic_text([&] { tasks.upsert_records({}); }), "store poisoned");
            EXPECT_EQ(panic_text([&] { vitrello::add_task(tasks); }), "store poisoned");
            EXPECT_EQ(panic_text([&] { tasks.set_field(vitrello::task_done(tasks, Key(1)), true); }),
                "store poisoned");
            uint64_t revision = tasks.revision();
            tasks.clear();
            EXPECT_EQ(tasks.revision(), revision);
            EXPECT_EQ(panic_text([&] { tasks.len(); }), "store poisoned");
            EXPECT_EQ(panic_text([&] {
                tasks.read([](const StoreData<Task>& data) { return data.records.size(); });
            }),
                "store poisoned");
        });
    }

    TEST(Stores, AWriteOnAnotherThreadWakesNoReaderHere)
    {
        on_fresh_thread([] {
            Store<Task> tasks = task_store({ { 1, "a", false } });
            auto title = vitrello::task_title(tasks, Key(1));
            Reader reader([&] { tasks.read_field_tracked(title); });
            std::thread other([&] {
                auto there = vitrello::task_title(tasks, Key(1));
                tasks.set_field(there, std::string("from there"));
            });
            other.join();
            EXPECT_EQ(tasks.read_field(title), "from there") << "the content is shared";
            reactive::drain_effects();
            EXPECT_EQ(reader.runs(), 1) << "notifications stay on the writer's thread";
        });
    }

    // One field handle shared by two reading threads while a third moves its record around and
    // rewrites it: the handle's remembered position goes stale over and over and is updated from
    // several threads, and every read still gives the title of the handle's own record.
    TEST(Stores, ThreadsSharingAFieldHandleReadItsOwnRecordWhileRecordsMove)
    {
        std::vector<Track> records;
        for (uint32_t id = 1; id <= 8; ++id)
            records.push_back(Track { id, "other", 0, false, 0, 0 });
        records[0].title = "t0";
        Store<Track> tracks = Store<Track>::create(StoreData<Track>::from_records(std::move(records)));
        const auto title = vitrello::track_title(tracks, Key(1));
        std::atomic<bool> stop { false };
        std::latch start(3);
        std::thread writer([&] {
            start.arrive_and_wait();
            for (size_t i = 1; i <= 1000; ++i) {
                tracks.move_record(Key(1), (i * 5) % 8);
                tracks.upsert_records({ { 1, "t" + std::to_string(i), 0, false, 0, 0 } });
            }
            stop = true;
        });
        auto read = [&] {
            start.arrive_and_wait();
            while (!stop) {
                std::string seen = tracks.read_field(title);
                ASSERT_TRUE(seen.size() >= 2 && seen[0] == 't') << seen;
            }
        };
        std::thread first(read);
        std::thread second(read);
        writer.join();
        first.join();
        second.join();
        EXPECT_EQ(tracks.read_field(title), "t1000");
    }

    TEST(Stores, ConcurrentReadersAndWritersSeeWholeRecords)
    {
        Store<Track> tracks
            = Store<Track>::create(StoreData<Track>::from_records({ { 1, "t", 0, false, 0, 0 } }));
        std::atomic<bool> stop { false };
        std::latch start(3);
        std::thread writer([&] {
            start.arrive_and_wait();
            for (int64_t i = 1; i <= 2000; ++i)
                tracks.upsert_records(
                    { { 1, "t" + std::to_string(i), i, i % 2 == 0, double(i), double(-i) } });
            stop = true;
        });
        auto read = [&] {
            start.arrive_and_wait();
            while (!stop) {
                std::optional<Track> track = tracks.get(Key(1));
                ASSERT_TRUE(track.has_value());
                ASSERT_EQ(
                    track->title, "t" + (track->plays == 0 ? std::string() : std::to_string(track->plays)));
                ASSERT_EQ(track->lat, -track->lon);
            }
        };
        std::thread first(read);
        std::thread second(read);
        writer.join();
        first.join();
        second.join();
        EXPECT_EQ(tracks.revision(), 2000u);
    }

}
}
