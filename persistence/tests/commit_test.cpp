#include <algorithm>
#include <csignal>
#include <random>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "db_test_support.hpp"
#include "persistence/collections.hpp"
#include "traced_container.hpp"
#include <zub/persistence/container.hpp>

namespace zub::persistence {
namespace {

    using testing::sqlite3_cli;
    using testing::TempDir;
    using testing::Traced;
    using vitrello::Task;
    using vitrello::Track;

    size_t placeholders(const std::string& sql) { return size_t(std::count(sql.begin(), sql.end(), '?')); }

    TEST(PendingEdits, RecordTheLastWordOnEachRecord)
    {
        model::Key tasks(1), other(2), r(7);
        std::unordered_set<model::Key> persisted { tasks };
        auto change = [](std::vector<model::Key> path, model::ChangeKind kind, const char* label = "") {
            model::ChangeRecord record;
            record.path = std::move(path);
            record.kind = kind;
            record.label = label;
            return record;
        };
        using K = model::ChangeKind;
        PendingEdits edits;
        record_pending_edit(edits, persisted, change({ tasks, r, model::Key(9) }, K::Updated, "title"));
        record_pending_edit(edits, persisted, change({ tasks, r, model::Key(9) }, K::Updated, "title"));
        record_pending_edit(edits, persisted, change({ tasks, r, model::Key(8) }, K::Updated, "done"));
        EXPECT_EQ(edits.states.at({ tasks, r }).fields, (std::vector<std::string> { "title", "done" }));
        record_pending_edit(edits, persisted, change({ tasks, r }, K::Removed));
        EXPECT_EQ(edits.states.at({ tasks, r }).kind, PendingState::Kind::Deleted) << "a removal wins";
        record_pending_edit(edits, persisted, change({ tasks, r }, K::Created));
        record_pending_edit(edits, persisted, change({ tasks, r, model::Key(9) }, K::Updated, "title"));
        EXPECT_EQ(edits.states.at({ tasks, r }).kind, PendingState::Kind::Written)
            << "created again, then edited";
        record_pending_edit(edits, persisted, change({ tasks, model::Key::all_ones() }, K::Updated));
        record_pending_edit(edits, persisted, change({ other, r }, K::Created));
        record_pending_edit(edits, persisted, change({ tasks, model::Key(5) }, K::Updated));
        EXPECT_EQ(edits.touched, (std::vector<RecordId> { { tasks, r }, { tasks, model::Key(5) } }))
            << "membership changes and other stores are not records to write";
        EXPECT_TRUE(edits.states.at({ tasks, model::Key(5) }).fields.empty());
        record_pending_edit(edits, persisted, change({ tasks }, K::Updated));
        EXPECT_EQ(edits.touched_collections, std::vector<model::Key> { tasks });
    }

    TEST(Commit, NothingPendingAndRowsReadBackWriteNothing)
    {
        TempDir dir;
        std::string file = dir.file("model.db");
        {
            Traced made(file);
        }
        sqlite3_cli(file, "INSERT INTO tasks VALUES (1, 'stored', 0);");
        Traced db(file);
        auto nothing = db.container->commit();
        ASSERT_TRUE(nothing);
        EXPECT_TRUE(nothing->empty());
        ASSERT_TRUE(db.container->fetch<Task>(1));
        EXPECT_EQ(db.container->store<Task>().get(model::Key(1))->title, "stored");
        EXPECT_FALSE(db.container->has_pending_edits()) << "a \"database\" load is no edit";
        auto still_nothing = db.container->commit();
        ASSERT_TRUE(still_nothing);
        EXPECT_TRUE(still_nothing->empty());
        EXPECT_EQ(db.count_starting("BEGIN"), 0u);
    }

