// The Task and Track records as the record stores and the SQLite tables reach them: one field set
// by its key with exactly its type, the row written in column order and a record read back from a
// row, and the shared model database file in the application's data directory.

#include <gtest/gtest.h>

#include <zub/model/shared_value.hpp>
#include <zub/model/store.hpp>
#include <zub/testing/processes.hpp>
#include <zub/testing/support.hpp>

#include "model/task.hpp"
#include "model/track.hpp"
#include "persistence/collections.hpp"

namespace vitrello {
namespace {

    using zub::model::Key;
    using zub::model::SharedValue;
    using zub::model::Store;
    using zub::model::StoreData;
    using zub::persistence::ContainerSchema;
    using zub::persistence::DatabaseConfig;
    using zub::persistence::ErrorKind;
    using zub::persistence::ModelContainer;
    using zub::persistence::PersistedModel;
    using zub::persistence::Row;
    using zub::persistence::SqlValue;
    using zub::persistence::Values;

    std::string sqlite3(const std::string& file, const std::string& sql)
    {
        zub::testing::CommandResult result
            = zub::testing::run_tool({ "sqlite3", "-batch", file }, sql + "\n");
        EXPECT_EQ(result.status, 0) << sql;
        return result.output;
    }

    struct FieldCase {
        const char* name;
        const char* key;
        SharedValue value;
        bool stored;
    };

    TEST(RecordAccess, ATaskFieldIsSetOnlyByItsExactKeyAndType)
    {
        const FieldCase cases[] = {
            { "title", "title", SharedValue::of<std::string>("Renamed"), true },
            { "done", "done", SharedValue::of<bool>(true), true },
            { "id", "id", SharedValue::of<uint32_t>(7), true },
            { "a key in another case", "Title", SharedValue::of<std::string>("x"), false },
            { "a longer key", "titles", SharedValue::of<std::string>("x"), false },
            { "a shorter key", "titl", SharedValue::of<std::string>("x"), false },
            { "an empty key", "", SharedValue::of<std::string>("x"), false },
            { "a field of Track", "plays", SharedValue::of<int64_t>(1), false },
            { "title given a C string", "title", SharedValue::of<const char*>("x"), false },
            { "done given an int", "done", SharedValue::of<int>(1), false },
            { "id given an int64", "id", SharedValue::of<int64_t>(7), false },
            { "no value", "title", SharedValue(), false },
        };
        for (const FieldCase& c : cases) {
            Store<Task> tasks
                = Store<Task>::create(StoreData<Task>::from_records({ { 1, "Task 1", false } }));
            EXPECT_EQ(tasks.apply_field(Key(1), c.key, c.value), c.stored) << c.name;
            EXPECT_EQ(tasks.revision(), c.stored ? 1u : 0u)
                << c.name << ": a change counted only when stored";
            if (!c.stored) {
                EXPECT_EQ(tasks.get(Key(1)), (Task { 1, "Task 1", false })) << c.name << ": nothing stored";
            }
        }
        Store<Task> tasks = Store<Task>::create(StoreData<Task>::from_records({ { 1, "Task 1", false } }));
        ASSERT_TRUE(tasks.apply_field(Key(1), "title", SharedValue::of<std::string>("Renamed")));
        ASSERT_TRUE(tasks.apply_field(Key(1), "done", SharedValue::of<bool>(true)));
        EXPECT_EQ(tasks.get(Key(1)), (Task { 1, "Renamed", true }));
        EXPECT_FALSE(tasks.apply_field(Key(2), "title", SharedValue::of<std::string>("x"))) << "no such task";
    }

