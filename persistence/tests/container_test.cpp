#include <algorithm>

#include <gtest/gtest.h>

#include "db_test_support.hpp"
#include "persistence/collections.hpp"
#include <zub/persistence/container.hpp>

namespace {

// A model whose declaration each test sets, for the migrations of an existing table.
struct Note {
    uint32_t id { 0 };
    std::string body;
    friend bool operator==(const Note&, const Note&) = default;
};

zub::persistence::ModelDeclaration g_notes;

// A model whose rows can fail to decode: a body "unreadable" is refused.
struct Sealed {
    uint32_t id { 0 };
    std::string body;
    friend bool operator==(const Sealed&, const Sealed&) = default;
};

}

template <> struct zub::model::RecordTraits<Sealed> {
    using Id = uint32_t;
    static Id id(const Sealed& sealed) { return sealed.id; }
    static constexpr std::array<StaticText, 2> columns { "id", "body" };
    static std::vector<SqlValue> column_values(const Sealed& sealed)
    {
        return { SqlValue::integer(sealed.id), SqlValue::text(sealed.body) };
    }
    static bool set_field_by_name(Sealed&, StaticText, const SharedValue&) { return false; }
};

template <> struct zub::persistence::PersistedModel<Sealed> {
    static const ModelDeclaration& declaration()
    {
        static const ModelDeclaration sealed = [] {
            ModelDeclaration d;
            d.table = "sealed";
            d.key_columns = { "id" };
            d.columns = { { "id", "id", SqlType::Integer, true, false },
                { "body", "body", SqlType::Text, true, false } };
            d.default_values = { SqlValue::integer(0), SqlValue::text("") };
            d.fingerprint_seed = derive_fingerprint_seed(d);
            return d;
        }();
        return sealed;
    }
    static DbResult<Sealed> decode_row(const Row& row)
    {
        Sealed sealed { decode_u32(row.get(0)).value_or(0), decode_text(row.get(1)).value_or("") };
        if (sealed.body == "unreadable")
            return fail(ErrorKind::Decode, "expected a readable body");
        return sealed;
    }
};

template <> struct zub::model::RecordTraits<Note> {
    using Id = uint32_t;
    static Id id(const Note& note) { return note.id; }
    static constexpr std::array<StaticText, 2> columns { "id", "body" };
    static std::vector<SqlValue> column_values(const Note& note)
    {
        return { SqlValue::integer(note.id), SqlValue::text(note.body) };
    }
    static bool set_field_by_name(Note& note, StaticText name, const SharedValue& value)
    {
        return name == "body" && assign_exact(note.body, value);
    }
};

template <> struct zub::persistence::PersistedModel<Note> {
    static const ModelDeclaration& declaration() { return g_notes; }
    static Note decode_row(const Row& row)
    {
        return Note { decode_u32(row.get(0)).value_or(0), decode_text(row.get(1)).value_or("") };
    }
};

namespace zub::persistence {
namespace {

    using testing::sqlite3_cli;
    using testing::TempDir;
    using vitrello::Task;
    using vitrello::Track;

    DbResult<std::shared_ptr<ModelContainer>> open_app(const std::string& file,
        std::vector<std::string>* trace = nullptr, std::vector<MigrationStage> stages = {})
    {
        DatabaseConfig config = DatabaseConfig::at_path(file);
        if (trace)
            config.trace = [trace](const std::string& line) { trace->push_back(line); };
        return ModelContainer::open(
            std::move(config), ContainerSchema().model<Task>().model<Track>(), std::move(stages));
    }

    std::string master_sql(const std::string& file, const std::string& name)
    {
        return sqlite3_cli(file, "SELECT sql FROM sqlite_master WHERE name = '" + name + "';");
    }

