#include <zub/spec/vector_script.hpp>

#include <cmath>
#include <gtest/gtest.h>
#include <thread>

using namespace zub::spec;

namespace {

using Words = std::vector<double>;

Words command(size_t index, const VectorScript& s)
{
    return Words(s.commands.begin() + static_cast<std::ptrdiff_t>(index * 9),
        s.commands.begin() + static_cast<std::ptrdiff_t>(index * 9 + 9));
}

std::vector<double> opcodes(const VectorScript& s)
{
    std::vector<double> out;
    for (size_t i = 0; i < s.commands.size(); i += 9)
        out.push_back(s.commands[i]);
    return out;
}

const Paint RED = Paint::solid(Color::rgba(1, 0, 0, 1));

TEST(VectorScript, EmptyList)
{
    VectorScript s = encode_draw_list({});
    EXPECT_TRUE(s.commands.empty());
    EXPECT_TRUE(s.strings.empty());
}

TEST(VectorScript, CommandStreams)
{
    std::thread([] {
        set_palette_override(builtin_palette(false));
        GradientStop a { 0, Color::rgba(1, 0, 0, 1) }, b { 1, Color::rgba(0, 0, 1, 0.5) };
        auto repeat = std::make_shared<RepeatRecord>();
        repeat->geometry = Geometry::make_rect({ 0, 0, 2, 2 });
        repeat->offsets = { { 1, 2 }, { 3, 4 }, { 5, 6 }, { 7, 8 }, { 9, 10 } };
        repeat->paint = RED;
        TextCommand plain_text { "hi", std::nullopt, 0, std::nullopt, { 3, 4 }, 12, { 0, 0, 0, 1 }, 1, 2 };
        TextCommand bold_text = plain_text;
        bold_text.weight = FontWeight::Bold;
        TextCommand family_text = plain_text;
        family_text.family = "A\x1e"
                             "B\x1f"
                             "C";
        family_text.italic = 1;
        struct Case {
            const char* name;
            DrawList list;
            std::vector<double> ops;
            std::vector<std::string> strings;
        } cases[] = {
            { "fill_rect", { FillCommand { Geometry::make_rect({ 1, 2, 3, 4 }), RED } }, { 0 }, {} },
            { "stroke_default_style",
                { StrokeCommand { Geometry::make_rect({ 1, 2, 3, 4 }), StrokeStyle {}, RED } }, { 1 }, {} },
            { "stroke_dashed",
                { StrokeCommand {
                    Geometry::make_rect({ 1, 2, 3, 4 }), StrokeStyle::dashed({ 4, 2 }, 3), RED } },
                { 18, 1 }, { "4 2" } },
            { "round_cap_no_dash",
                { StrokeCommand { Geometry::make_ellipse({}), StrokeStyle { {}, 1, 10, 0, 1, 0 }, RED } },
                { 18, 4 }, { "" } },
            { "radial_gradient",
                { FillCommand {
                    Geometry::make_rounded(3, { 0, 0, 9, 9 }), Paint::radial({ a, b }, 0.5, 0.5, 1) } },
                { 14, 2 }, { "0,ffff0000 1,7f0000ff" } },
            { "text_plain", { plain_text }, { 7 }, { "hi" } },
            { "text_bold", { bold_text }, { 19, 7 }, { "", "hi" } },
            { "text_family", { family_text }, { 19, 7 }, { "A B C", "hi" } },
            { "repeat_five", { RepeatCommand { repeat } }, { 20, 21, 21, 0 }, {} },
            { "repeat_empty", { RepeatCommand { std::make_shared<RepeatRecord>() } }, {}, {} },
            { "clip_line_bounds", { ClipCommand { Geometry::make_line({ 5, 1 }, { 2, 7 }) } }, { 17 }, {} },
            { "arc_fill_is_stroke", { FillCommand { Geometry::make_arc(0, 90, { 0, 0, 4, 4 }), RED } }, { 5 },
                {} },
            { "path_fill",
                { FillCommand {
                    Geometry::make_path({ PathSegment::move_to({ 0.5, -1 }), PathSegment::close() }, true),
                    RED } },
                { 15 }, { "M 0.5 -1 Z" } },
            { "polygon_stroke",
                { StrokeCommand { Geometry::make_polygon({ { 0, 0 }, { 1.25, 2 } }), StrokeStyle {}, RED } },
                { 12 }, { "0,0 1.25,2" } },
            { "state",
                { SaveCommand {}, TransformCommand { 1, 2, 3, 4, 5, 6 }, BlendCommand { 7 },
                    RestoreCommand {} },
                { 8, 10, 25, 9 }, {} },
            { "image_with_source", { ImageCommand { true, { 1, 1, 2, 2 }, 42, { 0, 0, 5, 5 }, 0.5 } },
                { 23, 22 }, {} },
            { "shadow_off", { ShadowCommand { std::nullopt, 4, { 1, 1 } } }, { 24 }, {} },
        };
        for (const Case& c : cases) {
            VectorScript s = encode_draw_list(c.list);
            EXPECT_EQ(s.commands.size() % 9, 0u) << c.name;
            EXPECT_EQ(opcodes(s), c.ops) << c.name;
            EXPECT_EQ(s.strings, c.strings) << c.name;
        }
    }).join();
}

TEST(VectorScript, Words)
{
    std::thread([] {
        set_palette_override(builtin_palette(false));
        EXPECT_EQ(command(0, encode_draw_list({ FillCommand { Geometry::make_rect({ 1, 2, 3, 4 }), RED } })),
            (Words { 0, 1, 2, 3, 4, 0, 0, 0, 4294901760.0 }));
        auto dashed = encode_draw_list({ StrokeCommand {
            Geometry::make_rounded(2, { 1, 2, 3, 4 }), StrokeStyle::dashed({ 4, 2 }, 3), RED } });
        EXPECT_EQ(command(0, dashed), (Words { 18, 0, 0, 10, 0, 2, 0, 0, 0 }));
        EXPECT_EQ(command(1, dashed), (Words { 13, 1, 2, 3, 4, 2, 0, 3, 4294901760.0 }));
        auto radial = encode_draw_list({ FillCommand { Geometry::make_rect({}),
            Paint::radial(
                { { 0, Color::rgba(0, 0, 0, 1) }, { 1, Color::rgba(1, 1, 1, 1) } }, 0.5, 0.25, 0.75) } });
        EXPECT_EQ(command(0, radial), (Words { 14, 0.5, 0.25, 0.75, 0, 2, 1, 0, 0 }));
        EXPECT_EQ(command(1, radial)[8], 4294967295.0);
        TextCommand t { "hi", std::nullopt, 0, FontWeight::Bold, { 3, 4 }, 12, { 1, 0, 0, 1 }, 1, 2 };
        auto text = encode_draw_list({ t });
        EXPECT_EQ(command(0, text), (Words { 19, 700, 0, 0, 0, 0, 0, 0, 0 }));
        EXPECT_EQ(command(1, text), (Words { 7, 3, 4, 0, 0, 12, 6, 0, 4294901760.0 }));
        auto repeat = std::make_shared<RepeatRecord>();
        repeat->geometry = Geometry::make_rect({ 0, 0, 2, 2 });
        repeat->offsets = { { 1, 2 }, { 3, 4 }, { 5, 6 }, { 7, 8 }, { 9, 10 } };
        repeat->paint = RED;
        repeat->stroke = StrokeStyle {};
        repeat->stroke->width = 2;
        auto rep = encode_draw_list({ RepeatCommand { repeat } });
        EXPECT_EQ(command(0, rep), (Words { 20, 5, 0, 0, 0, 0, 0, 0, 0 }));
        EXPECT_EQ(command(1, rep), (Words { 21, 1, 2, 3, 4, 5, 6, 7, 8 }));
        EXPECT_EQ(command(2, rep), (Words { 21, 9, 10, 0, 0, 0, 0, 0, 0 }));
        EXPECT_EQ(command(3, rep), (Words { 1, 0, 0, 2, 2, 0, 0, 2, 4294901760.0 }));
        EXPECT_EQ(command(0, encode_draw_list({ ClipCommand { Geometry::make_line({ 5, 1 }, { 2, 7 }) } })),
            (Words { 17, 2, 1, 3, 6, 0, 0, 0, 0 }));
        EXPECT_EQ(command(0, encode_draw_list({ ClipCommand { Geometry::make_rounded(3, { 1, 2, 3, 4 }) } })),
            (Words { 17, 1, 2, 3, 4, 3, 1, 0, 0 }));
        EXPECT_EQ(
            command(0, encode_draw_list({ ShadowCommand { Color::role(ColorRole::Accent), -3, { 1, 2 } } })),
            (Words { 24, 1, 2, 0, 0, 0, 0, 0, double(0xff0a66ffu) }));
        EXPECT_EQ(
            command(1, encode_draw_list({ ImageCommand { true, { 1, 1, 2, 2 }, 42, { 0, 0, 5, 5 }, 0.5 } })),
            (Words { 22, 0, 0, 5, 5, 42, 0.5, 0, 0 }));
        auto path = encode_draw_list({ FillCommand {
            Geometry::make_path({ PathSegment::move_to({ 0.5, -1 }), PathSegment::close() }, true), RED } });
        EXPECT_EQ(command(0, path)[6], 1);
        EXPECT_GE(command(0, path)[1], 1);
        EXPECT_LT(command(0, path)[1], 9007199254740992.0);
    }).join();
}

TEST(VectorScript, GeometryIdFollowsContent)
{
    Geometry a
        = Geometry::make_path({ PathSegment::move_to({ 1, 2 }), PathSegment::line_to({ 3, 4 }) }, false);
    Geometry same = a;
    Geometry rule = a;
    rule.even_odd = true;
    Geometry moved = Geometry::make_path(
        { PathSegment::move_to({ 1, 2 }), PathSegment::line_to({ 3, 4.0000001 }) }, false);
    EXPECT_EQ(geometry_id(a), geometry_id(same));
    EXPECT_NE(geometry_id(a), geometry_id(rule));
    EXPECT_NE(geometry_id(a), geometry_id(moved));
    EXPECT_EQ(geometry_id(a), std::floor(geometry_id(a)));
}

TEST(CoordinateText, Forms)
{
    struct Case {
        double x;
        const char* text;
    } cases[] = {
        { 1.5, "1.5" },
        { 2.0, "2" },
        { -0.25, "-0.25" },
        { 0.0000004, "0" },
        { 1.23456789, "1.234568" },
        { -0.0000004, "0" },
        { 0.000001, "0.000001" },
        { 1e10, "10000000000" },
        { 1e10 + 0.5, "10000000000.5" },
        { 1e12, "1000000000000" },
        { NAN, "NaN" },
        { INFINITY, "inf" },
        { -INFINITY, "-inf" },
        { 1e21, "1000000000000000000000" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(coordinate_text(c.x), c.text) << c.x;
    EXPECT_EQ(plain_number(0.1), "0.1");
    EXPECT_EQ(path_data_text({ PathSegment::move_to({ 0, 0 }), PathSegment::quad_to({ 1, 2 }, { 3, 4 }),
                  PathSegment::cubic_to({ 1, 1 }, { 2, 2 }, { 3, 3 }) }),
        "M 0 0 Q 1 2 3 4 C 1 1 2 2 3 3");
}

TEST(TextAlignment, Decode)
{
    struct Case {
        double code;
        std::pair<uint8_t, uint8_t> expected;
    } cases[] = { { 6.0, { 1, 2 } }, { 11.4, { 2, 3 } }, { -3, { 0, 0 } }, { 0, { 0, 0 } }, { 99, { 2, 3 } },
        { 4.5, { 1, 1 } }, { NAN, { 0, 0 } } };
    for (const Case& c : cases)
        EXPECT_EQ(decode_text_alignment(c.code), c.expected) << c.code;
}

}
