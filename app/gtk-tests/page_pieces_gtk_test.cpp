// The images page's tint tiles and the colour picker sheet's Cancel and Done on GTK: real
// widgets under the test display, driven through GTK's own signals.

#include "gtk_tree_fixture.hpp"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <vitrello/app_config.hpp>
#include <vitrello/pages/image_tiles.hpp>
#include <zub/gtk/drawing/widget_surface.hpp>
#include <zub/localization/localizer.hpp>
#include <zub/pieces/color_picker.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/image.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/spec/drawing.hpp>

namespace vitrello::test {
namespace {

    using namespace zub::gtk::test;
    namespace pieces = zub::pieces;
    using zub::core::Color;
    using zub::localization::LocalizedString;
    using zub::reactive::Scope;
    using zub::reactive::Signal;

    class PagePiecesGtk : public GtkTreeFixture {
    protected:
        static void SetUpTestSuite()
        {
            GtkTreeFixture::SetUpTestSuite();
            zub::localization::install_localization("en", app_catalog());
        }
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            zub::localization::set_locale("en");
            page = Scope::new_root();
        }
        void TearDown() override
        {
            Scope::dispose(page);
            GtkTreeFixture::TearDown();
        }
        NodeId build(pieces::BoxedPiece piece)
        {
            return zub::reactive::with_scope(
                page, [&] { return pieces::build_piece(std::move(piece), root()); });
        }
        void settle()
        {
            zub::reactive::drain_effects();
            zub::core::with_tree([&](zub::core::NativeTree& tree) {
                tree.set_viewport_size(400, 300);
                tree.flush_layout();
            });
            run_pending();
        }
        std::optional<NodeId> find_id(NodeId from, const std::string& id)
        {
            return zub::core::with_tree([&](zub::core::NativeTree& tree) { return find_in(tree, from, id); });
        }
        static std::optional<NodeId> find_in(zub::core::NativeTree& tree, NodeId from, const std::string& id)
        {
            const zub::core::Node* node = tree.node(from);
            if (!node)
                return std::nullopt;
            if (node->element_id == id)
                return from;
            for (NodeId child : node->children)
                if (std::optional<NodeId> found = find_in(tree, child, id))
                    return found;
            return std::nullopt;
        }
        static graphene_rect_t bounds_in(GtkWidget* widget, GtkWidget* other)
        {
            graphene_rect_t bounds = GRAPHENE_RECT_INIT(-1, -1, -1, -1);
            EXPECT_TRUE(gtk_widget_compute_bounds(widget, other, &bounds));
            return bounds;
        }
        // The nearest ancestor of the widget that paints a fill of its own.
        static GtkWidget* filled_ancestor(GtkWidget* widget)
        {
            for (GtkWidget* up = gtk_widget_get_parent(widget); up; up = gtk_widget_get_parent(up))
                if (zub::gtk::surface_fill_color(up, false))
                    return up;
            return nullptr;
        }

        zub::reactive::ScopeKey page;
    };

    // The assets card's picture stand-in: a 30 × 30 drawing.
    pieces::BoxedPiece square_picture()
    {
        zub::spec::DrawList list;
        list.fill(zub::spec::Geometry::make_rect({ 0, 0, 30, 30 }), zub::spec::Rgba { 0.2, 0.4, 0.8, 1 });
        return pieces::boxed(pieces::image(zub::spec::ImageSource::from_drawing(std::move(list), 30, 30, 1)));
    }

