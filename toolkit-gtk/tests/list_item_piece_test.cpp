#include <cmath>
#include <string>
#include <vector>

#include "drawing/symbol_icons.hpp"
#include "gtk_tree_fixture.hpp"

#include <zub/gtk/lists/list_item.hpp>
#include <zub/pieces/gestures.hpp>
#include <zub/pieces/list_item.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/spec/color.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::reactive::Signal;

    // The texts of the row's labels in widget order, and whether it shows a check mark.
    struct RowContent {
        std::vector<std::string> texts;
        int images { 0 };
        double mark_opacity { -1 };
    };

    void collect(GtkWidget* widget, RowContent& out)
    {
        for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
             child = gtk_widget_get_next_sibling(child)) {
            if (GTK_IS_LABEL(child))
                out.texts.emplace_back(gtk_label_get_text(GTK_LABEL(child)));
            else if (GTK_IS_IMAGE(child) && gtk_widget_has_css_class(child, "accent"))
                out.mark_opacity = gtk_widget_get_opacity(child);
            else if (GTK_IS_IMAGE(child) || GTK_IS_PICTURE(child))
                ++out.images;
            else
                collect(child, out);
        }
    }

    class ListItemPieceTest : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            owner = zub::reactive::Scope::new_root();
            zub::reactive::restore_owner(owner);
        }
        void TearDown() override
        {
            zub::reactive::Scope::dispose(owner);
            zub::reactive::restore_owner(zub::reactive::root_scope());
            GtkTreeFixture::TearDown();
        }
        RowContent content_of(NodeId node)
        {
            RowContent out;
            collect(widget_for(node), out);
            return out;
        }
        zub::reactive::ScopeKey owner;
    };

    TEST_F(ListItemPieceTest, TheRowShowsItsPartsFollowsItsSignalsAndReportsTaps)
    {
        Signal<std::string> subtitle = Signal<std::string>::create("Connected");
        Signal<bool> checked = Signal<bool>::create(false);
        std::vector<std::string> heard;
        NodeId item = zub::pieces::Decorated(
            zub::pieces::boxed(zub::pieces::list_item("Wi-Fi")
                                   .subtitle(zub::pieces::TextSource::from_signal(subtitle))
                                   .trailing("5 GHz")
                                   .with_symbol(1)
                                   .checked(zub::pieces::ValueSource<bool>::from_signal(checked))))
                          .on_tap_at([&](double x, double y) {
                              heard.push_back("tap " + std::to_string(int(x)) + "," + std::to_string(int(y)));
                          })
                          .build(root());
        zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
        run_pending();
        NodeId row = zub::core::with_tree([&](zub::core::NativeTree& tree) {
            NodeId at = item;
            while (tree.node(at)->kind != "zub.list_item")
                at = tree.node(at)->children.at(0);
            return at;
        });
        GtkWidget* widget = widget_for(row);
        ASSERT_TRUE(GTK_IS_BOX(widget));
        ASSERT_TRUE(list_items().contains(widget_key(widget)));
        // Measured at least 44 high and allocated that by GTK.
        double row_height
            = zub::core::with_tree([&](zub::core::NativeTree& tree) { return tree.frame(row)->height; });
        EXPECT_GE(row_height, 44.0);
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_height(widget) > 0; }));
        EXPECT_GE(gtk_widget_get_height(widget) + gtk_widget_get_margin_top(widget)
                + gtk_widget_get_margin_bottom(widget),
            44);
        RowContent shown = content_of(row);
        EXPECT_EQ(shown.texts, (std::vector<std::string> { "Wi-Fi", "Connected", "5 GHz" }));
        EXPECT_EQ(shown.images, 1) << "the built-in symbol leads the row";
        EXPECT_EQ(shown.mark_opacity, 0.0) << "unchecked: the mark keeps its room";

        subtitle.set("Disconnected");
        checked.set(true);
        zub::reactive::drain_effects();
        run_pending();
        shown = content_of(row);
        EXPECT_EQ(shown.texts, (std::vector<std::string> { "Wi-Fi", "Disconnected", "5 GHz" }));
        EXPECT_EQ(shown.mark_opacity, 1.0);

        // A click on the row's widget reaches the core's handler.
        GtkWidget* target = widget;
        std::vector<GtkEventController*> clicks = controllers_on(target, GTK_TYPE_GESTURE_CLICK);
        ASSERT_EQ(clicks.size(), 1u);
        g_signal_emit_by_name(clicks[0], "pressed", 1, 6.0, 9.0);
        g_signal_emit_by_name(clicks[0], "released", 1, 6.0, 9.0);
        ASSERT_TRUE(run_until([&] { return !heard.empty(); }));
        EXPECT_EQ(heard, std::vector<std::string> { "tap 6,9" });
    }

    // The colour of the opaque pixels of the row's leading image (0xRRGGBB), or -1 when its pixels
    // disagree or it has none.
    long leading_colour(GtkWidget* row)
    {
        std::vector<GtkWidget*> images = widgets_of_type(row, GTK_TYPE_IMAGE);
        if (images.empty())
            return -1;
        GdkPaintable* paintable = gtk_image_get_paintable(GTK_IMAGE(images.front()));
        if (!GDK_IS_TEXTURE(paintable))
            return -1;
        GdkTexture* texture = GDK_TEXTURE(paintable);
        int width = gdk_texture_get_width(texture);
        int height = gdk_texture_get_height(texture);
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
        gdk_texture_download(texture, pixels.data(), size_t(width) * 4);
        long colour = -1;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
            // Premultiplied B, G, R, A in memory.
            uint8_t alpha = pixels[i + 3];
            if (alpha < 250)
                continue;
            long here = (long(pixels[i + 2]) << 16) | (long(pixels[i + 1]) << 8) | long(pixels[i]);
            if (colour >= 0 && here != colour)
                return -1;
            colour = here;
        }
        return colour;
    }

    TEST_F(ListItemPieceTest, ABuiltInSymbolIsDrawnInTheRowsTint)
    {
        Signal<zub::spec::Color> tint = Signal<zub::spec::Color>::create(zub::spec::Color::rgba(1, 0, 0));
        NodeId row = zub::pieces::build_piece(
            zub::pieces::boxed(zub::pieces::list_item("Favourites")
                                   .with_symbol(1)
                                   .tint(zub::pieces::ValueSource<zub::spec::Color>::from_signal(tint))),
            root());
        run_pending();
        GtkWidget* widget = widget_for(row);
        ASSERT_TRUE(list_items().contains(widget_key(widget)));
        EXPECT_EQ(leading_colour(widget), 0xff0000L);

        tint.set(zub::spec::Color::rgba(0, 0, 1));
        zub::reactive::drain_effects();
        run_pending();
        EXPECT_EQ(leading_colour(widget), 0x0000ffL) << "the tint's change redraws the symbol";

        // Without a tint the symbol takes the style's symbolic colour.
        NodeId plain = zub::pieces::build_piece(
            zub::pieces::boxed(zub::pieces::list_item("Plain").with_symbol(1)), root());
        run_pending();
        zub::spec::Rgba fallback = default_symbolic_tint();
        auto byte = [](double v) { return long(std::lround(v * 255.0)); };
        EXPECT_EQ(leading_colour(widget_for(plain)),
            (byte(fallback.red) << 16) | (byte(fallback.green) << 8) | byte(fallback.blue));
    }

}
}
