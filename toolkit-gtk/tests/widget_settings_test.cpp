#include "gtk_tree_fixture.hpp"

#include <cmath>
#include <memory>

#include <adwaita.h>

#include <zub/core/tree/tree_queries.hpp>
#include <zub/core/tree/widget_settings.hpp>
#include <zub/gtk/drawing/widget_surface.hpp>
#include <zub/spec/transform.hpp>

#include "containers/child_transform.hpp"
#include "drawing/canvas_widget.hpp"
#include "input/hit_slop.hpp"

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::core::NativeTree;

    class WidgetSettings : public GtkTreeFixture {
    protected:
        // Lays the widgets out and lets GTK allocate them.
        void settle()
        {
            zub::core::with_tree_call(&NativeTree::flush_layout);
            run_until([&] { return gtk_widget_get_width(content) > 0; });
            run_pending();
        }
        // The widget's origin and far corner in the content's coordinates.
        graphene_rect_t bounds_in_content(GtkWidget* widget)
        {
            graphene_rect_t bounds;
            EXPECT_TRUE(gtk_widget_compute_bounds(widget, content, &bounds));
            return bounds;
        }
        std::pair<double, double> origin_in_content(GtkWidget* widget)
        {
            double x = NAN, y = NAN;
            EXPECT_TRUE(gtk_widget_translate_coordinates(widget, content, 0, 0, &x, &y));
            return { x, y };
        }
        GtkToolkit toolkit;
    };

    TEST_F(WidgetSettings, ASecureEntryHidesItsTextInPlaceAndShowsItAgainWhenNoLongerSecure)
    {
        NodeId field = append(root(), "zub.text_field", zub::spec::TextFieldProps { "hunter2" });
        settle();
        GtkWidget* entry = widget_for(field);
        ASSERT_TRUE(GTK_IS_ENTRY(entry));
        ASSERT_TRUE(gtk_entry_get_visibility(GTK_ENTRY(entry)));
        zub::core::TextEntryOptions secure;
        secure.secure = true;
        zub::core::with_tree([&](NativeTree& tree) { tree.set_secure(field, secure); });
        EXPECT_EQ(widget_for(field), entry) << "the entry is changed in place";
        EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(entry)));
        EXPECT_EQ(gtk_entry_get_input_purpose(GTK_ENTRY(entry)), GTK_INPUT_PURPOSE_PASSWORD);
        EXPECT_TRUE(gtk_entry_get_input_hints(GTK_ENTRY(entry)) & GTK_INPUT_HINT_PRIVATE);
        // What the entry draws is its invisible character, once per character of the text.
        GtkWidget* text = gtk_widget_get_first_child(entry);
        while (text && !GTK_IS_TEXT(text))
            text = gtk_widget_get_next_sibling(text);
        ASSERT_TRUE(text);
        EXPECT_FALSE(gtk_text_get_visibility(GTK_TEXT(text)));
        EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(entry)), "hunter2") << "the text itself is kept";

        zub::core::with_tree(
            [&](NativeTree& tree) { tree.set_secure(field, zub::core::TextEntryOptions {}); });
        EXPECT_TRUE(gtk_entry_get_visibility(GTK_ENTRY(entry)));
        EXPECT_TRUE(gtk_text_get_visibility(GTK_TEXT(text)));
        EXPECT_EQ(gtk_entry_get_input_purpose(GTK_ENTRY(entry)), GTK_INPUT_PURPOSE_FREE_FORM);
    }

    TEST_F(WidgetSettings, EntryOptionsSetPurposeHintsEditabilityAndTheLengthLimit)
    {
        constexpr GtkInputHints NO_SPELL = GTK_INPUT_HINT_NO_SPELLCHECK, NO_EMOJI = GTK_INPUT_HINT_NO_EMOJI;
        struct Case {
            const char* name;
            zub::core::TextEntryOptions options;
            GtkInputPurpose purpose;
            GtkInputHints hints;
            bool editable;
            int max_length;
        };
        auto options = [](uint8_t kind, bool secure = false, bool read_only = false,
                           std::optional<uint32_t> max = std::nullopt) {
            zub::core::TextEntryOptions o;
            o.content_kind = kind;
            o.secure = secure;
            o.read_only = read_only;
            o.has_max_length = max.has_value();
            o.max_length = max.value_or(0);
            return o;
        };
        const Case cases[] = {
            { "plain", options(0), GTK_INPUT_PURPOSE_FREE_FORM, GTK_INPUT_HINT_NONE, true, 0 },
            { "name", options(1), GTK_INPUT_PURPOSE_NAME,
                GtkInputHints(NO_SPELL | GTK_INPUT_HINT_UPPERCASE_WORDS), true, 0 },
            { "email", options(2), GTK_INPUT_PURPOSE_EMAIL,
                GtkInputHints(NO_SPELL | GTK_INPUT_HINT_LOWERCASE | NO_EMOJI), true, 0 },
            { "url", options(3), GTK_INPUT_PURPOSE_URL,
                GtkInputHints(NO_SPELL | GTK_INPUT_HINT_LOWERCASE | NO_EMOJI), true, 0 },
            { "phone", options(4), GTK_INPUT_PURPOSE_PHONE, GtkInputHints(NO_SPELL | NO_EMOJI), true, 0 },
            { "digits", options(5), GTK_INPUT_PURPOSE_DIGITS, GtkInputHints(NO_SPELL | NO_EMOJI), true, 0 },
            { "number", options(6), GTK_INPUT_PURPOSE_NUMBER, GtkInputHints(NO_SPELL | NO_EMOJI), true, 0 },
            { "password kind", options(8), GTK_INPUT_PURPOSE_PASSWORD,
                GtkInputHints(NO_SPELL | NO_EMOJI | GTK_INPUT_HINT_PRIVATE), true, 0 },
            { "code kind", options(10), GTK_INPUT_PURPOSE_FREE_FORM, GtkInputHints(NO_SPELL | NO_EMOJI), true,
                0 },
            { "secure digits are a PIN", options(5, true), GTK_INPUT_PURPOSE_PIN,
                GtkInputHints(NO_SPELL | NO_EMOJI | GTK_INPUT_HINT_PRIVATE), true, 0 },
            { "secure email is a password", options(2, true), GTK_INPUT_PURPOSE_PASSWORD,
                GtkInputHints(NO_SPELL | NO_EMOJI | GTK_INPUT_HINT_PRIVATE), true, 0 },
            { "read-only, limited", options(0, false, true, 12), GTK_INPUT_PURPOSE_FREE_FORM,
                GTK_INPUT_HINT_NONE, false, 12 },
            { "a limit past GTK's is capped", options(0, false, false, 70000), GTK_INPUT_PURPOSE_FREE_FORM,
                GTK_INPUT_HINT_NONE, true, 65535 },
        };
        NodeId field = append(root(), "zub.text_field", zub::spec::TextFieldProps { "" });
        GtkWidget* entry = widget_for(field);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            zub::core::with_tree([&](NativeTree& tree) { tree.set_secure(field, c.options); });
            EXPECT_EQ(gtk_entry_get_input_purpose(GTK_ENTRY(entry)), c.purpose);
            EXPECT_EQ(gtk_entry_get_input_hints(GTK_ENTRY(entry)), c.hints);
            EXPECT_EQ(bool(gtk_editable_get_editable(GTK_EDITABLE(entry))), c.editable);
            EXPECT_EQ(gtk_entry_get_max_length(GTK_ENTRY(entry)), c.max_length);
            EXPECT_EQ(bool(gtk_entry_get_visibility(GTK_ENTRY(entry))), !c.options.secure);
        }
    }

    TEST_F(WidgetSettings, ARightToLeftDirectionFlipsARowAndInheritBringsItBack)
    {
        zub::core::StackLayout::Config row_config { 8.0 };
        row_config.axis = zub::core::StackAxis::Horizontal;
        NodeId row = append(root(), "zub.container", zub::spec::ContainerProps {},
            std::make_shared<zub::core::StackLayout>(row_config));
        NodeId first = append(row, "zub.label", zub::spec::LabelProps { "First" });
        NodeId second = append(row, "zub.label", zub::spec::LabelProps { "Second" });
        settle();
        GtkWidget* a = widget_for(first);
        GtkWidget* b = widget_for(second);
        run_until([&] { return origin_in_content(a).first < origin_in_content(b).first; });
        ASSERT_LT(origin_in_content(a).first, origin_in_content(b).first);
        ASSERT_NE(gtk_widget_get_direction(a), GTK_TEXT_DIR_RTL);

        zub::core::with_tree([&](NativeTree& tree) {
            tree.set_layout_direction(row, zub::core::LayoutDirection::RightToLeft);
        });
        settle();
        run_until([&] { return origin_in_content(a).first > origin_in_content(b).first; });
        EXPECT_GT(origin_in_content(a).first, origin_in_content(b).first)
            << "the first label is on the right";
        EXPECT_EQ(gtk_widget_get_direction(a), GTK_TEXT_DIR_RTL);
        EXPECT_EQ(gtk_widget_get_direction(b), GTK_TEXT_DIR_RTL);

        zub::core::with_tree(
            [&](NativeTree& tree) { tree.set_layout_direction(row, zub::core::LayoutDirection::Inherit); });
        settle();
        run_until([&] { return origin_in_content(a).first < origin_in_content(b).first; });
        EXPECT_LT(origin_in_content(a).first, origin_in_content(b).first);
        EXPECT_EQ(gtk_widget_get_direction(a), GTK_TEXT_DIR_LTR);
    }

    TEST_F(WidgetSettings, ASelectableLabelBecomesAPointerTargetInPlace)
    {
        NodeId node = append(root(), "zub.label", zub::spec::LabelProps { "Copy me" });
        GtkWidget* label = widget_for(node);
        gtk_widget_set_can_target(label, FALSE);
        zub::core::with_tree([&](NativeTree& tree) { tree.set_selectable(node, true); });
        EXPECT_EQ(widget_for(node), label);
        EXPECT_TRUE(gtk_label_get_selectable(GTK_LABEL(label)));
        EXPECT_TRUE(gtk_widget_get_can_target(label));
        zub::core::with_tree([&](NativeTree& tree) { tree.set_selectable(node, false); });
        EXPECT_FALSE(gtk_label_get_selectable(GTK_LABEL(label)));
    }

    // A 100 × 40 widget at (10, 20) turned a quarter about its centre: its corners are those of a
    // 40 × 100 box about the same centre, and its own origin lands top right.
    TEST_F(WidgetSettings, ATransformRotatesScalesAndOffsetsTheWidgetAboutItsAnchor)
    {
        struct Case {
            const char* name;
            zub::spec::Transform transform;
            graphene_rect_t bounds; // in the content's coordinates
            std::pair<double, double> origin;
        };
        auto transform
            = [](double tx, double ty, double s, double rotation, double ax = 0.5, double ay = 0.5) {
                  return zub::spec::Transform { tx, ty, s, s, rotation, ax, ay };
              };
        const Case cases[] = {
            { "identity", transform(0, 0, 1, 0), { { 10, 20 }, { 100, 40 } }, { 10, 20 } },
            { "quarter turn about the centre", transform(0, 0, 1, 90), { { 40, -10 }, { 40, 100 } },
                { 80, -10 } },
            { "offset", transform(5, -5, 1, 0), { { 15, 15 }, { 100, 40 } }, { 15, 15 } },
            { "doubled about the top left", transform(0, 0, 2, 0, 0, 0), { { 10, 20 }, { 200, 80 } },
                { 10, 20 } },
        };
        NodeId node = append(root(), "zub.container", zub::spec::ContainerProps {});
        settle();
        GtkWidget* widget = widget_for(node);
        zub::core::NativeView view
            = zub::core::with_tree([&](NativeTree& tree) { return tree.node(node)->native_view; });
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            toolkit.set_native_frame(view, zub::core::Rect { 10, 20, 100, 40 }, std::nullopt);
            toolkit.set_widget_transform(
                view, std::make_shared<const zub::spec::Transform>(c.transform), std::nullopt, 100, 40);
            gtk_widget_queue_allocate(content);
            // GTK places the widget at its next frame.
            run_until([&] {
                graphene_rect_t now = bounds_in_content(widget);
                return std::abs(now.origin.x - c.bounds.origin.x) < 0.01
                    && std::abs(now.size.width - c.bounds.size.width) < 0.01;
            });
            graphene_rect_t bounds = bounds_in_content(widget);
            EXPECT_NEAR(bounds.origin.x, c.bounds.origin.x, 0.01);
            EXPECT_NEAR(bounds.origin.y, c.bounds.origin.y, 0.01);
            EXPECT_NEAR(bounds.size.width, c.bounds.size.width, 0.01);
            EXPECT_NEAR(bounds.size.height, c.bounds.size.height, 0.01);
            auto [x, y] = origin_in_content(widget);
            EXPECT_NEAR(x, c.origin.first, 0.01);
            EXPECT_NEAR(y, c.origin.second, 0.01);
        }
        // Moving the widget keeps its transform, starting from the new place.
        toolkit.set_widget_transform(view,
            std::make_shared<const zub::spec::Transform>(transform(0, 0, 1, 90)), std::nullopt, 100, 40);
        toolkit.set_native_frame(view, zub::core::Rect { 30, 20, 100, 40 }, std::nullopt);
        gtk_widget_queue_allocate(content);
        run_until([&] { return std::abs(origin_in_content(widget).first - 100) < 0.01; });
        auto [x, y] = origin_in_content(widget);
        EXPECT_NEAR(x, 100, 0.01);
        EXPECT_NEAR(y, -10, 0.01);
    }

    TEST_F(WidgetSettings, TheAppearanceReadBackHasTheOpacityTheFrameAndTheTranslation)
    {
        NodeId node = append(root(), "zub.container", zub::spec::ContainerProps {});
        settle();
        zub::core::NativeView view
            = zub::core::with_tree([&](NativeTree& tree) { return tree.node(node)->native_view; });
        toolkit.set_native_frame(view, zub::core::Rect { 10, 20, 100, 40 }, std::nullopt);
        toolkit.set_widget_opacity(view, std::nullopt, 0.5);
        toolkit.set_widget_transform(view,
            std::make_shared<const zub::spec::Transform>(zub::spec::Transform { 6, 4, 1, 1, 0, 0.5, 0.5 }),
            std::nullopt, 100, 40);
        run_until([&] { return gtk_widget_get_width(widget_of(view)) == 100; });
        double cx = 0, cy = 0; // the content's origin in the window
        ASSERT_TRUE(gtk_widget_translate_coordinates(content, window, 0, 0, &cx, &cy));
        zub::core::WidgetAppearance seen = toolkit.widget_appearance(view);
        ASSERT_TRUE(seen.opacity);
        EXPECT_NEAR(*seen.opacity, 0.5, 0.01) << "GTK keeps opacities in 255 steps";
        ASSERT_TRUE(seen.translation);
        EXPECT_EQ(*seen.translation, std::make_pair(6.0, 4.0));
        ASSERT_TRUE(seen.frame);
        EXPECT_NEAR(seen.frame->x, cx + 16, 0.01);
        EXPECT_NEAR(seen.frame->y, cy + 24, 0.01);
        EXPECT_EQ(seen.frame->width, 100);
        EXPECT_EQ(seen.frame->height, 40);

        EXPECT_FALSE(seen.background) << "no surface yet";
        zub::spec::DecorationProps surface;
        surface.fill = zub::spec::Paint::solid(zub::spec::Color::rgba(1.0, 0.5, 0.0, 0.75));
        apply_surface(widget_of(view), surface, 100, 40);
        seen = toolkit.widget_appearance(view);
        ASSERT_TRUE(seen.background);
        EXPECT_EQ(*seen.background, (zub::core::Color { 1.0, 0.5, 0.0, 0.75 }));

        // Through the core: the node's state folds its own appearance in.
        std::optional<zub::core::VisualState> state
            = zub::core::with_tree([&](NativeTree& tree) { return tree.visual_state(node); });
        ASSERT_TRUE(state);
        EXPECT_TRUE(state->has_frame);
        EXPECT_NEAR(state->opacity, 0.5, 0.01);
        EXPECT_EQ(state->translation_x, 6.0);

        // An unmapped widget has no frame.
        gtk_widget_set_visible(widget_of(view), FALSE);
        EXPECT_FALSE(toolkit.widget_appearance(view).frame);
    }

    // The backend's own widgets take the pointer over their bounds widened by the insets; other
    // widgets keep their bounds.
    TEST_F(WidgetSettings, HitSlopWidensTheInputAreaOfTheBackendsOwnWidgets)
    {
        GtkWidget* canvas = create_canvas(7);
        GtkWidget* label = gtk_label_new("plain");
        gtk_fixed_put(GTK_FIXED(content), canvas, 50, 50);
        gtk_widget_set_size_request(canvas, 40, 40);
        gtk_fixed_put(GTK_FIXED(content), label, 200, 50);
        gtk_widget_set_size_request(label, 40, 40);
        run_until([&] { return gtk_widget_get_width(canvas) == 40; });
        auto picked = [&](double x, double y) { return gtk_widget_pick(content, x, y, GTK_PICK_DEFAULT); };
        ASSERT_EQ(picked(60, 60), canvas);
        ASSERT_NE(picked(45, 60), canvas);

        zub::core::Insets insets { 4, 10, 6, 2 }; // top, leading, bottom, trailing
        EXPECT_TRUE(set_hit_slop(canvas, insets));
        EXPECT_FALSE(set_hit_slop(label, insets)) << "a label is no widget of the backend's own";
        struct Case {
            const char* name;
            double x, y;
            bool inside;
        } cases[] = {
            { "in the leading margin", 41, 60, true },
            { "past the leading margin", 39, 60, false },
            { "in the trailing margin", 91, 60, true },
            { "past the trailing margin", 93, 60, false },
            { "in the top margin", 60, 47, true },
            { "past the top margin", 60, 45, false },
            { "in the bottom margin", 60, 95, true },
            { "past the bottom margin", 60, 97, false },
        };
        for (const Case& c : cases)
            EXPECT_EQ(picked(c.x, c.y) == canvas, c.inside) << c.name;
        EXPECT_NE(picked(198, 60), label);

        // Right to left, leading is the right side.
        gtk_widget_set_direction(canvas, GTK_TEXT_DIR_RTL);
        EXPECT_EQ(picked(99, 60), canvas);
        EXPECT_NE(picked(47, 60), canvas);
    }

    TEST_F(WidgetSettings, TheWidgetsAreSettledOnlyOnceARevealerHasOpened)
    {
        g_object_set(gtk_settings_get_default(), "gtk-enable-animations", TRUE, nullptr);
        GtkWidget* revealer = gtk_revealer_new();
        gtk_revealer_set_transition_duration(GTK_REVEALER(revealer), 150);
        gtk_revealer_set_child(GTK_REVEALER(revealer), gtk_label_new("Shown"));
        gtk_fixed_put(GTK_FIXED(content), revealer, 0, 0);
        run_pending();
        EXPECT_TRUE(toolkit.native_transitions_settled());
        gtk_revealer_set_reveal_child(GTK_REVEALER(revealer), TRUE);
        EXPECT_FALSE(zub::core::with_tree([](NativeTree& tree) { return tree.transitions_settled(); }));
        EXPECT_TRUE(run_until([&] { return bool(gtk_revealer_get_child_revealed(GTK_REVEALER(revealer))); }));
        EXPECT_TRUE(toolkit.native_transitions_settled());
        // A hidden revealer is not waited for.
        gtk_revealer_set_reveal_child(GTK_REVEALER(revealer), FALSE);
        gtk_widget_set_visible(revealer, FALSE);
        EXPECT_TRUE(toolkit.native_transitions_settled());
    }

}
}
