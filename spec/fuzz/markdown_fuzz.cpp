// Feeds arbitrary text to the markdown block parser and the inline parser. The block parser must
// give the same blocks whether the text arrives at once or in two steps (the incremental path), and
// inline runs must be sorted, non-overlapping and inside the text.
#include <zub/spec/markdown.hpp>

#include <cstdlib>

using namespace zub::spec;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    size_t split = data[0] % (size);
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    split = std::min(split, text.size());

    MarkdownDocument whole;
    render_markdown(whole, text);
    MarkdownDocument stepwise;
    render_markdown(stepwise, text.substr(0, split));
    uint64_t first = render_markdown(stepwise, text);
    if (first > stepwise.blocks.size() || stepwise.blocks.size() != whole.blocks.size())
        std::abort();
    for (size_t i = 0; i < whole.blocks.size(); ++i)
        if (!(whole.blocks[i] == stepwise.blocks[i]))
            std::abort();

    StyledText inline_text = parse_inline_markdown(text, Font {});
    uint64_t previous_end = 0;
    for (const TextRun& run : inline_text.runs) {
        if (run.start < previous_end || run.start >= run.end || run.end > inline_text.text.size())
            std::abort();
        previous_end = run.end;
    }
    if (inline_text.text.size() > text.size())
        std::abort();
    return 0;
}
