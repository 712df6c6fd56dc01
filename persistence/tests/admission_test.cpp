#include <functional>

#include <gtest/gtest.h>

#include "db_test_support.hpp"
#include "traced_container.hpp"
#include <zub/persistence/admission.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/scope.hpp>

namespace zub::persistence {
namespace {

    using testing::sqlite3_cli;
    using testing::TempDir;
    using testing::Traced;
    using vitrello::Task;
    using vitrello::Track;
    using Kind = ChangeRecord::Kind;

    // A hook that records what it is told and answers what the test sets.
    class RecordingHook : public AdmissionHook {
    public:
        std::vector<std::string> calls;
        std::vector<std::vector<ChangeRecord>> admitted;
        std::function<DbResult<void>(Driver&)> on_begin;
        std::function<DbResult<RefreshRequest>(Driver&)> on_admit;

        DbResult<void> begin(Driver& driver, uint8_t flag) override
        {
            calls.push_back("begin " + std::to_string(flag));
            return on_begin ? on_begin(driver) : DbResult<void>();
        }
        DbResult<RefreshRequest> admit(
            Driver& driver, uint8_t flag, std::vector<ChangeRecord> changes) override
        {
            calls.push_back("admit " + std::to_string(flag));
            admitted.push_back(std::move(changes));
            return on_admit ? on_admit(driver) : DbResult<RefreshRequest>(RefreshRequest::nothing());
        }
    };

    ChangeRecord record(
        Kind kind, int64_t key, std::vector<std::string> columns, std::vector<std::string> fields = {})
    {
        return ChangeRecord { "tasks", { SqlValue::integer(key) }, std::move(columns), kind,
            std::move(fields) };
    }

    std::string title_of(const ModelContainer& container, uint32_t id)
    {
        model::Store<Task> tasks = container.store<Task>();
        std::optional<Task> task = tasks.get(model::Key(uint64_t { id }));
        return task ? task->title : "<absent>";
    }

    TEST(Admission, ChangeRecordsOfOneRecordMerge)
    {
        struct Case {
            const char* name;
            ChangeRecord first;
            ChangeRecord second;
            Kind kind;
            std::vector<std::string> columns;
            std::vector<std::string> fields;
        };
        const Case cases[] = {
            { "fields and fields unite", record(Kind::Fields, 1, { "title" }, { "title" }),
                record(Kind::Fields, 1, { "done", "title" }, { "done" }), Kind::Fields, { "title", "done" },
                { "title", "done" } },
            { "fields give way to a deletion", record(Kind::Fields, 1, { "title" }, { "title" }),
                record(Kind::Deleted, 1, {}), Kind::Deleted, { "title" }, {} },
            { "fields give way to a store-wide write", record(Kind::Fields, 1, { "title" }, { "title" }),
                record(Kind::StoreWide, 1, {}), Kind::StoreWide, { "title" }, {} },
            { "a store-wide write stays over fields", record(Kind::StoreWide, 1, {}),
                record(Kind::Fields, 1, { "done" }, { "done" }), Kind::StoreWide, { "done" }, {} },
            { "a store-wide write gives way to a whole write", record(Kind::StoreWide, 1, {}),
                record(Kind::Written, 1, { "id", "title", "done" }), Kind::Written, { "id", "title", "done" },
                {} },
            { "a whole write stays over fields", record(Kind::Written, 1, { "id", "title" }),
                record(Kind::Fields, 1, { "done" }, { "done" }), Kind::Written, { "id", "title", "done" },
                {} },
            { "a deletion stays over a store-wide write", record(Kind::Deleted, 1, {}),
                record(Kind::StoreWide, 1, {}), Kind::Deleted, {}, {} },
            { "a deletion gives way to a whole write", record(Kind::Deleted, 1, {}),
                record(Kind::Written, 1, { "id" }), Kind::Written, { "id" }, {} },
        };
        for (const Case& c : cases) {
            std::vector<ChangeRecord> list { c.first };
            merge_change_record(list, c.second);
            ASSERT_EQ(list.size(), 1u) << c.name;
            EXPECT_EQ(list[0].kind, c.kind) << c.name;
            EXPECT_EQ(list[0].columns, c.columns) << c.name;
            EXPECT_EQ(list[0].fields, c.fields) << c.name;
        }

        std::vector<ChangeRecord> list { record(Kind::Written, 1, {}) };
        merge_change_record(list, record(Kind::Written, 2, {}));
        ChangeRecord real_key = record(Kind::Written, 1, {});
        real_key.key = { SqlValue::real(1.0) };
        merge_change_record(list, real_key);
        ChangeRecord other_table = record(Kind::Written, 1, {});
        other_table.table = "tracks";
        merge_change_record(list, other_table);
        EXPECT_EQ(list.size(), 4u) << "another key, a key of another kind and another table are appended";
    }

