#include <adwaita.h>

#include <cmath>
#include <limits>

#include "event_log.hpp"
#include "gtk_tree_fixture.hpp"

#include <zub/core/tree/accessors.hpp>
#include <zub/gtk/containers/cell.hpp>
#include <zub/gtk/containers/nav_host.hpp>
#include <zub/spec/host_props.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::core::EventKind;
    using zub::core::NativeEvent;
    using zub::spec::NavHostChange;

    class NavHostTest : public GtkTreeFixture {
    protected:
        NodeId host(uint8_t style, std::optional<double> middle_width = std::nullopt, bool show_middle = true)
        {
            return append(root(), "zub.nav", zub::spec::NavProps { middle_width, show_middle, style });
        }
        NodeId page(NodeId parent, std::string title, uint8_t pane = 2)
        {
            return append(parent, "zub.nav_page", zub::spec::NavPageProps { std::move(title), pane });
        }
        std::shared_ptr<NavHost> record(NodeId node) { return nav_host(widget_for(node)); }
        void change(NodeId node, NavHostChange change)
        {
            zub::core::with_tree_update_node(node, std::move(change));
        }
    };

    TEST(NavHostRules, StackPageNamesAndTheDetailWidthWithoutAnAllocation)
    {
        struct NameCase {
            const char* name;
            std::optional<uint64_t> index;
        };
        for (NameCase c : { NameCase { "p1", 0 }, NameCase { "p3", 2 }, NameCase { "p+3", 2 },
                 NameCase { "p007", 6 }, NameCase { "p0", std::nullopt }, NameCase { "p", std::nullopt },
                 NameCase { "p+", std::nullopt }, NameCase { "px", std::nullopt },
                 NameCase { "p1x", std::nullopt }, NameCase { "p-1", std::nullopt },
                 NameCase { "q1", std::nullopt }, NameCase { "p18446744073709551616", std::nullopt },
                 NameCase { "p18446744073709551615", std::numeric_limits<uint64_t>::max() - 1 } }) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(stack_page_index(c.name), c.index);
        }
        EXPECT_EQ(stack_page_index(nullptr), std::nullopt);

        struct WidthCase {
            const char* name;
            int host;
            bool hidden, folded, middle;
            int outer, inner;
            int width;
        };
        for (WidthCase c : {
                 WidthCase { "sidebar hidden, middle shown", 1000, true, false, true, 240, 300, 699 },
                 WidthCase { "sidebar and middle", 1000, false, false, true, 240, 300, 458 },
                 WidthCase { "sidebar only", 1000, false, false, false, 240, 300, 759 },
                 WidthCase { "folded sidebar counts as hidden", 1000, false, true, false, 240, 300, 1000 },
                 WidthCase { "never below zero", 100, false, false, true, 240, 300, 0 },
             }) {
            SCOPED_TRACE(c.name);
            NavSplitState state;
            state.sidebar_hidden = c.hidden;
            state.sidebar_folded = c.folded;
            state.middle_shown = c.middle;
            state.outer_position = c.outer;
            state.inner_position = c.inner;
            EXPECT_EQ(nav_detail_width(c.host, state), c.width);
        }
    }

    TEST_F(NavHostTest, AThreePaneHostSizesItsMiddlePaneFromTheRecord)
    {
        struct Case {
            const char* name;
            std::optional<double> width;
            bool show;
            int request;
            bool visible;
            int inner_position;
        };
        for (Case c : {
                 Case { "wide middle pane is capped", 300.0, true, 220, true, 300 },
                 Case { "narrow middle pane", 150.7, true, 150, true, 150 },
                 Case { "no width: hidden", std::nullopt, true, 220, false, 300 },
                 Case { "asked not to show", 300.0, false, 220, false, 300 },
                 Case { "NaN width", std::nan(""), true, 0, true, 0 },
             }) {
            SCOPED_TRACE(c.name);
            NodeId node = host(0, c.width, c.show);
            std::shared_ptr<NavHost> nav = record(node);
            ASSERT_TRUE(nav);
            ASSERT_EQ(nav->variant, NavHost::Variant::Split);
            const NavSplitState& split = *nav->split;
            int width = 0;
            gtk_widget_get_size_request(split.cells[1].get(), &width, nullptr);
            EXPECT_EQ(width, c.request);
            EXPECT_EQ(bool(gtk_widget_get_visible(split.cells[1].get())), c.visible);
            EXPECT_EQ(split.middle_shown, c.visible);
            EXPECT_EQ(gtk_paned_get_position(GTK_PANED(split.inner_paned.get())), c.inner_position);
            EXPECT_EQ(gtk_paned_get_position(GTK_PANED(split.outer_paned.get())), 240);
            EXPECT_TRUE(gtk_widget_has_css_class(split.cells[0].get(), "sidebar-pane"));
        }

        // A foreign record builds three panes with the defaults.
        NodeId foreign = append(root(), "zub.nav", zub::spec::LabelProps { "x" });
        ASSERT_TRUE(record(foreign));
        EXPECT_EQ(record(foreign)->variant, NavHost::Variant::Split);
        EXPECT_FALSE(gtk_widget_get_visible(record(foreign)->split->cells[1].get()));
    }

    TEST_F(NavHostTest, ThreePanePagesGoToTheirPanesAndLearnTheirSizes)
    {
        auto sink = record_events();
        NodeId node = host(0, 200.0);
        NodeId sidebar = page(node, "Sidebar", 0);
        NodeId middle = page(node, "Middle", 1);
        NodeId detail = page(node, "Detail", 2);
        NodeId unknown = page(node, "Odd", 7);
        const NavSplitState& split = *record(node)->split;
        EXPECT_EQ(gtk_widget_get_parent(widget_for(sidebar)), split.cells[0].get());
        EXPECT_EQ(gtk_widget_get_parent(widget_for(middle)), split.cells[1].get());
        EXPECT_EQ(gtk_widget_get_parent(widget_for(detail)), split.cells[2].get());
        EXPECT_EQ(gtk_widget_get_parent(widget_for(unknown)), split.cells[2].get())
            << "an unknown pane is the detail";
        EXPECT_EQ(nav_host_children_in_slot(widget_for(node), 2),
            (std::vector<uint64_t> { detail.key(), unknown.key() }));
        EXPECT_EQ(nav_host_children_in_slot(widget_for(node), 0), (std::vector<uint64_t> { sidebar.key() }));

        gtk_widget_set_size_request(widget_for(node), 1000, 500);
        ASSERT_TRUE(run_until([&] {
            for (const auto& [key, event] : sink->of_kind(EventKind::Resized))
                if (key == detail.key())
                    return true;
            return false;
        }));
        run_pending();
        // Every page's last report is its pane's allocated width at the host's height.
        for (auto [node_key, pane] : { std::pair { sidebar.key(), 0 }, std::pair { middle.key(), 1 },
                 std::pair { detail.key(), 2 }, std::pair { unknown.key(), 2 } }) {
            SCOPED_TRACE(pane);
            std::optional<zub::core::payload::Point> last;
            for (const auto& [key, event] : sink->of_kind(EventKind::Resized))
                if (key == node_key)
                    last = *event.as<zub::core::payload::Point>();
            ASSERT_TRUE(last);
            EXPECT_EQ(last->x, gtk_widget_get_width(split.cells[pane].get()));
            EXPECT_GT(last->x, 0);
            EXPECT_EQ(last->y, 500);
        }

        // Detaching takes the page out of its pane.
        GtkWidget* detail_widget = widget_for(detail);
        g_object_ref(detail_widget);
        zub::core::with_tree_call(&zub::core::NativeTree::remove_node, detail);
        EXPECT_EQ(gtk_widget_get_parent(detail_widget), nullptr);
        EXPECT_EQ(nav_host_children_in_slot(widget_for(node), 2), (std::vector<uint64_t> { unknown.key() }));
        g_object_unref(detail_widget);
    }

    TEST_F(NavHostTest, TogglingTheSidebarHidesItAndBringsItBackAtItsWidth)
    {
        NodeId node = host(0);
        page(node, "Sidebar", 0);
        std::shared_ptr<NavSplitState> split = record(node)->split;
        gtk_widget_set_size_request(widget_for(node), 900, 400);
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_width(split->cells[0].get()) > 0; }));
        split->sidebar_folded = true; // as a narrow window would have left it

        ASSERT_TRUE(zub::core::with_tree_call(&zub::core::NativeTree::toggle_sidebar, node));
        EXPECT_TRUE(split->sidebar_hidden);
        EXPECT_FALSE(split->sidebar_folded);
        EXPECT_FALSE(gtk_widget_get_visible(split->cells[0].get()));

        ASSERT_TRUE(zub::core::with_tree_call(&zub::core::NativeTree::toggle_sidebar, node));
        EXPECT_FALSE(split->sidebar_hidden);
        EXPECT_FALSE(split->sidebar_folded);
        EXPECT_TRUE(gtk_widget_get_visible(split->cells[0].get()));
        EXPECT_EQ(gtk_paned_get_position(GTK_PANED(split->outer_paned.get())), split->outer_position);

        EXPECT_FALSE(zub::core::with_tree_call(&zub::core::NativeTree::toggle_sidebar, host(1)))
            << "only a three-pane host has a sidebar";
    }

    TEST_F(NavHostTest, AThreePaneHostFoldsItsSidebarWhenTooNarrowAndUnfoldsWithRoom)
    {
        NodeId node = host(0);
        std::shared_ptr<NavSplitState> split = record(node)->split;
        gtk_widget_set_size_request(widget_for(node), 900, 300);
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_width(widget_for(node)) == 900; }));
        EXPECT_FALSE(split->sidebar_folded);
        // The window content allocates the host at its size request: shrink it below the least
        // the sidebar and detail can have (160 + 200 + the divider).
        gtk_widget_set_size_request(widget_for(node), 300, 300);
        ASSERT_TRUE(run_until([&] { return !gtk_widget_get_visible(split->cells[0].get()); }));
        EXPECT_TRUE(split->sidebar_folded);
        gtk_widget_set_size_request(widget_for(node), 900, 300);
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_visible(split->cells[0].get()); }));
        EXPECT_FALSE(split->sidebar_folded);
    }

    TEST_F(NavHostTest, TheMiddlePaneChangeShowsItAtItsStoredWidth)
    {
        NodeId node = host(0, 180.0);
        std::shared_ptr<NavSplitState> split = record(node)->split;
        change(node, NavHostChange { NavHostChange::Tag::MiddlePane, false });
        EXPECT_FALSE(split->middle_shown);
        EXPECT_FALSE(gtk_widget_get_visible(split->cells[1].get()));
        gtk_paned_set_position(GTK_PANED(split->inner_paned.get()), 40);
        EXPECT_EQ(split->inner_position, 180) << "a hidden middle pane keeps the width to restore";
        change(node, NavHostChange { NavHostChange::Tag::MiddlePane, true });
        EXPECT_TRUE(gtk_widget_get_visible(split->cells[1].get()));
        EXPECT_EQ(gtk_paned_get_position(GTK_PANED(split->inner_paned.get())), 180);
    }

    TEST(NavHostRules, EachColumnModeHasItsArrangement)
    {
        struct Case {
            uint8_t mode;
            NavArrangement arrangement;
        };
        for (Case c : { Case { 0, NavArrangement::SideBySide }, Case { 1, NavArrangement::Collapsed },
                 Case { 2, NavArrangement::Overlay }, Case { 3, NavArrangement::Overlay },
                 Case { 4, NavArrangement::SideBySide }, Case { 255, NavArrangement::SideBySide } }) {
            SCOPED_TRACE(int(c.mode));
            EXPECT_EQ(nav_arrangement_for_mode(c.mode), c.arrangement);
        }
    }

    TEST_F(NavHostTest, AThreePaneHostRearrangesItsPanesForEachDisplayMode)
    {
        auto sink = record_events();
        NodeId node = host(0);
        NodeId sidebar = page(node, "Sidebar", 0);
        GtkWidget* host_widget = widget_for(node);
        gtk_widget_set_size_request(host_widget, 500, 400);
        std::shared_ptr<NavSplitState> split = record(node)->split;
        GtkWidget* sidebar_cell = split->cells[0].get();
        GtkWidget* content = split->content.get();
        auto display_mode = [&](uint8_t mode) {
            NavHostChange arrange { NavHostChange::Tag::DisplayMode };
            arrange.mode = mode;
            change(node, std::move(arrange));
        };
        auto backs = [&] { return sink->of_kind(EventKind::SystemBack).size(); };
        ASSERT_EQ(gtk_widget_get_parent(split->outer_paned.get()), host_widget);
        EXPECT_FALSE(gtk_widget_get_visible(split->back_bar.get()));

        // Collapsed: a folded leaflet of the sidebar and the content, the sidebar shown while no
        // page stands beside it.
        display_mode(1);
        ASSERT_TRUE(split->leaflet.get());
        AdwLeaflet* leaflet = ADW_LEAFLET(split->leaflet.get());
        EXPECT_EQ(split->arrangement, NavArrangement::Collapsed);
        EXPECT_EQ(gtk_widget_get_parent(GTK_WIDGET(leaflet)), host_widget);
        EXPECT_EQ(gtk_widget_get_parent(split->outer_paned.get()), nullptr);
        EXPECT_EQ(gtk_widget_get_parent(sidebar_cell), GTK_WIDGET(leaflet));
        EXPECT_EQ(gtk_widget_get_parent(content), GTK_WIDGET(leaflet));
        EXPECT_EQ(gtk_widget_get_parent(widget_for(sidebar)), sidebar_cell);
        EXPECT_EQ(adw_leaflet_get_visible_child(leaflet), sidebar_cell);
        ASSERT_TRUE(run_until(
            [&] { return adw_leaflet_get_folded(leaflet) && gtk_widget_get_mapped(sidebar_cell); }));
        EXPECT_FALSE(gtk_widget_get_mapped(content));
        EXPECT_TRUE(gtk_widget_get_visible(split->back_bar.get()));

        // A detail page shows the content in place of the sidebar, without a back event.
        NodeId detail = page(node, "Detail", 2);
        EXPECT_EQ(gtk_widget_get_parent(widget_for(detail)), split->cells[2].get());
        EXPECT_EQ(adw_leaflet_get_visible_child(leaflet), content);
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(widget_for(detail)); }));
        EXPECT_TRUE(run_until([&] { return !gtk_widget_get_mapped(sidebar_cell); }))
            << "the sidebar goes once the leaflet's transition is over";

        // The user goes back (the leaflet's own navigation, as a swipe does): one native back.
        ASSERT_TRUE(adw_leaflet_navigate(leaflet, ADW_NAVIGATION_DIRECTION_BACK));
        EXPECT_EQ(adw_leaflet_get_visible_child(leaflet), sidebar_cell);
        ASSERT_EQ(backs(), 1u);
        EXPECT_EQ(sink->of_kind(EventKind::SystemBack)[0].first, node.key());
        EXPECT_EQ(sink->of_kind(EventKind::SystemBack)[0].second,
            (NativeEvent { EventKind::SystemBack, zub::core::payload::Byte { 1 } }));

        // The core showing the page again is no step of the user's; the back button is one.
        change(node, NavHostChange { NavHostChange::Tag::Select, false, 0 });
        EXPECT_EQ(adw_leaflet_get_visible_child(leaflet), content);
        EXPECT_EQ(backs(), 1u);
        GtkWidget* back = gtk_widget_get_first_child(split->back_bar.get());
        ASSERT_TRUE(GTK_IS_BUTTON(back));
        g_signal_emit_by_name(back, "clicked");
        EXPECT_EQ(adw_leaflet_get_visible_child(leaflet), sidebar_cell);
        EXPECT_EQ(backs(), 2u);

        // While back is blocked neither the button nor the leaflet's gestures go back.
        change(node, NavHostChange { NavHostChange::Tag::Select, false, 0 });
        change(node, NavHostChange { NavHostChange::Tag::BackBlocked, true });
        EXPECT_FALSE(gtk_widget_get_visible(split->back_bar.get()));
        EXPECT_FALSE(adw_leaflet_get_can_navigate_back(leaflet));
        change(node, NavHostChange { NavHostChange::Tag::BackBlocked, false });
        EXPECT_TRUE(gtk_widget_get_visible(split->back_bar.get()));
        EXPECT_TRUE(adw_leaflet_get_can_navigate_back(leaflet));

        // The page going shows the sidebar again, without a back event.
        zub::core::with_tree_call(&zub::core::NativeTree::remove_node, detail);
        EXPECT_EQ(adw_leaflet_get_visible_child(leaflet), sidebar_cell);
        EXPECT_EQ(backs(), 2u);

        // Overlay: the sidebar is the flap over the content; the toggle hides and reveals it.
        display_mode(2);
        ASSERT_TRUE(split->flap.get());
        AdwFlap* flap = ADW_FLAP(split->flap.get());
        EXPECT_EQ(gtk_widget_get_parent(GTK_WIDGET(flap)), host_widget);
        EXPECT_EQ(gtk_widget_get_parent(GTK_WIDGET(leaflet)), nullptr);
        EXPECT_EQ(adw_flap_get_flap(flap), sidebar_cell);
        EXPECT_EQ(adw_flap_get_content(flap), content);
        EXPECT_TRUE(adw_flap_get_reveal_flap(flap));
        EXPECT_FALSE(gtk_widget_get_visible(split->back_bar.get()));
        ASSERT_TRUE(zub::core::with_tree_call(&zub::core::NativeTree::toggle_sidebar, node));
        EXPECT_FALSE(adw_flap_get_reveal_flap(flap));
        ASSERT_TRUE(zub::core::with_tree_call(&zub::core::NativeTree::toggle_sidebar, node));
        EXPECT_TRUE(adw_flap_get_reveal_flap(flap));
        display_mode(3);
        EXPECT_EQ(gtk_widget_get_parent(GTK_WIDGET(flap)), host_widget) << "the medium overlay is a flap too";

        // Side by side again: the paned holds both at the sidebar's width.
        display_mode(0);
        EXPECT_EQ(gtk_widget_get_parent(GTK_WIDGET(flap)), nullptr);
        EXPECT_EQ(gtk_widget_get_parent(split->outer_paned.get()), host_widget);
        EXPECT_EQ(gtk_paned_get_start_child(GTK_PANED(split->outer_paned.get())), sidebar_cell);
        EXPECT_EQ(gtk_paned_get_end_child(GTK_PANED(split->outer_paned.get())), content);
        EXPECT_EQ(gtk_paned_get_position(GTK_PANED(split->outer_paned.get())), 240);
        ASSERT_TRUE(
            run_until([&] { return gtk_widget_get_mapped(sidebar_cell) && gtk_widget_get_mapped(content); }));
        EXPECT_EQ(backs(), 2u) << "re-arranging is no step back";

        // A host made in a collapsed mode starts as a leaflet.
        NodeId collapsed
            = append(root(), "zub.nav", zub::spec::NavProps { std::nullopt, false, 0, std::nullopt, 1 });
        ASSERT_EQ(record(collapsed)->split->arrangement, NavArrangement::Collapsed);
        EXPECT_EQ(gtk_widget_get_parent(record(collapsed)->split->leaflet.get()), widget_for(collapsed));
    }

    TEST_F(NavHostTest, AViewStackReportsTheUsersPageChoiceOnceAMenuHasHandedItself)
    {
        auto sink = record_events();
        NodeId node = host(2);
        std::shared_ptr<NavHost> nav = record(node);
        ASSERT_EQ(nav->variant, NavHost::Variant::Stack);
        NodeId sidebar = page(node, "");
        std::vector<NodeId> pages { page(node, "A"), page(node, "B"), page(node, "C") };
        AdwViewStack* stack = ADW_VIEW_STACK(nav->stack.get());
        ASSERT_EQ(nav->children.size(), 4u);

        // The child at position 0 is in the stack but never shown; the first page is.
        GtkWidget* hidden = nav->children[0].page.get();
        EXPECT_EQ(gtk_widget_get_parent(widget_for(sidebar)), hidden);
        EXPECT_FALSE(adw_view_stack_page_get_visible(adw_view_stack_get_page(stack, hidden)));
        EXPECT_STREQ(adw_view_stack_get_visible_child_name(stack), "p1");

        // The user switches pages before any menu is linked: nothing to report to.
        adw_view_stack_set_visible_child_name(stack, "p3");
        EXPECT_TRUE(sink->of_kind(EventKind::Selected).empty());

        const uint64_t menu = 4242;
        ASSERT_TRUE(
            nav_host_take_menu(widget_for(node), menu, { "Inbox", "Sent", "Drafts" }, { "mail-symbolic" }));
        AdwViewStackPage* first = adw_view_stack_get_page(stack, nav->children[1].page.get());
        AdwViewStackPage* third = adw_view_stack_get_page(stack, nav->children[3].page.get());
        EXPECT_STREQ(adw_view_stack_page_get_title(first), "Inbox");
        EXPECT_STREQ(adw_view_stack_page_get_icon_name(first), "mail-symbolic");
        EXPECT_STREQ(adw_view_stack_page_get_title(third), "Drafts");
        EXPECT_EQ(adw_view_stack_page_get_icon_name(third), nullptr);

        adw_view_stack_set_visible_child_name(stack, "p2");
        std::vector<std::pair<uint64_t, NativeEvent>> selected = sink->of_kind(EventKind::Selected);
        ASSERT_EQ(selected.size(), 1u);
        EXPECT_EQ(selected[0].first, menu);
        EXPECT_EQ(selected[0].second, NativeEvent::selected(1));

        // A page whose name stands for no index reports nothing.
        GtkWidget* odd = gtk_label_new("odd");
        adw_view_stack_add_named(stack, odd, "pz");
        adw_view_stack_set_visible_child(stack, odd);
        EXPECT_EQ(sink->of_kind(EventKind::Selected).size(), 1u);

        // The core's selection shows the page without an echo; an index without a page does nothing.
        change(node, NavHostChange { NavHostChange::Tag::Select, false, 0 });
        EXPECT_STREQ(adw_view_stack_get_visible_child_name(stack), "p1");
        change(node, NavHostChange { NavHostChange::Tag::Select, false, 9 });
        EXPECT_STREQ(adw_view_stack_get_visible_child_name(stack), "p1");
        EXPECT_EQ(sink->of_kind(EventKind::Selected).size(), 1u);
        EXPECT_FALSE(*nav->guard) << "the guard is down outside the backend's own changes";

        // Detaching a page removes its wrapper from the stack.
        GtkWidget* wrapper = nav->children[2].page.get();
        g_object_ref(wrapper);
        zub::core::with_tree_call(&zub::core::NativeTree::remove_node, pages[1]);
        EXPECT_EQ(gtk_widget_get_parent(wrapper), nullptr);
        EXPECT_EQ(nav->children.size(), 3u);
        g_object_unref(wrapper);
    }

    TEST_F(NavHostTest, PushedPagesGoBackByTheUserWithAnEventAndByTheCoreWithout)
    {
        auto sink = record_events();
        NodeId node = host(1);
        std::shared_ptr<NavHost> nav = record(node);
        ASSERT_EQ(nav->variant, NavHost::Variant::Navigation);
        NodeId start = page(node, "Start");
        NodeId details = page(node, "Details");
        ASSERT_EQ(nav->children.size(), 2u);
        EXPECT_EQ(nav->children[0].page.get(), widget_for(start)) << "the first page stands alone";
        std::optional<WidgetRef> wrapper
            = nav_registries().page_wrappers.get(widget_key(widget_for(details)));
        ASSERT_TRUE(wrapper);
        EXPECT_EQ(gtk_widget_get_parent(widget_for(details)), wrapper->get());
        EXPECT_FALSE(nav_registries().page_wrappers.contains(widget_key(widget_for(start))));
#if !ADW_CHECK_VERSION(1, 4, 0)
        AdwLeaflet* leaflet = ADW_LEAFLET(nav->view.get());
        GtkWidget* pushed = nav->children[1].page.get();
        EXPECT_EQ(adw_leaflet_get_visible_child(leaflet), pushed);
        // The pushed page's header shows its title.
        GtkWidget* header = gtk_widget_get_first_child(pushed);
        ASSERT_TRUE(ADW_IS_HEADER_BAR(header));
        GtkWidget* title = adw_header_bar_get_title_widget(ADW_HEADER_BAR(header));
        ASSERT_TRUE(ADW_IS_WINDOW_TITLE(title));
        EXPECT_STREQ(adw_window_title_get_title(ADW_WINDOW_TITLE(title)), "Details");
        EXPECT_TRUE(sink->of_kind(EventKind::SystemBack).empty()) << "pushing is no step back";

        // The user presses the back button: one back event from the navigation view.
        auto* back = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(pushed), "zub-back-button"));
        ASSERT_TRUE(GTK_IS_BUTTON(back));
        g_signal_emit_by_name(back, "clicked");
        EXPECT_EQ(adw_leaflet_get_visible_child(leaflet), widget_for(start));
        std::vector<std::pair<uint64_t, NativeEvent>> backs = sink->of_kind(EventKind::SystemBack);
        ASSERT_EQ(backs.size(), 1u);
        EXPECT_EQ(backs[0].first, node.key());
        EXPECT_EQ(backs[0].second, (NativeEvent { EventKind::SystemBack, zub::core::payload::Byte { 1 } }));

        // The core pops the page it pushed again: no event.
        adw_leaflet_set_visible_child(leaflet, pushed);
        change(node, NavHostChange { NavHostChange::Tag::Pop });
        EXPECT_EQ(adw_leaflet_get_visible_child(leaflet), widget_for(start));
        EXPECT_EQ(sink->of_kind(EventKind::SystemBack).size(), 1u);

        // Blocking back on the newest page hides its button and stops the leaflet's own gestures.
        adw_leaflet_set_visible_child(leaflet, pushed);
        change(node, NavHostChange { NavHostChange::Tag::BackBlocked, true });
        EXPECT_FALSE(gtk_widget_get_visible(back));
        EXPECT_FALSE(adw_leaflet_get_can_navigate_back(leaflet));
        change(node, NavHostChange { NavHostChange::Tag::BackBlocked, false });
        EXPECT_TRUE(gtk_widget_get_visible(back));
        EXPECT_TRUE(adw_leaflet_get_can_navigate_back(leaflet));

        // Removing the page takes it out of the leaflet without a back event.
        g_object_ref(pushed);
        zub::core::with_tree_call(&zub::core::NativeTree::remove_node, details);
        EXPECT_EQ(gtk_widget_get_parent(pushed), nullptr);
        g_object_unref(pushed);
        EXPECT_EQ(adw_leaflet_get_visible_child(leaflet), widget_for(start));
        EXPECT_EQ(sink->of_kind(EventKind::SystemBack).size(), 1u);
        EXPECT_EQ(nav->children.size(), 1u);
