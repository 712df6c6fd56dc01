#include "app_page_fixture.hpp"

#include <adwaita.h>

#include <string>
#include <vector>

#include <vitrello/app_config.hpp>
#include <vitrello/pages/readouts.hpp>
#include <vitrello/pages/sections.hpp>
#include <zub/core/motion/frame_clock.hpp>
#include <zub/gtk/toolkit/gtk_toolkit.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/localization/localizer.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/context.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/pieces/toast.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/testing/main_loop.hpp>

namespace vitrello::test {
namespace {

    using namespace zub::gtk::test;
    namespace pieces = zub::pieces;
    using zub::localization::LocalizedString;
    using zub::reactive::Scope;
    using zub::reactive::Signal;

    class PageSectionsGtk : public AppPageGtk {
    protected:
        GtkWidget* label_with(GtkWidget* under, const std::string& text)
        {
            for (GtkWidget* label : widgets_of_type(under, GTK_TYPE_LABEL))
                if (text == gtk_label_get_text(GTK_LABEL(label)))
                    return label;
            return nullptr;
        }
        // Pango's weight of the label's text, from its attributes (400 without one).
        int weight_of(GtkWidget* label)
        {
            PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(label));
            PangoContext* context = pango_layout_get_context(layout);
            PangoFontDescription* base = pango_context_get_font_description(context);
            int weight = base ? int(pango_font_description_get_weight(base)) : 400;
            if (PangoAttrList* attrs = pango_layout_get_attributes(layout)) {
                PangoAttrIterator* it = pango_attr_list_get_iterator(attrs);
                if (auto* w = reinterpret_cast<PangoAttrInt*>(pango_attr_iterator_get(it, PANGO_ATTR_WEIGHT)))
                    weight = w->value;
                pango_attr_iterator_destroy(it);
            }
            return weight;
        }

        struct Point {
            double x { 0 }, y { 0 };
        };
        // The widget's origin in the other widget's coordinates.
        Point point_in(GtkWidget* widget, GtkWidget* other)
        {
            Point p;
            EXPECT_TRUE(gtk_widget_translate_coordinates(widget, other, 0, 0, &p.x, &p.y));
            return p;
        }
    };