    TEST(Admission, TheHookSeesEveryTransactionAndCanRefuseIt)
    {
        TempDir dir;
        std::string file = dir.file("hook.db");
        Traced db(file);
        auto hook = std::make_shared<RecordingHook>();
        db.container->set_admission_hook(hook);
        model::Store<Task> tasks = db.container->store<Task>();
        vitrello::add_task(tasks);
        vitrello::add_task(tasks);
        ASSERT_TRUE(db.container->commit());
        EXPECT_EQ(hook->calls, (std::vector<std::string> { "begin 0", "admit 0" }));
        ASSERT_EQ(hook->admitted.size(), 1u);
        EXPECT_EQ(hook->admitted[0],
            (std::vector<ChangeRecord> { record(Kind::Written, 1, { "id", "title", "done" }),
                record(Kind::Written, 2, { "id", "title", "done" }) }));

        tasks.set_field(vitrello::task_title(tasks, model::Key(1)), std::string("renamed"));
        tasks.set_field(vitrello::task_done(tasks, model::Key(1)), true);
        vitrello::remove_task(tasks, model::Key(2));
        hook->on_admit = [](Driver&) -> DbResult<RefreshRequest> { return fail(ErrorKind::Deny, "not now"); };
        auto refused = db.container->commit();
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().display(), "Deny: not now");
        EXPECT_EQ(hook->admitted.back(),
            (std::vector<ChangeRecord> { record(Kind::Fields, 1, { "title", "done" }, { "title", "done" }),
                record(Kind::Deleted, 2, {}) }));
        EXPECT_EQ(db.container->last_error(), "Deny: not now");
        EXPECT_EQ(db.count_starting("ROLLBACK"), 1u);
        EXPECT_EQ(
            sqlite3_cli(file, "SELECT id, title, done FROM tasks ORDER BY id;"), "1|Task 1|0\n2|Task 2|0\n");
        EXPECT_EQ(db.container->pending_records(typeid(Task)).size(), 2u) << "the refused edits are kept";

        hook->on_admit = nullptr;
        hook->on_begin = [](Driver&) -> DbResult<void> { return fail(ErrorKind::Busy, "later"); };
        auto unbegun = db.container->commit();
        ASSERT_FALSE(unbegun);
        EXPECT_EQ(unbegun.error().display(), "Busy: later");
        EXPECT_EQ(hook->calls.back(), "begin 0") << "a refused begin is never followed by admit";
        EXPECT_EQ(db.count_starting("ROLLBACK"), 2u);

        hook->on_begin = nullptr;
        ASSERT_TRUE(db.container->commit());
        EXPECT_EQ(sqlite3_cli(file, "SELECT id, title, done FROM tasks ORDER BY id;"), "1|renamed|1\n");
        EXPECT_EQ(db.container->last_error(), std::nullopt);
    }

