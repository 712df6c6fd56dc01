#include <gtest/gtest.h>

#include "db_test_support.hpp"
#include "traced_container.hpp"
#include <zub/persistence/live_query.hpp>

namespace zub::persistence {
namespace {

    using P = Predicate;
    using testing::run_tool;
    using testing::sqlite3_cli;
    using testing::TempDir;
    using testing::Traced;
    using vitrello::Task;
    using vitrello::Track;

    void insert_tracks(const std::string& file, int count)
    {
        sqlite3_cli(file,
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                + std::to_string(count)
                + ") INSERT INTO tracks SELECT i, 'Track ' || i, i, i % 2, 0.0, 0.0 FROM n;");
    }

    std::vector<model::Key> ids(std::initializer_list<uint64_t> list)
    {
        std::vector<model::Key> out;
        for (uint64_t id : list)
            out.push_back(model::Key(id));
        return out;
    }

    TEST(LiveQuery, CountsUpToItsLimitAndBumpsOnlyOnAChange)
    {
        TempDir dir;
        std::string file = dir.file("count.db");
        {
            Traced seed(file, ContainerSchema().model<Track>());
        }
        insert_tracks(file, 25);
        Traced db(file, ContainerSchema().model<Track>());
        auto limited = db.container->live_query<Track>(Query {}.limited(10), true);
        auto all = db.container->live_query<Track>(Query {}, true);
        auto starred
            = db.container->live_query<Track>(Query {}.filter(P::eq("starred", SqlValue::integer(1))), true);
        auto raw = db.container->live_raw_query(
            RawQuery { "SELECT id FROM tracks WHERE plays > ?", { SqlValue::integer(20) }, { "tracks" } },
            "tracks", true);
        EXPECT_EQ(limited->current_count(), 10u);
        EXPECT_EQ(all->current_count(), 25u);
        EXPECT_EQ(starred->current_count(), 13u);
        EXPECT_EQ(raw->current_count(), 5u);

        uint64_t before = all->trigger().get_untracked();
        sqlite3_cli(file, "UPDATE tracks SET title = 'renamed' WHERE id = 3;");
        ASSERT_TRUE(db.container->refresh());
        EXPECT_EQ(all->trigger().get_untracked(), before) << "an equal count bumps nothing";
        sqlite3_cli(file, "DELETE FROM tracks WHERE id = 4;");
        ASSERT_TRUE(db.container->refresh());
        EXPECT_EQ(all->current_count(), 24u);
        EXPECT_EQ(all->trigger().get_untracked(), before + 1);
        EXPECT_EQ(limited->current_count(), 10u);
        EXPECT_EQ(starred->current_count(), 13u);
    }

    TEST(LiveQuery, AFailingRunKeepsTheLastKeysAndShowsTheError)
    {
        TempDir dir;
        std::string file = dir.file("failing.db");
        Traced db(file);
        auto live = db.container->live_raw_query(
            RawQuery { "SELECT id FROM extra ORDER BY id", {}, { "extra" } }, "tasks");
        ASSERT_TRUE(live->error().has_value());
        EXPECT_EQ(live->error()->kind, ErrorKind::Driver);
        EXPECT_EQ(db.container->last_error(), live->error()->display());
        EXPECT_TRUE(live->current_keys().empty());

        sqlite3_cli(file, "CREATE TABLE extra (id INTEGER PRIMARY KEY); INSERT INTO extra VALUES (3), (1);");
        ASSERT_TRUE(db.container->refresh());
        EXPECT_EQ(live->error(), std::nullopt);
        EXPECT_EQ(live->current_keys(), ids({ 1, 3 }));

        sqlite3_cli(file, "DROP TABLE extra;");
        ASSERT_TRUE(db.container->refresh());
        ASSERT_TRUE(live->error().has_value());
        EXPECT_NE(live->error()->message.find("no such table: extra"), std::string::npos);
        EXPECT_EQ(live->current_keys(), ids({ 1, 3 })) << "the last result stays visible";
    }

