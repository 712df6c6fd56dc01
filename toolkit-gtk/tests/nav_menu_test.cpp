#include <adwaita.h>

#include "event_log.hpp"
#include "gtk_tree_fixture.hpp"

#include <zub/gtk/containers/nav_host.hpp>
#include <zub/gtk/containers/nav_menu.hpp>
#include <zub/spec/host_props.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::core::EventKind;
    using zub::core::NativeEvent;
    using zub::spec::NavMenuChange;
    using zub::spec::NavMenuItem;

    NavMenuItem item(std::string title, std::string section = {})
    {
        NavMenuItem made;
        made.title = std::move(title);
        made.section = std::move(section);
        return made;
    }

    class NavMenuTest : public GtkTreeFixture {
    protected:
        NodeId menu(std::vector<NavMenuItem> items, std::optional<uint32_t> selected,
            std::optional<NodeId> parent = {})
        {
            return append(parent.value_or(root()), "zub.nav_menu",
                zub::spec::NavMenuProps { std::move(items), selected });
        }
        GtkListBox* list(NodeId node) { return nav_menu_record(widget_for(node))->list; }
        GtkWidget* row(NodeId node, int index)
        {
            return GTK_WIDGET(gtk_list_box_get_row_at_index(list(node), index));
        }
        GtkWidget* content(NodeId node, int index)
        {
            return gtk_list_box_row_get_child(GTK_LIST_BOX_ROW(row(node, index)));
        }
        int selected_index(NodeId node)
        {
            GtkListBoxRow* selected = gtk_list_box_get_selected_row(list(node));
            return selected ? gtk_list_box_row_get_index(selected) : -1;
        }
        void change(NodeId node, NavMenuChange change)
        {
            zub::core::with_tree_update_node(node, std::move(change));
        }
    };

    TEST_F(NavMenuTest, RowsShowTheItemsAndOnlyTheUsersChoiceIsReported)
    {
        auto sink = record_events();
        NavMenuItem rich { "Inbox", "mail-symbolic", {}, "3 unread", "12", std::string("inbox") };
        NodeId node = menu({ item("Home"), rich, item("Trash") }, 1);
        GtkWidget* widget = widget_for(node);
        ASSERT_TRUE(GTK_IS_SCROLLED_WINDOW(widget));
        GtkListBox* box = list(node);
        EXPECT_TRUE(gtk_widget_has_css_class(GTK_WIDGET(box), "navigation-sidebar"));
        EXPECT_EQ(gtk_list_box_get_selection_mode(box), GTK_SELECTION_SINGLE);
        EXPECT_EQ(nav_menu_row_count(widget), 3u);
        ASSERT_TRUE(GTK_IS_LABEL(content(node, 0)));
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(content(node, 0))), "Home");
        EXPECT_TRUE(GTK_IS_BOX(content(node, 1))) << "an icon, subtitle or badge makes a rich row";
        EXPECT_EQ(nav_menu_registries().nav_items.get(widget_key(widget)),
            (std::vector<std::optional<std::string>> { std::nullopt, "inbox", std::nullopt }));

        EXPECT_EQ(selected_index(node), 1);
        EXPECT_TRUE(sink->of_kind(EventKind::Selected).empty()) << "the initial selection is the core's own";

        // Selecting a row the way a click does: the row already chosen reports nothing.
        gtk_list_box_select_row(box, GTK_LIST_BOX_ROW(row(node, 1)));
        EXPECT_TRUE(sink->of_kind(EventKind::Selected).empty());
        gtk_list_box_select_row(box, GTK_LIST_BOX_ROW(row(node, 2)));
        ASSERT_EQ(sink->of_kind(EventKind::Selected).size(), 1u);
        EXPECT_EQ(sink->of_kind(EventKind::Selected)[0].first, node.key());
        EXPECT_EQ(sink->of_kind(EventKind::Selected)[0].second, NativeEvent::selected(2));
        gtk_list_box_unselect_all(box);
        EXPECT_EQ(sink->of_kind(EventKind::Selected).size(), 1u) << "a cleared selection is not a choice";

        // The core's selection: applied silently; past the rows it selects nothing.
        change(node, NavMenuChange { NavMenuChange::Tag::Select, {}, {}, 0 });
        EXPECT_EQ(selected_index(node), 0);
        change(node, NavMenuChange { NavMenuChange::Tag::Select, {}, {}, 7 });
        EXPECT_EQ(selected_index(node), -1);
        EXPECT_EQ(sink->of_kind(EventKind::Selected).size(), 1u);
        // The memory now says nothing is selected, so choosing row 0 again is a change.
        gtk_list_box_select_row(box, GTK_LIST_BOX_ROW(row(node, 0)));
        EXPECT_EQ(sink->of_kind(EventKind::Selected).size(), 2u);
    }

    TEST_F(NavMenuTest, ItemChangesEditRowsInPlaceWhenTheyCanAndRebuildOtherwise)
    {
        auto sink = record_events();
        NodeId node = menu({ item("One"), item("Two"), item("Three") }, 1);
        GtkWidget* second = row(node, 1);
        g_object_ref(second); // to tell a rebuilt row from the old one

        // An empty list of changed rows touches no row, though the items differ.
        change(node,
            NavMenuChange { NavMenuChange::Tag::Items, { item("A"), item("B"), item("C") },
                std::vector<uint32_t> {}, 1 });
        EXPECT_EQ(row(node, 1), second);
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(content(node, 1))), "Two");

        // A plain row's new title goes into its label; the selection stays.
        change(node,
            NavMenuChange { NavMenuChange::Tag::Items, { item("One"), item("Second"), item("Three") },
                std::vector<uint32_t> { 1 }, 1 });
        EXPECT_EQ(row(node, 1), second);
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(content(node, 1))), "Second");
        EXPECT_EQ(selected_index(node), 1);

        // A badge needs a rich row: the list is rebuilt and the change's selection applied.
        NavMenuItem badged = item("Second");
        badged.badge = "4";
        change(node,
            NavMenuChange { NavMenuChange::Tag::Items, { item("One"), badged, item("Three"), item("Four") },
                std::vector<uint32_t> { 1 }, 2 });
        EXPECT_EQ(gtk_widget_get_parent(second), nullptr) << "the old row is gone";
        g_object_unref(second);
        EXPECT_TRUE(GTK_IS_BOX(content(node, 1)));
        EXPECT_EQ(nav_menu_row_count(widget_for(node)), 4u);
        EXPECT_EQ(selected_index(node), 2);

        // A changed index past the items rebuilds too; no selection clears it.
        change(node,
            NavMenuChange {
                NavMenuChange::Tag::Items, { item("Only") }, std::vector<uint32_t> { 5 }, std::nullopt });
        EXPECT_EQ(nav_menu_row_count(widget_for(node)), 1u);
        EXPECT_EQ(selected_index(node), -1);
        EXPECT_TRUE(sink->of_kind(EventKind::Selected).empty())
            << "no change of the core's comes back as a choice";
        EXPECT_FALSE(*nav_menu_record(widget_for(node))->guard);
    }

    TEST_F(NavMenuTest, TheRowsProgressLeavesTheRowsAsTheyAre)
    {
        NodeId node = menu({ item("One"), item("Two") }, 1);
        GtkWidget* first = row(node, 0);
        NavMenuChange progress { NavMenuChange::Tag::Progress };
        progress.progress = { { 0, true, 0.5 }, { 1, false, 0.0 } };
        change(node, std::move(progress));
        EXPECT_EQ(nav_menu_row_count(widget_for(node)), 2u);
        EXPECT_EQ(row(node, 0), first) << "no row was built again";
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(content(node, 1))), "Two");
        EXPECT_EQ(selected_index(node), 1);
    }

    TEST_F(NavMenuTest, SectionTitlesHeadTheRowsThatStartThem)
    {
        NodeId node
            = menu({ item("Songs", "Library"), item("Albums"), item("Settings", "Other") }, std::nullopt);
        run_pending();
        auto header_text = [&](int index) -> std::string {
            GtkWidget* header = gtk_list_box_row_get_header(GTK_LIST_BOX_ROW(row(node, index)));
            return header && GTK_IS_LABEL(header) ? gtk_label_get_text(GTK_LABEL(header)) : "";
        };
        EXPECT_EQ(header_text(0), "Library");
        EXPECT_EQ(header_text(1), "");
        EXPECT_EQ(header_text(2), "Other");

        change(node,
            NavMenuChange { NavMenuChange::Tag::Items,
                { item("Songs"), item("Albums", "Mine"), item("Settings") }, std::nullopt, {} });
        run_pending();
        EXPECT_EQ(header_text(0), "");
        EXPECT_EQ(header_text(1), "Mine");
        EXPECT_EQ(header_text(2), "");
    }

    TEST_F(NavMenuTest, AMenuInAViewStackNamesItsPagesAndTakesItsPageChoices)
    {
        auto sink = record_events();
        NodeId host = append(root(), "zub.nav", zub::spec::NavProps { std::nullopt, false, 2 });
        NavMenuItem music = item("Music");
        music.icon = "audio-x-generic-symbolic";
        NodeId node = menu({ music, item("Films") }, 0, host);
        NodeId first = append(host, "zub.nav_page", zub::spec::NavPageProps { "", 2 });
        NodeId second = append(host, "zub.nav_page", zub::spec::NavPageProps { "", 2 });
        std::shared_ptr<NavHost> nav = nav_host(widget_for(host));
        ASSERT_EQ(nav->children.size(), 3u);
        EXPECT_EQ(nav->titles, (std::vector<std::string> { "Music", "Films" }));
        AdwViewStack* stack = ADW_VIEW_STACK(nav->stack.get());
        AdwViewStackPage* films = adw_view_stack_get_page(stack, nav->children[2].page.get());
        EXPECT_STREQ(adw_view_stack_page_get_title(films), "Films");
        EXPECT_STREQ(
            adw_view_stack_page_get_icon_name(adw_view_stack_get_page(stack, nav->children[1].page.get())),
            "audio-x-generic-symbolic");

        // The switcher's choice goes to the menu's node.
        adw_view_stack_set_visible_child_name(stack, "p2");
        ASSERT_EQ(sink->of_kind(EventKind::Selected).size(), 1u);
        EXPECT_EQ(sink->of_kind(EventKind::Selected)[0].first, node.key());
        EXPECT_EQ(sink->of_kind(EventKind::Selected)[0].second, NativeEvent::selected(1));

        // New titles reach the host's pages through the menu's parent.
        change(node,
            NavMenuChange { NavMenuChange::Tag::Items, { item("Songs"), item("Movies") }, std::nullopt, 0 });
        EXPECT_STREQ(adw_view_stack_page_get_title(films), "Movies");
        EXPECT_EQ(nav->titles, (std::vector<std::string> { "Songs", "Movies" }));
        (void)first;
        (void)second;

        // A menu outside any widget keeps its link and hands nothing on.
        GtkToolkit toolkit;
        zub::core::NativeView loose = toolkit.create_widget(zub::core::NodeKindKey::of("zub.nav_menu"),
            PropsValue::make(zub::spec::NavMenuProps { { item("X") }, std::nullopt }), 99);
        zub::core::PropsValue update
            = PropsValue::make(NavMenuChange { NavMenuChange::Tag::Items, { item("Y") }, std::nullopt, {} });
        EXPECT_TRUE(nav_menu_update(widget_of(loose), update));
        std::optional<NavMenuLink> link = nav_menu_link(widget_of(loose));
        ASSERT_TRUE(link);
        EXPECT_EQ(link->link, 99u);
        EXPECT_EQ(link->titles, (std::vector<std::string> { "Y" }));
    }

    TEST_F(NavMenuTest, ReleasingAMenuForgetsItsRecordsAndAForeignRecordIsAPlaceholder)
    {
        NodeId node = menu({ item("One") }, std::nullopt);
        zub::spec::WidgetKey key = widget_key(widget_for(node));
        zub::spec::WidgetKey list_key = widget_key(list(node));
        NavMenuRegistries& registries = nav_menu_registries();
        ASSERT_TRUE(registries.nav_menus.contains(key));
        ASSERT_TRUE(registries.section_headers.contains(list_key));
        std::weak_ptr<NavMenuRecord> weak = nav_menu_record(widget_for(node));
        zub::core::with_tree_call(&zub::core::NativeTree::remove_node, node);
        zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
        run_pending();
        EXPECT_FALSE(registries.nav_menus.contains(key));
        EXPECT_FALSE(registries.nav_items.contains(key));
        EXPECT_FALSE(registries.nav_menu_items.contains(key));
        EXPECT_FALSE(registries.section_headers.contains(list_key));
        EXPECT_TRUE(weak.expired());

        NodeId foreign = append(root(), "zub.nav_menu", zub::spec::LabelProps { "x" });
        GtkWidget* widget = widget_for(foreign);
        ASSERT_TRUE(GTK_IS_LABEL(widget));
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(widget)), "\u27e8zub.nav_menu\u27e9");
        EXPECT_FALSE(registries.nav_menus.contains(widget_key(widget)));
    }

}
}
