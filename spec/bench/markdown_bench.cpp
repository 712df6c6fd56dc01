// Markdown parsing: a whole 1 MB document, and the streaming path (one word appended at a time),
// whose cost must follow the last block, not the document: the append benchmarks over a 100 KB and
// a 1 MB document should take about the same time per append.
#include <zub/spec/markdown.hpp>

#include <benchmark/benchmark.h>

using namespace zub::spec;

namespace {

std::string document(size_t bytes)
{
    static const char* const blocks[] = {
        "# A heading with *emphasis*\n\n",
        "A paragraph with **strong** text, `code`, a [link](https://example.org) and more words to wrap.\n"
        "It continues on a second line.\n\n",
        "1. first item\n2. second item\n   - nested bullet\n\n",
        "> a quoted line\n> and another\n\n",
        "```cpp\nint main() { return 0; }\n```\n\n",
        "---\n\n",
    };
    std::string out;
    for (size_t i = 0; out.size() < bytes; ++i)
        out += blocks[i % 6];
    return out;
}

void parse_whole(benchmark::State& state)
{
    std::string text = document(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        MarkdownDocument doc;
        benchmark::DoNotOptimize(render_markdown(doc, text));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(parse_whole)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// 1,000 appends of one word to a streaming last paragraph of a document of the given size.
void append_words(benchmark::State& state)
{
    std::string base = document(static_cast<size_t>(state.range(0))) + "Streaming reply:";
    for (auto _ : state) {
        state.PauseTiming();
        MarkdownDocument doc;
        std::string text = base;
        render_markdown(doc, text);
        state.ResumeTiming();
        for (int i = 0; i < 1000; ++i) {
            text += " word";
            benchmark::DoNotOptimize(render_markdown(doc, text));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(append_words)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