    TEST(Container, AnEmptyFileGetsTheApplicationsTablesSideTablesAndTriggers)
    {
        TempDir dir;
        std::string file = dir.file("vitrello-model.db");
        {
            auto container = open_app(file);
            ASSERT_TRUE(container) << container.error().display();
            EXPECT_TRUE((*container)->modules().fts5);
            EXPECT_TRUE((*container)->modules().rtree);
        }
        EXPECT_EQ(master_sql(file, "tasks"),
            "CREATE TABLE \"tasks\" (\"id\" INTEGER PRIMARY KEY, \"title\" TEXT NOT NULL, \"done\" INTEGER "
            "NOT NULL) "
            "STRICT\n");
        EXPECT_EQ(master_sql(file, "tracks"),
            "CREATE TABLE \"tracks\" (\"id\" INTEGER PRIMARY KEY, \"title\" TEXT NOT NULL, \"plays\" INTEGER "
            "NOT NULL, "
            "\"starred\" INTEGER NOT NULL, \"lat\" REAL NOT NULL, \"lon\" REAL NOT NULL) STRICT\n");
        const std::pair<const char*, const char*> side[] = {
            { "tracks_fts",
                "CREATE VIRTUAL TABLE \"tracks_fts\" USING fts5(\"title\", content='tracks', "
                "content_rowid='id')" },
            { "tracks_fts_ai",
                "CREATE TRIGGER \"tracks_fts_ai\" AFTER INSERT ON \"tracks\" BEGIN INSERT INTO "
                "\"tracks_fts\"(rowid, "
                "\"title\") VALUES (new.\"id\", new.\"title\"); END" },
            { "tracks_fts_ad",
                "CREATE TRIGGER \"tracks_fts_ad\" AFTER DELETE ON \"tracks\" BEGIN INSERT INTO "
                "\"tracks_fts\"(\"tracks_fts\", rowid, \"title\") VALUES ('delete', old.\"id\", "
                "old.\"title\"); END" },
            { "tracks_fts_au",
                "CREATE TRIGGER \"tracks_fts_au\" AFTER UPDATE OF \"id\", \"title\" ON \"tracks\" WHEN "
                "new.\"id\" IS NOT "
                "old.\"id\" OR new.\"title\" IS NOT old.\"title\" BEGIN INSERT INTO "
                "\"tracks_fts\"(\"tracks_fts\", rowid, "
                "\"title\") VALUES ('delete', old.\"id\", old.\"title\"); INSERT INTO \"tracks_fts\"(rowid, "
                "\"title\") "
                "VALUES (new.\"id\", new.\"title\"); END" },
            { "tracks_geo",
                "CREATE VIRTUAL TABLE \"tracks_geo\" USING rtree(\"id\", min_lat, max_lat, min_lon, "
                "max_lon)" },
            { "tracks_geo_ai",
                "CREATE TRIGGER \"tracks_geo_ai\" AFTER INSERT ON \"tracks\" BEGIN INSERT OR REPLACE INTO "
                "\"tracks_geo\" VALUES (new.\"id\", new.\"lat\", new.\"lat\", new.\"lon\", new.\"lon\"); "
                "END" },
            { "tracks_geo_au",
                "CREATE TRIGGER \"tracks_geo_au\" AFTER UPDATE OF \"lat\", \"lon\" ON \"tracks\" BEGIN "
                "DELETE FROM \"tracks_geo\" WHERE \"id\" = old.\"id\"; INSERT INTO \"tracks_geo\" VALUES "
                "(new.\"id\", new.\"lat\", new.\"lat\", new.\"lon\", new.\"lon\"); END" },
            { "tracks_geo_ad",
                "CREATE TRIGGER \"tracks_geo_ad\" AFTER DELETE ON \"tracks\" BEGIN DELETE FROM "
                "\"tracks_geo\" WHERE "
                "\"id\" = old.\"id\"; END" },
        };
        for (auto [name, sql] : side)
            EXPECT_EQ(master_sql(file, name), std::string(sql) + "\n") << name;
        EXPECT_EQ(sqlite3_cli(file, "SELECT count(*) FROM sqlite_master WHERE type = 'trigger';"), "6\n");
        EXPECT_EQ(sqlite3_cli(
                      file, "SELECT table_name, fingerprint, version FROM _zub_schema ORDER BY table_name;"),
            "tasks|e6ac10ed018868f4|0\ntracks|61a67e3e865d5d71|0\n");
        EXPECT_EQ(sqlite3_cli(file, "PRAGMA journal_mode;"), "wal\n");
        EXPECT_EQ(sqlite3_cli(file, "SELECT count(*) FROM _zub_schema WHERE table_name = '_db';"), "0\n")
            << "no stages, no version row";

        // The second open takes the fast path: nothing created, written or inspected.
        std::vector<std::string> trace;
        auto again = open_app(file, &trace);
        ASSERT_TRUE(again) << again.error().display();
        for (const std::string& line : trace) {
            EXPECT_EQ(line.find("CREATE TABLE \""), std::string::npos) << line;
            EXPECT_EQ(line.find("CREATE TRIGGER"), std::string::npos) << line;
            EXPECT_EQ(line.find("INSERT"), std::string::npos) << line;
            EXPECT_EQ(line.find("table_info"), std::string::npos) << line;
        }
        EXPECT_NE(std::find(trace.begin(), trace.end(),
                      "SELECT fingerprint FROM _zub_schema WHERE table_name = 'tracks'"),
            trace.end());
    }

