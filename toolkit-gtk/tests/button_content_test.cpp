#include "gtk_tree_fixture.hpp"

#include <zub/spec/node_updates.hpp>

#include "controls/widget_updates.hpp"
#include "drawing/svg_paintable.hpp"
#include "vector_pixels.hpp"

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;

    constexpr uint8_t ADD_SYMBOL = 0;

    bool has_class(GtkWidget* widget, const char* name) { return gtk_widget_has_css_class(widget, name); }

    int tint_classes(GtkWidget* widget)
    {
        int count = 0;
        char** classes = gtk_widget_get_css_classes(widget);
        for (char** name = classes; name && *name; ++name)
            count += g_str_has_prefix(*name, "zub-tint-") ? 1 : 0;
        g_strfreev(classes);
        return count;
    }

    class ButtonContentTest : public GtkTreeFixture {
    protected:
        NodeId button_with(zub::spec::ButtonProps props)
        {
            return append(*zub::core::current_root(), "zub.button", std::move(props));
        }
        void update(NodeId node, zub::spec::ButtonUpdate change)
        {
            zub::core::with_tree_update_node(node, std::move(change));
        }
    };

    TEST_F(ButtonContentTest, IconOnlyIconWithTitleAndTitleOnly)
    {
        struct Case {
            const char* name;
            std::optional<zub::spec::ButtonIcon> icon;
            bool icon_only;
            bool image_child;
            bool box_child;
            const char* tooltip;
        };
        const Case cases[] = {
            { "icon only: the title is the tooltip", ADD_SYMBOL, true, true, false, "Add" },
            { "icon beside the title", ADD_SYMBOL, false, false, true, nullptr },
            { "title only", std::nullopt, false, false, false, nullptr },
            { "icon only without a drawable icon shows the title", std::string("no-such-icon-anywhere"), true,
                false, false, nullptr },
        };
        for (const Case& c : cases) {
            zub::spec::ButtonProps props { "Add" };
            props.icon = c.icon;
            props.icon_only = c.icon_only;
            GtkWidget* button = widget_for(button_with(props));
            GtkWidget* child = gtk_button_get_child(GTK_BUTTON(button));
            EXPECT_EQ(GTK_IS_IMAGE(child), c.image_child) << c.name;
            EXPECT_EQ(GTK_IS_BOX(child), c.box_child) << c.name;
            if (c.box_child) {
                GtkWidget* first = gtk_widget_get_first_child(child);
                EXPECT_TRUE(GTK_IS_IMAGE(first)) << c.name;
                EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(gtk_widget_get_next_sibling(first))), "Add")
                    << c.name;
                EXPECT_EQ(gtk_box_get_spacing(GTK_BOX(child)), 6) << c.name;
            }
            if (!c.image_child && !c.box_child) {
                EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(button)), "Add") << c.name;
            }
            if (c.image_child) {
                EXPECT_EQ(gtk_image_get_pixel_size(GTK_IMAGE(child)), 20) << c.name;
            }
            EXPECT_STREQ(gtk_widget_get_tooltip_text(button), c.tooltip) << c.name;
        }
    }

    TEST_F(ButtonContentTest, ATitleChangeKeepsTheIconAndATitleWithSymbolChangeSwapsIt)
    {
        zub::spec::ButtonProps props { "Add" };
        props.icon = ADD_SYMBOL;
        props.icon_only = true;
        NodeId node = button_with(props);
        GtkWidget* button = widget_for(node);

        update(node, zub::spec::ButtonUpdate::with_title("Add row"));
        EXPECT_TRUE(GTK_IS_IMAGE(gtk_button_get_child(GTK_BUTTON(button)))) << "the icon stays";
        EXPECT_STREQ(gtk_widget_get_tooltip_text(button), "Add row");

        update(node, zub::spec::ButtonUpdate::with_title_and_icon("Plain", std::nullopt, false));
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(button)), "Plain");
        EXPECT_EQ(gtk_widget_get_tooltip_text(button), nullptr);

        update(node, zub::spec::ButtonUpdate::with_title_and_icon("Again", ADD_SYMBOL, false));
        EXPECT_TRUE(GTK_IS_BOX(gtk_button_get_child(GTK_BUTTON(button))));
    }

    TEST_F(ButtonContentTest, StylesSetTheirClassesAndTintsShareOneSheetPerColour)
    {
        zub::spec::Color teal = zub::spec::Color::rgba(0.0, 0.5, 0.5, 1.0);
        zub::spec::ButtonProps tinted { "One" };
        tinted.style = { 3, teal };
        size_t sheets_before = toolkit_state().tint_css_classes.size();
        GtkWidget* first = widget_for(button_with(tinted));
        tinted.title = "Two";
        NodeId second_node = button_with(tinted);
        GtkWidget* second = widget_for(second_node);
        EXPECT_TRUE(has_class(first, "zub-tint-007f7f"));
        EXPECT_TRUE(has_class(second, "zub-tint-007f7f"));
        EXPECT_LE(toolkit_state().tint_css_classes.size(), sheets_before + 1) << "one sheet for one colour";
        EXPECT_TRUE(toolkit_state().tint_css_classes.count("zub-tint-007f7f"));
        EXPECT_EQ(toolkit_state().tint_colors.get(widget_key(first)), (zub::spec::Rgba { 1, 1, 1, 1 }))
            << "the contrast colour of a dark teal is white";

        // A tint update retints; only one tint class is ever on the button.
        update(second_node, zub::spec::ButtonUpdate::with_tint(zub::spec::Color::rgba(1.0, 1.0, 0.0, 1.0)));
        EXPECT_TRUE(has_class(second, "zub-tint-ffff00"));
        EXPECT_EQ(tint_classes(second), 1);
        EXPECT_EQ(toolkit_state().tint_colors.get(widget_key(second)), (zub::spec::Rgba { 0, 0, 0, 1 }));

        apply_button_style(second, zub::spec::ButtonStyle { 5, {} });
        EXPECT_EQ(tint_classes(second), 0);
        EXPECT_TRUE(has_class(second, "flat"));
        apply_button_style(second, zub::spec::ButtonStyle { 2, {} });
        EXPECT_FALSE(has_class(second, "flat"));
        EXPECT_TRUE(has_class(second, "suggested-action"));
        EXPECT_EQ(toolkit_state().tint_colors.get(widget_key(second)), (zub::spec::Rgba { 1, 1, 1, 1 }));
        apply_button_style(second, zub::spec::ButtonStyle { 0, {} });
        EXPECT_FALSE(has_class(second, "suggested-action"));
    }

    TEST_F(ButtonContentTest, IconsAreTheThemesOrDrawnInTheButtonsForeground)
    {
        zub::testing::TempDir dir;
        // A symbol whose square paints itself black: only a recolouring of every pixel shows it in
        // the button's colour.
        write_text(dir.path() / "blackbox.svg", SQUARE_SVG);
        zub::testing::ScopedEnv vectors { "ZUB_VECTOR_SVG_ROOT", dir.path().string() };
        constexpr uint8_t CIRCLE_FILLED = 49; // no theme icon stands for it
        const zub::spec::ButtonStyle suggested { 2, {} }; // white on the accent
        const zub::spec::ButtonStyle yellow { 3, zub::spec::Color::rgba(1, 1, 0, 1) }; // black on yellow
        struct Case {
            const char* name;
            zub::spec::ButtonIcon icon;
            zub::spec::ButtonStyle style;
            const char* theme_icon; // the image's icon name, or none for a drawn one
            uint32_t centre; // the drawn image's centre pixel
        };
        const Case cases[] = {
            { "a built-in symbol with a theme icon", ADD_SYMBOL, suggested, "list-add-symbolic", 0 },
            { "a built-in symbol without one", CIRCLE_FILLED, suggested, nullptr, 0xffffffffu },
            { "a named vector image", std::string("blackbox"), suggested, nullptr, 0xffffffffu },
            { "a named vector image on a tint", std::string("blackbox"), yellow, nullptr, 0xff000000u },
        };
        for (const Case& c : cases) {
            zub::spec::ButtonProps props { "Icon" };
            props.icon = c.icon;
            props.icon_only = true;
            props.style = c.style;
            GtkWidget* button = widget_for(button_with(props));
            GtkWidget* image = gtk_button_get_child(GTK_BUTTON(button));
            ASSERT_TRUE(GTK_IS_IMAGE(image)) << c.name;
            EXPECT_EQ(gtk_image_get_pixel_size(GTK_IMAGE(image)), 20) << c.name;
            if (c.theme_icon) {
                EXPECT_EQ(gtk_image_get_storage_type(GTK_IMAGE(image)), GTK_IMAGE_ICON_NAME) << c.name;
                EXPECT_STREQ(gtk_image_get_icon_name(GTK_IMAGE(image)), c.theme_icon) << c.name;
                continue;
            }
            ASSERT_EQ(gtk_image_get_storage_type(GTK_IMAGE(image)), GTK_IMAGE_PAINTABLE) << c.name;
            GdkPaintable* drawn = gtk_image_get_paintable(GTK_IMAGE(image));
            EXPECT_TRUE(is_svg_paintable(drawn)) << c.name << ": drawn from its vectors";
            std::vector<uint32_t> pixels = paintable_pixels(drawn, 20, 20, window);
            ASSERT_EQ(pixels.size(), 400u) << c.name;
            EXPECT_EQ(pixels[10 * 20 + 10], c.centre) << c.name << std::hex << " " << pixels[10 * 20 + 10];
            EXPECT_EQ(pixels[0] >> 24, 0u) << c.name << ": the ground stays clear";
        }
    }

    TEST(TintClassNames, ChannelsAreClampedAndTruncated)
    {
        struct Case {
            zub::spec::Rgba colour;
            const char* name;
        };
        const Case cases[] = {
            { { 0, 0, 0, 1 }, "zub-tint-000000" },
            { { 1, 1, 1, 1 }, "zub-tint-ffffff" },
            { { 0.999, 0.5, 0.1, 1 }, "zub-tint-fe7f19" },
            { { -1, 2, std::nan(""), 1 }, "zub-tint-00ff00" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(tint_class_name(c.colour), c.name);
    }

    // Records the selection ranges the core receives.
    struct SelectionLog final : CoreEventSink {
        std::vector<std::pair<uint64_t, uint64_t>> ranges;
        void deliver(uint64_t, zub::core::NativeEvent event) override
        {
            if (event.kind != zub::core::EventKind::TextSelection)
                return;
            if (const auto* range = event.as<zub::core::payload::Range>())
                ranges.emplace_back(range->start, range->end);
        }
    };

    TEST_F(ButtonContentTest, ASelectableLabelReportsByteOffsetsOncePerChange)
    {
        zub::spec::LabelProps props { "aé" };
        props.selectable = true;
        NodeId node = append(*zub::core::current_root(), "zub.label", props);
        GtkWidget* label = widget_for(node);
        ASSERT_TRUE(gtk_label_get_selectable(GTK_LABEL(label)));
        EXPECT_TRUE(gtk_widget_get_can_target(label)) << "selecting takes the pointer";
        auto log = std::make_shared<SelectionLog>();
        install_event_sink(log);

        gtk_label_select_region(GTK_LABEL(label), 1, 2);
        check_label_selection(label);
        gtk_label_select_region(GTK_LABEL(label), 2, 1); // backwards: the same range
        check_label_selection(label);
        gtk_label_select_region(GTK_LABEL(label), 0, 0);
        check_label_selection(label);
        check_label_selection(label);
        using Ranges = std::vector<std::pair<uint64_t, uint64_t>>;
        EXPECT_EQ(log->ranges, (Ranges { { 1, 3 }, { 0, 0 } }));

        // The same through GTK's own notifications and the idle check.
        log->ranges.clear();
        gtk_label_set_label(GTK_LABEL(label), "éé");
        run_pending();
        gtk_label_select_region(GTK_LABEL(label), 0, 2);
        gtk_widget_grab_focus(label); // notify::has-focus schedules a check
        run_pending();
        EXPECT_EQ(log->ranges, (Ranges { { 0, 4 } }));
        install_event_sink(nullptr);

        // A label that is not selectable never reports.
        NodeId plain = append(*zub::core::current_root(), "zub.label", zub::spec::LabelProps { "plain" });
        install_event_sink(log);
        log->ranges.clear();
        check_label_selection(widget_for(plain));
        EXPECT_TRUE(log->ranges.empty());
        install_event_sink(nullptr);
    }

}
}
