#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <zub/testing/support.hpp>

#include "persistence/collections.hpp"
#include <zub/persistence/container.hpp>

// 10,000 tracks written as pending edits and committed, against the same rows inserted with one
// prepared INSERT in one transaction through the SQLite C API, in the same run; and the time to
// open an unchanged file against one whose tracks table must be rebuilt.
namespace zub::persistence {
namespace {

    using vitrello::Track;
    constexpr uint32_t TRACKS = 10000;

    using Folder = zub::testing::TempDir;

    Track track(uint32_t id)
    {
        return Track { id, "Track " + std::to_string(id), id, id % 3 == 0, id * 0.001, -id * 0.001 };
    }

    double container_seconds(const std::string& file)
    {
        auto opened = ModelContainer::open(DatabaseConfig::at_path(file), ContainerSchema().model<Track>());
        if (!opened)
            std::abort();
        (*opened)->set_autosave(false);
        model::Store<Track> tracks = (*opened)->store<Track>();
        auto start = std::chrono::steady_clock::now();
        for (uint32_t id = 1; id <= TRACKS; ++id)
            tracks.transact("add", model::ChangeKind::Created, model::Key(id),
                [id](model::StoreData<Track>& data) { data.push(track(id)); });
        if (!(*opened)->commit())
            std::abort();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    double raw_seconds(const std::string& file)
    {
        // The same table, side tables and triggers, made by a container and emptied.
        {
            auto opened
                = ModelContainer::open(DatabaseConfig::at_path(file), ContainerSchema().model<Track>());
            if (!opened)
                std::abort();
        }
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
        auto start = std::chrono::steady_clock::now();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
            "INSERT INTO tracks (id, title, plays, starred, lat, lon) VALUES (?, ?, ?, ?, ?, ?)", -1, &insert,
            nullptr);
        for (uint32_t id = 1; id <= TRACKS; ++id) {
            Track t = track(id);
            sqlite3_bind_int64(insert, 1, t.id);
            sqlite3_bind_text(insert, 2, t.title.c_str(), int(t.title.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 3, t.plays);
            sqlite3_bind_int64(insert, 4, t.starred ? 1 : 0);
            sqlite3_bind_double(insert, 5, t.lat);
            sqlite3_bind_double(insert, 6, t.lon);
            if (sqlite3_step(insert) != SQLITE_DONE)
                std::abort();
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        sqlite3_close(db);
        return seconds;
    }

    void BM_CommitAgainstRawInsert(benchmark::State& state)
    {
        double ours = 0;
        double raw = 0;
        int round = 0;
        for (auto _ : state) {
            Folder folder;
            ours += container_seconds(folder.file("ours" + std::to_string(round) + ".db"));
            raw += raw_seconds(folder.file("raw" + std::to_string(round) + ".db"));
            ++round;
        }
        state.counters["ours_ms"] = ours * 1000 / round;
        state.counters["raw_ms"] = raw * 1000 / round;
        state.counters["throughput_vs_raw"] = raw / ours; // 1.0: as fast as the raw inserts
    }
    BENCHMARK(BM_CommitAgainstRawInsert)->Iterations(5)->Unit(benchmark::kMillisecond);

    void BM_OpenUnchangedAgainstRebuild(benchmark::State& state)
    {
        Folder folder;
        std::string file = folder.file("open.db");
        container_seconds(file);
        double unchanged = 0;
        double rebuilt = 0;
        int round = 0;
        for (auto _ : state) {
            auto start = std::chrono::steady_clock::now();
            {
                auto opened
                    = ModelContainer::open(DatabaseConfig::at_path(file), ContainerSchema().model<Track>());
                if (!opened)
                    std::abort();
            }
            unchanged += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // A changed declaration on file: "plays" nullable, so the next open rebuilds 10,000 rows.
            sqlite3* db = nullptr;
            sqlite3_open(file.c_str(), &db);
            sqlite3_exec(db,
                "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, '\"plays\" INTEGER "
                "NOT NULL', "
                "'\"plays\" INTEGER') WHERE name = 'tracks'; PRAGMA writable_schema = OFF; DELETE FROM "
                "_zub_schema WHERE "
                "table_name = 'tracks';",
                nullptr, nullptr, nullptr);
            sqlite3_close(db);
            start = std::chrono::steady_clock::now();
            {
                auto opened
                    = ModelContainer::open(DatabaseConfig::at_path(file), ContainerSchema().model<Track>());
                if (!opened)
                    std::abort();
            }
            rebuilt += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            ++round;
        }
        state.counters["unchanged_ms"] = unchanged * 1000 / round;
        state.counters["rebuild_ms"] = rebuilt * 1000 / round;
    }
    BENCHMARK(BM_OpenUnchangedAgainstRebuild)->Iterations(5)->Unit(benchmark::kMillisecond);

}
}

BENCHMARK_MAIN();