    TEST(Container, SideTablesAreFilledOnceAndForeignTriggersReplaced)
    {
        TempDir dir;
        std::string file = dir.file("rows.db");
        sqlite3_cli(file,
            "CREATE TABLE tracks (\"id\" INTEGER PRIMARY KEY, \"title\" TEXT NOT NULL, \"plays\" INTEGER NOT "
            "NULL, "
            "\"starred\" INTEGER NOT NULL, \"lat\" REAL NOT NULL, \"lon\" REAL NOT NULL);"
            "INSERT INTO tracks VALUES (1, 'Blue Monday', 3, 0, 52.5, 13.4), (2, 'Red Rain', 1, 1, 48.1, "
            "11.6);");
        {
            auto container = open_app(file);
            ASSERT_TRUE(container) << container.error().display();
        }
        EXPECT_EQ(sqlite3_cli(file, "SELECT rowid FROM tracks_fts WHERE tracks_fts MATCH 'monday';"), "1\n");
        EXPECT_EQ(
            sqlite3_cli(file,
                "SELECT id FROM tracks_geo WHERE min_lat <= 52.5 AND max_lat >= 52.5 AND min_lon <= 13.4 AND "
                "max_lon >= 13.4; SELECT count(*) FROM tracks_geo;"),
            "1\n2\n")
            << "one point box per row";
        EXPECT_EQ(sqlite3_cli(file, "SELECT count(*) FROM tracks;"), "2\n")
            << "an identical table is kept with its rows";

        sqlite3_cli(file,
            "DROP TRIGGER tracks_geo_ad; CREATE TRIGGER tracks_geo_ad AFTER DELETE ON tracks BEGIN SELECT 1; "
            "END;");
        {
            auto container = open_app(file);
            ASSERT_TRUE(container) << container.error().display();
        }
        EXPECT_EQ(master_sql(file, "tracks_geo_ad"),
            "CREATE TRIGGER \"tracks_geo_ad\" AFTER DELETE ON \"tracks\" BEGIN DELETE FROM \"tracks_geo\" "
            "WHERE \"id\" = "
            "old.\"id\"; END\n");
        sqlite3_cli(file, "DELETE FROM tracks WHERE id = 1;");
        EXPECT_EQ(sqlite3_cli(file,
                      "SELECT count(*) FROM tracks_geo; SELECT count(*) FROM tracks_fts WHERE tracks_fts "
                      "MATCH 'monday';"),
            "1\n0\n");
        EXPECT_EQ(
            sqlite3_cli(file,
                "INSERT INTO tracks_fts(tracks_fts) VALUES ('integrity-check'); PRAGMA integrity_check;"),
            "ok\n");

        // A stored track written whole again (an upsert that updates) moves its box and its text.
        sqlite3_cli(file,
            "INSERT INTO tracks VALUES (2, 'Purple Rain', 1, 1, 10.0, 20.0) ON CONFLICT(id) DO UPDATE SET "
            "title = "
            "excluded.title, lat = excluded.lat, lon = excluded.lon;");
        EXPECT_EQ(
            sqlite3_cli(file,
                "SELECT id, min_lat, min_lon FROM tracks_geo; SELECT rowid FROM tracks_fts WHERE tracks_fts "
                "MATCH 'purple';"),
            "2|10.0|20.0\n2\n");
    }

