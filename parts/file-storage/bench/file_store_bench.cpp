// 1,000 writes of 4 KiB through FileStore::write_blocking against a bare POSIX loop that does the
// same by hand (write a temporary file, rename it over the name). main() also runs both in
// alternating rounds and prints the ratio.

#include <zub/file_storage/file_store.hpp>

#include <benchmark/benchmark.h>

#include <zub/testing/support.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using zub::file_storage::FileStore;

constexpr int WRITES = 1000;
const std::string PAYLOAD(4096, 'x');

// A private data folder for the store, with the benchmark's own folder in it.
struct PrivateFolder {
    zub::testing::TempDir dir;
    zub::testing::ScopedEnv data { "ZUB_DATA_DIR", dir.path().string() };
    PrivateFolder() { std::filesystem::create_directories(dir.path() / "zub-fs" / "bench"); }
    const std::filesystem::path& path() const { return dir.path(); }
};

void through_store()
{
    for (int i = 0; i < WRITES; ++i) {
        if (FileStore::write_blocking("bench/file" + std::to_string(i % 10), PAYLOAD).is_err())
            std::abort();
    }
}

void bare_posix(const std::filesystem::path& folder)
{
    for (int i = 0; i < WRITES; ++i) {
        const std::string target = (folder / ("file" + std::to_string(i % 10))).string();
        const std::string temporary = target + ".tmp";
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0 || ::write(fd, PAYLOAD.data(), PAYLOAD.size()) != ssize_t(PAYLOAD.size()))
            std::abort();
        ::close(fd);
        if (::rename(temporary.c_str(), target.c_str()) != 0)
            std::abort();
    }
}

void BM_FileStoreWrites(benchmark::State& state)
{
    PrivateFolder folder;
    for (auto _ : state)
        through_store();
    state.SetItemsProcessed(state.iterations() * WRITES);
}
BENCHMARK(BM_FileStoreWrites)->Unit(benchmark::kMillisecond);

void BM_BarePosixWrites(benchmark::State& state)
{
    PrivateFolder folder;
    for (auto _ : state)
        bare_posix(folder.path() / "zub-fs" / "bench");
    state.SetItemsProcessed(state.iterations() * WRITES);
}
BENCHMARK(BM_BarePosixWrites)->Unit(benchmark::kMillisecond);

template <class F> double seconds(F&& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void compare()
{
    PrivateFolder folder;
    double best_store = 1e9;
    double best_bare = 1e9;
    for (int round = 0; round < 7; ++round) {
        best_store = std::min(best_store, seconds(through_store));
        best_bare = std::min(best_bare, seconds([&] { bare_posix(folder.path() / "zub-fs" / "bench"); }));
    }
    std::printf("1,000 writes of 4 KiB, best of 7 alternating rounds:\n");
    std::printf("  FileStore::write_blocking %8.2f ms\n", best_store * 1000);
    std::printf("  bare write and rename     %8.2f ms\n", best_bare * 1000);
    std::printf("  ratio                     %8.2f (needs >= 0.8)\n", best_bare / best_store);
}

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    compare();
    return 0;
}
