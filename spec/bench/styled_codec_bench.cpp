// The styled-text readers and writers over documents of 1 KB to 10 MB, and the markdown parser and
// the RTF reader on pathological inputs: each reports MB/s, and the rate should stay flat as the size
// grows (linear work). Writing 8,000 short styled paragraphs is timed on its own.
#include <zub/spec/markdown.hpp>
#include <zub/spec/styled_codec.hpp>

#include <benchmark/benchmark.h>

using namespace zub::spec;

namespace {

const BaseStyle BASE { Font::style(Font::Body), 16 };

// Paragraphs of about 60 bytes, each with a bold, an italic and a linked run and now and then a
// list item, until the text reaches `bytes`. The runs of one style share its attributes, as an
// editor's would.
StyledText document(size_t bytes)
{
    StyledText doc;
    TextAttributes bold_style, italic_style, linked_style;
    bold_style.weight = FontWeight::Bold;
    italic_style.italic = true;
    italic_style.foreground = Color::rgba(0.2, 0.4, 0.6, 1);
    linked_style.link = "https://example.org/a?b=c&d";
    const SharedAttributes bold = bold_style, italic = italic_style, linked = linked_style;
    std::vector<TextRun> runs;
    for (size_t i = 0; doc.text.size() < bytes; ++i) {
        if (i)
            doc.text += '\n';
        uint64_t s = doc.text.size();
        doc.text += "Some words in bold, a few in italic & a link < here, café.";
        runs.push_back({ bold, s + 14, s + 18 });
        runs.push_back({ italic, s + 29, s + 35 });
        runs.push_back({ linked, s + 40, s + 46 });
        if (i % 4 == 0) {
            ParagraphAttributes item;
            item.list = i % 8 == 0 ? 1 : 2;
            item.ordinal = 1;
            doc.paragraph_runs.push_back({ item, s, doc.text.size() + 1 });
        }
    }
    doc.runs = StyledText::from_runs(std::move(runs), BASE);
    return doc;
}

enum Codec { Html, Rtf, Markdown };

std::string write(Codec codec, const StyledText& doc)
{
    return codec == Html ? write_html(doc, BASE)
        : codec == Rtf   ? write_rtf(doc, BASE)
                         : write_markdown(doc, BASE);
}

StyledText read(Codec codec, std::string_view text)
{
    return codec == Html ? read_html(text, BASE)
        : codec == Rtf   ? read_rtf(text, BASE)
                         : read_markdown(text, BASE);
}

template <Codec C> void writer(benchmark::State& state)
{
    StyledText doc = document(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(write(C, doc));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.text.size()));
}

template <Codec C> void reader(benchmark::State& state)
{
    std::string text = write(C, document(static_cast<size_t>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(read(C, text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

#define SIZES ->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond)
BENCHMARK(writer<Html>) SIZES;
BENCHMARK(writer<Rtf>) SIZES;
BENCHMARK(writer<Markdown>) SIZES;
BENCHMARK(reader<Html>) SIZES;
BENCHMARK(reader<Rtf>) SIZES;
BENCHMARK(reader<Markdown>) SIZES;

// 8,000 short styled paragraphs, each its own runs.
template <Codec C> void write_8000_paragraphs(benchmark::State& state)
{
    StyledText doc;
    TextAttributes bold_style;
    bold_style.weight = FontWeight::Bold;
    const SharedAttributes bold = bold_style;
    for (int i = 0; i < 8000; ++i) {
        if (i)
            doc.text += '\n';
        uint64_t s = doc.text.size();
        doc.text += "short **styled** line";
        doc.runs.push_back({ bold, s, s + 5 });
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(write(C, doc));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.text.size()));
}
BENCHMARK(write_8000_paragraphs<Html>)->Unit(benchmark::kMillisecond);
BENCHMARK(write_8000_paragraphs<Rtf>)->Unit(benchmark::kMillisecond);
BENCHMARK(write_8000_paragraphs<Markdown>)->Unit(benchmark::kMillisecond);

// Pathological lines of n repetitions: list markers ("- " × n + "x") through the block parser and
// the markdown reader, and nested brackets ("[" × n + "x" + "](u)" × n) through the reader.
std::string markers(int64_t n)
{
    return [&] {
        std::string s;
        for (int64_t i = 0; i < n; ++i)
            s += "- ";
        return s + "x";
    }();
}
std::string brackets(int64_t n)
{
    std::string s(static_cast<size_t>(n), '[');
    s += "x";
    for (int64_t i = 0; i < n; ++i)
        s += "](u)";
    return s;
}

void block_parser_list_markers(benchmark::State& state)
{
    std::string text = markers(state.range(0));
    for (auto _ : state) {
        MarkdownDocument doc;
        benchmark::DoNotOptimize(render_markdown(doc, text));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(block_parser_list_markers)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void reader_list_markers(benchmark::State& state)
{
    std::string text = markers(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(read_markdown(text, BASE));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(reader_list_markers)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void reader_nested_brackets(benchmark::State& state)
{
    std::string text = brackets(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(read_markdown(text, BASE));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(reader_nested_brackets)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// An RTF font table of n monospaced fonts, then n font changes, each before one character.
void rtf_reader_many_fonts(benchmark::State& state)
{
    std::string text = "{\\rtf1{\\fonttbl";
    for (int64_t i = 0; i < state.range(0); ++i)
        text += "{\\f" + std::to_string(i) + " Courier;}";
    text += "}";
    for (int64_t i = 0; i < state.range(0); ++i)
        text += "\\f" + std::to_string(state.range(0) + i) + " x";
    text += "}";
    for (auto _ : state)
        benchmark::DoNotOptimize(read_rtf(text, BASE));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(rtf_reader_many_fonts)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

}
BENCHMARK_MAIN();