    TEST(Container, FetchingATrackLoadsItFromTheTable)
    {
        TempDir dir;
        std::string file = dir.file("fetch.db");
        {
            auto container = open_app(file);
            ASSERT_TRUE(container);
        }
        sqlite3_cli(file, "INSERT INTO tracks VALUES (7, 'Seven', 70, 1, 1.5, 2.5);");
        auto opened = open_app(file);
        ASSERT_TRUE(opened);
        ModelContainer& container = **opened;
        model::Store<Track> tracks = container.store<Track>();
        EXPECT_EQ(tracks.len(), 0u);
        auto fetched = container.fetch<Track>(7);
        ASSERT_TRUE(fetched) << fetched.error().display();
        ASSERT_TRUE(fetched->has_value());
        EXPECT_EQ(tracks.get(model::Key(7)), (Track { 7, "Seven", 70, true, 1.5, 2.5 }));
        auto absent = container.fetch<Track>(8);
        ASSERT_TRUE(absent);
        EXPECT_FALSE(absent->has_value());

        EXPECT_EQ(testing::panic_text([&] {
            container.with_connection(
                [&](Driver&) { return container.with_connection([](Driver&) { return 0; }); });
        }),
            "already borrowed");
        EXPECT_TRUE(container.fetch<Track>(7)) << "the connection is released after the refused borrow";

        auto tasks_only = ModelContainer::open(DatabaseConfig::in_memory(), ContainerSchema().model<Task>());
        ASSERT_TRUE(tasks_only);
        EXPECT_EQ(testing::panic_text([&] { (*tasks_only)->store<Track>(); }),
            "model `tracks` is not in this container's schema!");
    }

    ModelDeclaration notes(std::vector<ColumnDeclaration> extra, Values defaults)
    {
        ModelDeclaration d;
        d.table = "notes";
        d.key_columns = { "id" };
        d.columns = { { "id", "id", SqlType::Integer, true, false },
            { "body", "body", SqlType::Text, true, false } };
        for (ColumnDeclaration& column : extra)
            d.columns.push_back(std::move(column));
        d.default_values = std::move(defaults);
        d.fingerprint_seed = derive_fingerprint_seed(d);
        return d;
    }

    DbResult<std::shared_ptr<ModelContainer>> open_notes(const std::string& file, ContainerSchema schema = {})
    {
        return ModelContainer::open(DatabaseConfig::at_path(file), std::move(schema).model<Note>());
    }

    TEST(Container, ARowThatDoesNotDecodeIsAnErrorAndChangesNoRecord)
    {
        TempDir dir;
        std::string file = dir.file("sealed.db");
        auto open_sealed = [&] {
            return ModelContainer::open(DatabaseConfig::at_path(file), ContainerSchema().model<Sealed>());
        };
        {
            auto made = open_sealed();
            ASSERT_TRUE(made) << made.error().display();
        }
        sqlite3_cli(file, "INSERT INTO sealed VALUES (1, 'fine'), (2, 'unreadable');");
        auto opened = open_sealed();
        ASSERT_TRUE(opened);
        ModelContainer& container = **opened;
        model::Store<Sealed> sealed = container.store<Sealed>();
        ASSERT_TRUE(container.fetch<Sealed>(1));
        auto refused = container.fetch<Sealed>(2);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), (Error { ErrorKind::Decode, "expected a readable body" }));
        EXPECT_EQ(sealed.keys(), std::vector<model::Key> { model::Key(1) }) << "nothing of the refused row";

