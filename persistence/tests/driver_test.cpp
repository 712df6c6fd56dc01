#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "db_test_support.hpp"
#include "lib/sqlite_driver.hpp"
#include <zub/persistence/driver.hpp>

namespace zub::persistence {
namespace {

    using testing::open_or_fail;
    using testing::ScopedEnv;
    using testing::sqlite3_cli;
    using testing::TempDir;

    std::string journal_mode(Driver& driver)
    {
        std::string mode;
        EXPECT_TRUE(
            driver.query("PRAGMA journal_mode", {}, [&](const Row& row) { mode = *row.get(0).as_text(); }));
        return mode;
    }

    TEST(Driver, AFileGetsTheWriteAheadJournalAndMemoryKeepsItsOwn)
    {
        TempDir dir;
        std::string file = dir.file("a.db");
        {
            auto driver = open_or_fail(DatabaseConfig::at_path(file));
            ASSERT_TRUE(driver);
            EXPECT_EQ(journal_mode(*driver), "wal");
            EXPECT_TRUE(driver->execute("CREATE TABLE t (x)", {}));
        }
        EXPECT_EQ(sqlite3_cli(file, "PRAGMA journal_mode;"), "wal\n");
        auto memory = open_or_fail(DatabaseConfig::in_memory());
        ASSERT_TRUE(memory);
        EXPECT_EQ(journal_mode(*memory), "memory");
        bool enforced = false;
        EXPECT_TRUE(memory->query(
            "PRAGMA foreign_keys", {}, [&](const Row& row) { enforced = *row.get(0).as_int() == 1; }));
        EXPECT_TRUE(enforced);
    }

    TEST(Driver, AKeyIsRefusedAfterTheFileWasCreated)
    {
        TempDir dir;
        DatabaseConfig config = DatabaseConfig::at_path(dir.file("secret.db"));
        config.key = SecretBytes({ 1, 2, 3 });
        auto opened = open_connection(std::move(config));
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().display(),
            "Unsupported: this build has no encryption — enable the `cipher` feature");
        EXPECT_TRUE(std::filesystem::exists(dir.file("secret.db")));
    }

