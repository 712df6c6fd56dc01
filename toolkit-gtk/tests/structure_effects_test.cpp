// The structure effects on real widgets: repeated content keeps the widgets of surviving items and
// shows them in the items' order, a switch replaces its widgets, a scroll request moves the
// scrolled window once the main loop turns, and a popover hook opens and closes a GtkPopover.

#include "gtk_tree_fixture.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <zub/pieces/conditional.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/for_each.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/pieces/scroll.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/scope.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::reactive::Scope;
    using zub::reactive::Signal;

    class StructureEffectsOnGtk : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            scope = Scope::new_child();
        }
        void TearDown() override
        {
            if (Scope::is_alive(scope))
                Scope::dispose(scope);
            GtkTreeFixture::TearDown();
        }
        NodeId build(pieces::BoxedPiece piece)
        {
            NodeId built = pieces::build_in_scope(scope, std::move(piece), root());
            settle();
            return built;
        }
        void settle()
        {
            zub::reactive::drain_effects();
            zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
            run_pending();
        }
        // Waits for GTK to show the labels in this order, top to bottom.
        bool shows(const std::vector<std::string>& order)
        {
            settle();
            return run_until([&] { return labels_top_down() == order; });
        }
        // The texts of the labels under the content, top to bottom as GTK places them.
        std::vector<std::string> labels_top_down()
        {
            std::vector<std::pair<double, std::string>> placed;
            for (GtkWidget* label : widgets_of_type(content, GTK_TYPE_LABEL)) {
                if (!gtk_widget_get_visible(label))
                    continue;
                graphene_point_t zero = GRAPHENE_POINT_INIT(0, 0);
                graphene_point_t at;
                if (!gtk_widget_compute_point(label, content, &zero, &at))
                    continue;
                placed.emplace_back(at.y, gtk_label_get_text(GTK_LABEL(label)));
            }
            std::stable_sort(
                placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            std::vector<std::string> out;
            for (size_t i = 0; i < placed.size(); ++i) {
                if (i > 0 && placed[i].first < placed[i - 1].first + 1)
                    out.push_back("(on top of the one before)");
                out.push_back(placed[i].second);
            }
            return out;
        }
        double y_of(GtkWidget* widget)
        {
            graphene_point_t zero = GRAPHENE_POINT_INIT(0, 0);
            graphene_point_t at = GRAPHENE_POINT_INIT(-1, -1);
            if (!widget || !gtk_widget_compute_point(widget, content, &zero, &at))
                return -1;
            return at.y;
        }
        GtkWidget* label_with(std::string_view text)
        {
            for (GtkWidget* label : widgets_of_type(content, GTK_TYPE_LABEL))
                if (gtk_label_get_text(GTK_LABEL(label)) == text)
                    return label;
            return nullptr;
        }

        zub::reactive::ScopeKey scope;
    };

    TEST_F(StructureEffectsOnGtk, RepeatedContentKeepsTheWidgetsOfSurvivingItemsInTheItemsOrder)
    {
        auto items = Signal<std::vector<std::string>>::create({ "alpha", "beta", "gamma" });
        build(pieces::boxed(pieces::column(pieces::ForEach<std::string, std::string>(
            [items] { return items.get(); }, [](const std::string& item) { return item; },
            [](Signal<std::string> item, Signal<std::string>) {
                return pieces::boxed(pieces::label(item.get_untracked()));
            }))));
        ASSERT_TRUE(shows({ "alpha", "beta", "gamma" }));
        GtkWidget* gamma = label_with("gamma");
        GtkWidget* alpha = label_with("alpha");
        GtkWidget* beta = label_with("beta");
        g_object_add_weak_pointer(G_OBJECT(beta), reinterpret_cast<gpointer*>(&beta));

        items.set({ "gamma", "delta", "alpha" });
        EXPECT_TRUE(shows({ "gamma", "delta", "alpha" })) << "GTK shows the new order";
        EXPECT_EQ(label_with("gamma"), gamma) << "the same widget, moved";
        EXPECT_EQ(label_with("alpha"), alpha);
        EXPECT_EQ(beta, nullptr) << "the removed item's widget is gone";
    }

    TEST_F(StructureEffectsOnGtk, ASwitchReplacesItsWidgetsWhenItsKeyChanges)
    {
        auto tab = Signal<std::optional<uint8_t>>::create(uint8_t(0));
        build(pieces::boxed(pieces::column(pieces::label("above"),
            pieces::Switch([tab] { return tab.get(); },
                [](const std::optional<uint8_t>& key) {
                    return pieces::boxed(pieces::label("tab " + std::to_string(*key)));
                }),
            pieces::label("below"))));
        EXPECT_TRUE(shows({ "above", "tab 0", "below" }));
        GtkWidget* first = label_with("tab 0");
        g_object_add_weak_pointer(G_OBJECT(first), reinterpret_cast<gpointer*>(&first));
        tab.set(uint8_t(0));
        settle();
        EXPECT_NE(first, nullptr) << "the same key keeps the widget";
        tab.set(uint8_t(2));
        EXPECT_TRUE(shows({ "above", "tab 2", "below" }));
        EXPECT_EQ(first, nullptr);
        double content_top = y_of(label_with("tab 2"));
        tab.set(std::nullopt);
        EXPECT_TRUE(shows({ "above", "below" }));
        EXPECT_TRUE(run_until([&] { return y_of(label_with("below")) == content_top; }))
            << "the empty holder takes no room: the label below moves up";
    }

    TEST_F(StructureEffectsOnGtk, AScrollRequestMovesTheScrolledWindowAfterTheTurnAndIsConsumed)
    {
        using zub::core::ScrollTarget;
        auto request = Signal<std::optional<ScrollTarget>>::create(std::nullopt);
        std::vector<pieces::BoxedPiece> rows;
        for (int i = 0; i < 60; ++i)
            rows.push_back(pieces::boxed(pieces::label("row " + std::to_string(i))));
        build(pieces::boxed(
            pieces::scroll(pieces::column_of(std::move(rows)))
                .scroll_request(pieces::Binding<std::optional<ScrollTarget>>::from_signal(request))));
        std::vector<GtkWidget*> windows = widgets_of_type(content, GTK_TYPE_SCROLLED_WINDOW);
        ASSERT_EQ(windows.size(), 1u);
        GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(windows[0]));
        ASSERT_TRUE(run_until([&] {
            return gtk_adjustment_get_upper(vertical) > gtk_adjustment_get_page_size(vertical) + 100;
        })) << "the rows are longer than the view";
        EXPECT_EQ(gtk_adjustment_get_value(vertical), 0.0);

        request.set(ScrollTarget { ScrollTarget::Bottom {} });
        zub::reactive::drain_effects();
        EXPECT_EQ(gtk_adjustment_get_value(vertical), 0.0) << "nothing moves inside the drain";
        EXPECT_FALSE(request.get_untracked()) << "the request is consumed at once";
        auto at_bottom = [&] {
            return gtk_adjustment_get_value(vertical)
                >= gtk_adjustment_get_upper(vertical) - gtk_adjustment_get_page_size(vertical) - 1;
        };
        EXPECT_TRUE(run_until(at_bottom));

        request.set(ScrollTarget { ScrollTarget::Top {} });
        settle();
        EXPECT_TRUE(run_until([&] { return gtk_adjustment_get_value(vertical) <= 1; }));
        request.set(ScrollTarget { ScrollTarget::Bottom {} });
        settle();
        EXPECT_TRUE(run_until(at_bottom)) << "an earlier target asked for again scrolls again";
    }

    TEST_F(StructureEffectsOnGtk, APopoverOpensWithItsFlagAndANativeCloseWritesFalseAndEndsItsContent)
    {
        auto open = Signal<bool>::create(false);
        int built = 0;
        int disposed = 0;
        NodeId anchor = build(pieces::boxed(pieces::Decorated(pieces::label("anchor")).popover(open, [&] {
            ++built;
            Scope::on_cleanup(zub::reactive::current_scope(), [&] { ++disposed; });
            return pieces::boxed(pieces::label("inside"));
        })));
        auto popovers = [&] { return widgets_of_type(window, GTK_TYPE_POPOVER); };
        EXPECT_TRUE(popovers().empty());

        open.set(true);
        zub::reactive::drain_effects();
        open.set(true);
        zub::reactive::drain_effects();
        EXPECT_EQ(built, 1) << "true twice presents once";
        std::vector<GtkWidget*> shown = popovers();
        ASSERT_EQ(shown.size(), 1u);
        GtkWidget* popover = GTK_WIDGET(g_object_ref(shown[0]));
        EXPECT_EQ(gtk_widget_get_parent(popover), widget_for(anchor));
        EXPECT_EQ(widgets_of_type(popover, GTK_TYPE_LABEL).size(), 1u) << "the content is in the popover";

        gtk_popover_popdown(GTK_POPOVER(popover));
        EXPECT_TRUE(run_until([&] {
            settle();
            return !open.get_untracked();
        })) << "the native close reaches the flag";
        EXPECT_EQ(disposed, built) << "and ends the content's scope";
        EXPECT_FALSE(gtk_widget_get_parent(popover)) << "the popover left its anchor";
        g_object_unref(popover);

        open.set(true);
        zub::reactive::drain_effects();
        EXPECT_EQ(popovers().size(), 1u) << "the flag opens it again";
        EXPECT_EQ(built, 2);
        open.set(false);
        settle();
        EXPECT_EQ(disposed, 2);
        EXPECT_TRUE(popovers().empty());
    }
}
}
