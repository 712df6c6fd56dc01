#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <zub/pieces/color_picker.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/native_controls.hpp>

#include <zub/testing/piece_fixture.hpp>

// The colour picker in both forms and its sheet, over the headless tree.
namespace zub::pieces::testing {
namespace {

    using zub::core::Color;
    using zub::core::NativeEvent;
    using zub::reactive::Signal;

    class ColorPickers : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            toolkit->on_create_props = [this](HeadlessWidget& widget, const PropsValue& props) {
                if (const auto* colour = props.get<zub::spec::ColorProps>())
                    native_props[widget.node_key] = *colour;
            };
            toolkit->on_update = [this](HeadlessWidget&, const PropsValue& props) {
                if (const auto* colour = props.get<Color>())
                    pushed.push_back(*colour);
            };
        }
        void settle() { zub::reactive::drain_effects(); }
        // The first node under `from` (itself included) with the element id.
        std::optional<NodeId> find_id(NodeId from, const std::string& id)
        {
            const zub::core::Node* node = tree->node(from);
            if (!node)
                return std::nullopt;
            if (node->element_id == id)
                return from;
            for (NodeId child : node->children)
                if (std::optional<NodeId> found = find_id(child, id))
                    return found;
            return std::nullopt;
        }
        // The canvas at or under `from`: the swatch's own node, inside its frame.
        std::optional<NodeId> canvas_under(NodeId from)
        {
            const zub::core::Node* node = tree->node(from);
            if (!node)
                return std::nullopt;
            if (node->kind == "zub.canvas")
                return from;
            for (NodeId child : node->children)
                if (std::optional<NodeId> found = canvas_under(child))
                    return found;
            return std::nullopt;
        }
        std::map<uint64_t, zub::spec::ColorProps> native_props;
        std::vector<Color> pushed;
    };

    TEST(ColorPickerSheet, StartsFromTheHueSaturationAndValueOfTheColour)
    {
        struct Case {
            const char* name;
            Color colour;
            double hue, saturation, value;
        };
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const Case cases[] = {
            { "grey", { 0.4, 0.4, 0.4, 1 }, 0, 0, 0.4 },
            { "red", { 1, 0, 0, 1 }, 0, 1, 1 },
            { "blue", { 0, 0, 1, 1 }, 240, 1, 1 },
            { "green", { 0, 1, 0, 1 }, 120, 1, 1 },
            { "magenta", { 1, 0, 1, 1 }, 300, 1, 1 },
            // The largest and smallest pass a NaN over; the hue is then no number.
            { "a NaN component", { nan, 0.5, 0.25, 1 }, nan, 0.5, 0.5 },
        };
        for (const Case& c : cases) {
            colorpicker::Hsv hsv = sheet_hsv(c.colour);
            EXPECT_DOUBLE_EQ(hsv.value, c.value) << c.name;
            EXPECT_DOUBLE_EQ(hsv.saturation, c.saturation) << c.name;
            if (std::isnan(c.hue))
                EXPECT_TRUE(std::isnan(hsv.hue)) << c.name;
            else
                EXPECT_DOUBLE_EQ(hsv.hue, c.hue) << c.name;
        }
    }

    TEST(ColorPickerSheet, TheDefaultPaletteIsTwelveHuesThenWhiteGreyAndBlack)
    {
        std::vector<Color> palette = ColorPicker::default_palette();
        ASSERT_EQ(palette.size(), 15u);
        EXPECT_EQ(palette[0], Color::from_hsv(0, 0.78, 0.92));
        EXPECT_EQ(palette[11], Color::from_hsv(330, 0.78, 0.92));
        EXPECT_EQ(palette[12], (Color { 1, 1, 1, 1 }));
        EXPECT_EQ(palette[13], (Color { 0.6, 0.6, 0.62, 1 }));
        EXPECT_EQ(palette[14], (Color { 0, 0, 0, 1 }));
    }

    TEST_F(ColorPickers, TheNativeFormStartsFromTheSignalAndPushesOnlyChangedColours)
    {
        Signal<Color> tint = Signal<Color>::create(Color { 0, 0, 1, 1 });
        NodeId node = build_piece(
            boxed(ColorPicker(tint).label(TextSource("Tint")).style(ColorPickerStyle::Native)), root());
        EXPECT_EQ(tree->node(node)->kind, zub::spec::COLOR_PICKER_KIND);
        ASSERT_EQ(native_props.count(node.key()), 1u);
        EXPECT_EQ(native_props[node.key()].title, "Tint");
        EXPECT_EQ(native_props[node.key()].color, (Color { 0, 0, 1, 1 }));
        EXPECT_EQ(tree->node(node)->element_id, std::optional<std::string>("color_picker"));
        settle();
        EXPECT_TRUE(pushed.empty());
        tint.set(Color { 0, 0, 1, 1 });
        settle();
        EXPECT_TRUE(pushed.empty()) << "an equal colour sends nothing";
        const double nan = std::numeric_limits<double>::quiet_NaN();
        tint.set(Color { nan, 0, 1, 1 });
        settle();
        tint.set(Color { nan, 0, 1, 1 });
        settle();
        EXPECT_EQ(pushed.size(), 2u) << "a NaN component always sends";
    }

    TEST_F(ColorPickers, TheNativeChoiceIsParsedAndKeepsAlphaOnlyWhenAllowed)
    {
        struct Case {
            const char* name;
            bool show_alpha;
            NativeEvent event;
            std::optional<Color> stored;
        };
        const Case cases[] = {
            { "no alpha: opaque", false,
                NativeEvent::named(std::string(zub::spec::COLOR_PICKER_VALUE_EVENT), "1 0 0 0.5"),
                Color { 1, 0, 0, 1 } },
            { "with alpha", true,
                NativeEvent::named(std::string(zub::spec::COLOR_PICKER_VALUE_EVENT), "1 0 0 0.5"),
                Color { 1, 0, 0, 0.5 } },
            { "a text change", true, NativeEvent::text_changed("#00ff0080"), Color { 0, 1, 0, 128.0 / 255 } },
            { "unreadable", true, NativeEvent::text_changed("purple-ish"), std::nullopt },
            { "not a text", true, NativeEvent::tap(), std::nullopt },
        };
        for (const Case& c : cases) {
            const Color start { 0.2, 0.2, 0.2, 1 };
            Signal<Color> tint = Signal<Color>::create(start);
            NodeId node = build_piece(
                boxed(ColorPicker(tint).show_alpha(c.show_alpha).style(ColorPickerStyle::Native)), root());
            post(node, c.event);
            settle();
            EXPECT_EQ(tint.get_untracked(), c.stored.value_or(start)) << c.name;
        }
    }

    TEST_F(ColorPickers, TheComposedSwatchOpensTheSheetUnderItsId)
    {
        static const zub::core::ElementDeclarationRegistration tint_id { { "picker_test_tint", "zub-tests",
            "1" } };
        Signal<Color> tint = Signal<Color>::create(Color { 1, 0, 0, 1 });
        // The root places one child: both pickers in a column.
        NodeId built = build_piece(boxed(column(ColorPicker(tint)
                                                    .id(ElementKey::declared(tint_id.declaration()))
                                                    .show_alpha(true)
                                                    .style(ColorPickerStyle::Composed),
                                       ColorPicker(tint).style(ColorPickerStyle::Composed))),
            root());
        NodeId opaque = built;
        std::optional<NodeId> swatch = find_id(built, "picker_test_tint");
        ASSERT_TRUE(swatch);
        std::optional<NodeId> plain = find_id(opaque, "color_picker");
        ASSERT_TRUE(plain) << "the default id";
        settle();
        zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
        std::optional<zub::core::Rect> frame = tree->node(*swatch)->frame;
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width, 96.0) << "with alpha";
        EXPECT_EQ(frame->height, 26.0);
        EXPECT_EQ(tree->node(*plain)->frame.value_or(zub::core::Rect {}).width, 72.0) << "without alpha";

        EXPECT_FALSE(find_id(root(), "color_picker_panel")) << "no sheet before the tap";
        std::optional<NodeId> canvas = canvas_under(*swatch);
        ASSERT_TRUE(canvas);
        post(*canvas, NativeEvent::tap_at(10, 10));
        settle();
        EXPECT_TRUE(find_id(root(), "color_picker_panel")) << "the sheet is shown";
    }

    TEST_F(ColorPickers, TheSheetEditsLiveAndCancelRestoresTheColourAndCloses)
    {
        Signal<Color> tint = Signal<Color>::create(Color { 1, 0, 0, 1 });
        Signal<std::optional<std::string>> open = Signal<std::optional<std::string>>::create("tint");
        NodeId sheet = build_piece(color_picker_sheet(tint, true, "", {}, open), root());
        settle();
        EXPECT_EQ(tint.get_untracked(), (Color { 1, 0, 0, 1 })) << "building changes nothing";
        EXPECT_FALSE(find_id(sheet, "color_picker_presets")) << "an empty palette, no presets";
        std::optional<NodeId> value = find_id(sheet, "color_picker_value");
        ASSERT_TRUE(value);
        EXPECT_EQ(tree->node(*value)->piece.text, "#ff0000");

        std::optional<NodeId> opacity = find_id(sheet, "color_picker_opacity");
        ASSERT_TRUE(opacity);
        post(*opacity, NativeEvent::tap_at(132, 10)); // half-way along 264
        settle();
        EXPECT_EQ(tint.get_untracked().alpha, 0.5);
        EXPECT_EQ(tree->node(*value)->piece.text, "#ff000080") << "0.5 × 255 rounds to 128";

        std::optional<NodeId> hue = find_id(sheet, "color_picker_hue");
        ASSERT_TRUE(hue);
        post(*hue, NativeEvent::tap_at(132, 10)); // half-way: 180°
        settle();
        EXPECT_EQ(tint.get_untracked(), (Color { 0, 1, 1, 0.5 })) << "the value follows at once";

        std::optional<NodeId> cancel = find_id(sheet, "color_picker_cancel");
        ASSERT_TRUE(cancel);
        post(*cancel, NativeEvent::tap());
        settle();
        EXPECT_EQ(tint.get_untracked(), (Color { 1, 0, 0, 1 }));
        EXPECT_EQ(open.get_untracked(), std::nullopt) << "cancel closes the sheet";
    }

    TEST_F(ColorPickers, WithoutAlphaTheSheetWritesOpaqueColoursAndDoneKeepsThem)
    {
        Signal<Color> tint = Signal<Color>::create(Color { 0, 0, 1, 0.25 });
        Signal<std::optional<std::string>> open = Signal<std::optional<std::string>>::create("tint");
        NodeId sheet = build_piece(
            color_picker_sheet(tint, false, "Tint", ColorPicker::default_palette(), open), root());
        EXPECT_FALSE(find_id(sheet, "color_picker_opacity"));
        EXPECT_TRUE(find_id(sheet, "color_picker_presets"));
        std::optional<NodeId> value = find_id(sheet, "color_picker_value");
        ASSERT_TRUE(value);
        EXPECT_EQ(tree->node(*value)->piece.text, "#0000ff") << "six digits without alpha";
        std::optional<NodeId> shade = find_id(sheet, "color_picker_shade");
        ASSERT_TRUE(shade);
        post(*shade, NativeEvent::tap_at(264, 0)); // full saturation and value
        settle();
        EXPECT_EQ(tint.get_untracked(), (Color { 0, 0, 1, 1 }));
        std::optional<NodeId> done = find_id(sheet, "color_picker_done");
        ASSERT_TRUE(done);
        post(*done, NativeEvent::tap());
        settle();
        EXPECT_EQ(tint.get_untracked(), (Color { 0, 0, 1, 1 }));
        EXPECT_EQ(open.get_untracked(), std::nullopt);
    }

}
}