    // Five tiles in a row as the assets card lays them out, the last with a caption far longer
    // than its tile.
    TEST_F(PagePiecesGtk, TintTilesAre58HighWithTheirPictureCentredAndShareTheRow)
    {
        using namespace vitrello::pages::images;
        const char* captions[] = { "images_asset_original", "images_asset_sky", "images_asset_violet",
            "images_asset_amber", "images_assets_subtitle" };
        std::vector<pieces::BoxedPiece> tiles;
        for (size_t i = 0; i < 5; ++i)
            tiles.push_back(asset_tile(square_picture(),
                i == 0 ? plain_tile_background() : veil_tile_background(), LocalizedString(captions[i])));
        NodeId row = build(pieces::boxed(pieces::row_of(std::move(tiles)).spacing(12)));
        settle();
        GtkWidget* row_widget = widget_for(row);
        ASSERT_TRUE(row_widget);
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_width(row_widget) > 0; }));

        std::vector<GtkWidget*> pictures = widgets_of_type(row_widget, GTK_TYPE_PICTURE);
        std::vector<GtkWidget*> labels = widgets_of_type(row_widget, GTK_TYPE_LABEL);
        ASSERT_EQ(pictures.size(), 5u);
        ASSERT_EQ(labels.size(), 5u);
        std::optional<float> width;
        float right_edge = -12;
        for (size_t i = 0; i < 5; ++i) {
            SCOPED_TRACE(captions[i]);
            GtkWidget* tile = filled_ancestor(pictures[i]);
            ASSERT_TRUE(tile);
            graphene_rect_t box = bounds_in(tile, row_widget);
            EXPECT_FLOAT_EQ(box.size.height, 58);
            if (width) {
                EXPECT_NEAR(box.size.width, *width, 1.0) << "an equal share of the row";
            }
            width = box.size.width;
            EXPECT_NEAR(box.origin.x, right_edge + 12, 1.0) << "12 after the tile before";
            right_edge = box.origin.x + box.size.width;

            graphene_rect_t picture = bounds_in(pictures[i], tile);
            EXPECT_FLOAT_EQ(picture.size.width, 30);
            EXPECT_FLOAT_EQ(picture.size.height, 30);
            EXPECT_NEAR(picture.origin.x, (box.size.width - 30) / 2, 0.5) << "centred across";
            EXPECT_FLOAT_EQ(picture.origin.y, 14) << "centred down";

            graphene_rect_t caption = bounds_in(labels[i], row_widget);
            EXPECT_NEAR(caption.origin.y, box.origin.y + 58 + 5, 0.5) << "the caption 5 below its tile";
            EXPECT_FALSE(gtk_label_get_wrap(GTK_LABEL(labels[i])));
            EXPECT_EQ(pango_layout_get_line_count(gtk_label_get_layout(GTK_LABEL(labels[i]))), 1);
            EXPECT_EQ(gtk_widget_get_height(labels[i]), gtk_widget_get_height(labels[0])) << "one line high";

            std::optional<zub::spec::Rgba> light = zub::gtk::surface_fill_color(tile, false);
            std::optional<zub::spec::Rgba> dark = zub::gtk::surface_fill_color(tile, true);
            ASSERT_TRUE(light && dark);
            EXPECT_EQ(*light, (zub::spec::Rgba { 0, 0, 0, 0.045 }));
            EXPECT_EQ(
                *dark, i == 0 ? (zub::spec::Rgba { 1, 1, 1, 0.82 }) : (zub::spec::Rgba { 0, 0, 0, 0.26 }))
                << "in the dark theme the plain tile is light, the tinted ones dark";
        }
        EXPECT_NEAR(right_edge, gtk_widget_get_width(row_widget), 1.0) << "the tiles fill the row";
        EXPECT_GT(gtk_widget_get_width(labels[4]), 0);
        EXPECT_STREQ(
            gtk_label_get_text(GTK_LABEL(labels[0])), zub::localization::localize(captions[0]).c_str());
    }

    // The sheet edits the colour live through its hue track; Cancel puts the colour it started
    // from back, Done keeps the edit, and both close the sheet.
    TEST_F(PagePiecesGtk, TheColourSheetsCancelRestoresAndDoneKeeps)
    {
        struct Case {
            const char* name;
            const char* button;
            Color after;
        };
        const Case cases[] = {
            { "cancel", "color_picker_cancel", Color { 1, 0, 0, 1 } },
            { "done", "color_picker_done", Color { 0, 1, 1, 1 } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Signal<Color> tint = zub::reactive::with_scope(page, [] {
                return Signal<Color>::create(Color { 1, 0, 0, 1 });
            });
            auto open = zub::reactive::with_scope(
                page, [] { return Signal<std::optional<std::string>>::create(std::string("tint")); });
            NodeId sheet = build(pieces::color_picker_sheet(tint, false, "", {}, open));
            settle();
            std::optional<NodeId> hue = find_id(sheet, "color_picker_hue");
            std::optional<NodeId> button = find_id(sheet, c.button);
            ASSERT_TRUE(hue && button);
            GtkWidget* hue_widget = widget_for(*hue);
            ASSERT_TRUE(hue_widget);
            ASSERT_TRUE(run_until([&] { return gtk_widget_get_width(hue_widget) > 0; }));
            // The track's tap recogniser is the first click gesture on its widget.
            std::vector<GtkEventController*> clicks = controllers_on(hue_widget, GTK_TYPE_GESTURE_CLICK);
            ASSERT_FALSE(clicks.empty());
            const double half = gtk_widget_get_width(hue_widget) / 2.0;
            g_signal_emit_by_name(clicks.front(), "pressed", 1, half, 5.0);
            g_signal_emit_by_name(clicks.front(), "released", 1, half, 5.0);
            ASSERT_TRUE(run_until([&] {
                zub::reactive::drain_effects();
                return tint.get_untracked() == Color { 0, 1, 1, 1 };
            })) << "half-way along the hue track is cyan, written at once";

            GtkWidget* button_widget = widget_for(*button);
            ASSERT_TRUE(GTK_IS_BUTTON(button_widget));
            g_signal_emit_by_name(button_widget, "clicked");
            settle();
            EXPECT_EQ(tint.get_untracked(), c.after);
            EXPECT_EQ(open.get_untracked(), std::nullopt) << "the sheet closes";
            zub::core::with_tree_call(&zub::core::NativeTree::remove_node, sheet);
            settle();
        }
    }

}
}