    TEST(Admission, ACommitStartedInsideACommitDoesNothing)
    {
        TempDir dir;
        Traced db(dir.file("nested.db"));
        auto hook = std::make_shared<RecordingHook>();
        std::optional<size_t> nested_statements;
        ModelContainer* container = db.container.get();
        hook->on_begin = [&](Driver&) -> DbResult<void> {
            vitrello::add_task(container->store<Task>());
            auto nested = container->commit();
            if (nested)
                nested_statements = nested->size();
            return {};
        };
        db.container->set_admission_hook(hook);
        vitrello::add_task(db.container->store<Task>());
        auto outer = db.container->commit();
        ASSERT_TRUE(outer) << outer.error().display();
        EXPECT_EQ(outer->size(), 1u);
        EXPECT_EQ(nested_statements, 0u);
        EXPECT_EQ(db.count_starting("BEGIN"), 1u);
        EXPECT_EQ(db.container->pending_records(typeid(Task)).size(), 1u)
            << "the edit made meanwhile waits for the next commit";
    }

    TEST(Admission, ARefreshRequestReReadsCommittedState)
    {
        TempDir dir;
        std::string file = dir.file("refresh.db");
        Traced db(file);
        auto hook = std::make_shared<RecordingHook>();
        db.container->set_admission_hook(hook);
        model::Store<Task> tasks = db.container->store<Task>();
        vitrello::add_task(tasks);
        vitrello::add_task(tasks);
        ASSERT_TRUE(db.container->commit());

        struct Request {
            const char* name;
            RefreshRequest request;
            const char* title_one;
        };
        const Request requests[] = {
            { "nothing", RefreshRequest::nothing(), "Task 1" },
            { "everything", RefreshRequest::everything(), "by the hook" },
            { "its table", RefreshRequest::of_table("tasks"), "by the hook" },
            { "another table", RefreshRequest::of_table("tracks"), "Task 1" },
        };
        for (const Request& r : requests) {
            ASSERT_TRUE(db.container->refresh());
            sqlite3_cli(file, "UPDATE tasks SET title = 'Task 1' WHERE id = 1;");
            ASSERT_TRUE(db.container->refresh());
            hook->on_admit = [&](Driver& d) -> DbResult<RefreshRequest> {
                if (auto done = d.execute("UPDATE tasks SET title = 'by the hook' WHERE id = 1", {}); !done)
                    return zub::Err { done.error() };
                return r.request;
            };
            tasks.set_field(vitrello::task_title(tasks, model::Key(2)), std::string("edit ") + r.name);
            auto committed = db.container->commit();
            ASSERT_TRUE(committed) << r.name << ": " << committed.error().display();
            EXPECT_EQ(title_of(*db.container, 1), r.title_one) << r.name;
            EXPECT_FALSE(db.container->has_pending_edits()) << r.name << ": a re-read is no edit";
        }

        // A re-read that fails after COMMIT: the data is in, the failure is reported, and committed
        // state must be re-read before further edits are written.
        hook->on_admit = [](Driver& d) -> DbResult<RefreshRequest> {
            if (auto done = d.execute("ALTER TABLE tasks RENAME TO tasks_away", {}); !done)
                return zub::Err { done.error() };
            return RefreshRequest::everything();
        };
        tasks.set_field(vitrello::task_title(tasks, model::Key(2)), std::string("kept"));
        auto failed = db.container->commit();
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().kind, ErrorKind::CommittedRefreshFailed);
        EXPECT_EQ(failed.error().message.rfind("Driver: no such table: tasks", 0), 0u)
            << failed.error().message;
        EXPECT_EQ(db.container->last_error(), failed.error().display());
        EXPECT_EQ(db.container->last_error()->rfind("CommittedRefreshFailed: Driver: ", 0), 0u);
        EXPECT_TRUE(db.container->refresh_pending());
        EXPECT_EQ(sqlite3_cli(file, "SELECT title FROM tasks_away WHERE id = 2;"), "kept\n");

        hook->on_admit = nullptr;
        sqlite3_cli(file, "ALTER TABLE tasks_away RENAME TO tasks;");
        tasks.set_field(vitrello::task_title(tasks, model::Key(2)), std::string("waiting"));
        auto denied = db.container->commit();
        ASSERT_FALSE(denied);
        EXPECT_EQ(
            denied.error().display(), "Deny: refresh committed state before making further model edits");
        EXPECT_TRUE(db.container->has_pending_edits());
        EXPECT_EQ(sqlite3_cli(file, "SELECT title FROM tasks WHERE id = 2;"), "kept\n");

