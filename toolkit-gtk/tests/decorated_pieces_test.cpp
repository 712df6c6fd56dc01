// Decorated pieces on GTK: element ids name the inner piece's widget (the wrapper form names the
// widget of the node the piece answers), and surfaces show the theme's card or background look.

#include <string>

#include "gtk_tree_fixture.hpp"

#include <zub/core/automation/element_ids.hpp>
#include <zub/gtk/drawing/widget_surface.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/modifiers.hpp>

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

}
}
