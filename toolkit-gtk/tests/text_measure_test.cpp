#include "gtk_tree_fixture.hpp"

#include <zub/core/environment/appearance.hpp>
#include <zub/core/layout/node_layouts.hpp>
#include <zub/gtk/drawing/label_style.hpp>
#include <zub/spec/node_props.hpp>

// What the core is told about the size of a text on GTK, against what Pango draws in a real label:
// the label node's frame from the layout pass, and the toolkit's text measurement that the core's
// text metrics come from.
namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;

    struct Script {
        const char* name;
        const char* text;
    };
    constexpr Script SCRIPTS[] = {
        { "latin", "Vitrello" },
        { "latin sentence", "The quick brown fox, 1234" },
        { "arabic", "فيتريلو" },
        { "arabic sentence", "مرحبا بالعالم" },
        { "chinese", "维特雷洛" },
        { "japanese", "東京に行きます" },
        { "emoji", "🎨🖼🙂" },
        { "latin and arabic", "Vitrello فيتريلو" },
    };
    constexpr double POINTS[] = { 10.0, 13.0, 17.0 };

    // The logical size of the layout the label draws, in pixels.
    std::pair<double, double> drawn_size(GtkWidget* label)
    {
        PangoRectangle logical {};
        pango_layout_get_extents(gtk_label_get_layout(GTK_LABEL(label)), nullptr, &logical);
        return { double(logical.width) / PANGO_SCALE, double(logical.height) / PANGO_SCALE };
    }

    class TextMeasureTest : public GtkTreeFixture {
    protected:
        void TearDown() override
        {
            gtk_widget_set_default_direction(GTK_TEXT_DIR_LTR);
            GtkTreeFixture::TearDown();
        }

        // Every script at every size: a label node laid out by the core and drawn by GTK, and the
        // toolkit's measurement of the same text at the label's pixel size.
        void check_scripts()
        {
            const double dpi = settings_dpi();
            NodeId column = append(root(), "zub.container", zub::spec::ContainerProps {},
                std::make_shared<zub::core::StackLayout>(zub::core::StackLayout::Config { 0.0 }));
            for (double points : POINTS) {
                for (const Script& script : SCRIPTS) {
                    SCOPED_TRACE(std::string(script.name) + " at " + std::to_string(points) + " pt");
                    zub::spec::LabelProps props { script.text };
                    props.font.font = zub::spec::Font::system(points);
                    // A label node as the label piece makes it: measured as its widget.
                    NodeId node
                        = append(column, "zub.label", props, std::make_shared<zub::core::NativeSizeLayout>());
                    zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
                    GtkWidget* widget = widget_for(node);
                    ASSERT_TRUE(GTK_IS_LABEL(widget));
                    ASSERT_TRUE(run_until([&] { return gtk_widget_get_width(widget) > 0; }));
                    auto [drawn_width, drawn_height] = drawn_size(widget);
                    ASSERT_GT(drawn_width, 0.0);

                    std::optional<zub::core::Rect> frame
                        = zub::core::with_tree([&](zub::core::NativeTree& tree) { return tree.frame(node); });
                    ASSERT_TRUE(frame);
                    EXPECT_NEAR(frame->width, drawn_width, 1.0) << "the frame the core gave the label";
                    EXPECT_NEAR(frame->height, drawn_height, 1.0);
                    EXPECT_NEAR(double(gtk_widget_get_width(widget)), drawn_width, 1.0) << "its allocation";

                    zub::core::TextMetrics measured
                        = zub::core::measure_text(script.text, {}, points * dpi / 72.0);
                    EXPECT_NEAR(measured.width, drawn_width, 1.0) << "the toolkit's measurement";
                    EXPECT_NEAR(measured.height, drawn_height, 1.0);

                    zub::core::with_tree_call(&zub::core::NativeTree::remove_subtree, node);
                    zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
                }
            }
        }
    };

    TEST_F(TextMeasureTest, TheCoresTextSizesAreWhatALabelDrawsLeftToRight) { check_scripts(); }

    TEST_F(TextMeasureTest, TheCoresTextSizesAreWhatALabelDrawsRightToLeft)
    {
        // The toolkit's measurement may have been made before the direction changed.
        (void)zub::core::measure_text("warm up", {}, 12.0);
        gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
        check_scripts();
    }

}
}