#endif
    }

    TEST_F(NavHostTest, PagesOfAStackAndPushedPagesLearnTheirWrappersSize)
    {
        auto sink = record_events();
        NodeId node = host(1);
        page(node, "Start");
        NodeId details = page(node, "Details");
        gtk_widget_set_size_request(widget_for(node), 500, 400);
        std::optional<WidgetRef> wrapper
            = nav_registries().page_wrappers.get(widget_key(widget_for(details)));
        ASSERT_TRUE(wrapper);
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_height(wrapper->get()) > 0; }));
        run_pending();
        std::optional<zub::core::payload::Point> last;
        for (const auto& [key, event] : sink->of_kind(EventKind::Resized))
            if (key == details.key())
                last = *event.as<zub::core::payload::Point>();
        ASSERT_TRUE(last);
        EXPECT_EQ(last->x, gtk_widget_get_width(wrapper->get()));
        EXPECT_EQ(last->y, gtk_widget_get_height(wrapper->get()));
        EXPECT_LT(last->y, 400) << "the header bar takes its share";
    }

    TEST_F(NavHostTest, ReleasingHostsAndPagesForgetsTheirRecords)
    {
        NavRegistries& registries = nav_registries();
        NodeId node = host(1);
        NodeId start = page(node, "Start");
        NodeId details = page(node, "Details");
        zub::spec::WidgetKey host_key = widget_key(widget_for(node));
        zub::spec::WidgetKey start_key = widget_key(widget_for(start));
        zub::spec::WidgetKey details_key = widget_key(widget_for(details));
        std::weak_ptr<NavHost> weak = record(node);
        EXPECT_EQ(registries.page_titles.get(details_key), "Details");
        EXPECT_EQ(registries.child_nodes.get(details_key), details.key());
        EXPECT_EQ(registries.layout_roles.get(details_key), 2);

        zub::core::with_tree_call(&zub::core::NativeTree::remove_subtree, node);
        zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
        EXPECT_FALSE(registries.nav_hosts.contains(host_key));
        for (zub::spec::WidgetKey key : { start_key, details_key }) {
            EXPECT_FALSE(registries.child_nodes.contains(key));
            EXPECT_FALSE(registries.page_titles.contains(key));
            EXPECT_FALSE(registries.layout_roles.contains(key));
            EXPECT_FALSE(registries.page_wrappers.contains(key));
        }
        EXPECT_TRUE(weak.expired()) << "no handler keeps the host record alive";

        // A foreign page record gives an untitled detail page.
        NodeId other = host(0);
        NodeId foreign = append(other, "zub.nav_page", zub::spec::LabelProps { "x" });
        EXPECT_EQ(registries.page_titles.get(widget_key(widget_for(foreign))), "");
        EXPECT_EQ(registries.layout_roles.get(widget_key(widget_for(foreign))), 2);
    }

}
}
