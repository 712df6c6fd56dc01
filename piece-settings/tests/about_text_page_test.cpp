#include "panel_fixture.hpp"

#include <zub/gtk/drawing/label_style.hpp>
#include <zub/gtk/toolkit/toolkit_state.hpp>
#include <zub/piece_settings/about_text_page.hpp>

namespace zub::piece_settings {
namespace {

    using namespace zub::piece_settings::test;
    using zub::core::NodeId;

    using AboutTextPages = PanelFixture;

    GtkWidget* only_label_under(GtkWidget* widget)
    {
        std::vector<GtkWidget*> labels = descendants_of_type(widget, GTK_TYPE_LABEL);
        return labels.size() == 1 ? labels[0] : nullptr;
    }

    TEST_F(AboutTextPages, EachShowsItsTextPaddedInAVerticalScroller)
    {
        struct Case {
            const char* name;
            AboutTextKind kind;
            bool monospace;
        };
        const char* text = "Zub uses GTK, libadwaita and ICU.\nThanks to everyone who helped.";
        for (const Case& c : { Case { "acknowledgements", AboutTextKind::Acknowledgements, false },
                 Case { "licenses", AboutTextKind::Licenses, true } }) {
            SCOPED_TRACE(c.name);
            NodeId top = zub::pieces::build_piece(about_text_page(text, c.kind), *zub::core::current_root());
            // The scroller reports its viewport once GTK has allocated it (after the window's
            // next frame); the layout pass after that places the content in it.
            gint64 give_up = g_get_monotonic_time() + 3 * G_USEC_PER_SEC;
            while (gtk_widget_get_width(widget_for(top)) == 0 && g_get_monotonic_time() < give_up) {
                zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
                g_main_context_iteration(nullptr, FALSE);
                g_usleep(1000);
            }
            zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
            run_pending();
            EXPECT_EQ(zub::core::with_tree_call(&zub::core::NativeTree::kind, top),
                std::optional<std::string_view>("zub.scroll"));
            GtkWidget* scrolled = widget_for(top);
            ASSERT_TRUE(GTK_IS_SCROLLED_WINDOW(scrolled));
            GtkPolicyType horizontal, vertical;
            gtk_scrolled_window_get_policy(GTK_SCROLLED_WINDOW(scrolled), &horizontal, &vertical);
            EXPECT_EQ(horizontal, GTK_POLICY_NEVER) << "never sideways";
            EXPECT_EQ(vertical, GTK_POLICY_AUTOMATIC) << "the bar shows while the text overflows";

            GtkWidget* shown = only_label_under(scrolled);
            ASSERT_TRUE(shown);
            EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(shown)), text);
            std::optional<zub::gtk::LabelStyle> style
                = zub::gtk::toolkit_state().label_styles.get(zub::gtk::widget_key(shown));
            ASSERT_TRUE(style);
            EXPECT_EQ(style->monospace, c.monospace);
            EXPECT_FALSE(style->italic) << "no other option differs from a new label";

            // 16 points between the scrolled content's edges and the label on every side.
            GtkWidget* content = gtk_widget_get_parent(shown);
            ASSERT_TRUE(GTK_IS_FIXED(content));
            double x = -1, y = -1;
            gtk_fixed_get_child_position(GTK_FIXED(content), shown, &x, &y);
            EXPECT_EQ(x, 16.0);
            EXPECT_EQ(y, 16.0);
            // The text wraps inside the padding: it never reaches the right-hand 16 points.
            int label_width = 0, label_height = 0;
            gtk_widget_get_size_request(shown, &label_width, &label_height);
            EXPECT_GT(label_width, 0);
            EXPECT_LE(label_width, gtk_widget_get_width(scrolled) - 32);
            zub::core::with_tree_remove_and_relayout(top);
            run_pending();
        }
    }

    TEST_F(AboutTextPages, TheBuilderKeepsItsTextForEveryBuildUntilItIsConsumed)
    {
        AboutTextPage builder("Thanks to the GNOME project", AboutTextKind::Acknowledgements);
        NodeId root = *zub::core::current_root();
        NodeId first = zub::pieces::build_piece(builder.build(), root);
        NodeId second = zub::pieces::build_piece(builder.build(), root);
        EXPECT_NE(first, second) << "two independent pieces";
        EXPECT_EQ(builder.text(), "Thanks to the GNOME project");
        NodeId last = zub::pieces::build_piece(std::move(builder).build(), root);
        zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
        run_pending();
        std::vector<GtkWidget*> labels;
        for (NodeId top : { first, second, last }) {
            GtkWidget* shown = only_label_under(widget_for(top));
            ASSERT_TRUE(shown);
            EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(shown)), "Thanks to the GNOME project");
            labels.push_back(shown);
        }
        EXPECT_NE(labels[0], labels[1]);
        EXPECT_NE(labels[1], labels[2]);

        // Removing one build leaves the others standing.
        zub::core::with_tree_remove_and_relayout(first);
        run_pending();
        EXPECT_FALSE(zub::core::with_tree_call(&zub::core::NativeTree::contains_node, first));
        EXPECT_TRUE(zub::core::with_tree_call(&zub::core::NativeTree::contains_node, second));
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(only_label_under(widget_for(second)))),
            "Thanks to the GNOME project");
    }

}
}
