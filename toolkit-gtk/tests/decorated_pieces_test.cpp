// Decorated pieces on GTK: element ids name the inner piece's widget (the wrapper form names the
// widget of the node the piece answers), surfaces show the theme's card or background look,
// opacity and transforms change the widget as drawn, the interaction state follows the widget's
// pointer, press and focus, and text styles and reserved texts size the labels shown.

#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gtk_tree_fixture.hpp"

#include <zub/core/automation/element_ids.hpp>
#include <zub/gtk/drawing/widget_surface.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/spec/transform.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    namespace pieces = zub::pieces;

    const zub::core::ElementDeclarationRegistration deco_label_id { { "deco_label", "zub-tests", "1" } };
    const zub::core::ElementDeclarationRegistration deco_row_ids { { "deco_row", "zub-tests", "1", {}, 0,
        true } };

    class DecoratedPiecesOnGtk : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            scope = zub::reactive::Scope::new_root();
        }
        void TearDown() override
        {
            zub::reactive::Scope::dispose(scope);
            GtkTreeFixture::TearDown();
        }
        NodeId build(pieces::Decorated decorated)
        {
            return zub::reactive::with_scope(scope, [&] { return std::move(decorated).build(root()); });
        }
        std::string name_of(NodeId node) { return gtk_widget_get_name(widget_for(node)); }
        // Runs the effects the signals woke and what they posted to the main loop.
        void settle()
        {
            zub::reactive::drain_effects();
            run_pending();
        }
        // The widget's drawn bounds in the window's coordinates (its transform included).
        static graphene_rect_t drawn(GtkWidget* widget, GtkWidget* within)
        {
            graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, 0, 0);
            if (!gtk_widget_compute_bounds(widget, within, &bounds))
                bounds = GRAPHENE_RECT_INIT(-1, -1, -1, -1);
            return bounds;
        }
        static bool near(const graphene_rect_t& a, const graphene_rect_t& b)
        {
            return std::abs(a.origin.x - b.origin.x) < 0.01f && std::abs(a.origin.y - b.origin.y) < 0.01f
                && std::abs(a.size.width - b.size.width) < 0.01f
                && std::abs(a.size.height - b.size.height) < 0.01f;
        }
        static std::string text_of(const graphene_rect_t& r)
        {
            char buffer[96];
            std::snprintf(buffer, sizeof buffer, "(%g, %g) %g × %g", r.origin.x, r.origin.y, r.size.width,
                r.size.height);
            return buffer;
        }
        // The natural size of the widget along the orientation (for `for_size`, −1: any).
        static int natural(GtkWidget* widget, GtkOrientation orientation, int for_size = -1)
        {
            int size = 0;
            gtk_widget_measure(widget, orientation, for_size, nullptr, &size, nullptr, nullptr);
            return size;
        }
        void remove(NodeId node) { zub::core::with_tree_call(&zub::core::NativeTree::remove_node, node); }
        zub::reactive::ScopeKey scope;
    };

    TEST_F(DecoratedPiecesOnGtk, ElementIdsNameTheInnerPiecesWidget)
    {
        NodeId label_node;
        NodeId outer = build(pieces::Decorated(pieces::make_piece([&](NodeId parent) {
            label_node = pieces::build_piece(pieces::boxed(pieces::label("Hello")), parent);
            return label_node;
        }))
                                 .padding(4.0)
                                 .card()
                                 .id(pieces::ElementKey::declared(deco_label_id.declaration()))
                                 .id(pieces::ElementKey::keyed(deco_row_ids.declaration(), "a b:é")));
        run_pending();
        EXPECT_EQ(name_of(label_node), "deco_row:a%20b%3A%C3%A9")
            << "the second id wins, on the inner widget";
        EXPECT_NE(name_of(outer), "deco_row:a%20b%3A%C3%A9") << "the card's widget keeps its own name";
        std::vector<std::string> registry
            = zub::core::with_tree([](zub::core::NativeTree& tree) { return tree.element_ids(); });
        EXPECT_NE(std::find(registry.begin(), registry.end(), "deco_label"), registry.end());
        EXPECT_NE(std::find(registry.begin(), registry.end(), "deco_row"), registry.end());
        EXPECT_EQ(zub::core::with_tree(
                      [](zub::core::NativeTree& tree) { return tree.find_by_id("deco_row:a%20b%3A%C3%A9"); }),
            label_node);

        // The wrapper form names the widget of the node the piece answers: here the card.
        NodeId card = build(pieces::Decorated(pieces::label("Wrapped"))
                                .card()
                                .element_id(pieces::ElementKey::declared(deco_label_id.declaration())));
        run_pending();
        EXPECT_EQ(name_of(card), "deco_label");
    }

    TEST_F(DecoratedPiecesOnGtk, SurfaceStylesShowTheCardOrTheBackgroundLook)
    {
        NodeId card
            = build(pieces::Decorated(pieces::label("Card")).surface(pieces::SurfaceStyle::Card, 10.0));
        NodeId background = build(
            pieces::Decorated(pieces::label("Background")).surface(pieces::SurfaceStyle::Background, 10.0));
        run_pending();
        GtkWidget* card_widget = widget_for(card);
        GtkWidget* background_widget = widget_for(background);
        EXPECT_TRUE(gtk_widget_has_css_class(card_widget, "card"));
        EXPECT_FALSE(gtk_widget_has_css_class(card_widget, "background"));
        EXPECT_FALSE(applied_surface(card_widget)) << "the card look and nothing else";

        EXPECT_TRUE(gtk_widget_has_css_class(background_widget, "background"));
        EXPECT_FALSE(gtk_widget_has_css_class(background_widget, "card"));
        EXPECT_EQ(gtk_widget_get_overflow(background_widget), GTK_OVERFLOW_HIDDEN);
        std::optional<AppliedSurface> applied = applied_surface(background_widget);
        ASSERT_TRUE(applied);
        EXPECT_EQ(applied->style.corner_radius, 10.0);
        EXPECT_EQ(applied->style.corner_mask, 15);
        zub::spec::DecorationProps corners;
        corners.corner_radius = 10.0;
        EXPECT_EQ(surface_css(corners, true, 0, 0), "border-radius: 10px 10px 10px 10px;");

        // Refreshing the theme's surfaces keeps the background look.
        refresh_surfaces();
        EXPECT_TRUE(gtk_widget_has_css_class(background_widget, "background"));
        EXPECT_EQ(gtk_widget_get_overflow(background_widget), GTK_OVERFLOW_HIDDEN);
    }

    TEST_F(DecoratedPiecesOnGtk, OpacityAndTransformChangeTheWidgetAsDrawn)
    {
        NodeId faded = build(pieces::Decorated(pieces::label("Faded")).opacity(0.5));
        run_pending();
        // GTK keeps a widget's opacity in 8 bits.
        EXPECT_NEAR(gtk_widget_get_opacity(widget_for(faded)), 0.5, 1.0 / 255) << "a fixed opacity";
        remove(faded);

        auto alpha = zub::reactive::Signal<double>::create_in(0.2, scope);
        auto moved = zub::reactive::Signal<zub::spec::Transform>::create_in(zub::spec::Transform {}, scope);
        NodeId node = build(pieces::Decorated(pieces::label("Moving"))
                                .opacity(pieces::NumberSource::from_signal(alpha))
                                .transform(pieces::TransformSource::from_signal(moved)));
        run_pending();
        // The transform's node is outermost; the opacity's node is its only child.
        GtkWidget* widget = widget_for(node);
        std::optional<NodeId> inner
            = zub::core::with_tree([&](zub::core::NativeTree& tree) { return tree.first_child(node); });
        ASSERT_TRUE(inner);
        GtkWidget* faded_widget = widget_for(*inner);
        EXPECT_NEAR(gtk_widget_get_opacity(faded_widget), 0.2, 1.0 / 255);
        alpha.set(0.8);
        settle();
        EXPECT_NEAR(gtk_widget_get_opacity(faded_widget), 0.8, 1.0 / 255)
            << "a computed opacity follows its signal";
        EXPECT_EQ(gtk_widget_get_opacity(widget), 1.0) << "the transform's own node is not faded";

        ASSERT_TRUE(run_until([&] { return drawn(widget, window).size.width > 0.0f; }));
        graphene_rect_t plain = drawn(widget, window);
        struct Step {
            const char* name;
            zub::spec::Transform transform;
            graphene_rect_t expected;
        };
        zub::spec::Transform offset;
        offset.translate_x = 4.0;
        offset.translate_y = -2.0;
        zub::spec::Transform doubled;
        doubled.scale_x = doubled.scale_y = 2.0;
        zub::spec::Transform corner = doubled;
        corner.anchor_x = corner.anchor_y = 0.0;
        float w = plain.size.width, h = plain.size.height, x = plain.origin.x, y = plain.origin.y;
        const Step steps[] = {
            { "an offset moves the widget", offset, { { x + 4, y - 2 }, { w, h } } },
            { "scale 2 about the centre", doubled, { { x - w / 2, y - h / 2 }, { 2 * w, 2 * h } } },
            { "scale 2 about the top leading corner", corner, { { x, y }, { 2 * w, 2 * h } } },
            { "the identity puts it back", zub::spec::Transform {}, plain },
        };
        for (const Step& step : steps) {
            moved.set(step.transform);
            settle();
            EXPECT_TRUE(run_until([&] { return near(drawn(widget, window), step.expected); }))
                << step.name << ": drawn at " << text_of(drawn(widget, window)) << ", expected "
                << text_of(step.expected);
        }
    }

    TEST_F(DecoratedPiecesOnGtk, InteractionStateFollowsTheWidgetsPointerPressAndFocus)
    {
        pieces::InteractionSignals signals { zub::reactive::Signal<bool>::create_in(false, scope),
            zub::reactive::Signal<bool>::create_in(false, scope),
            zub::reactive::Signal<bool>::create_in(false, scope) };
        NodeId node = build(pieces::Decorated(pieces::button("Press me")).interaction_state(signals));
        run_pending();
        GtkWidget* widget = widget_for(node);
        ASSERT_TRUE(GTK_IS_BUTTON(widget));
        GtkEventController* motion = last_controller_on(widget, GTK_TYPE_EVENT_CONTROLLER_MOTION);
        GtkEventController* press = last_controller_on(widget, GTK_TYPE_GESTURE_DRAG);
        ASSERT_TRUE(motion && press);
        struct Step {
            const char* name;
            std::function<void()> act;
            bool hovered, pressed, focused;
        };
        const Step steps[] = {
            { "the pointer enters", [&] { g_signal_emit_by_name(motion, "enter", 3.0, 4.0); }, true, false,
                false },
            { "and moves over it", [&] { g_signal_emit_by_name(motion, "motion", 5.0, 6.0); }, true, false,
                false },
            { "a press begins", [&] { g_signal_emit_by_name(press, "drag-begin", 5.0, 6.0); }, true, true,
                false },
            { "and ends", [&] { g_signal_emit_by_name(press, "drag-end", 0.0, 0.0); }, true, false, false },
            { "the pointer leaves", [&] { g_signal_emit_by_name(motion, "leave"); }, false, false, false },
            { "the button takes the focus", [&] { ASSERT_TRUE(gtk_widget_grab_focus(widget)); }, false, false,
                true },
            { "and gives it up", [&] { gtk_window_set_focus(GTK_WINDOW(window), nullptr); }, false, false,
                false },
        };
        // A focus change reaches the widget's controllers in GTK's own time.
        for (const Step& step : steps) {
            step.act();
            settle();
            EXPECT_TRUE(run_until([&] { return signals.focused.get_untracked() == step.focused; }))
                << step.name;
            EXPECT_EQ(signals.hovered.get_untracked(), step.hovered) << step.name;
            EXPECT_EQ(signals.pressed.get_untracked(), step.pressed) << step.name;
        }
    }

    TEST_F(DecoratedPiecesOnGtk, ALineLimitCapsTheLinesTheLabelShows)
    {
        const std::string text
            = "A long line of text that cannot fit the width of the window in one line, nor in "
              "two lines, so that it wraps to three lines or more when nothing limits it.";
        struct Case {
            const char* name;
            std::optional<uint64_t> lines;
            int gtk_lines;
        };
        const Case cases[] = {
            { "no limit", std::nullopt, -1 },
            { "0 lines count as one", 0, 1 },
            { "two lines", 2, 2 },
        };
        std::vector<int> heights;
        for (const Case& c : cases) {
            pieces::Decorated decorated(pieces::label(text));
            std::move(decorated).flex();
            if (c.lines)
                std::move(decorated).line_limit(*c.lines);
            NodeId outer = build(std::move(decorated));
            run_pending();
            std::optional<NodeId> shown
                = zub::core::with_tree([&](zub::core::NativeTree& tree) { return tree.first_child(outer); });
            ASSERT_TRUE(shown) << c.name;
            GtkWidget* label = widget_for(*shown);
            ASSERT_TRUE(GTK_IS_LABEL(label)) << c.name;
            EXPECT_EQ(gtk_label_get_lines(GTK_LABEL(label)), c.gtk_lines) << c.name;
            if (c.lines) {
                EXPECT_EQ(gtk_label_get_ellipsize(GTK_LABEL(label)), PANGO_ELLIPSIZE_END) << c.name;
            }
            heights.push_back(natural(label, GTK_ORIENTATION_VERTICAL, 300));
            remove(outer);
        }
        ASSERT_EQ(heights.size(), 3u);
        EXPECT_GT(heights[0], heights[2]) << "the unlimited text takes more than two lines";
        EXPECT_GT(heights[2], heights[1]);
        EXPECT_NEAR(heights[2], 2 * heights[1], 3) << "two lines are twice one line";
    }

    TEST_F(DecoratedPiecesOnGtk, AReservedTextSizesTheLabelInTheInnerPiecesTextStyle)
    {
        struct Shown {
            int label_width, label_height, reserve_width;
            double reserve_opacity;
        };
        auto show = [&](std::optional<uint8_t> code) {
            pieces::Decorated inner(pieces::label("5"));
            if (code) {
                zub::core::TextStyle style;
                style.style = *code;
                std::move(inner).text_style(style);
            }
            NodeId node
                = build(pieces::Decorated(std::move(inner).into_piece()).reserve_text_str("88:88:88"));
            run_pending();
            std::vector<NodeId> children = zub::core::with_tree(
                [&](zub::core::NativeTree& tree) { return tree.node(node)->children; });
            EXPECT_EQ(children.size(), 2u);
            GtkWidget* label = widget_for(children.at(0));
            GtkWidget* reserve = widget_for(children.at(1));
            EXPECT_EQ(gtk_label_get_text(GTK_LABEL(reserve)), std::string("88:88:88"));
            int reserved = natural(reserve, GTK_ORIENTATION_HORIZONTAL);
            EXPECT_GT(reserved, natural(label, GTK_ORIENTATION_HORIZONTAL)) << "before the layout";
            zub::core::with_tree([](zub::core::NativeTree& tree) { tree.flush_layout(); });
            EXPECT_TRUE(run_until([&] { return gtk_widget_get_width(label) == reserved; }))
                << "the \"5\" is as wide as the reserved text: " << gtk_widget_get_width(label) << " for "
                << reserved;
            Shown seen { gtk_widget_get_width(label), natural(label, GTK_ORIENTATION_VERTICAL), reserved,
                gtk_widget_get_opacity(reserve) };
            remove(node);
            return seen;
        };
        Shown body = show(std::nullopt);
        Shown title = show(uint8_t(zub::spec::Font::LargeTitle));
        for (const Shown& seen : { body, title })
            EXPECT_EQ(seen.reserve_opacity, 0.0) << "the reserved text is never seen";
        EXPECT_GT(title.reserve_width, body.reserve_width) << "reserved in the piece's larger text style";
        EXPECT_GT(title.label_height, body.label_height) << "and the piece shows that style";
    }

}
}
