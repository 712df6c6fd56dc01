#include <adwaita.h>

#include <string>

#include "event_log.hpp"
#include "gtk_tree_fixture.hpp"

#include <zub/core/tree/accessors.hpp>
#include <zub/gtk/containers/nav_host.hpp>
#include <zub/spec/host_props.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::core::EventKind;
    using zub::spec::NavHostChange;

    // The tab of `page` in the bar: libadwaita's tab widget carries its page as a property.
    GtkWidget* tab_widget_of(GtkWidget* at, AdwTabPage* page)
    {
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(at), "page")) {
            AdwTabPage* shown = nullptr;
            g_object_get(at, "page", &shown, nullptr);
            if (shown)
                g_object_unref(shown);
            if (shown == page)
                return at;
        }
        for (GtkWidget* child = gtk_widget_get_first_child(at); child;
             child = gtk_widget_get_next_sibling(child))
            if (GtkWidget* found = tab_widget_of(child, page))
                return found;
        return nullptr;
    }

    GtkWidget* descendant_with_class(GtkWidget* at, const char* css_class)
    {
        if (gtk_widget_has_css_class(at, css_class))
            return at;
        for (GtkWidget* child = gtk_widget_get_first_child(at); child;
             child = gtk_widget_get_next_sibling(child))
            if (GtkWidget* found = descendant_with_class(child, css_class))
                return found;
        return nullptr;
    }

    class TabHostTest : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            log = record_events();
        }
        // A tab host whose style asks for a pushed-page view: the tab description wins.
        NodeId tab_host(bool new_tab = true)
        {
            zub::spec::NavProps props { std::nullopt, false, 1 };
            props.tabs = zub::spec::NavTabs { new_tab, "New document" };
            NodeId node = append(root(), "zub.nav", props);
            gtk_widget_set_size_request(widget_for(node), 600, 400);
            return node;
        }
        NodeId page(NodeId parent, std::string title)
        {
            return append(parent, "zub.nav_page", zub::spec::NavPageProps { std::move(title), 2 });
        }
        AdwTabView* view(NodeId host) { return ADW_TAB_VIEW(nav_host(widget_for(host))->tabs->view.get()); }
        AdwTabPage* nth(NodeId host, int index) { return adw_tab_view_get_nth_page(view(host), index); }
        std::string title(NodeId host, int index) { return adw_tab_page_get_title(nth(host, index)); }
        // The page showing the node's widget.
        AdwTabPage* page_of(NodeId host, NodeId child)
        {
            GtkWidget* wrapper = gtk_widget_get_parent(widget_for(child));
            return wrapper ? adw_tab_view_get_page(view(host), wrapper) : nullptr;
        }
        std::vector<std::string> titles(NodeId host)
        {
            std::vector<std::string> out;
            for (int i = 0; i < adw_tab_view_get_n_pages(view(host)); ++i)
                out.push_back(title(host, i));
            return out;
        }
        size_t core_children(NodeId host)
        {
            return zub::core::with_tree(
                [&](zub::core::NativeTree& tree) { return tree.node(host)->children.size(); });
        }
        void change(NodeId node, NavHostChange change)
        {
            zub::core::with_tree_update_node(node, std::move(change));
        }
        // The named events of one name, as (page key, value).
        std::vector<std::pair<std::string, double>> named(const char* name)
        {
            std::vector<std::pair<std::string, double>> out;
            for (const auto& [key, event] : log->of_kind(EventKind::Named))
                if (const auto* n = event.as<zub::core::payload::Named>(); n && n->name == name)
                    out.emplace_back(n->detail, n->value);
            return out;
        }
        std::vector<int64_t> selections()
        {
            std::vector<int64_t> out;
            for (const auto& [key, event] : log->of_kind(EventKind::Selected))
                out.push_back(event.as<zub::core::payload::Signed>()->value);
            return out;
        }
        std::shared_ptr<EventLog> log;
    };

    TEST_F(TabHostTest, TheFirstChildSitsAboveTheTabsAndEveryLaterChildIsATab)
    {
        NodeId host = tab_host();
        std::shared_ptr<NavHost> record = nav_host(widget_for(host));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->variant, NavHost::Variant::Tabs) << "tabs win over the style";
        NodeId top = page(host, "Toolbar");
        NodeId a = page(host, "Alpha");
        NodeId b = page(host, "Beta");
        NodeId c = page(host, "Gamma");
        EXPECT_EQ(gtk_widget_get_parent(widget_for(top)), record->tabs->header.get());
        EXPECT_TRUE(gtk_widget_get_visible(record->tabs->header.get()));
        EXPECT_EQ(adw_tab_view_get_n_pages(view(host)), 3);
        EXPECT_EQ(titles(host), (std::vector<std::string> { "Alpha", "Beta", "Gamma" }));
        EXPECT_EQ(record->children.size(), 3u) << "the child above the tabs is no page";
        EXPECT_EQ(page_of(host, a), nth(host, 0));
        EXPECT_EQ(page_of(host, b), nth(host, 1));
        EXPECT_EQ(page_of(host, c), nth(host, 2));
        EXPECT_FALSE(adw_tab_bar_get_autohide(ADW_TAB_BAR(record->tabs->bar.get())));
        EXPECT_TRUE(log->of_kind(EventKind::Selected).empty()) << "adding tabs selects without a report";

        // The pages show what they hold once allocated, and the children learn the tab's size.
        ASSERT_TRUE(run_until([&] {
            for (const auto& [key, event] : log->of_kind(EventKind::Resized))
                if (key == a.key() && event.as<zub::core::payload::Point>()->x > 0)
                    return true;
            return false;
        }));

        // The bar can be hidden and shown again by the core.
        change(host, NavHostChange { NavHostChange::Tag::TabBar, false });
        EXPECT_FALSE(gtk_widget_get_visible(record->tabs->bar.get()));
        change(host, NavHostChange { NavHostChange::Tag::TabBar, true });
        EXPECT_TRUE(gtk_widget_get_visible(record->tabs->bar.get()));

        // Removing the child above the tabs leaves the tabs alone.
        zub::core::with_tree_call(&zub::core::NativeTree::remove_node, top);
        EXPECT_FALSE(gtk_widget_get_visible(record->tabs->header.get()));
        EXPECT_EQ(adw_tab_view_get_n_pages(view(host)), 3);
    }

    TEST_F(TabHostTest, ClosingATabAsksTheCoreWhichRemovesItWithoutASecondReport)
    {
        NodeId host = tab_host();
        page(host, "Toolbar");
        NodeId a = page(host, "Alpha");
        NodeId b = page(host, "Beta");
        page(host, "Gamma");
        AdwTabPage* beta = page_of(host, b);
        ASSERT_TRUE(beta);
        GtkWidget* tab = tab_widget_of(nav_host(widget_for(host))->tabs->bar.get(), beta);
        ASSERT_TRUE(tab) << "the bar shows a tab for the page";
        GtkWidget* close = descendant_with_class(tab, "tab-close-button");
        ASSERT_TRUE(close);

        // A button's activation clicks it once its pressed look has shown.
        ASSERT_TRUE(gtk_widget_activate(close));
        ASSERT_TRUE(run_until([&] { return !named("zub:tab-close").empty(); }));
        run_pending();
        EXPECT_EQ(named("zub:tab-close"),
            (std::vector<std::pair<std::string, double>> { { std::to_string(b.key()), 0.0 } }));
        EXPECT_EQ(log->of_kind(EventKind::Named).front().first, host.key()) << "reported to the host";
        EXPECT_EQ(adw_tab_view_get_n_pages(view(host)), 3) << "the tab stays open";
        EXPECT_EQ(page_of(host, b), beta);
        EXPECT_EQ(core_children(host), 4u) << "nothing changed in the core";

        // The core decides: it removes the child, and the tab goes without another request.
        GtkWidget* gone = widget_for(b);
        g_object_ref(gone);
        zub::core::with_tree_call(&zub::core::NativeTree::remove_node, b);
        run_pending();
        EXPECT_EQ(adw_tab_view_get_n_pages(view(host)), 2);
        EXPECT_EQ(titles(host), (std::vector<std::string> { "Alpha", "Gamma" }));
        EXPECT_EQ(gtk_widget_get_parent(gone), nullptr);
        g_object_unref(gone);
        EXPECT_EQ(named("zub:tab-close").size(), 1u);
        EXPECT_TRUE(log->of_kind(EventKind::Selected).empty()) << "the backend's own close selects silently";

        // A close asked for through the view itself (the tab's keyboard shortcut) is a request too.
        adw_tab_view_close_page(view(host), page_of(host, a));
        EXPECT_EQ(adw_tab_view_get_n_pages(view(host)), 2);
        EXPECT_EQ(named("zub:tab-close").size(), 2u);
        EXPECT_EQ(named("zub:tab-close").back().first, std::to_string(a.key()));
    }

    TEST_F(TabHostTest, TheUsersSelectionAndMovesAreReportedTheCoresAreNot)
    {
        NodeId host = tab_host(false);
        page(host, "Toolbar");
        NodeId a = page(host, "Alpha");
        NodeId b = page(host, "Beta");
        NodeId c = page(host, "Gamma");
        EXPECT_EQ(adw_tab_bar_get_end_action_widget(ADW_TAB_BAR(nav_host(widget_for(host))->tabs->bar.get())),
            nullptr)
            << "no new-tab button unless asked for";

        // What a click on a tab does.
        adw_tab_view_set_selected_page(view(host), nth(host, 1));
        adw_tab_view_set_selected_page(view(host), nth(host, 2));
        EXPECT_EQ(selections(), (std::vector<int64_t> { 1, 2 }));
        EXPECT_EQ(log->of_kind(EventKind::Selected).front().first, host.key());

        // The core's selections are not reported, and one past the end does nothing.
        log->events.clear();
        change(host, NavHostChange { NavHostChange::Tag::Select, false, 0 });
        EXPECT_EQ(adw_tab_view_get_selected_page(view(host)), nth(host, 0));
        change(host, NavHostChange { NavHostChange::Tag::Select, false, 5 });
        EXPECT_EQ(adw_tab_view_get_selected_page(view(host)), nth(host, 0));
        EXPECT_TRUE(log->events.empty());

        // What dropping a dragged tab does: the first of three to the end.
        adw_tab_view_reorder_page(view(host), page_of(host, a), 2);
        EXPECT_EQ(named("zub:tab-move"),
            (std::vector<std::pair<std::string, double>> { { std::to_string(a.key()), 2.0 } }));
        EXPECT_EQ(core_children(host), 4u);
        EXPECT_EQ(nav_host(widget_for(host))->children.front().child.get(), widget_for(a))
            << "the host's page order is the core's until it says otherwise";

        // The core's order: [2, 0] over (a, b, c) puts c first and a second; b stays in the view.
        log->events.clear();
        change(host, NavHostChange { NavHostChange::Tag::Order, false, 0, { 2, 0 } });
        EXPECT_EQ(page_of(host, c), nth(host, 0));
        EXPECT_EQ(page_of(host, a), nth(host, 1));
        EXPECT_EQ(page_of(host, b), nth(host, 2));
        EXPECT_EQ(nav_host(widget_for(host))->children.size(), 2u);
        EXPECT_TRUE(log->events.empty()) << "the core's reordering is not reported back";
    }

    TEST_F(TabHostTest, TheNewTabButtonAsksAndAMenuNamesAndKeysTheTabs)
    {
        NodeId host = tab_host();
        page(host, "Toolbar");
        NodeId a = page(host, "Alpha");
        NodeId b = page(host, "Beta");
        GtkWidget* button
            = adw_tab_bar_get_end_action_widget(ADW_TAB_BAR(nav_host(widget_for(host))->tabs->bar.get()));
        ASSERT_TRUE(button);
        EXPECT_STREQ(gtk_widget_get_tooltip_text(button), "New document");
        ASSERT_TRUE(gtk_widget_activate(button));
        ASSERT_TRUE(run_until([&] { return !named("zub:tab-new").empty(); }));
        run_pending();
        EXPECT_EQ(named("zub:tab-new"), (std::vector<std::pair<std::string, double>> { { "", 0.0 } }));
        EXPECT_EQ(adw_tab_view_get_n_pages(view(host)), 2) << "the core adds tabs, not the button";

        // Three menu titles for two tabs; the second tab's item has no key.
        ASSERT_TRUE(nav_host_take_menu(widget_for(host), host.key(), { "One", "Two", "Three" },
            { "document-open-symbolic", "" }, { std::string("first"), std::nullopt }));
        EXPECT_EQ(titles(host), (std::vector<std::string> { "One", "Two" }));
        GIcon* icon = adw_tab_page_get_icon(page_of(host, a));
        ASSERT_TRUE(icon && G_IS_THEMED_ICON(icon));
        EXPECT_STREQ(g_themed_icon_get_names(G_THEMED_ICON(icon))[0], "document-open-symbolic");
        EXPECT_EQ(adw_tab_page_get_icon(page_of(host, b)), nullptr);

        // A tab added later takes the next title.
        NodeId c = page(host, "Gamma");
        EXPECT_EQ(title(host, 2), "Three");

        adw_tab_view_close_page(view(host), page_of(host, a));
        adw_tab_view_close_page(view(host), page_of(host, b));
        adw_tab_view_close_page(view(host), page_of(host, c));
        EXPECT_EQ(named("zub:tab-close"),
            (std::vector<std::pair<std::string, double>> {
                { "first", 0.0 }, { std::to_string(b.key()), 0.0 }, { std::to_string(c.key()), 0.0 } }));
    }

}
}
