#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/navigation/navigation.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/nav_container.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/runtime.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/host_props.hpp>

// The last route of a route list changes back and forth between two values: every change is one
// Pop and one Push (one page removed, one built). Run on a 1-deep and a 100-deep list in the same
// process; the cost of a change must not grow with the depth ("ratio 100/1" at the end).
namespace zub::pieces {

struct BenchRoute {
    uint32_t number { 0 };
    bool operator==(const BenchRoute&) const = default;
};

template <> struct NavRouteTraits<BenchRoute> {
    static std::string key(const BenchRoute& route) { return std::to_string(route.number); }
    static std::optional<BenchRoute> from_key(std::string_view text)
    {
        if (text.empty())
            return std::nullopt;
        return BenchRoute { uint32_t(std::stoul(std::string(text))) };
    }
    static std::string title(const BenchRoute& route) { return key(route); }
};

namespace {

    void BM_ChangeTheLastRoute(benchmark::State& state)
    {
        auto made = zub::core::make_headless_tree(800, 600);
        uint64_t commands = 0;
        zub::core::headless_toolkit(*made).on_update
            = [&](zub::core::HeadlessWidget&, const zub::core::PropsValue& p) {
                  if (p.get<zub::spec::NavHostChange>())
                      ++commands;
              };
        zub::core::NativeTree* tree = made.get();
        zub::core::install_tree(std::move(made));
        zub::reactive::ScopeKey scope = zub::reactive::Scope::new_child();
        zub::reactive::restore_owner(scope);

        std::vector<BenchRoute> list;
        for (int64_t i = 0; i < state.range(0); ++i)
            list.push_back(BenchRoute { uint32_t(i) });
        auto routes = zub::reactive::Signal<std::vector<BenchRoute>>::create(list);
        build_piece(boxed(NavContainer<BenchRoute>(routes, empty_page())), tree->root());
        zub::reactive::drain_effects();
        commands = 0;
        uint32_t flip = 0;
        for (auto _ : state) {
            list.back().number = 1000000u + (flip++ & 1u);
            routes.set(list);
            zub::reactive::drain_effects();
        }
        state.counters["commands"] = benchmark::Counter(double(commands) / double(state.iterations()));
        zub::reactive::Scope::dispose(scope);
        zub::reactive::restore_owner(zub::reactive::root_scope());
        zub::core::install_tree(nullptr);
    }
    BENCHMARK(BM_ChangeTheLastRoute)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

    // Prints the runs as the console does, then the ratio of the 100-deep to the 1-deep change.
    class RatioReporter final : public benchmark::ConsoleReporter {
    public:
        void ReportRuns(const std::vector<Run>& runs) override
        {
            ConsoleReporter::ReportRuns(runs);
            for (const Run& run : runs)
                m_times[run.benchmark_name()] = { run.GetAdjustedRealTime(), run.GetAdjustedCPUTime() };
        }
        void Finalize() override
        {
            ConsoleReporter::Finalize();
            auto one = m_times.find("BM_ChangeTheLastRoute/1");
            auto hundred = m_times.find("BM_ChangeTheLastRoute/100");
            if (one == m_times.end() || hundred == m_times.end() || one->second.first <= 0
                || one->second.second <= 0)
                return;
            std::printf("ratio 100/1: %.2f real, %.2f CPU (target at most 1.5)\n",
                hundred->second.first / one->second.first, hundred->second.second / one->second.second);
        }

    private:
        // Real and CPU time per run name.
        std::map<std::string, std::pair<double, double>> m_times;
    };

}
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    zub::pieces::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
