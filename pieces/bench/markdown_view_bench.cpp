#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/markdown.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/runtime.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>

// A markdown view streaming a reply: 1,000 appends of one word each to the last paragraph of a
// document of the given size (10 KB and 100 KB), each followed by the drain that updates the view.
// The time per append should not depend on the document's size, only on the last block. Reported
// per append (the benchmark's own time), with the mean of the first and of the last hundred
// appends ("first_100_us", "last_100_us") and the updates that reached widgets per append.
namespace zub::pieces {
namespace {

    constexpr int APPENDS = 1000;

    std::string document_of(size_t bytes)
    {
        std::string out = "# Reply\n\n";
        for (int i = 0; out.size() < bytes; ++i) {
            if (i % 10 == 9)
                out += "```cpp\nint value = " + std::to_string(i) + ";\n```\n\n";
            else if (i % 10 == 4)
                out += "- item " + std::to_string(i) + " with *emphasis*\n- and a second line\n\n";
            else
                out += "Paragraph " + std::to_string(i)
                    + " says something **bold** with a [link](#route).\n\n";
        }
        return out + "The answer";
    }

    void BM_MarkdownAppendWord(benchmark::State& state)
    {
        auto made = zub::core::make_headless_tree(800, 600);
        uint64_t updates = 0;
        zub::core::headless_toolkit(*made).on_update
            = [&](zub::core::HeadlessWidget&, const zub::core::PropsValue&) { ++updates; };
        zub::core::NativeTree* tree = made.get();
        zub::core::install_tree(std::move(made));
        zub::reactive::ScopeKey scope = zub::reactive::Scope::new_child();
        zub::reactive::restore_owner(scope);

        auto text = zub::reactive::Signal<std::string>::create(document_of(size_t(state.range(0))));
        build_piece(boxed(Markdown(TextSource::dynamic([text] { return text.get(); }))), tree->root());
        zub::reactive::drain_effects();
        updates = 0;

        const char* words[] = { "streams", "in", "*word*", "by", "word" };
        std::vector<double> times;
        times.reserve(APPENDS);
        size_t n = 0;
        for (auto _ : state) {
            auto start = std::chrono::steady_clock::now();
            text.update([&](std::string& now) {
                now += ' ';
                now += words[n++ % 5];
            });
            zub::reactive::drain_effects();
            times.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
        auto mean = [&](size_t from, size_t count) {
            double sum = 0;
            for (size_t i = from; i < from + count && i < times.size(); ++i)
                sum += times[i];
            return count ? sum / double(count) : 0.0;
        };
        size_t tail = times.size() >= 100 ? times.size() - 100 : 0;
        state.counters["first_100_us"] = mean(0, std::min<size_t>(100, times.size()));
        state.counters["last_100_us"] = mean(tail, times.size() - tail);
        state.counters["updates_per_append"] = times.empty() ? 0.0 : double(updates) / double(times.size());
        state.counters["document_bytes"] = double(text.get_untracked().size());

        zub::reactive::Scope::dispose(scope);
        zub::reactive::restore_owner(zub::reactive::root_scope());
        zub::core::install_tree(nullptr);
    }
    BENCHMARK(BM_MarkdownAppendWord)
        ->Arg(10 * 1024)
        ->Arg(100 * 1024)
        ->Iterations(APPENDS)
        ->Unit(benchmark::kMicrosecond);

}
}

BENCHMARK_MAIN();
