#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <zub/testing/support.hpp>

#include "persistence/collections.hpp"
#include <zub/persistence/container.hpp>
#include <zub/persistence/database_worker.hpp>

// A live query (full-text match, box, rank order, LIMIT 50) over 10,000 tracks re-run by the
// container, against the same SQL stepped through a prepared sqlite3 statement in the same run;
// the time from a field write to the published change set; and the per-job cost of 10,000 small
// jobs sent to a database worker.
namespace zub::persistence {
namespace {

    using P = Predicate;
    using vitrello::Track;
    constexpr uint32_t TRACKS = 10000;

    using Folder = zub::testing::TempDir;

    const char* const WORDS[] = { "blue", "moon", "river", "night", "song", "road", "rain" };

    std::shared_ptr<ModelContainer> seeded(const std::string& file)
    {
        auto opened = ModelContainer::open(DatabaseConfig::at_path(file), ContainerSchema().model<Track>());
        if (!opened)
            std::abort();
        (*opened)->set_autosave(false);
        model::Store<Track> tracks = (*opened)->store<Track>();
        for (uint32_t id = 1; id <= TRACKS; ++id) {
            Track track { id,
                std::string(WORDS[id % 7]) + " " + WORDS[(id / 7) % 7] + " " + std::to_string(id),
                int64_t(id % 500), id % 3 == 0, -60.0 + (id % 1200) * 0.1, -170.0 + (id % 3400) * 0.1 };
            tracks.transact("add", model::ChangeKind::Created, model::Key(id),
                [&](model::StoreData<Track>& data) { data.push(track); });
        }
        if (!(*opened)->commit())
            std::abort();
        return *opened;
    }

    Query search()
    {
        return Query {}
            .filter(P::matches("blue", { "title" }))
            .filter(P::within_box("lat", "lon", -40.0, 40.0, -100.0, 100.0))
            .order_by(SortTerm::by_rank())
            .limited(50);
    }

    void BM_LiveQueryAgainstPreparedStatement(benchmark::State& state)
    {
        Folder folder;
        std::string file = folder.file("tracks.db");
        std::shared_ptr<ModelContainer> container = seeded(file);
        auto live = container->live_query<Track>(search());
        ModelCatalog catalog = container->catalog();
        auto statement = keys_sql(catalog, "tracks", search());
        if (!statement || live->current_keys().size() != 50)
            std::abort();
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db, statement->sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
            std::abort();
        const int rounds = 200;
        double ours = 0, theirs = 0;
        for (auto _ : state) {
            auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < rounds; ++i)
                live->rerun(*container);
            ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            start = std::chrono::steady_clock::now();
            for (int i = 0; i < rounds; ++i) {
                int index = 1;
                for (const SqlValue& value : statement->params) {
                    if (const std::string* text = value.as_text())
                        sqlite3_bind_text(raw, index, text->c_str(), int(text->size()), SQLITE_TRANSIENT);
                    else if (const double* real = value.as_real())
                        sqlite3_bind_double(raw, index, *real);
                    ++index;
                }
                std::vector<int64_t> keys;
                while (sqlite3_step(raw) == SQLITE_ROW)
                    keys.push_back(sqlite3_column_int64(raw, 0));
                sqlite3_reset(raw);
                benchmark::DoNotOptimize(keys);
            }
            theirs += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        sqlite3_finalize(raw);
        sqlite3_close(db);
        double runs = double(rounds) * double(state.iterations());
        state.counters["ours_us"] = ours * 1e6 / runs;
        state.counters["raw_us"] = theirs * 1e6 / runs;
        state.counters["throughput_vs_raw"] = theirs / ours;
    }
    BENCHMARK(BM_LiveQueryAgainstPreparedStatement)->Iterations(5)->Unit(benchmark::kMillisecond);

    void BM_FieldWriteToPublishedChange(benchmark::State& state)
    {
        Folder folder;
        std::shared_ptr<ModelContainer> container = seeded(folder.file("tracks.db"));
        auto live = container->live_query<Track>(Query {}
                                                     .filter(P::ge("plays", SqlValue::integer(495)))
                                                     .order_by(SortTerm::desc("plays"))
                                                     .limited(50));
        model::Store<Track> tracks = container->store<Track>();
        double total = 0;
        int64_t plays = 1000;
        for (auto _ : state) {
            uint32_t id = uint32_t(1 + (plays * 37) % TRACKS);
            if (!container->fetch<Track>(id))
                std::abort(); // resident before the clock starts
            auto field = model::RecordRef<Track>::of(tracks, model::Key(id))
                             .field("plays", model::member_field<&Track::plays>());
            auto start = std::chrono::steady_clock::now();
            tracks.set_field(field, ++plays);
            if (!container->commit())
                std::abort();
            ChangeLog log = live->take_changes();
            total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (log.kind == ChangeLog::Kind::Absent)
                std::abort();
        }
        state.counters["write_to_change_us"] = total * 1e6 / double(state.iterations());
    }
    BENCHMARK(BM_FieldWriteToPublishedChange)->Iterations(200)->Unit(benchmark::kMicrosecond);

    void BM_SmallWorkerJobs(benchmark::State& state)
    {
        DatabaseWorker::Options options;
        options.open = [] {
            return ModelContainer::open(DatabaseConfig::in_memory(), ContainerSchema().model<Track>());
        };
        auto worker = DatabaseWorker::start(std::move(options));
        if (!worker)
            std::abort();
        const int jobs = 10000;
        double total = 0;
        for (auto _ : state) {
            std::mutex mutex;
            std::condition_variable done;
            int finished = 0;
            auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < jobs; ++i)
                if (!worker->submit_job([&](WorkerContext&) -> DbResult<void> {
                        std::lock_guard lock(mutex);
                        if (++finished == jobs)
                            done.notify_all();
                        return {};
                    }))
                    std::abort();
            std::unique_lock lock(mutex);
            done.wait(lock, [&] { return finished == jobs; });
            total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        state.counters["per_job_us"] = total * 1e6 / (double(jobs) * double(state.iterations()));
    }
    BENCHMARK(BM_SmallWorkerJobs)->Iterations(5)->Unit(benchmark::kMillisecond);

}
}

BENCHMARK_MAIN();