        ASSERT_TRUE(db.container->recover_transaction_cache());
        EXPECT_EQ(title_of(*db.container, 2), "kept") << "the dropped edit is gone from the store too";
        ASSERT_TRUE(db.container->commit()) << "with nothing pending the re-read runs";
        EXPECT_FALSE(db.container->refresh_pending());
        EXPECT_EQ(db.container->last_error(), std::nullopt);
    }

    TEST(Refresh, PicksUpAnotherWritersRowsAndWaitsForPendingEdits)
    {
        TempDir dir;
        std::string file = dir.file("other-writer.db");
        Traced db(file);
        model::Store<Task> tasks = db.container->store<Task>();
        for (int i = 0; i < 3; ++i)
            vitrello::add_task(tasks);
        ASSERT_TRUE(db.container->commit());
        sqlite3_cli(file,
            "UPDATE tasks SET title = 'from outside', done = 1 WHERE id = 2; DELETE FROM tasks WHERE id = "
            "3;");

        tasks.set_field(vitrello::task_title(tasks, model::Key(1)), std::string("mine"));
        auto denied = db.container->refresh();
        ASSERT_FALSE(denied);
        EXPECT_EQ(denied.error().kind, ErrorKind::Deny);
        EXPECT_EQ(title_of(*db.container, 2), "Task 2") << "nothing is read while edits pend";
        ASSERT_TRUE(db.container->commit());

        ASSERT_TRUE(db.container->refresh());
        EXPECT_EQ(title_of(*db.container, 1), "mine");
        EXPECT_EQ(title_of(*db.container, 2), "from outside");
        EXPECT_EQ(title_of(*db.container, 3), "<absent>") << "a record the file lost leaves the store";
        EXPECT_FALSE(db.container->has_pending_edits()) << "rows read back are no edits";
        EXPECT_EQ(db.count_starting("SELECT \"id\", \"title\", \"done\" FROM \"tasks\" WHERE \"id\" IN"), 1u);
    }

    TEST(Commit, LastErrorIsASignal)
    {
        TempDir dir;
        std::string file = dir.file("signal.db");
        Traced db(file);
        std::vector<std::optional<std::string>> seen;
        reactive::ScopeKey scope = reactive::Scope::new_root();
        reactive::with_scope(scope,
            [&] { reactive::Effect::create_plain([&] { seen.push_back(db.container->last_error()); }); });
        ASSERT_EQ(seen.size(), 1u);

        sqlite3_cli(
            file, "CREATE TRIGGER refuse BEFORE INSERT ON tasks BEGIN SELECT RAISE(ABORT, 'refused'); END;");
        vitrello::add_task(db.container->store<Task>());
        ASSERT_FALSE(db.container->commit());
        reactive::drain_effects();
        ASSERT_EQ(seen.size(), 2u);
        ASSERT_TRUE(seen[1].has_value());
        EXPECT_EQ(seen[1]->rfind("Driver: refused", 0), 0u) << *seen[1];

        ASSERT_FALSE(db.container->commit());
        reactive::drain_effects();
        EXPECT_EQ(seen.size(), 2u) << "the same failure again changes nothing";

        sqlite3_cli(file, "DROP TRIGGER refuse;");
        ASSERT_TRUE(db.container->commit());
        reactive::drain_effects();
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen[2], std::nullopt);
        reactive::Scope::dispose(scope);
    }

    TEST(AdmittedTransaction, RunsItsEditInOneTransactionOfItsOwn)
    {
        TempDir dir;
        std::string file = dir.file("admitted.db");
        Traced db(file);
        auto hook = std::make_shared<RecordingHook>();
        db.container->set_admission_hook(hook);
        model::Store<Task> tasks = db.container->store<Task>();
        vitrello::add_task(tasks); // pending before: written first, in a commit of its own
        auto done = db.container->admit_transaction(7, [](ModelContainer& c) -> DbResult<void> {
            model::Store<Task> store = c.store<Task>();
            vitrello::add_task(store);
            if (auto written = c.commit(); !written)
                return zub::Err { written.error() };
            store.set_field(vitrello::task_done(store, model::Key(2)), true);
            return {};
        });
        ASSERT_TRUE(done) << done.error().display();
        EXPECT_EQ(db.count_starting("BEGIN"), 2u);
        EXPECT_EQ(db.count_starting("COMMIT"), 2u);
        EXPECT_EQ(hook->calls, (std::vector<std::string> { "begin 0", "admit 0", "begin 7", "admit 7" }))
            << "a commit inside the transaction calls no hook of its own";
        ASSERT_EQ(hook->admitted.size(), 2u);
        EXPECT_EQ(hook->admitted[1],
            (std::vector<ChangeRecord> { record(Kind::Written, 2, { "id", "title", "done" }) }))
            << "the later field edit joins the record's whole write";
        EXPECT_EQ(sqlite3_cli(file, "SELECT id, done FROM tasks ORDER BY id;"), "1|0\n2|1\n");
    }

    TEST(AdmittedTransaction, AFailureLeavesTheFileAndTheStoresAsTheyWere)
    {
        TempDir dir;
        std::string file = dir.file("admitted-failing.db");
        Traced db(file);
        model::Store<Task> tasks = db.container->store<Task>();
        vitrello::add_task(tasks);
        ASSERT_TRUE(db.container->commit());
        auto hook = std::make_shared<RecordingHook>();
        db.container->set_admission_hook(hook);

        bool edited = false;
        hook->on_begin = [](Driver&) -> DbResult<void> { return fail(ErrorKind::Deny, "closed for edits"); };
        auto refused = db.container->admit_transaction(1, [&](ModelContainer&) -> DbResult<void> {
            edited = true;
            return {};
        });
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().display(), "Deny: closed for edits");
        EXPECT_FALSE(edited) << "a refused transaction never runs its edit";
        EXPECT_EQ(db.count_starting("ROLLBACK"), 1u);

        hook->on_begin = nullptr;
        auto failed = db.container->admit_transaction(1, [](ModelContainer& c) -> DbResult<void> {
            model::Store<Task> store = c.store<Task>();
            vitrello::add_task(store);
            store.set_field(vitrello::task_title(store, model::Key(1)), std::string("changed"));
            if (auto written = c.commit(); !written)
                return zub::Err { written.error() };
            return fail(ErrorKind::Cancelled, "changed my mind");
        });
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().display(), "Cancelled: changed my mind");
        EXPECT_EQ(sqlite3_cli(file, "SELECT id, title FROM tasks ORDER BY id;"), "1|Task 1\n");
        EXPECT_EQ(title_of(*db.container, 1), "Task 1");
        EXPECT_EQ(title_of(*db.container, 2), "<absent>") << "the store is the file again";
        EXPECT_FALSE(db.container->has_pending_edits());
        EXPECT_FALSE(db.container->autosave()) << "the recovery puts automatic commit back as it was (off)";
        EXPECT_EQ(hook->calls.back(), "begin 1") << "no admit for a failed edit";
    }

    TEST(AdmittedTransaction, TheStarToggleIsOneCommittedTransactionEachTime)
    {
        TempDir dir;
        std::string file = dir.file("tracks.db");
        {
            Traced seed(file, ContainerSchema().model<Track>());
        }
        sqlite3_cli(file, "INSERT INTO tracks VALUES (4, 'four', 10, 0, 1.5, 2.5);");
        Traced db(file, ContainerSchema().model<Track>());
        ASSERT_TRUE(vitrello::admit_starred_toggle(*db.container, 4));
        EXPECT_EQ(sqlite3_cli(file, "SELECT starred FROM tracks WHERE id = 4;"), "1\n");
        EXPECT_EQ(db.count_starting("BEGIN"), 1u);
        EXPECT_EQ(db.count_starting("COMMIT"), 1u);
        ASSERT_TRUE(vitrello::admit_starred_toggle(*db.container, 4));
        EXPECT_EQ(sqlite3_cli(file, "SELECT starred FROM tracks WHERE id = 4;"), "0\n");
        EXPECT_EQ(db.count_starting("COMMIT"), 2u);
        EXPECT_EQ(sqlite3_cli(file, "SELECT id, title, plays, lat, lon FROM tracks;"), "4|four|10|1.5|2.5\n");

        ASSERT_TRUE(vitrello::admit_starred_toggle(*db.container, 99)) << "an absent track changes nothing";
        EXPECT_EQ(sqlite3_cli(file, "SELECT count(*) FROM tracks;"), "1\n");
        EXPECT_EQ(db.container->store<Track>().len(), 1u);
    }

    TEST(WorkerRead, ReadsASnapshotAndRefusesEdits)
    {
        TempDir dir;
        std::string file = dir.file("worker.db");
        Traced db(file);
        model::Store<Task> tasks = db.container->store<Task>();
        vitrello::add_task(tasks);
        vitrello::add_task(tasks); // pending: written before the snapshot
        auto query_only = [&] {
            std::optional<int64_t> on;
            (void)db.container->with_connection([&](Driver& d) {
                return d.query("PRAGMA query_only", {}, [&](const Row& row) {
                    if (const int64_t* v = row.at(0).as_int())
                        on = *v;
                });
            });
            return on;
        };

        db.container->set_autosave(true);
        auto read = db.container->worker_read([](ModelContainer& c) -> DbResult<size_t> {
            auto rows = c.query_rows("SELECT id FROM tasks", {});
            if (!rows)
                return zub::Err { rows.error() };
            if (c.autosave())
                return fail(ErrorKind::Driver, "automatic commit is on during the read");
            if (model::current_transaction_label() != std::optional<model::StaticText>("worker-read"))
                return fail(ErrorKind::Driver, "the read is not labelled");
            return rows->size();
        });
        ASSERT_TRUE(read) << read.error().display();
        EXPECT_EQ(*read, 2u);
        EXPECT_EQ(query_only(), 0);
        EXPECT_TRUE(db.container->autosave());
        EXPECT_EQ(db.count_starting("ROLLBACK"), 1u);

        auto mutating = db.container->worker_read([](ModelContainer& c) -> DbResult<int> {
            model::Store<Task> store = c.store<Task>();
            store.set_field(vitrello::task_title(store, model::Key(1)), std::string("read-only?"));
            return 1;
        });
        ASSERT_FALSE(mutating);
        EXPECT_EQ(mutating.error().display(), "Driver: a worker read attempted to mutate model state");
        EXPECT_EQ(title_of(*db.container, 1), "Task 1") << "the cached value comes back from the file";
        EXPECT_EQ(sqlite3_cli(file, "SELECT title FROM tasks WHERE id = 1;"), "Task 1\n");
        EXPECT_FALSE(db.container->has_pending_edits());
        EXPECT_EQ(query_only(), 0);
        EXPECT_TRUE(db.container->autosave());

        // A snapshot that cannot begin still gives write mode and automatic commit back.
        ASSERT_TRUE(db.container->with_connection([](Driver& d) { return d.begin(); }));
        auto unbegun = db.container->worker_read([](ModelContainer&) -> DbResult<int> { return 1; });
        ASSERT_FALSE(unbegun);
        EXPECT_EQ(unbegun.error().kind, ErrorKind::Closed);
        EXPECT_EQ(unbegun.error().message.rfind("could not begin read snapshot: Driver: ", 0), 0u)
            << unbegun.error().message;
        EXPECT_EQ(query_only(), 0);
        EXPECT_TRUE(db.container->autosave());
        ASSERT_TRUE(db.container->with_connection([](Driver& d) { return d.rollback(); }));

        // A snapshot that cannot be ended (the read closed it itself) gives them back too.
        auto unended = db.container->worker_read([](ModelContainer& c) -> DbResult<int> {
            if (auto done = c.with_connection([](Driver& d) { return d.commit(); }); !done)
                return zub::Err { done.error() };
            return 1;
        });
        ASSERT_FALSE(unended);
        EXPECT_EQ(unended.error().kind, ErrorKind::Closed);
        EXPECT_EQ(unended.error().message.rfind("could not end read snapshot: Driver: ", 0), 0u)
            << unended.error().message;
        EXPECT_EQ(query_only(), 0);
        EXPECT_TRUE(db.container->autosave());
    }

    TEST(Container, ReportingQueriesPendingLookupsAndShutdown)
    {
        TempDir dir;
        std::string file = dir.file("lookups.db");
        Traced db(file);
        model::Store<Task> tasks = db.container->store<Task>();
        vitrello::add_task(tasks);
        vitrello::add_task(tasks);
        ASSERT_TRUE(db.container->commit());
        tasks.set_field(vitrello::task_title(tasks, model::Key(2)), std::string("b"));
        vitrello::remove_task(tasks, model::Key(1));

        auto pending = db.container->pending_records(typeid(Task));
        ASSERT_EQ(pending.size(), 2u);
        EXPECT_EQ(pending[0].first, model::Key(2));
        EXPECT_EQ(pending[0].second.fields, std::vector<std::string> { "title" });
        EXPECT_EQ(pending[1].second.kind, PendingState::Kind::Deleted);
        EXPECT_EQ(
            db.container->pending_change(typeid(Task), model::Key(1))->kind, PendingState::Kind::Deleted);
        EXPECT_FALSE(db.container->pending_change(typeid(Task), model::Key(3)));
        EXPECT_TRUE(db.container->pending_records(typeid(Track)).empty());

        SqlValue two[] = { SqlValue::integer(2) };
        EXPECT_TRUE(db.container->query_flag_or_report("SELECT count(*) = 1 FROM tasks WHERE id = ?", two));
        EXPECT_FALSE(db.container->query_flag_or_report("SELECT 0", {}));
        EXPECT_FALSE(db.container->query_flag_or_report("SELECT 1 WHERE 0", {}));
        EXPECT_EQ(db.container->query_rows_or_report("SELECT id FROM tasks ORDER BY id", {}).size(), 2u);
        EXPECT_EQ(db.container->last_error(), std::nullopt);
        EXPECT_TRUE(db.container->query_rows_or_report("SELECT x FROM nowhere", {}).empty());
        ASSERT_TRUE(db.container->last_error().has_value());
        EXPECT_EQ(db.container->last_error()->rfind("Driver: no such table: nowhere", 0), 0u)
            << *db.container->last_error();

        ASSERT_TRUE(db.container->commit());
        db.container->shutdown();
        vitrello::add_task(tasks);
        EXPECT_FALSE(db.container->has_pending_edits()) << "a shut-down container records no edit";
    }

    TEST(Container, EnableUndoReplaysEditsOfItsStoresAndTheirCommit)
    {
        TempDir dir;
        std::string file = dir.file("undo.db");
        Traced db(file);
        std::shared_ptr<model::UndoStack> history = db.container->enable_undo(100);
        model::Store<Task> tasks = db.container->store<Task>();
        vitrello::add_task(tasks);
        reactive::drain_effects();
        ASSERT_TRUE(db.container->commit());
        tasks.set_field(vitrello::task_title(tasks, model::Key(1)), std::string("changed"));
        reactive::drain_effects();
        ASSERT_TRUE(db.container->commit());
        EXPECT_EQ(sqlite3_cli(file, "SELECT title FROM tasks;"), "changed\n");
        ASSERT_TRUE(history->undo());
        EXPECT_EQ(title_of(*db.container, 1), "Task 1");
        ASSERT_TRUE(db.container->commit());
        EXPECT_EQ(sqlite3_cli(file, "SELECT title FROM tasks;"), "Task 1\n")
            << "an undone edit is written too";
    }

}
}
