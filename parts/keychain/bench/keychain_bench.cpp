// 100 set-and-get pairs through the keychain against secret-tool storing and looking up the same
// 100 values, on one gnome-keyring on a private session bus. The executable starts the session
// and runs itself inside it; the ratio is secret-tool's time over the keychain's.

#include <zub/keychain/keychain.hpp>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "keyring_session.hpp"

namespace {

using zub::keychain::Keychain;
using zub::keychain::Protection;
using zub::keychain::SecretBytes;

constexpr int PAIRS = 100;

template <class F> double seconds(F&& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void keychain_pairs(int round)
{
    for (int i = 0; i < PAIRS; ++i) {
        const std::string key = "bench-" + std::to_string(i);
        const std::string value = "value " + std::to_string(round) + "/" + std::to_string(i);
        if (Keychain::set(key, SecretBytes(value), Protection::WhenUnlocked).is_err())
            std::abort();
        auto read = Keychain::get(key);
        if (read.is_err() || read->bytes() != value)
            std::abort();
    }
}

// One shell script storing and looking up the same keys under the same attributes.
void secret_tool_pairs(int round)
{
    const std::string script = "for i in $(seq 0 " + std::to_string(PAIRS - 1)
        + "); do printf \"value %s\" $i | secret-tool store --label=bench xdg:schema "
          "org.example.zub.keychain "
          "application bench.secret-tool key bench-$i-"
        + std::to_string(round) + " && secret-tool lookup application bench.secret-tool key bench-$i-"
        + std::to_string(round) + " >/dev/null || exit 1; done";
    if (zub::keychain::testing::shell("sh -c '" + script + "'").first != 0)
        std::abort();
}

void BM_SetAndGet(benchmark::State& state)
{
    const SecretBytes value("a benchmark value");
    for (auto _ : state) {
        if (Keychain::set("bench-one", value, Protection::WhenUnlocked).is_err())
            std::abort();
        benchmark::DoNotOptimize(Keychain::get("bench-one"));
    }
}
BENCHMARK(BM_SetAndGet)->Unit(benchmark::kMillisecond);

int inside(int argc, char** argv)
{
    ::setenv("ZUB_APP_ID", "bench.keychain", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    double best_keychain = 1e9;
    double best_tool = 1e9;
    for (int round = 0; round < 3; ++round) {
        best_keychain = std::min(best_keychain, seconds([&] { keychain_pairs(round); }));
        best_tool = std::min(best_tool, seconds([&] { secret_tool_pairs(round); }));
    }
    std::printf("100 set-and-get pairs on one gnome-keyring, best of 3 alternating rounds:\n");
    std::printf("  Keychain::set + get          %8.1f ms\n", best_keychain * 1000);
    std::printf("  secret-tool store + lookup   %8.1f ms\n", best_tool * 1000);
    std::printf("  ratio                        %8.2f (needs >= 1)\n", best_tool / best_keychain);
    return 0;
}

}

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--inside") == 0)
        return inside(argc - 1, argv + 1);
    std::string arguments = "--inside";
    for (int i = 1; i < argc; ++i)
        arguments += std::string(" '") + argv[i] + "'";
    auto run = zub::keychain::testing::run_self_in_session("ready", arguments);
    std::fputs(run.output.c_str(), stdout);
    return run.status;
}
