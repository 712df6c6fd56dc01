#include <gtest/gtest.h>

#include "db_test_support.hpp"
#include "persistence/collections.hpp"
#include <zub/persistence/container.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/scope.hpp>

namespace zub::persistence {
namespace {

    using testing::sqlite3_cli;
    using testing::TempDir;
    using vitrello::Task;

    struct Fixture {
        TempDir dir;
        std::string file = dir.file("resident.db");
        std::shared_ptr<ModelContainer> container;
        std::vector<std::string> trace;
        Fixture()
        {
            {
                auto made
                    = ModelContainer::open(DatabaseConfig::at_path(file), ContainerSchema().model<Task>());
                EXPECT_TRUE(made);
            }
            sqlite3_cli(file,
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                "INSERT INTO tasks SELECT i, 'Task ' || i, 0 FROM n;");
            DatabaseConfig config = DatabaseConfig::at_path(file);
            config.trace = [this](const std::string& line) { trace.push_back(line); };
            auto opened = ModelContainer::open(std::move(config), ContainerSchema().model<Task>());
            EXPECT_TRUE(opened);
            container = *opened;
            container->set_autosave(false);
        }
        model::Store<Task> tasks() const { return container->store<Task>(); }
        void load(uint64_t first, uint64_t last)
        {
            std::vector<model::Key> keys;
            for (uint64_t i = first; i <= last; ++i)
                keys.push_back(model::Key(i));
            auto done = container->load_records(typeid(Task), keys);
            EXPECT_TRUE(done) << done.error().display();
        }
    };

    TEST(Residency, AStorePastItsCapacityIsTrimmedOnTheNextLoad)
    {
        Fixture f;
        EXPECT_EQ(f.container->record_capacity(), 8192u);
        f.container->set_record_capacity(2048);
        f.load(1, 2000);
        f.load(2001, 2100);
        EXPECT_EQ(f.tasks().len(), 2100u) << "within 2048 + 256";
        std::vector<Task> more;
        for (uint32_t id = 2101; id <= 2400; ++id)
            more.push_back(Task { id, "made here", false });
        f.tasks().upsert_records(std::move(more));
        ASSERT_EQ(f.tasks().len(), 2400u);
        f.load(2401, 2401);
        EXPECT_EQ(f.tasks().len(), 2048u);
        EXPECT_TRUE(f.tasks().contains(model::Key(2401))) << "the key just loaded stays";
        EXPECT_EQ(f.container->eviction_threshold(typeid(Task)), 2304u);
    }

    TEST(Residency, ALoadThatSetsOffATrimKeepsEveryRecordItWasAskedFor)
    {
        struct Case {
            uint64_t capacity;
            uint64_t held; // records 1 to `held` are loaded first
            uint64_t first, last; // then these are asked for
            size_t resident; // what the store holds after the second load
        };
        // The second load finds part of what it asks for in the store and reads the rest, which
        // takes the store past its capacity and slack: only records it was not asked for go.
        const Case cases[] = {
            { 2048, 2000, 1001, 2400, 2048 }, // trimmed to the capacity from records 1 to 1000
            { 100, 100, 51, 250, 200 }, // asked for more than the capacity: only 1 to 50 go
            { 100, 164, 1, 165, 165 }, // everything held was asked for again: nothing goes
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "capacity " << c.capacity << ", " << c.held << " held, "
                                              << c.first << " to " << c.last << " asked for");
            Fixture f;
            f.container->set_record_capacity(c.capacity);
            f.load(1, c.held);
            ASSERT_EQ(f.tasks().len(), c.held) << "within the capacity and its slack";
            f.load(c.first, c.last);
            EXPECT_EQ(f.tasks().len(), c.resident);
            size_t kept = 0;
            for (uint64_t id = c.first; id <= c.last; ++id) {
                std::optional<Task> task = f.tasks().get(model::Key(id));
                kept += task && task->title == "Task " + std::to_string(id);
            }
            EXPECT_EQ(kept, c.last - c.first + 1)
                << "every record asked for is in the store, as sqlite3 wrote it";
        }
    }

    TEST(Residency, PendingRecordsStayAndACapacityOfZeroActsAsOne)
    {
        Fixture f;
        f.load(1, 10);
        vitrello::remove_task(f.tasks(), model::Key(3));
        f.tasks().set_field(vitrello::task_done(f.tasks(), model::Key(5)), true);
        f.trace.clear();
        f.load(3, 3);
        EXPECT_TRUE(f.trace.empty()) << "a key pending deletion is not read again";
        EXPECT_FALSE(f.tasks().contains(model::Key(3)));

        f.container->set_record_capacity(0);
        EXPECT_EQ(f.container->record_capacity(), 1u);
        EXPECT_EQ(f.tasks().len(), 1u) << "trimmed at once";
        EXPECT_TRUE(f.tasks().contains(model::Key(5))) << "the record with a pending edit is kept";
        ASSERT_TRUE(f.container->commit());
        EXPECT_EQ(sqlite3_cli(f.file, "SELECT count(*), sum(done) FROM tasks;"), "2999|1\n");
    }

    TEST(Residency, ARecordAViewStillReadsIsNeverTrimmed)
    {
        Fixture f;
        f.load(1, 10);
        reactive::ScopeKey view = reactive::Scope::new_child_of(reactive::root_scope());
        std::vector<std::string> shown;
        reactive::with_scope(view, [&] {
            reactive::Effect::create_in_phase(
                [&] {
                    shown.clear();
                    for (uint64_t id : { 4, 7 })
                        shown.push_back(
                            f.tasks().read_field_tracked(vitrello::task_title(f.tasks(), model::Key(id))));
                },
                1);
        });
        ASSERT_EQ(shown, (std::vector<std::string> { "Task 4", "Task 7" }));
        f.container->set_record_capacity(1);
        EXPECT_EQ(f.tasks().len(), 2u) << "only the records the view reads are kept";
        EXPECT_TRUE(f.tasks().contains(model::Key(4)));
        EXPECT_TRUE(f.tasks().contains(model::Key(7)));
        reactive::Scope::dispose(view);
        f.container->set_record_capacity(1);
        EXPECT_EQ(f.tasks().len(), 1u) << "once the view is gone its records may go";
    }

    TEST(Residency, TheSlackFollowsTheCapacity)
    {
        struct Case {
            uint64_t capacity;
            uint64_t loaded;
            uint64_t threshold;
        };
        // Loading past capacity + slack trims to the capacity and waits for another slack's growth.
        const Case cases[] = { { 100, 200, 100 + 64 }, { 2048, 2400, 2048 + 256 } };
        for (const Case& c : cases) {
            Fixture f;
            f.container->set_record_capacity(c.capacity);
            f.load(1, c.loaded);
            EXPECT_EQ(f.tasks().len(), c.loaded) << "the keys just loaded are protected";
            EXPECT_EQ(f.container->eviction_threshold(typeid(Task)),
                c.loaded
                    + std::max<uint64_t>(
                        c.loaded / 8, std::min<uint64_t>(std::max<uint64_t>(c.capacity / 8, 64), 4096)));
            f.load(c.loaded + 1, c.loaded + 1);
            EXPECT_EQ(f.tasks().len(), c.loaded + 1) << "below the recorded threshold";
            // A commit forgets the thresholds and trims the stores it wrote down to the capacity.
            f.tasks().set_field(vitrello::task_done(f.tasks(), model::Key(1)), true);
            ASSERT_TRUE(f.container->commit());
            EXPECT_EQ(f.tasks().len(), c.capacity);
            EXPECT_EQ(f.container->eviction_threshold(typeid(Task)), c.threshold);
        }
    }

}
}