    TEST(Driver, AppDataTakesAFileNameOnly)
    {
        TempDir dir;
        ScopedEnv data("ZUB_DATA_DIR", (dir.path() / "data" / "deeper").string());
        for (const char* bad : { "", "a/b", "a\\b", "..", "x..y", "db.." }) {
            auto config = DatabaseConfig::app_data(bad);
            ASSERT_FALSE(config) << bad;
            EXPECT_EQ(config.error().kind, ErrorKind::Unsupported);
        }
        EXPECT_EQ(DatabaseConfig::app_data("a\\b").error().message,
            "app_data takes a file name, not a path: \"a\\\\b\"");
        EXPECT_EQ(DatabaseConfig::app_data("a\"/").error().message,
            "app_data takes a file name, not a path: \"a\\\"/\"");
        EXPECT_EQ(DatabaseConfig::app_data("x..y").error().message,
            "app_data takes a file name, not a path: \"x..y\"");
        EXPECT_TRUE(DatabaseConfig::app_data("."));
        EXPECT_TRUE(DatabaseConfig::app_data("a.b.db")) << "single dots are fine";
        auto config = DatabaseConfig::app_data("vitrello-model.db");
        ASSERT_TRUE(config);
        EXPECT_EQ(*config->path, (dir.path() / "data" / "deeper" / "vitrello-model.db").string());
        EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "data" / "deeper")) << "made with its parents";
        EXPECT_EQ(config->busy_timeout_ms, 5000u);

        // A data directory that cannot be made (its parent is a file, whoever runs the test).
        {
            std::ofstream(dir.file("plain")) << "not a folder";
            ScopedEnv blocked("ZUB_DATA_DIR", (dir.path() / "plain" / "data").string());
            auto refused = DatabaseConfig::app_data("vitrello-model.db");
            ASSERT_FALSE(refused);
            EXPECT_EQ(refused.error().kind, ErrorKind::Driver);
            EXPECT_EQ(refused.error().message.rfind(
                          "creating " + (dir.path() / "plain" / "data").string() + ": ", 0),
                0u)
                << refused.error().message;
        }

        ScopedEnv no_data("ZUB_DATA_DIR", std::nullopt);
        ScopedEnv no_xdg("XDG_DATA_HOME", std::nullopt);
        ScopedEnv no_home("HOME", std::nullopt);
        EXPECT_EQ(DatabaseConfig::app_data("x.db").error().display(),
            "Unsupported: no per-app data directory on this target");
    }

    TEST(Driver, StatementMisuseGivesItsMessages)
    {
        auto driver = open_or_fail(DatabaseConfig::in_memory());
        ASSERT_TRUE(driver);
        ASSERT_TRUE(driver->execute("CREATE TABLE t (x)", {}));
        SqlValue one = SqlValue::integer(1);
        Values two { one, one };
        struct Case {
            const char* name;
            std::string sql;
            Values params;
            std::string message;
        };
        const Case cases[] = {
            { "a query through execute", "SELECT 1", {},
                "Execute returned results - did you mean to call query? in `SELECT 1`" },
            { "two values for one parameter", "INSERT INTO t VALUES (?)", two,
                "Wrong number of parameters passed to query. Got 2, needed 1 in `INSERT INTO t VALUES (?)`" },
            { "no value for one parameter", "INSERT INTO t VALUES (?)", {},
                "Wrong number of parameters passed to query. Got 0, needed 1 in `INSERT INTO t VALUES (?)`" },
            { "two statements", "CREATE TABLE a (x); CREATE TABLE b (x)", {},
                "Multiple statements provided in `CREATE TABLE a (x); CREATE TABLE b (x)`" },
            { "an engine error", "INSERT INTO missing VALUES (1)", {},
                "no such table: missing in `INSERT INTO missing VALUES (1)`" },
        };
        for (const Case& c : cases) {
            auto done = driver->execute(c.sql, c.params);
            ASSERT_FALSE(done) << c.name;
            EXPECT_EQ(done.error().kind, ErrorKind::Driver) << c.name;
            EXPECT_EQ(done.error().message, c.message) << c.name;
        }
        EXPECT_TRUE(driver->execute("INSERT INTO t VALUES (1); -- a comment\n  ", {}))
            << "a trailing comment is no statement";
        EXPECT_TRUE(driver->execute_batch("CREATE TABLE a (x); CREATE TABLE b (x)"));
        EXPECT_EQ(
            driver->execute_batch("CREATE TABLE a (x)").error().message, "table a already exists in batch");
        EXPECT_TRUE(driver->execute("INSERT INTO b VALUES (?)", std::span(&one, 1)))
            << "the driver stays usable";
    }

    TEST(Driver, ValuesAreBoundWithTheirExactBytes)
    {
        TempDir dir;
        std::string file = dir.file("values.db");
        {
            auto driver = open_or_fail(DatabaseConfig::at_path(file));
            ASSERT_TRUE(driver);
            ASSERT_TRUE(driver->execute("CREATE TABLE v (n INTEGER PRIMARY KEY, x)", {}));
            const Values rows[] = {
                { SqlValue::integer(1), SqlValue::text(std::string("a\0b", 3)) },
                { SqlValue::integer(2), SqlValue::blob({}) },
                { SqlValue::integer(3), SqlValue::text("") },
                { SqlValue::integer(4), SqlValue::text("x'); DROP TABLE v; --") },
                { SqlValue::integer(5), SqlValue::real(2.5) },
                { SqlValue::integer(6), SqlValue::null() },
            };
            for (const Values& row : rows)
                ASSERT_TRUE(driver->execute("INSERT INTO v VALUES (?, ?)", row));
            std::vector<Values> back;
            ASSERT_TRUE(driver->query("SELECT n, x FROM v ORDER BY n", {},
                [&](const Row& row) { back.push_back(collect_row_values(row, 0, row.len())); }));
            ASSERT_EQ(back.size(), std::size(rows));
            for (size_t i = 0; i < back.size(); ++i)
                EXPECT_EQ(back[i], rows[i]) << i;
        }
        EXPECT_EQ(sqlite3_cli(file, "SELECT n, typeof(x), length(CAST(x AS BLOB)) FROM v ORDER BY n;"),
            "1|text|3\n2|blob|0\n3|text|0\n4|text|21\n5|real|3\n6|null|\n");
    }

    TEST(Driver, TheTraceReportsStatementsTriggersAndForeignKeyActions)
    {
        std::vector<std::string> lines;
        DatabaseConfig config = DatabaseConfig::in_memory();
        config.trace = [&](const std::string& line) { lines.push_back(line); };
        auto driver = open_or_fail(std::move(config));
        ASSERT_TRUE(driver);
        EXPECT_EQ(lines, std::vector<std::string> { "PRAGMA foreign_keys = ON;" });
        ASSERT_TRUE(driver->execute_batch(
            "CREATE TABLE p (id INTEGER PRIMARY KEY);"
            "CREATE TABLE c (id INTEGER PRIMARY KEY, p INTEGER REFERENCES p(id) ON DELETE CASCADE);"
            "CREATE TABLE log (x);"
            "CREATE TRIGGER p_ad AFTER DELETE ON p BEGIN INSERT INTO log VALUES (old.id); END;"
            "INSERT INTO p VALUES (7); INSERT INTO c VALUES (1, 7);"));
        lines.clear();
        SqlValue seven = SqlValue::integer(7);
        ASSERT_TRUE(driver->execute("DELETE FROM p WHERE id = ?", std::span(&seven, 1)));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "DELETE FROM p WHERE id = 7");
        EXPECT_NE(std::find(lines.begin(), lines.end(), "-- foreign-key action"), lines.end());
        EXPECT_NE(std::find(lines.begin(), lines.end(), "-- TRIGGER p_ad"), lines.end());
        int count = -1;
        ASSERT_TRUE(driver->query(
            "SELECT count(*) FROM c", {}, [&](const Row& row) { count = int(*row.get(0).as_int()); }));
        EXPECT_EQ(count, 0) << "the cascade ran";
    }

    TEST(Driver, TheStatementCacheKeepsTheSixteenUsedLast)
    {
        auto opened = open_or_fail(DatabaseConfig::in_memory());
        ASSERT_TRUE(opened);
        auto& driver = static_cast<SqliteDriver&>(*opened);
        ASSERT_TRUE(driver.execute("CREATE TABLE t (x)", {}));
        for (int i = 0; i < 15; ++i)
            ASSERT_TRUE(driver.execute("INSERT INTO t VALUES (" + std::to_string(i) + ")", {}));
        std::vector<std::string> cached = driver.cached_statements();
        EXPECT_EQ(cached.size(), 16u);
        EXPECT_EQ(cached.back(), "CREATE TABLE t (x)");
        ASSERT_TRUE(driver.execute("  \n INSERT INTO t VALUES (0)\t", {}));
        EXPECT_EQ(driver.cached_statements().front(), "INSERT INTO t VALUES (0)")
            << "surrounding blanks hit one entry";
        EXPECT_EQ(driver.cached_statements().size(), 16u);
        ASSERT_TRUE(driver.execute("INSERT INTO t VALUES (15)", {})); // the 17th distinct text
        cached = driver.cached_statements();
        EXPECT_EQ(cached.size(), 16u);
        EXPECT_EQ(std::find(cached.begin(), cached.end(), "CREATE TABLE t (x)"), cached.end())
            << "the oldest went";
        EXPECT_NE(std::find(cached.begin(), cached.end(), "INSERT INTO t VALUES (0)"), cached.end());
    }

    TEST(Driver, QueriesWithColumnNames)
    {
        auto driver = open_or_fail(DatabaseConfig::in_memory());
        ASSERT_TRUE(driver);
        std::vector<std::string> names;
        int rows = 0;
        ASSERT_TRUE(driver->query_with_columns("SELECT 1 AS a, 'x' AS b UNION ALL SELECT 2, 'y'", {},
            [&](const std::vector<std::string>& columns, const Row&) {
                names = columns;
                ++rows;
            }));
        EXPECT_EQ(names, (std::vector<std::string> { "a", "b" }));
        EXPECT_EQ(rows, 2);
        EXPECT_FALSE(driver->query("SELECT * FROM nowhere", {}, [](const Row&) {}));
    }

}
}
