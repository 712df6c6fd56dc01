#include <cmath>
#include <vector>

#include <zub/pieces/color_picker_parts.hpp>
#include <zub/reactive/signal.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::NativeEvent;
    using zub::spec::DrawList;
    using zub::spec::Geometry;
    using zub::spec::Rgba;
    namespace cp = zub::pieces::colorpicker;

    template <class T> const T& op(const DrawList& list, size_t i) { return std::get<T>(list.at(i)); }
    Rgba fill_colour(const DrawList& list, size_t i)
    {
        const zub::spec::Paint& p = op<zub::spec::FillCommand>(list, i).paint;
        return p.color.first();
    }

    TEST(ColorPickerDrawing, TheCheckerboardCutsItsLastCellsShort)
    {
        DrawList list;
        cp::draw_track(list, 13, 7);
        ASSERT_EQ(list.size(), 4u) << "the ground and three of the six cells";
        EXPECT_EQ(op<zub::spec::FillCommand>(list, 0).geometry, Geometry::make_rect({ 0, 0, 13, 7 }));
        EXPECT_EQ(fill_colour(list, 0), (Rgba { 0.86, 0.86, 0.88, 1 }));
        EXPECT_EQ(op<zub::spec::FillCommand>(list, 1).geometry, Geometry::make_rect({ 6, 0, 6, 6 }))
            << "(1, 0)";
        EXPECT_EQ(op<zub::spec::FillCommand>(list, 2).geometry, Geometry::make_rect({ 0, 6, 6, 1 }))
            << "(0, 1)";
        EXPECT_EQ(op<zub::spec::FillCommand>(list, 3).geometry, Geometry::make_rect({ 12, 6, 1, 1 }))
            << "(2, 1)";
        EXPECT_EQ(fill_colour(list, 1), (Rgba { 0.66, 0.66, 0.69, 1 }));

        DrawList empty;
        cp::draw_track(empty, -5, 7);
        EXPECT_EQ(empty.size(), 1u) << "no cells on a negative width";
    }

    TEST(ColorPickerDrawing, KnobPositions)
    {
        struct Case {
            double t, w;
            double x;
        } cases[] = { { 1.5, 100, 92 }, { 0, 100, 0 }, { 0.5, 100, 46 }, { 0, 6, -1 }, { 1, 6, -1 },
            { -3, 100, 0 } };
        for (const Case& c : cases) {
            DrawList list;
            cp::draw_knob(list, c.t, c.w, 20);
            ASSERT_EQ(list.size(), 2u);
            EXPECT_EQ(
                op<zub::spec::FillCommand>(list, 0).geometry, Geometry::make_rounded(4, { c.x, 0, 8, 20 }))
                << c.t << " on " << c.w;
            const auto& edge = op<zub::spec::StrokeCommand>(list, 1);
            EXPECT_EQ(edge.geometry, Geometry::make_rounded(3.5, { c.x + 0.5, 0.5, 7, 19 }));
            EXPECT_EQ(edge.style.width, 1);
            EXPECT_EQ(edge.paint.color.first(), (Rgba { 0, 0, 0, 0.4 }));
        }
        DrawList none;
        cp::draw_knob(none, 0.5, NaN, 20);
        EXPECT_TRUE(none.empty()) << "a width that is no number draws no knob";
    }

    TEST(ColorPickerDrawing, SwatchShowsTheCheckerboardOnlyUnderTransparency)
    {
        DrawList opaque, half;
        cp::draw_swatch(opaque, { 1, 0, 0, 1 }, 26, 26);
        cp::draw_swatch(half, { 1, 0, 0, 0.5 }, 26, 26);
        ASSERT_EQ(opaque.size(), 2u);
        EXPECT_EQ(
            op<zub::spec::FillCommand>(opaque, 0).geometry, Geometry::make_rounded(6, { 0, 0, 26, 26 }));
        EXPECT_EQ(fill_colour(opaque, 0), (Rgba { 1, 0, 0, 1 }));
        const auto& border = op<zub::spec::StrokeCommand>(opaque, 1);
        EXPECT_EQ(border.geometry, Geometry::make_rounded(6, { 0.5, 0.5, 25, 25 }));
        EXPECT_EQ(border.paint.color.first(), (Rgba { 1, 1, 1, 0.22 }));
        ASSERT_GT(half.size(), 2u);
        EXPECT_EQ(op<zub::spec::FillCommand>(half, 0).geometry, Geometry::make_rect({ 0, 0, 26, 26 }))
            << "the checkerboard comes first";
        EXPECT_EQ(fill_colour(half, half.size() - 2), (Rgba { 1, 0, 0, 0.5 }));
    }

    TEST(ColorPickerDrawing, ShadeSquareLayersAndHandle)
    {
        DrawList list;
        Geometry clip = Geometry::make_rounded(10, { 0, 0, 264, 160 });
        cp::draw_shade(list, clip, { 0, 0, 264, 160 }, 120, 0.25, 0.75);
        ASSERT_EQ(list.size(), 8u);
        EXPECT_TRUE(std::holds_alternative<zub::spec::SaveCommand>(list[0]));
        EXPECT_EQ(op<zub::spec::ClipCommand>(list, 1).geometry, clip);
        Rgba hue = fill_colour(list, 2);
        EXPECT_NEAR(hue.red, 0, 1e-9);
        EXPECT_NEAR(hue.green, 1, 1e-9);
        EXPECT_NEAR(hue.blue, 0, 1e-9);
        const zub::spec::Paint& across = op<zub::spec::FillCommand>(list, 3).paint;
        EXPECT_EQ(across,
            zub::spec::Paint::linear(
                { { 0, zub::spec::Color::rgba(1, 1, 1, 1) }, { 1, zub::spec::Color::rgba(1, 1, 1, 0) } }, 0,
                0.5, 1, 0.5));
        const zub::spec::Paint& down = op<zub::spec::FillCommand>(list, 4).paint;
        EXPECT_EQ(down,
            zub::spec::Paint::linear(
                { { 0, zub::spec::Color::rgba(0, 0, 0, 0) }, { 1, zub::spec::Color::rgba(0, 0, 0, 1) } }, 0.5,
                0, 0.5, 1));
        // The handle at (0.25 × 264, 0.25 × 160) = (66, 40).
        EXPECT_EQ(op<zub::spec::StrokeCommand>(list, 5).geometry, Geometry::make_ellipse({ 58, 32, 16, 16 }));
        EXPECT_EQ(op<zub::spec::StrokeCommand>(list, 5).style.width, 3);
        EXPECT_EQ(op<zub::spec::StrokeCommand>(list, 6).geometry, Geometry::make_ellipse({ 59, 33, 14, 14 }));
        EXPECT_EQ(op<zub::spec::StrokeCommand>(list, 6).paint.color.first(), (Rgba { 1, 1, 1, 1 }));
        EXPECT_TRUE(std::holds_alternative<zub::spec::RestoreCommand>(list[7]));
    }

    TEST(ColorPickerDrawing, HueTrackHasSevenStopsAndTheKnob)
    {
        DrawList list;
        cp::draw_hue_track(list, 180, 264, 20);
        ASSERT_EQ(list.size(), 3u);
        const auto& track = op<zub::spec::FillCommand>(list, 0);
        EXPECT_EQ(track.geometry, Geometry::make_rounded(10, { 0, 0, 264, 20 }));
        ASSERT_EQ(track.paint.stops.size(), 7u);
        for (int i = 0; i <= 6; ++i) {
            EXPECT_DOUBLE_EQ(track.paint.stops[size_t(i)].offset, i / 6.0);
            EXPECT_EQ(
                track.paint.stops[size_t(i)].color, zub::spec::Color::rgba(cp::rgb_from_hsv(i * 60.0, 1, 1)));
        }
        EXPECT_EQ(track.paint.stops[2].color, zub::spec::Color::rgba(0, 1, 0, 1)) << "120°: green";
        EXPECT_EQ(op<zub::spec::FillCommand>(list, 1).geometry.rect.x, 128) << "the knob at the middle";
    }

    TEST(ColorPickerColours, PresetsAndTheRgbToHsvConversion)
    {
        std::vector<Rgba> presets = cp::presets();
        ASSERT_EQ(presets.size(), 15u);
        EXPECT_EQ(presets[4], cp::rgb_from_hsv(120, 0.78, 0.92));
        EXPECT_EQ(presets[12], (Rgba { 1, 1, 1, 1 }));
        EXPECT_EQ(presets[13], (Rgba { 0.6, 0.6, 0.62, 1 }));
        EXPECT_EQ(presets[14], (Rgba { 0, 0, 0, 1 }));
        struct Case {
            const char* name;
            double r, g, b;
            cp::Hsv hsv;
        } cases[] = {
            { "grey with a blue cast", 0.6, 0.6, 0.62, { 240, 0.02 / 0.62, 0.62 } },
            { "white", 1, 1, 1, { 0, 0, 1 } },
            { "red", 1, 0, 0, { 0, 1, 1 } },
            { "blue", 0, 0, 1, { 240, 1, 1 } },
            { "grey", 0.5, 0.5, 0.5, { 0, 0, 0.5 } },
            { "magenta-ish red: a negative sector wraps", 1, 0, 0.5, { 330, 1, 1 } },
        };
        for (const Case& c : cases) {
            cp::Hsv got = cp::hsv_from_rgb(c.r, c.g, c.b);
            EXPECT_NEAR(got.hue, c.hsv.hue, 1e-9) << c.name;
            EXPECT_NEAR(got.saturation, c.hsv.saturation, 1e-9) << c.name;
            EXPECT_NEAR(got.value, c.hsv.value, 1e-9) << c.name;
        }
        EXPECT_EQ(cp::hsv_from_rgb(NaN, 0.5, 0.25).value, 0.5) << "a NaN channel is skipped for the value";
        // Every preset converts back to its hue (within rounding).
        for (int i = 0; i < 12; ++i)
            EXPECT_NEAR(
                cp::hsv_from_rgb(presets[size_t(i)].red, presets[size_t(i)].green, presets[size_t(i)].blue)
                    .hue,
                i * 30.0, 1e-9);
    }

    class ColorPickerParts : public PieceTest {
    protected:
        cp::PickerColor color(bool edits_alpha)
        {
            return cp::PickerColor { zub::reactive::Signal<double>::create(10.0),
                zub::reactive::Signal<double>::create(0.5), zub::reactive::Signal<double>::create(0.5),
                zub::reactive::Signal<double>::create(0.3), edits_alpha };
        }
        NodeId canvas_under(NodeId node)
        {
            const zub::core::Node* n = tree->node(node);
            if (!n)
                return NodeId::null();
            if (n->kind == "zub.canvas")
                return node;
            for (NodeId child : n->children)
                if (NodeId found = canvas_under(child); !found.is_null())
                    return found;
            return NodeId::null();
        }
        std::vector<NodeId> canvases_under(NodeId node)
        {
            std::vector<NodeId> out;
            const zub::core::Node* n = tree->node(node);
            if (n && n->kind == "zub.canvas")
                out.push_back(node);
            if (n)
                for (NodeId child : n->children)
                    for (NodeId c : canvases_under(child))
                        out.push_back(c);
            return out;
        }
        void deliver(NodeId node, NativeEvent event)
        {
            post(node, std::move(event));
            zub::core::pump_events();
            zub::reactive::drain_now();
        }
        HeadlessWidget& widget(NodeId node)
        {
            return zub::core::HeadlessToolkit::widget(tree->node(node)->native_view);
        }
    };

    TEST_F(ColorPickerParts, TheShadeSquareSetsSaturationAndValueFromTapsAndDrags)
    {
        cp::PickerColor c = color(false);
        NodeId built = build_piece(cp::shade(c), root());
        NodeId canvas = canvas_under(built);
        ASSERT_FALSE(canvas.is_null());
        EXPECT_EQ(tree->node(canvas)->element_id, std::optional<std::string>("color_picker_shade"));
        struct Case {
            NativeEvent event;
            double saturation, value;
        } cases[] = {
            { NativeEvent::tap_at(300, -10), 1, 1 },
            { NativeEvent::drag(132, 40, 0, 0, 1), 0.5, 0.75 },
            { NativeEvent::tap_at(0, 160), 0, 0 },
            { NativeEvent::drag(-20, 400, 0, 0, 1), 0, 0 },
        };
        for (const Case& k : cases) {
            deliver(canvas, k.event);
            EXPECT_DOUBLE_EQ(zub::reactive::untrack([&] { return c.saturation.get(); }), k.saturation);
            EXPECT_DOUBLE_EQ(zub::reactive::untrack([&] { return c.value.get(); }), k.value);
        }
        EXPECT_DOUBLE_EQ(zub::reactive::untrack([&] { return c.hue.get(); }), 10) << "the hue is left alone";
    }

    TEST_F(ColorPickerParts, TheHueTrackSetsTheHue)
    {
        cp::PickerColor c = color(false);
        NodeId built = build_piece(cp::hue(c), root());
        NodeId canvas = canvas_under(built);
        ASSERT_FALSE(canvas.is_null());
        EXPECT_EQ(tree->node(canvas)->element_id, std::optional<std::string>("color_picker_hue"));
        struct Case {
            NativeEvent event;
            double hue;
        } cases[] = { { NativeEvent::tap_at(132, 5), 180 }, { NativeEvent::drag(66, 5, 0, 0, 1), 90 },
            { NativeEvent::drag(-5, 5, 0, 0, 1), 0 }, { NativeEvent::tap_at(1000, 5), 360 } };
        for (const Case& k : cases) {
            deliver(canvas, k.event);
            EXPECT_DOUBLE_EQ(zub::reactive::untrack([&] { return c.hue.get(); }), k.hue);
        }
    }

    TEST_F(ColorPickerParts, APresetTapSetsTheColourAndTheAlphaOnlyWhenEdited)
    {
        for (bool edits_alpha : { false, true }) {
            SCOPED_TRACE(edits_alpha);
            cp::PickerColor c = color(edits_alpha);
            std::vector<Rgba> presets { { 0.6, 0.6, 0.62, 0.8 }, { 1, 1, 1, 1 } };
            NodeId built = build_piece(cp::presets_row(presets, c), root());
            EXPECT_EQ(tree->node(built)->element_id, std::optional<std::string>("color_picker_presets"));
            std::vector<NodeId> swatches = canvases_under(built);
            ASSERT_EQ(swatches.size(), 2u);
            deliver(swatches[0], NativeEvent::tap_at(3, 3));
            auto read = [](zub::reactive::Signal<double> s) {
                return zub::reactive::untrack([&] { return s.get(); });
            };
            EXPECT_NEAR(read(c.hue), 240, 1e-9);
            EXPECT_NEAR(read(c.saturation), 0.02 / 0.62, 1e-9);
            EXPECT_NEAR(read(c.value), 0.62, 1e-9);
            EXPECT_DOUBLE_EQ(read(c.alpha), edits_alpha ? 0.8 : 0.3);
            deliver(swatches[1], NativeEvent::tap_at(3, 3));
            EXPECT_EQ(read(c.hue), 0);
            EXPECT_EQ(read(c.saturation), 0);
            EXPECT_EQ(read(c.value), 1);
            // The transparent preset's swatch shows the checkerboard; the opaque one does not.
            const auto* first = static_cast<const DrawList*>(widget(swatches[0]).last_drawing.get());
            const auto* second = static_cast<const DrawList*>(widget(swatches[1]).last_drawing.get());
            ASSERT_TRUE(first && second);
            EXPECT_GT(first->size(), 2u);
            EXPECT_EQ(second->size(), 2u);
        }
    }

    // Each canvas is laid out at its fixed size as the root's only piece; the swatches stay unlaid.
    TEST_F(ColorPickerParts, EachCanvasRedrawsOnlyForTheValuesItDraws)
    {
        struct Case {
            const char* name;
            bool hue_track;
            int after_hue, after_saturation;
        } cases[] = { { "the shade square", false, 1, 1 }, { "the hue track", true, 1, 0 } };
        for (const Case& k : cases) {
            SCOPED_TRACE(k.name);
            zub::core::with_tree([](zub::core::NativeTree& t) {
                std::vector<NodeId> children = t.node(t.root())->children;
                for (NodeId child : children)
                    t.remove_node(child);
            });
            cp::PickerColor c = color(false);
            NodeId canvas = canvas_under(build_piece(k.hue_track ? cp::hue(c) : cp::shade(c), root()));
            std::vector<NodeId> swatches
                = canvases_under(build_piece(cp::presets_row(cp::presets(), c), root()));
            ASSERT_EQ(swatches.size(), 15u);
            zub::core::with_tree([](zub::core::NativeTree& t) {
                t.request_layout();
                t.flush_layout();
            });
            zub::core::pump_events();
            zub::reactive::drain_now();
            ASSERT_EQ(tree->frame(canvas)->width, cp::SHADE_WIDTH);
            auto swatch_counts = [&] {
                std::vector<uint64_t> out;
                for (NodeId s : swatches)
                    out.push_back(widget(s).redraw_count);
                return out;
            };
            uint64_t before = widget(canvas).redraw_count;
            std::vector<uint64_t> swatches_before = swatch_counts();
            c.hue.set(200);
            zub::reactive::drain_now();
            EXPECT_EQ(widget(canvas).redraw_count, before + uint64_t(k.after_hue));
            EXPECT_EQ(swatch_counts(), swatches_before) << "no swatch reads the hue";
            c.saturation.set(0.9);
            zub::reactive::drain_now();
            EXPECT_EQ(widget(canvas).redraw_count, before + uint64_t(k.after_hue + k.after_saturation));
        }
    }

}
}