    TEST(LiveQuery, ARawQueryRerunsAfterTheStatementsThatWriteItsTables)
    {
        TempDir dir;
        std::string file = dir.file("raw.db");
        Traced db(file, ContainerSchema().model<Task>().model<Track>());
        model::Store<Task> tasks = db.container->store<Task>();
        RawQuery all_tasks { "SELECT id FROM tasks ORDER BY id", {}, { "tasks" } };
        auto over_tasks = db.container->live_raw_query(all_tasks, "tasks");
        RawQuery mislabelled = all_tasks;
        mislabelled.tables = { "tracks" };
        auto over_tracks = db.container->live_raw_query(mislabelled, "tasks");
        EXPECT_EQ(over_tasks->take_changes().kind, ChangeLog::Kind::Absent);

        vitrello::add_task(tasks);
        EXPECT_TRUE(over_tasks->is_stale()) << "an edit of a table it reads";
        EXPECT_FALSE(over_tasks->reruns_after_commit()) << "raw queries are only marked stale";
        EXPECT_FALSE(over_tracks->is_stale());
        EXPECT_TRUE(over_tasks->keys(*db.container).empty()) << "the edit is not in the file yet";
        EXPECT_FALSE(over_tasks->is_stale());

        auto written = db.container->commit();
        ASSERT_TRUE(written);
        ASSERT_EQ((*written)[0].sql.rfind("INSERT INTO \"tasks\"", 0), 0u);
        EXPECT_EQ(over_tasks->current_keys(), ids({ 1 })) << "re-run for the INSERT INTO \"tasks\" statement";
        EXPECT_TRUE(over_tracks->current_keys().empty()) << "no statement wrote its tables";
        ChangeLog log = over_tasks->take_changes();
        ASSERT_EQ(log.kind, ChangeLog::Kind::Changes);
        EXPECT_EQ(log.changes, (std::vector<KeyChange> { { KeyChange::Kind::Insert, 0, 0, model::Key(1) } }));
    }

    TEST(LiveQuery, ATypedQueryIsMarkedByTheEditsItReads)
    {
        TempDir dir;
        std::string file = dir.file("typed.db");
        {
            Traced seed(file, ContainerSchema().model<Track>());
        }
        insert_tracks(file, 6);
        Traced db(file, ContainerSchema().model<Track>());
        ASSERT_TRUE(db.container->load_records(typeid(Track), ids({ 1, 2, 3, 4, 5, 6 })));
        model::Store<Track> tracks = db.container->store<Track>();
        auto busy = db.container->live_query<Track>(
            Query {}.filter(P::ge("plays", SqlValue::integer(4))).order_by(SortTerm::desc("plays")));
        EXPECT_EQ(busy->current_keys(), ids({ 6, 5, 4 }));

        tracks.set_field(vitrello::track_title(tracks, model::Key(2)), std::string("unwatched"));
        EXPECT_FALSE(busy->is_stale()) << "a column the query does not read";
        ASSERT_TRUE(tracks.move_record(model::Key(2), 0));
        EXPECT_FALSE(busy->is_stale()) << "a move inside the store";
        tracks.set_field(vitrello::track_starred(tracks, model::Key(2)), true);
        EXPECT_FALSE(busy->is_stale());

        tracks.transact("plays", model::ChangeKind::Updated, model::Key(2),
            [](model::StoreData<Track>& data) { data.records[*data.find(model::Key(2))].plays = 100; });
        auto committed = db.container->commit();
        ASSERT_TRUE(committed) << committed.error().display();
        EXPECT_FALSE(busy->is_stale());
        EXPECT_EQ(busy->current_keys(), ids({ 2, 6, 5, 4 }))
            << "a record-wide change re-runs it at the commit";
        ChangeLog log = busy->take_changes();
        ASSERT_EQ(log.kind, ChangeLog::Kind::Changes);
        EXPECT_EQ(log.changes, (std::vector<KeyChange> { { KeyChange::Kind::Insert, 0, 0, model::Key(2) } }));

        // Another connection writes the file (Python's sqlite3 on the same WAL file); a refresh shows it.
        testing::CommandResult python = run_tool({ "python3", "-c",
            "import sqlite3, sys\n"
            "c = sqlite3.connect(sys.argv[1])\n"
            "c.execute('UPDATE tracks SET plays = 0 WHERE id = 6')\n"
            "c.commit()\n",
            file });
        ASSERT_EQ(python.status, 0);
        uint64_t before = busy->trigger().get_untracked();
        ASSERT_TRUE(db.container->refresh());
        EXPECT_EQ(busy->current_keys(), ids({ 2, 5, 4 }));
        EXPECT_EQ(busy->trigger().get_untracked(), before + 1);
        EXPECT_EQ(tracks.get(model::Key(6))->plays, 0) << "the store reads the other writer's row too";

        vitrello::toggle_starred(tracks, model::Key(5));
        auto created
            = db.container->live_query<Track>(Query {}.filter(P::eq("starred", SqlValue::integer(1))));
        EXPECT_TRUE(created->reruns_after_commit()) << "edits were pending when it was made";
        EXPECT_EQ(created->take_changes().kind, ChangeLog::Kind::Absent) << "the first result is no change";
    }

}
}