    TEST(Commit, EditsOfOneRecordBecomeOneStatement)
    {
        TempDir dir;
        std::string file = dir.file("model.db");
        Traced db(file);
        model::Store<Task> tasks = db.container->store<Task>();
        std::optional<uint32_t> id = vitrello::add_task(tasks);
        ASSERT_EQ(id, 1u);
        tasks.set_field(vitrello::task_title(tasks, model::Key(1)), std::string("it's; -- \"quoted\""));
        tasks.set_field(vitrello::task_done(tasks, model::Key(1)), true);
        auto written = db.container->commit();
        ASSERT_TRUE(written) << written.error().display();
        ASSERT_EQ(written->size(), 1u);
        EXPECT_EQ((*written)[0].sql,
            "INSERT INTO \"tasks\" (\"id\", \"title\", \"done\") VALUES (?, ?, ?) ON CONFLICT(\"id\") DO "
            "UPDATE SET "
            "\"title\" = excluded.\"title\", \"done\" = excluded.\"done\"");
        EXPECT_EQ(db.lines,
            (std::vector<std::string> { "BEGIN",
                "INSERT INTO \"tasks\" (\"id\", \"title\", \"done\") VALUES (1, 'it''s; -- \"quoted\"', 1) "
                "ON CONFLICT(\"id\") DO UPDATE SET \"title\" = excluded.\"title\", \"done\" = "
                "excluded.\"done\"",
                "COMMIT" }));
        EXPECT_EQ(sqlite3_cli(file, "SELECT id, title, done FROM tasks;"), "1|it's; -- \"quoted\"|1\n");

        // Field writes of stored records are grouped by their assignments.
        db.lines.clear();
        vitrello::add_task(tasks);
        ASSERT_TRUE(db.container->commit());
        for (uint32_t key : { 1u, 2u })
            tasks.set_field(vitrello::task_done(tasks, model::Key(key)), false);
        auto updated = db.container->commit();
        ASSERT_TRUE(updated);
        ASSERT_EQ(updated->size(), 1u);
        EXPECT_EQ((*updated)[0].sql, "UPDATE \"tasks\" SET \"done\" = ? WHERE \"id\" IN (?, ?)");
        EXPECT_EQ(sqlite3_cli(file, "SELECT id, done FROM tasks ORDER BY id;"), "1|0\n2|0\n");
    }

    TEST(Commit, LargeCommitsStayWithinTheParameterBudget)
    {
        TableDescriptor wide { "wide", std::nullopt, {}, { "c0" }, {}, nullptr };
        for (int i = 0; i < 10; ++i)
            wide.columns.push_back("c" + std::to_string(i));
        std::vector<Values> rows(1000, Values(10, SqlValue::integer(1)));
        std::vector<PlannedStatement> upserts = upsert_batches(wide, rows);
        ASSERT_EQ(upserts.size(), 12u);
        for (size_t i = 0; i < 11; ++i)
            EXPECT_EQ(placeholders(upserts[i].sql), 900u);
        EXPECT_EQ(placeholders(upserts[11].sql), 100u) << "the last holds ten rows";
        EXPECT_EQ(upserts[11].params.size(), 100u);

        TempDir dir;
        std::string file = dir.file("many.db");
        {
            Traced made(file);
        }
        sqlite3_cli(file,
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
            "INSERT INTO tasks SELECT i, 'Task ' || i, 0 FROM n;");
        Traced db(file);
        std::vector<model::Key> keys;
        for (uint64_t i = 1; i <= 1000; ++i)
            keys.push_back(model::Key(i));
        ASSERT_TRUE(db.container->load_records(typeid(Task), keys));
        std::vector<size_t> selects;
        for (const std::string& line : db.lines)
            if (line.rfind("SELECT", 0) == 0)
                selects.push_back(size_t(std::count(line.begin(), line.end(), ',')) - 2 + 1);
        EXPECT_EQ(selects, (std::vector<size_t> { 450, 450, 100 })) << "keys per SELECT";
        for (uint64_t i = 1001; i <= 2000; ++i)
            keys.push_back(model::Key(i));
        ASSERT_TRUE(db.container->load_records(typeid(Task), keys));
        model::Store<Task> tasks = db.container->store<Task>();
        ASSERT_EQ(tasks.len(), 2000u);
        db.lines.clear();
        ASSERT_TRUE(db.container->load_records(typeid(Task), keys));
        EXPECT_TRUE(db.lines.empty()) << "resident keys are not read again";

        for (model::Key key : keys)
            vitrello::remove_task(tasks, key);
        auto deleted = db.container->commit();
        ASSERT_TRUE(deleted) << deleted.error().display();
        std::vector<size_t> sizes;
        for (const PlannedStatement& statement : *deleted)
            sizes.push_back(placeholders(statement.sql));
        EXPECT_EQ(sizes, (std::vector<size_t> { 900, 900, 200 }));
        EXPECT_EQ(sqlite3_cli(file, "SELECT count(*) FROM tasks;"), "0\n");
    }