    TEST(RecordAccess, ATrackFieldIsSetOnlyByItsExactKeyAndType)
    {
        const FieldCase cases[] = {
            { "plays as a 64-bit integer", "plays", SharedValue::of<int64_t>(4000000000), true },
            { "plays as a 32-bit integer", "plays", SharedValue::of<int32_t>(4), false },
            { "plays as an unsigned 64-bit integer", "plays", SharedValue::of<uint64_t>(4), false },
            { "title", "title", SharedValue::of<std::string>("Echo"), true },
            { "starred", "starred", SharedValue::of<bool>(true), true },
            { "starred as an int", "starred", SharedValue::of<int>(1), false },
            { "lat", "lat", SharedValue::of<double>(48.5), true },
            { "lat as a float", "lat", SharedValue::of<float>(48.5f), false },
            { "lon", "lon", SharedValue::of<double>(-3.25), true },
            { "lon as an integer", "lon", SharedValue::of<int64_t>(3), false },
            { "id", "id", SharedValue::of<uint32_t>(4000000000u), true },
            { "id as a 64-bit integer", "id", SharedValue::of<int64_t>(9), false },
            { "a key in another case", "Plays", SharedValue::of<int64_t>(1), false },
            { "a key with a trailing space", "lat ", SharedValue::of<double>(1), false },
            { "a field of Task", "done", SharedValue::of<bool>(true), false },
        };
        const Track original { 1, "t", 3, false, 1.5, 2.5 };
        for (const FieldCase& c : cases) {
            Track track = original;
            EXPECT_EQ(zub::model::RecordTraits<Track>::set_field_by_name(track, c.key, c.value), c.stored)
                << c.name;
            if (!c.stored) {
                EXPECT_EQ(track, original) << c.name << ": nothing stored";
            } else {
                EXPECT_NE(track, original) << c.name;
            }
        }
        Store<Track> tracks = Store<Track>::create(StoreData<Track>::from_records({ original }));
        EXPECT_FALSE(tracks.apply_field(Key(1), "plays", SharedValue::of<int32_t>(9)));
        EXPECT_TRUE(tracks.apply_field(Key(1), "plays", SharedValue::of<int64_t>(9)));
        EXPECT_EQ(tracks.get(Key(1))->plays, 9);
        EXPECT_EQ(tracks.revision(), 1u);
    }

    TEST(RecordAccess, ATrackRowIsItsSixColumnsAndAnIdAbove2To31StaysPositive)
    {
        const Track track { 4000000000u, "Far", -5, true, 0.5, -0.25 };
        EXPECT_EQ(zub::model::RecordTraits<Track>::column_values(track),
            (Values { SqlValue::integer(4000000000), SqlValue::text("Far"), SqlValue::integer(-5),
                SqlValue::integer(1), SqlValue::real(0.5), SqlValue::real(-0.25) }));

        // Written through the container and read back by the sqlite3 program.
        zub::testing::TempDir dir;
        std::string file = dir.file("tracks.db");
        {
            auto opened
                = ModelContainer::open(DatabaseConfig::at_path(file), ContainerSchema().model<Track>());
            ASSERT_TRUE(opened) << opened.error().display();
            Store<Track> tracks = (*opened)->store<Track>();
            tracks.transact("add", zub::model::ChangeKind::Created, Key(4000000000u),
                [&](StoreData<Track>& data) { data.push(track); });
            auto committed = (*opened)->commit();
            ASSERT_TRUE(committed) << committed.error().display();
        }
        EXPECT_EQ(sqlite3(file, "SELECT id, typeof(id), title, plays, starred, lat, lon FROM tracks;"),
            "4000000000|integer|Far|-5|1|0.5|-0.25\n");

        auto reopened = ModelContainer::open(DatabaseConfig::at_path(file), ContainerSchema().model<Track>());
        ASSERT_TRUE(reopened);
        auto fetched = (*reopened)->fetch<Track>(4000000000u);
        ASSERT_TRUE(fetched) << fetched.error().display();
        ASSERT_TRUE(fetched->has_value());
        EXPECT_EQ((*reopened)->store<Track>().get(Key(4000000000u)), track);
    }