        sqlite3_cli(file, "UPDATE sealed SET body = 'unreadable' WHERE id = 1;");
        auto refreshed = container.refresh();
        ASSERT_FALSE(refreshed);
        EXPECT_EQ(refreshed.error().kind, ErrorKind::Decode);
        EXPECT_EQ(sealed.get(model::Key(1)), (Sealed { 1, "fine" })) << "the record as it was";
    }

    TEST(Migration, ExistingTablesAreAlteredRebuiltOrRefused)
    {
        const std::string existing = "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT NOT NULL);"
                                     "INSERT INTO notes VALUES (1, 'kept');";
        struct Case {
            const char* name;
            std::string file_sql;
            ModelDeclaration declaration;
            std::string error; // empty: opens
            std::string check_sql;
            std::string check_out;
        };
        const Case cases[] = {
            { "a nullable column is added in place", existing,
                notes({ { "extra", "extra", SqlType::Text, false, false } },
                    { SqlValue::integer(0), SqlValue::text(""), SqlValue::null() }),
                "",
                "SELECT id, body, extra IS NULL FROM notes; SELECT sql FROM sqlite_master WHERE name = "
                "'notes';",
                "1|kept|1\nCREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT NOT NULL, \"extra\" "
                "TEXT)\n" },
            { "a required column with a default is added with it", existing,
                notes({ { "n", "n", SqlType::Integer, true, false } },
                    { SqlValue::integer(0), SqlValue::text(""), SqlValue::integer(0) }),
                "", "SELECT id, n FROM notes;", "1|0\n" },
            { "a required column defaulting to NULL is refused", existing,
                notes({ { "extra", "extra", SqlType::Integer, true, false } },
                    { SqlValue::integer(0), SqlValue::text("") }),
                "Schema: `notes`.`extra`: a required column whose default value in the record type stores "
                "NULL cannot "
                "be added to existing rows; this is not a change the container can make to an existing "
                "table, and it "
                "refuses to open rather than guess (a staged migration can make it)",
                "SELECT count(*) FROM _zub_schema WHERE table_name = 'notes';", "0\n" },
            { "a type change rebuilds, filling NULLs and keeping user indexes over kept columns",
                "CREATE TABLE notes (id INTEGER PRIMARY KEY, body INTEGER, tag TEXT, gone TEXT);"
                "CREATE INDEX by_tag ON notes(tag); CREATE INDEX by_gone ON notes(gone);"
                "INSERT INTO notes VALUES (1, NULL, 'a', 'x'), (2, 5, 'b', 'y');",
                notes({ { "tag", "tag", SqlType::Text, false, false } },
                    { SqlValue::integer(0), SqlValue::text(""), SqlValue::null() }),
                "",
                "SELECT id, quote(body), tag FROM notes ORDER BY id;"
                "SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name;"
                "SELECT sql LIKE '% STRICT' FROM sqlite_master WHERE name = 'notes';",
                "1|''|a\n2|'5'|b\nby_tag\nsqlite_autoindex__zub_schema_1\n1\n" },
            { "a key change is refused", "CREATE TABLE notes (id TEXT PRIMARY KEY, body TEXT NOT NULL);",
                notes({}, { SqlValue::integer(0), SqlValue::text("") }),
                "Schema: `notes`.`id`: the key column is TEXT in the file and INTEGER in the declaration; "
                "this is not a "
                "change the container can make to an existing table, and it refuses to open rather than "
                "guess (a staged "
                "migration can make it)",
                "SELECT type FROM pragma_table_info('notes') WHERE name = 'id';", "TEXT\n" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            TempDir dir;
            std::string file = dir.file("notes.db");
            sqlite3_cli(file, c.file_sql);
            g_notes = c.declaration;
            auto opened = open_notes(file);
            if (c.error.empty()) {
                EXPECT_TRUE(opened) << opened.error().display();
                EXPECT_EQ(
                    sqlite3_cli(file, "SELECT fingerprint FROM _zub_schema WHERE table_name = 'notes';"),
                    schema_fingerprint_of(c.declaration, {}) + "\n");
            } else {
                ASSERT_FALSE(opened);
                EXPECT_EQ(opened.error().display(), c.error);
            }
            opened = zub::Err { Error {} }; // closes the container before the file is read
            EXPECT_EQ(sqlite3_cli(file, c.check_sql), c.check_out);
        }
    }

    TEST(Container, NamesAreQuotedAndTextsBoundWhateverTheyHold)
    {
        TempDir dir;
        std::string file = dir.file("odd.db");
        g_notes = notes({}, { SqlValue::integer(0), SqlValue::text("") });
        g_notes.table = "it's \"notes\"";
        g_notes.fts_columns = { "body" };
        g_notes.fingerprint_seed = derive_fingerprint_seed(g_notes);
        {
            auto opened = open_notes(file);
            ASSERT_TRUE(opened) << opened.error().display();
            (*opened)->set_autosave(false);
            model::Store<Note> notes = (*opened)->store<Note>();
            const std::string hostile = std::string("x'); DROP TABLE \"it's \"\"notes\"\"\"; --\0tail", 38);
            notes.transact(
                "add", model::ChangeKind::Created, model::Key(1), [&](model::StoreData<Note>& data) {
                    data.push(Note { 1, hostile });
                });
            auto written = (*opened)->commit();
            ASSERT_TRUE(written) << written.error().display();
        }
        EXPECT_EQ(sqlite3_cli(file, "SELECT id, length(CAST(body AS BLOB)) FROM \"it's \"\"notes\"\"\";"),
            "1|38\n");
        EXPECT_EQ(sqlite3_cli(file, "SELECT sql FROM sqlite_master WHERE name = 'it''s \"notes\"_fts';"),
            "CREATE VIRTUAL TABLE \"it's \"\"notes\"\"_fts\" USING fts5(\"body\", content='it''s \"notes\"', "
            "content_rowid='id')\n");
        EXPECT_EQ(sqlite3_cli(file,
                      "SELECT rowid FROM \"it's \"\"notes\"\"_fts\" WHERE \"it's \"\"notes\"\"_fts\" MATCH "
                      "'drop';"),
            "1\n");
    }

    TEST(Migration, ARebuildThatLeavesADanglingReferenceChangesNothing)
    {
        TempDir dir;
        std::string file = dir.file("refs.db");
        const std::string before
            = "CREATE TABLE parents (id INTEGER PRIMARY KEY);"
              "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT NOT NULL, parent INTEGER);"
              "INSERT INTO parents VALUES (1); INSERT INTO notes VALUES (1, 'orphan', 99);";
        sqlite3_cli(file, before);
        std::string schema_before = sqlite3_cli(file, "SELECT sql FROM sqlite_master ORDER BY name;");
        g_notes = notes({ { "parent", "parent", SqlType::Integer, false, false } },
            { SqlValue::integer(0), SqlValue::text(""), SqlValue::null() });
        RelationDeclaration relation { "\"parents\"", "notes", "parent", "parent", "parents", "id",
            DeleteRule::Nullify };
        auto opened = open_notes(file, ContainerSchema().relation(relation));
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().display(),
            "Schema: rebuilding `notes` leaves 1 row(s) with a dangling foreign key (foreign key: notes row "
            "1 "
            "references missing parents); the file is unchanged");
        EXPECT_EQ(sqlite3_cli(file,
                      "SELECT sql FROM sqlite_master WHERE name != '_zub_schema' AND name NOT LIKE "
                      "'sqlite_%' ORDER BY name;"),
            "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT NOT NULL, parent INTEGER)\n"
            "CREATE TABLE parents (id INTEGER PRIMARY KEY)\n");
        EXPECT_EQ(sqlite3_cli(file, "SELECT * FROM notes; PRAGMA foreign_keys;"), "1|orphan|99\n0\n");

        sqlite3_cli(file, "INSERT INTO parents VALUES (99);");
        opened = open_notes(file, ContainerSchema().relation(relation));
        ASSERT_TRUE(opened) << opened.error().display();
        bool enforced = (*opened)->with_connection([](Driver& d) { return foreign_keys_enabled(d).value(); });
        EXPECT_TRUE(enforced) << "switched on again after the rebuild";
        opened = zub::Err { Error {} };
        EXPECT_EQ(master_sql(file, "notes"),
            "CREATE TABLE \"notes\" (\"id\" INTEGER PRIMARY KEY, \"body\" TEXT NOT NULL, \"parent\" INTEGER "
            "REFERENCES \"parents\"(\"id\") ON DELETE SET NULL DEFERRABLE INITIALLY DEFERRED) STRICT\n");
        EXPECT_EQ(
            sqlite3_cli(file, "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'notes';"),
            "zub_idx_notes_parent\n");
        EXPECT_EQ(sqlite3_cli(file, "PRAGMA foreign_key_check;"), "");
    }

    TEST(Migration, StagesRunFromTheDatabasesVersion)
    {
        struct Case {
            const char* name;
            int stored; // -1: no version row
            std::vector<std::pair<uint32_t, uint32_t>> stages;
            std::string error;
            std::string ran;
            int version_after;
        };
        const Case cases[] = {
            { "both stages of a new file, in order", -1, { { 1, 2 }, { 0, 1 } }, "", "0>1 1>2 ", 2 },
            { "only the stage that starts at the version", 2, { { 0, 1 }, { 1, 2 }, { 2, 3 } }, "", "2>3 ",
                3 },
            { "a newer database is refused", 3, { { 0, 1 }, { 1, 2 } },
                "Schema: database is at version 3, newer than this build's 2 — refusing to open (an old app "
                "writing a "
                "new schema is how data rots)",
                "", 3 },
            { "a stage ahead of the database", 0, { { 1, 2 } },
                "Schema: migration stage 1→2 does not start at the database's version 0", "", 0 },
            { "a stage overlapping the database", 3, { { 2, 4 } },
                "Schema: migration stage 2→4 does not start at the database's version 3", "", 3 },
            { "no stages open any version", 3, {}, "", "", 3 },
            { "one stage doing nothing", -1, { { 0, 5 } }, "", "0>5 ", 5 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            TempDir dir;
            std::string file = dir.file("staged.db");
            if (c.stored >= 0)
                sqlite3_cli(file,
                    "CREATE TABLE _zub_schema (table_name TEXT PRIMARY KEY, fingerprint TEXT NOT NULL, "
                    "version INTEGER "
                    "NOT NULL); INSERT INTO _zub_schema VALUES ('_db', '', "
                        + std::to_string(c.stored) + ");");
            std::string ran;
            std::vector<MigrationStage> stages;
            for (auto [from, to] : c.stages)
                stages.push_back({ [&ran, from, to](Driver&) -> DbResult<void> {
                                      ran += std::to_string(from) + ">" + std::to_string(to) + " ";
                                      return {};
                                  },
                    from, to });
            auto opened
                = ModelContainer::open(DatabaseConfig::at_path(file), ContainerSchema(), std::move(stages));
            if (c.error.empty())
                EXPECT_TRUE(opened) << opened.error().display();
            else
                EXPECT_EQ(opened ? "" : opened.error().display(), c.error);
            EXPECT_EQ(ran, c.ran);
            opened = zub::Err { Error {} };
            std::string version
                = sqlite3_cli(file, "SELECT version FROM _zub_schema WHERE table_name = '_db';");
            EXPECT_EQ(
                version, c.version_after == 0 && c.stored < 0 ? "" : std::to_string(c.version_after) + "\n");
        }
    }

    TEST(Migration, AFailingStageKeepsTheVersion)
    {
        TempDir dir;
        std::string file = dir.file("failing.db");
        std::vector<MigrationStage> stages;
        stages.push_back({ [](Driver& d) -> DbResult<void> {
                              (void)d.execute("CREATE TABLE made_by_stage (x)", {});
                              return fail(ErrorKind::Driver, "stage failed");
                          },
            0, 1 });
        auto opened
            = ModelContainer::open(DatabaseConfig::at_path(file), ContainerSchema(), std::move(stages));
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().display(), "Driver: stage failed");
        opened = zub::Err { Error {} };
        EXPECT_EQ(sqlite3_cli(file,
                      "SELECT count(*) FROM sqlite_master WHERE name = 'made_by_stage';"
                      "SELECT count(*) FROM _zub_schema;"),
            "0\n0\n");
    }

}
}