    TEST(Commit, AFailingStatementRollsBackAndKeepsEveryEdit)
    {
        TempDir dir;
        std::string file = dir.file("failing.db");
        {
            Traced made(file);
        }
        sqlite3_cli(file,
            "CREATE TABLE block (x); INSERT INTO block VALUES (1);"
            "CREATE TRIGGER no_third BEFORE INSERT ON tasks WHEN new.id = 3 AND (SELECT count(*) FROM block) "
            "> 0 "
            "BEGIN SELECT RAISE(ABORT, 'blocked'); END;");
        Traced db(file);
        model::Store<Task> tasks = db.container->store<Task>();
        for (int i = 0; i < 3; ++i)
            vitrello::add_task(tasks);
        auto failed = db.container->commit();
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().kind, ErrorKind::Driver);
        EXPECT_EQ(db.container->last_error(), failed.error().display());
        EXPECT_NE(failed.error().message.find("blocked"), std::string::npos);
        EXPECT_EQ(db.count_starting("ROLLBACK"), 1u);
        EXPECT_EQ(sqlite3_cli(file, "SELECT count(*) FROM tasks;"), "0\n")
            << "nothing of the failed transaction";
        EXPECT_EQ(db.container->pending_edits().touched.size(), 3u);

        vitrello::add_task(tasks); // an edit made after the failure joins the kept ones
        sqlite3_cli(file, "DELETE FROM block;");
        auto retried = db.container->commit();
        ASSERT_TRUE(retried) << retried.error().display();
        EXPECT_EQ(db.container->last_error(), std::nullopt);
        EXPECT_EQ(sqlite3_cli(file, "SELECT group_concat(id) FROM tasks ORDER BY id;"), "1,2,3,4\n");
        EXPECT_FALSE(db.container->has_pending_edits());
    }

    TEST(Commit, AnAutosavingContainerCommitsAtTheEndOfTheTurn)
    {
        TempDir dir;
        std::string file = dir.file("auto.db");
        Traced db(file);
        db.container->set_autosave(true);
        vitrello::add_task(db.container->store<Task>());
        EXPECT_EQ(sqlite3_cli(file, "SELECT count(*) FROM tasks;"), "0\n");
        reactive::drain_effects();
        EXPECT_EQ(sqlite3_cli(file, "SELECT count(*) FROM tasks;"), "1\n");
    }

    // A child writes one track per transaction and acknowledges each commit on a pipe; it is killed
    // at a random moment. Every acknowledged row must be in an intact file.
    TEST(Commit, AKilledWriterLosesNothingItAcknowledged)
    {
        std::mt19937 random(1216);
        for (int run = 0; run < 20; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            TempDir dir;
            std::string file = dir.file("killed.db");
            int acks[2];
            ASSERT_EQ(pipe(acks), 0);
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                close(acks[0]);
                auto opened
                    = ModelContainer::open(DatabaseConfig::at_path(file), ContainerSchema().model<Track>());
                if (!opened)
                    _exit(2);
                (*opened)->set_autosave(false);
                model::Store<Track> tracks = (*opened)->store<Track>();
                for (uint32_t id = 1; id <= 1000; ++id) {
                    tracks.transact("add", model::ChangeKind::Created, model::Key(id),
                        [id](model::StoreData<Track>& data) {
                            data.push(Track {
                                id, "Track " + std::to_string(id), id, id % 2 == 0, id * 0.01, -id * 0.01 });
                        });
                    if (!(*opened)->commit())
                        _exit(3);
                    if (write(acks[1], &id, sizeof id) != sizeof id)
                        _exit(4);
                }
                _exit(0);
            }
            close(acks[1]);
            uint32_t kill_after = 1 + random() % 200;
            uint32_t acknowledged = 0;
            uint32_t id = 0;
            while (read(acks[0], &id, sizeof id) == sizeof id) {
                acknowledged = id;
                if (acknowledged >= kill_after)
                    break;
            }
            kill(child, SIGKILL);
            int status = 0;
            waitpid(child, &status, 0);
            close(acks[0]);
            ASSERT_GE(acknowledged, kill_after) << "the child stopped early";
            EXPECT_EQ(sqlite3_cli(file, "PRAGMA integrity_check;"), "ok\n");
            EXPECT_EQ(sqlite3_cli(file, "PRAGMA foreign_key_check;"), "");
            EXPECT_EQ(sqlite3_cli(file,
                          "INSERT INTO tracks_fts(tracks_fts) VALUES ('integrity-check'); SELECT 'fts ok';"),
                "fts ok\n");
            std::string count = sqlite3_cli(file,
                "SELECT count(*) FROM tracks WHERE id <= " + std::to_string(acknowledged)
                    + " AND title = 'Track ' || id;");
            EXPECT_EQ(count, std::to_string(acknowledged) + "\n");
        }
    }

}
}
