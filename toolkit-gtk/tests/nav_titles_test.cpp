#include <adwaita.h>

#include "gtk_tree_fixture.hpp"

#include <zub/gtk/containers/nav_host.hpp>
#include <zub/gtk/containers/nav_menu.hpp>
#include <zub/pieces/nav_bindings.hpp>
#include <zub/spec/host_props.hpp>

// Bound titles on the navigation widgets: a pushed page's header, a tab, and a sidebar row.
namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::reactive::Signal;

    class NavTitlesTest : public GtkTreeFixture {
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
        NodeId page(NodeId parent, std::string title)
        {
            return append(parent, "zub.nav_page", zub::spec::NavPageProps { std::move(title), 2 });
        }
        // The title a pushed page's header shows.
        std::string header_title(GtkWidget* pushed)
        {
#if ADW_CHECK_VERSION(1, 4, 0)
            return adw_navigation_page_get_title(ADW_NAVIGATION_PAGE(pushed));
#else
            GtkWidget* header = gtk_widget_get_first_child(pushed);
            if (!ADW_IS_HEADER_BAR(header))
                return "(no header)";
            GtkWidget* title = adw_header_bar_get_title_widget(ADW_HEADER_BAR(header));
            return ADW_IS_WINDOW_TITLE(title) ? adw_window_title_get_title(ADW_WINDOW_TITLE(title))
                                              : "(no title)";
#endif
        }
        zub::reactive::ScopeKey scope;
        Signal<std::string> title = Signal<std::string>::create_in("Details", zub::reactive::root_scope());
    };

    TEST_F(NavTitlesTest, APushedPagesHeaderFollowsItsBoundTitle)
    {
        NodeId host = append(root(), "zub.nav", zub::spec::NavProps { std::nullopt, false, 1 });
        std::shared_ptr<NavHost> nav = nav_host(widget_for(host));
        ASSERT_EQ(nav->variant, NavHost::Variant::Navigation);
        page(host, "Start");
        NodeId details = page(host, "Details");
        zub::reactive::with_scope(scope, [&] {
            zub::pieces::bind_nav_page_title(details, zub::pieces::TextSource::from_signal(title), "Details");
        });
        ASSERT_EQ(nav->children.size(), 2u);
        GtkWidget* pushed = nav->children[1].page.get();
        EXPECT_EQ(header_title(pushed), "Details");
        title.set("Order 42");
        run_pending();
        EXPECT_EQ(header_title(pushed), "Order 42");
        title.set("");
        run_pending();
        EXPECT_EQ(header_title(pushed), "Zub") << "an empty title shows the default, as at the push";
    }

    TEST_F(NavTitlesTest, ATabWithoutAMenuTitleFollowsItsPagesBoundTitle)
    {
        zub::spec::NavProps props;
        props.tabs = zub::spec::NavTabs {};
        NodeId host = append(root(), "zub.nav", props);
        std::shared_ptr<NavHost> nav = nav_host(widget_for(host));
        ASSERT_EQ(nav->variant, NavHost::Variant::Tabs);
        page(host, "Toolbar");
        NodeId notes = page(host, "Details");
        zub::reactive::with_scope(scope, [&] {
            zub::pieces::bind_nav_page_title(notes, zub::pieces::TextSource::from_signal(title), "Details");
        });
        AdwTabView* view = ADW_TAB_VIEW(nav->tabs->view.get());
        ASSERT_EQ(adw_tab_view_get_n_pages(view), 1);
        EXPECT_STREQ(adw_tab_page_get_title(adw_tab_view_get_nth_page(view, 0)), "Details");
        title.set("Notes (2)");
        run_pending();
        EXPECT_STREQ(adw_tab_page_get_title(adw_tab_view_get_nth_page(view, 0)), "Notes (2)");
    }

    TEST_F(NavTitlesTest, ASidebarRowFollowsItsItemsBoundTitleAndKeepsTheSelection)
    {
        auto shown = std::make_shared<zub::spec::NavMenuProps>();
        shown->items.resize(3);
        shown->items[0].title = "Inbox";
        shown->items[1].title = "Details";
        shown->items[2].title = "Sent";
        shown->selected = 2;
        NodeId menu = append(root(), "zub.nav_menu", *shown);
        zub::reactive::with_scope(scope, [&] {
            zub::pieces::MenuItemTitle source;
            source.title = zub::pieces::TextSource::from_signal(title);
            zub::pieces::bind_menu_item_title(menu, shown, 1, source, "Details");
        });
        GtkListBox* list = nav_menu_record(widget_for(menu))->list;
        auto row_label = [&](int index) {
            GtkWidget* content = gtk_list_box_row_get_child(gtk_list_box_get_row_at_index(list, index));
            return std::string(GTK_IS_LABEL(content) ? gtk_label_get_text(GTK_LABEL(content)) : "(no label)");
        };
        title.set("Drafts (3)");
        run_pending();
        EXPECT_EQ(row_label(1), "Drafts (3)");
        EXPECT_EQ(row_label(0), "Inbox");
        GtkListBoxRow* selected = gtk_list_box_get_selected_row(list);
        ASSERT_NE(selected, nullptr);
        EXPECT_EQ(gtk_list_box_row_get_index(selected), 2);
    }

}
}
