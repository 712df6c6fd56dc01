#include <zub/spec/pango_markup.hpp>

#include <gtest/gtest.h>
#include <thread>

#include "styled_runs.hpp"

using namespace zub::spec;

namespace {

using zub::spec::styled_runs::run;

TEST(ValidateRuns, Messages)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<TextRun> runs;
        std::optional<std::string> message;
    } cases[] = {
        { "empty", "abcd", {}, std::nullopt },
        { "touching", "abcd", { run(0, 2), run(2, 4) }, std::nullopt },
        { "overlap", "abcd", { run(0, 3), run(2, 4) },
            "run 1 starts at 2 but the previous run ends at 3 \xe2\x80\x94 runs must be ascending and "
            "non-overlapping" },
        { "past_end", "abcd", { run(0, 5) }, "run 0 ends at 5 but the text is 4 bytes" },
        { "inverted", "abcd", { run(3, 1) }, "run 0 has an inverted range 3..1" },
        { "splits_char", "a\xc3\xa9", { run(0, 2) }, "run 0 range 0..2 splits a multi-byte character" },
        { "start_splits", "a\xc3\xa9", { run(2, 3) }, "run 0 range 2..3 splits a multi-byte character" },
        { "whole_char", "a\xc3\xa9", { run(1, 3) }, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(validate_runs(c.text, c.runs), c.message) << c.name;
}

TEST(PangoMarkup, Writer)
{
    std::thread([] {
        set_palette_override(builtin_palette(false));
        auto with = [](auto f) {
            TextAttributes a;
            f(a);
            return a;
        };
        struct Case {
            const char* name;
            std::string text;
            std::vector<TextRun> runs;
            double base;
            std::string markup;
        } cases[] = {
            { "escapes_gap", "a<b", {}, 12, "a&lt;b" },
            { "quotes", "\"'&>", {}, 12, "&quot;&#39;&amp;&gt;" },
            { "italic_only", "x<", { run(0, 2, with([](auto& a) { a.italic = true; })) }, 12,
                "<i>x&lt;</i>" },
            { "medium_no_bold", "x", { run(0, 1, with([](auto& a) { a.weight = FontWeight::Medium; })) }, 12,
                "x" },
            { "bold", "x", { run(0, 1, with([](auto& a) { a.weight = FontWeight::Bold; })) }, 12,
                "<b>x</b>" },
            { "dotted_underline", "x", { run(0, 1, with([](auto& a) {
                 a.underline = LineDecoration { std::nullopt, UnderlinePattern::Dotted };
             })) },
                12, "<span underline=\"single\">x</span>" },
            { "plain_underline", "x", { run(0, 1, with([](auto& a) { a.underline = LineDecoration {}; })) },
                12, "<u>x</u>" },
            { "wavy_coloured", "x", { run(0, 1, with([](auto& a) {
                 a.underline = LineDecoration { Color::rgba(0, 0, 1, 1), UnderlinePattern::Wavy };
             })) },
                12, "<span underline=\"error\" underline_color=\"#0000ff\">x</span>" },
            { "scale_text_style", "x", { run(0, 1, with([](auto& a) { a.scale = 1.5; })) }, 12.0,
                "<span size=\"18432\">x</span>" },
            { "scale_own_size", "x", { run(0, 1, with([](auto& a) {
                 a.scale = 2;
                 a.font = Font::system(10);
             })) },
                12.0, "<span size=\"20480\">x</span>" },
            { "tiny_scale_floor", "x", { run(0, 1, with([](auto& a) { a.scale = 0.01; })) }, 12.0,
                "<span size=\"1024\">x</span>" },
            // The one channel rule of every colour written as text (the HTML writer's too): 127.5
            // rounds to 128.
            // A NUL would end the C string GTK takes (and Pango refuses it): it is dropped.
            { "nul_dropped", std::string("a\0b", 3), {}, 12, "ab" },
            { "nul_in_run", std::string("a\0b", 3), { run(0, 3, with([](auto& a) { a.italic = true; })) }, 12,
                "<i>ab</i>" },
            { "foreground_rounds", "x",
                { run(0, 1, with([](auto& a) { a.foreground = Color::rgba(1, 0.5, 0, 1); })) }, 12,
                "<span foreground=\"#ff8000\">x</span>" },
            { "role_colour", "x",
                { run(0, 1, with([](auto& a) { a.background = Color::role(ColorRole::Accent); })) }, 12,
                "<span background=\"#0a66ff\">x</span>" },
            { "features_and_mono", "1", { run(0, 1, with([](auto& a) {
                 a.small_caps = true;
                 a.tabular_numerals = true;
                 a.monospace = true;
             })) },
                12, "<span font_family=\"monospace\" font_features=\"tnum 1, smcp 1\">1</span>" },
            { "link_and_strike", "ab", { run(0, 1, with([](auto& a) {
                 a.link = "u?a=1&b=\"2\"";
                 a.strikethrough = LineDecoration {};
             })) },
                12, "<a href=\"u?a=1&amp;b=&quot;2&quot;\"><s>a</s></a>b" },
            { "coloured_strike", "x", { run(0, 1, with([](auto& a) {
                 a.strikethrough = LineDecoration { Color::rgba(1, 0, 0, 1), UnderlinePattern::Single };
             })) },
                12, "<span strikethrough=\"true\" strikethrough_color=\"#ff0000\">x</span>" },
            { "gaps_and_skipped_run", "abcdef",
                { run(1, 2, with([](auto& a) { a.italic = true; })),
                    run(3, 9, with([](auto& a) { a.italic = true; })),
                    run(4, 5, with([](auto& a) { a.weight = FontWeight::Black; })) },
                12, "a<i>b</i>cd<b>e</b>f" },
            { "all_openers_order", "x", { run(0, 1, with([](auto& a) {
                 a.weight = FontWeight::Semibold;
                 a.italic = true;
                 a.underline = LineDecoration {};
                 a.strikethrough = LineDecoration {};
             })) },
                12, "<b><i><u><s>x</s></u></i></b>" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(runs_to_pango_markup(c.text, c.runs, c.base), c.markup) << c.name;
    }).join();
}

}