    TEST(RecordAccess, ARowIsReadColumnByColumnUntilTheFirstValueOfAnotherKind)
    {
        struct Case {
            const char* name;
            Values row;
            std::optional<Track> track;
            std::string error;
        };
        const Case cases[] = {
            { "every column",
                { SqlValue::integer(4000000000), SqlValue::text("Far"), SqlValue::integer(12),
                    SqlValue::integer(2), SqlValue::real(1.25), SqlValue::real(-2.5) },
                Track { 4000000000u, "Far", 12, true, 1.25, -2.5 }, "" },
            { "an integer lat and lon are widened",
                { SqlValue::integer(1), SqlValue::text("a"), SqlValue::integer(0), SqlValue::integer(0),
                    SqlValue::integer(7), SqlValue::integer(-3) },
                Track { 1, "a", 0, false, 7.0, -3.0 }, "" },
            { "NULL and missing columns keep the defaults",
                { SqlValue::integer(2), SqlValue::null(), SqlValue::integer(5) },
                Track { 2, "", 5, false, 0.0, 0.0 }, "" },
            { "text in lat",
                { SqlValue::integer(3), SqlValue::text("t"), SqlValue::integer(1), SqlValue::integer(1),
                    SqlValue::text("north"), SqlValue::real(0) },
                std::nullopt, "expected REAL, found Text(\"north\")" },
            { "a real in plays",
                { SqlValue::integer(3), SqlValue::text("t"), SqlValue::real(1.5), SqlValue::integer(1),
                    SqlValue::text("north") },
                std::nullopt, "expected INTEGER, found Real(1.5)" },
            { "an integer title", { SqlValue::integer(3), SqlValue::integer(9) }, std::nullopt,
                "expected TEXT, found Int(9)" },
            { "a text id", { SqlValue::text("3") }, std::nullopt, "expected INTEGER, found Text(\"3\")" },
            { "a real starred",
                { SqlValue::integer(3), SqlValue::text("t"), SqlValue::integer(1), SqlValue::real(1) },
                std::nullopt, "expected INTEGER, found Real(1.0)" },
        };
        for (const Case& c : cases) {
            auto decoded = PersistedModel<Track>::decode_row(Row(c.row));
            if (c.track) {
                ASSERT_TRUE(decoded) << c.name << ": " << decoded.error().display();
                EXPECT_EQ(*decoded, *c.track) << c.name;
            } else {
                ASSERT_FALSE(decoded) << c.name;
                EXPECT_EQ(decoded.error().kind, ErrorKind::Decode) << c.name;
                EXPECT_EQ(decoded.error().message, c.error) << c.name;
            }
        }

        auto task = PersistedModel<Task>::decode_row(
            Row(Values { SqlValue::integer(5), SqlValue::text("Five"), SqlValue::integer(1) }));
        ASSERT_TRUE(task);
        EXPECT_EQ(*task, (Task { 5, "Five", true }));
        auto bad_task = PersistedModel<Task>::decode_row(
            Row(Values { SqlValue::integer(5), SqlValue::text("Five"), SqlValue::text("yes") }));
        ASSERT_FALSE(bad_task);
        EXPECT_EQ(bad_task.error().message, "expected INTEGER, found Text(\"yes\")");
    }

    TEST(RecordAccess, TheModelDatabaseLivesInTheDataDirectoryInWriteAheadMode)
    {
        zub::testing::TempDir dir;
        std::filesystem::path data = dir.path() / "share" / "vitrello";
        zub::testing::ScopedEnv data_dir("ZUB_DATA_DIR", data.string());
        auto config = DatabaseConfig::app_data("vitrello-model.db");
        ASSERT_TRUE(config) << config.error().display();
        EXPECT_EQ(config->path, (data / "vitrello-model.db").string());
        EXPECT_TRUE(std::filesystem::is_directory(data));
        EXPECT_EQ(config->busy_timeout_ms, 5000u);
        EXPECT_TRUE(config->wal);
        EXPECT_TRUE(config->foreign_keys);
        EXPECT_FALSE(config->key.has_value());
        EXPECT_FALSE(config->on_open);

        std::string file = *config->path;
        auto opened
            = ModelContainer::open(std::move(*config), ContainerSchema().model<Task>().model<Track>());
        ASSERT_TRUE(opened) << opened.error().display();
        (*opened)->shutdown();
        EXPECT_EQ(sqlite3(file, "PRAGMA journal_mode;"), "wal\n");
        EXPECT_EQ(
            sqlite3(file, "SELECT name FROM sqlite_master WHERE name IN ('tasks', 'tracks') ORDER BY name;"),
            "tasks\ntracks\n");

        for (const char* refused : { "", "a/b", "a\\b", "x..y", "..", "../vitrello-model.db" }) {
            auto answer = DatabaseConfig::app_data(refused);
            ASSERT_FALSE(answer) << refused;
            EXPECT_EQ(answer.error().kind, ErrorKind::Unsupported) << refused;
            EXPECT_TRUE(answer.error().message.starts_with("app_data takes a file name, not a path: "))
                << answer.error().message;
        }
        EXPECT_TRUE(DatabaseConfig::app_data("a.b.db"));
    }

}
}