    // Two titled sections and an untitled card on a page: each a widget in the card look as wide
    // as the page, the titles bold in the Headline style and following a locale switch in place.
    TEST_F(PageSectionsGtk, SectionsShowAsCardsWithHeadlineTitlesThatFollowTheLocale)
    {
        using vitrello::pages::CardSection;
        using vitrello::pages::ViewSection;
        zub::reactive::with_scope(page, [&] {
            column = pieces::build_piece(
                pieces::boxed(pieces::column(
                    ViewSection::build(LocalizedString("ctl_buttons"),
                        pieces::child_tuple(pieces::Label("first row"), pieces::Button("Press"))),
                    ViewSection::build(
                        LocalizedString("ctl_switches"), pieces::child_tuple(pieces::Label("second row"))),
                    CardSection::build(pieces::child_tuple(pieces::Label("untitled body"))))
                                  .spacing(16.0)),
                root());
        });
        settle();
        GtkWidget* page_widget = widget_for(column);
        std::vector<GtkWidget*> cards;
        for (GtkWidget* w : widgets_of_type(page_widget, GTK_TYPE_WIDGET))
            if (gtk_widget_has_css_class(w, "card"))
                cards.push_back(w);
        ASSERT_EQ(cards.size(), 3u) << "one card per section";
        EXPECT_TRUE(run_until([&] { return gtk_widget_get_width(cards[2]) > 100; }));
        for (GtkWidget* card : cards)
            EXPECT_EQ(gtk_widget_get_width(card), gtk_widget_get_width(cards[0])) << "every section as wide";
        EXPECT_GE(gtk_widget_get_width(cards[0]), 390) << "a section stretches across the page";

        GtkWidget* title = label_with(cards[0], "Buttons");
        ASSERT_NE(title, nullptr);
        EXPECT_GE(weight_of(title), 600) << "the Headline style is bold";
        EXPECT_LT(weight_of(label_with(cards[0], "first row")), 600);
        EXPECT_EQ(label_texts(cards[2]), (std::vector<std::string> { "untitled body" })) << "no title";

        // The title sits above the body, both at the card's leading edge inside its padding.
        Point title_at = point_in(title, cards[0]);
        Point row_at = point_in(label_with(cards[0], "first row"), cards[0]);
        EXPECT_NEAR(title_at.x, 12, 1);
        EXPECT_NEAR(title_at.y, 12, 1);
        EXPECT_NEAR(row_at.x, 12, 1);
        EXPECT_GT(row_at.y, title_at.y + 12);

        std::vector<GtkWidget*> labels_before = widgets_of_type(page_widget, GTK_TYPE_LABEL);
        zub::localization::set_locale("fr");
        settle();
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(title)), "Boutons") << "the same label, retitled";
        EXPECT_NE(label_with(cards[1], "Interrupteurs"), nullptr);
        EXPECT_EQ(widgets_of_type(page_widget, GTK_TYPE_LABEL), labels_before) << "no widget rebuilt";
    }

    TEST_F(PageSectionsGtk, AStatReadoutShowsItsCaptionAboveItsValueInTheTone)
    {
        zub::reactive::with_scope(page, [&] {
            column = pieces::build_piece(
                pieces::boxed(pieces::row(vitrello::pages::stat_readout(LocalizedString("about_stat_pages"),
                                              "52", vitrello::pages::Tone::Coral),
                    vitrello::pages::stat_readout(LocalizedString("about_stat_groups"), "8", std::nullopt))),
                root());
        });
        settle();
        run_until([&] { return gtk_widget_get_width(widget_for(column)) > 0; });
        GtkWidget* caption = label_with(widget_for(column), "Pages");
        GtkWidget* value = label_with(widget_for(column), "52");
        ASSERT_NE(caption, nullptr);
        ASSERT_NE(value, nullptr);
        Point caption_at = point_in(caption, widget_for(column));
        Point value_at = point_in(value, widget_for(column));
        EXPECT_LT(caption_at.y, value_at.y) << "the caption above the value";
        EXPECT_EQ(caption_at.x, value_at.x) << "both at the leading edge";

        // The value's colour is the coral tone: its foreground attribute.
        PangoAttrList* attrs = pango_layout_get_attributes(gtk_label_get_layout(GTK_LABEL(value)));
        ASSERT_NE(attrs, nullptr);
        PangoAttrIterator* it = pango_attr_list_get_iterator(attrs);
        auto* colour = reinterpret_cast<PangoAttrColor*>(pango_attr_iterator_get(it, PANGO_ATTR_FOREGROUND));
        ASSERT_NE(colour, nullptr);
        EXPECT_EQ(colour->color.red >> 8, 232);
        EXPECT_EQ(colour->color.green >> 8, 106);
        EXPECT_EQ(colour->color.blue >> 8, 60);
        pango_attr_iterator_destroy(it);
    }

    // A window of its own whose content sits in a toast overlay, as the application's window.
    TEST(ToastsGtk, AToastShowsItsTextInTheWindowsOverlayAndAnEmptyOneShowsNothing)
    {
        ASSERT_TRUE(gtk_init_check());
        adw_init();
        zub::localization::install_localization("en", app_catalog());
        zub::localization::set_locale("en");
        GtkWidget* window = gtk_window_new();
        GtkWidget* overlay = adw_toast_overlay_new();
        GtkWidget* content = zub::gtk::new_fixed_container();
        adw_toast_overlay_set_child(ADW_TOAST_OVERLAY(overlay), content);
        gtk_window_set_child(GTK_WINDOW(window), overlay);
        zub::core::install_tree(zub::gtk::make_gtk_tree(content, 300, 200));
        gtk_window_present(GTK_WINDOW(window));
        run_pending();
        auto toast_labels = [&] {
            std::vector<std::string> out;
            for (GtkWidget* label : widgets_of_type(overlay, GTK_TYPE_LABEL))
                out.emplace_back(gtk_label_get_text(GTK_LABEL(label)));
            return out;
        };
        std::vector<std::string> before = toast_labels();
        zub::pieces::show_toast("");
        run_pending();
        EXPECT_EQ(toast_labels(), before) << "an empty text shows nothing";
        zub::localization::set_locale("fr");
        zub::pieces::show_toast(LocalizedString("feedback_toast_short"));
        EXPECT_TRUE(run_until([&] {
            std::vector<std::string> now = toast_labels();
            return std::find(now.begin(), now.end(), "Enregistré") != now.end();
        })) << "the toast shows the text in the locale of the call";
        zub::localization::set_locale("en");
        zub::core::install_tree(nullptr);
        gtk_window_destroy(GTK_WINDOW(window));
        run_pending();
    }

    // A popover open while its anchor is built is shown once the window drew its next frame; one
    // whose scope ended before that frame never is.
    TEST_F(PageSectionsGtk, APopoverOpenAtBuildIsReadyOnTheNextFrameAndNotAfterItsScopeEnded)
    {
        zub::core::install_frame_host(zub::core::tree_frame_host());
        Signal<bool> open = Signal<bool>::create_in(true, page);
        std::optional<Signal<bool>> ready;
        NodeId anchor;
        zub::reactive::with_scope(page, [&] {
            column = pieces::build_piece(
                pieces::boxed(
                    pieces::column(pieces::Decorated(pieces::Label("anchor")).hook([&](NodeId node) {
                        anchor = node;
                        ready = pieces::attach_popover(
                            node, open, [] { return pieces::boxed(pieces::Label("inside the popover")); });
                    }))),
                root());
        });
        ASSERT_TRUE(ready.has_value());
        EXPECT_FALSE(ready->get_untracked()) << "not before the window's next frame";
        zub::reactive::drain_effects();
        EXPECT_TRUE(widgets_of_type(widget_for(column), GTK_TYPE_POPOVER).empty()) << "not shown yet";
        gtk_widget_queue_draw(window);
        EXPECT_TRUE(run_until([&] { return ready->get_untracked(); }));
        EXPECT_TRUE(run_until([&] {
            zub::reactive::drain_effects();
            for (GtkWidget* p : widgets_of_type(widget_for(column), GTK_TYPE_POPOVER))
                if (gtk_widget_get_visible(p) && label_with(p, "inside the popover"))
                    return true;
            return false;
        })) << "shown on the frame after its anchor was built";

        // A closed popover has no ready flag.
        zub::reactive::ScopeKey second = Scope::new_child();
        Signal<bool> closed = Signal<bool>::create_in(false, second);
        zub::reactive::with_scope(second, [&] {
            EXPECT_FALSE(pieces::attach_popover(anchor, closed, [] {
                return pieces::boxed(pieces::Label("x"));
            }).has_value());
        });
        Scope::dispose(second);

        // Open at attach, its scope gone before the frame: the frame callback goes with the scope.
        zub::reactive::ScopeKey third = Scope::new_child();
        Signal<bool> early = Signal<bool>::create_in(true, third);
        std::optional<Signal<bool>> never;
        zub::reactive::with_scope(third, [&] {
            never
                = pieces::attach_popover(anchor, early, [] { return pieces::boxed(pieces::Label("never")); });
        });
        ASSERT_TRUE(never.has_value());
        Scope::dispose(third);
        gtk_widget_queue_draw(window);
        run_until([] { return false; }, std::chrono::milliseconds(150));
        EXPECT_FALSE(never->try_get_untracked().has_value()) << "gone with its scope, never set";
        EXPECT_FALSE(zub::core::frame_request_outstanding(*zub::core::current_root()))
            << "no callback left asking for frames";
        zub::core::install_frame_host(nullptr);
    }

}
}
