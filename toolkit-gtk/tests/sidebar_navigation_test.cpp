// The sidebar-and-stack navigation view on GTK: the sidebar is a real GtkListBox styled as a
// navigation sidebar, an assistive technology reads its rows by name, and picking a row (through
// the list box itself) shows that row's page in the content column.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <adwaita.h>

#include <zub/core/environment/ambient.hpp>
#include <zub/core/environment/size_class.hpp>
#include <zub/core/navigation/navigation.hpp>
#include <zub/gtk/containers/nav_host.hpp>
#include <zub/gtk/containers/nav_menu.hpp>
#include <zub/gtk/lists/outline_view.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/nav_container.hpp>
#include <zub/pieces/nav_menu.hpp>
#include <zub/pieces/row_store.hpp>
#include <zub/pieces/sidebar_edits.hpp>
#include <zub/pieces/sidebar_navigation.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/signal.hpp>

#include <zub/testing/main_loop.hpp>

#include "atspi_reader.hpp"
#include "gtk_tree_fixture.hpp"
#include "private_gdk_display.hpp"
#include "private_pointer.hpp"

namespace zub::pieces {

template <> struct SidebarItemTraits<std::string> {
    static std::string key(const std::string& item) { return item; }
    static std::optional<std::string> none() { return std::string(); }
};

// The routes of a container inside a page: names.
struct Step {
    std::string name;
    bool operator==(const Step&) const = default;
};
template <> struct NavRouteTraits<Step> {
    static std::string key(const Step& step) { return step.name; }
    static std::optional<Step> from_key(std::string_view text) { return Step { std::string(text) }; }
    static std::string title(const Step& step) { return step.name; }
};

}

namespace zub::gtk::sidebar_navigation {
namespace {

    using namespace zub::gtk::test;
    namespace pieces = zub::pieces;
    using zub::reactive::Scope;
    using zub::reactive::ScopeKey;
    using zub::reactive::Signal;

    // Lists the names of the list items of the application whose process id is argv[1], once it
    // shows argv[2] among them. Exits 3 when they never show up.
    constexpr const char* ROWS_READER = R"(
import sys, time
import pyatspi
pid = int(sys.argv[1])
def walk(node, out, depth):
    if node is None or depth > 64:
        return
    try:
        role = node.getRoleName()
        if role == "list item":
            names = [node.name or ""]
            for i in range(node.childCount):
                child = node.getChildAtIndex(i)
                if child is not None and child.name:
                    names.append(child.name)
            out.append(" ".join(n for n in names if n))
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        walk(node.getChildAtIndex(i), out, depth + 1)
deadline = time.time() + 20
while time.time() < deadline:
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is None or app.get_process_id() != pid:
                continue
        except Exception:
            continue
        out = []
        walk(app, out, 0)
        if any(sys.argv[2] in line for line in out):
            print("\n".join(out))
            sys.exit(0)
    time.sleep(0.1)
sys.exit(3)
)";

    class SidebarNavigationOnGtk : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            zub::core::reset_navigation();
            scope = Scope::new_child_of(zub::reactive::root_scope());
            selection = Signal<std::string>::create_in(std::string(), scope);
        }
        void TearDown() override
        {
            Scope::dispose(scope);
            settle();
            zub::core::reset_navigation();
            GtkTreeFixture::TearDown();
        }
        void settle()
        {
            zub::reactive::drain_effects();
            run_pending();
        }
        // Builds the view at the root under the test's scope and settles.
        NodeId mount(pieces::SidebarNavigation<std::string> view)
        {
            NodeId built = zub::reactive::with_scope(scope, [&] {
                return pieces::build_piece(
                    std::make_unique<pieces::SidebarNavigation<std::string>>(std::move(view)),
                    *zub::core::current_root());
            });
            settle();
            return built;
        }
        pieces::SidebarRow<std::string> row(
            std::string name, std::string title, std::optional<std::string> section = {})
        {
            pieces::SidebarRow<std::string> made { pieces::TextSource(title), name };
            if (section)
                made.section = pieces::SidebarSection { *section, pieces::TextSource(*section) };
            made.page = std::make_shared<const std::function<pieces::BoxedPiece()>>(
                [name] { return std::make_unique<pieces::Label>(pieces::TextSource("Content of " + name)); });
            return made;
        }
        // The text row's page: a container over `steps` whose root shows "Content of text".
        pieces::SidebarPageBuilder container_page(Signal<std::vector<pieces::Step>> steps)
        {
            return std::make_shared<const std::function<pieces::BoxedPiece()>>([steps] {
                return std::make_unique<pieces::NavContainer<pieces::Step>>(
                    pieces::NavContainer<pieces::Step>(
                        steps, std::make_unique<pieces::Label>(pieces::TextSource("Content of text")))
                        .page([](const pieces::Step& step) {
                            return std::make_unique<pieces::Label>(
                                pieces::TextSource("Content of step " + step.name));
                        }));
            });
        }
        // A view of a page per item over the rows text (its page given) and grid, not routed.
        void mount_pages_kept_per_item(pieces::SidebarPageBuilder text_page)
        {
            pieces::SidebarRow<std::string> first { pieces::TextSource("Text"), "text" };
            first.page = std::move(text_page);
            std::vector<pieces::SidebarSource<std::string>> rows;
            rows.push_back(std::move(first));
            rows.push_back(row("grid", "Grid"));
            mount(pieces::SidebarNavigation<std::string>(selection, std::move(rows))
                      .column_mode(pieces::ColumnMode::Overlay)
                      .register_navigation(false));
        }
        // A configured column mode, or none for the one the window's width decides.
        NodeId build(std::optional<pieces::ColumnMode> mode = pieces::ColumnMode::Split)
        {
            std::vector<pieces::SidebarSource<std::string>> rows { row("text", "Text", "Controls"),
                row("grid", "Grid"), row("drag-drop", "Drag and drop", "Data") };
            pieces::SidebarNavigation<std::string> view(selection, std::move(rows));
            if (mode)
                (void)std::move(view).column_mode(*mode);
            return mount(std::move(view));
        }
        // The window's content becomes `width` wide, as the window's own resize reports it.
        void window_width(double width)
        {
            NodeId window_root = root();
            zub::core::with_tree(
                [&](zub::core::NativeTree& tree) { tree.set_content_size(window_root, width, 500.0); });
            zub::core::SizeClasses classes = zub::core::size_classes_for_size(width, 500.0);
            zub::core::ambient_size_class(window_root, classes.width, classes.height);
            settle();
        }
        bool sidebar_shown()
        {
            GtkListBox* list = sidebar_list();
            return list && gtk_widget_get_mapped(GTK_WIDGET(list));
        }
        GtkListBox* sidebar_list()
        {
            for (GtkWidget* widget : widgets_of_type(window, GTK_TYPE_LIST_BOX))
                if (gtk_widget_has_css_class(widget, "navigation-sidebar"))
                    return GTK_LIST_BOX(widget);
            return nullptr;
        }
        // The texts of the labels that are drawn now (mapped), in widget order.
        std::vector<std::string> shown_contents()
        {
            std::vector<std::string> texts;
            for (GtkWidget* label : widgets_of_type(window, GTK_TYPE_LABEL)) {
                std::string text = gtk_label_get_text(GTK_LABEL(label));
                if (text.rfind("Content of ", 0) == 0 && gtk_widget_get_mapped(label))
                    texts.push_back(text);
            }
            return texts;
        }
        // The shown contents in text order, for views that show a page beside a trailing column.
        std::vector<std::string> sorted_contents()
        {
            std::vector<std::string> texts = shown_contents();
            std::sort(texts.begin(), texts.end());
            return texts;
        }
        static pieces::BoxedPiece trailing_content(const std::string& item)
        {
            return std::make_unique<pieces::Label>(pieces::TextSource("Content of trailing " + item));
        }

        ScopeKey scope;
        Signal<std::string> selection = Signal<std::string>::create(std::string());
    };

    TEST_F(SidebarNavigationOnGtk, TheSidebarListsTheRowsAndPickingOneShowsItsPage)
    {
        build();
        GtkListBox* list = sidebar_list();
        ASSERT_TRUE(list) << "a GtkListBox styled navigation-sidebar";
        EXPECT_TRUE(gtk_widget_is_ancestor(GTK_WIDGET(list), window));
        // The first row is selected and its page shown.
        EXPECT_EQ(selection.get_untracked(), "text");
        ASSERT_TRUE(zub::testing::run_until([&] {
            return shown_contents() == std::vector<std::string> { "Content of text" };
        })) << "shown: "
            << shown_contents().size();
        GtkListBoxRow* selected = gtk_list_box_get_selected_row(list);
        ASSERT_TRUE(selected);
        EXPECT_EQ(gtk_list_box_row_get_index(selected), 0);

        // The user picks the third row in the list box itself.
        gtk_list_box_select_row(list, gtk_list_box_get_row_at_index(list, 2));
        settle();
        EXPECT_EQ(selection.get_untracked(), "drag-drop");
        EXPECT_TRUE(zub::testing::run_until([&] {
            return shown_contents() == std::vector<std::string> { "Content of drag-drop" };
        })) << "the page of the picked row replaces the first";

        // The application's own selection moves the list's highlight without a report back.
        selection.set("grid");
        settle();
        EXPECT_TRUE(zub::testing::run_until(
            [&] { return shown_contents() == std::vector<std::string> { "Content of grid" }; }));
        selected = gtk_list_box_get_selected_row(list);
        ASSERT_TRUE(selected);
        EXPECT_EQ(gtk_list_box_row_get_index(selected), 1);
        EXPECT_EQ(selection.get_untracked(), "grid");
    }

    TEST_F(SidebarNavigationOnGtk, WithAPagePerItemOnlyTheSelectedPageIsShown)
    {
        build(pieces::ColumnMode::Overlay);
        GtkListBox* list = sidebar_list();
        ASSERT_TRUE(list);
        EXPECT_TRUE(zub::testing::run_until([&] {
            return shown_contents() == std::vector<std::string> { "Content of text" };
        })) << "every page is built, the first is shown";
        for (int index : { 2, 1, 0 }) {
            gtk_list_box_select_row(list, gtk_list_box_get_row_at_index(list, index));
            settle();
            const char* names[] = { "text", "grid", "drag-drop" };
            EXPECT_TRUE(zub::testing::run_until([&] {
                return shown_contents()
                    == std::vector<std::string> { std::string("Content of ") + names[index] };
            })) << names[index];
        }
    }

    TEST_F(SidebarNavigationOnGtk, WithAPagePerItemReorderedRowsShowTheirOwnPages)
    {
        Signal<std::vector<std::string>> names
            = Signal<std::vector<std::string>>::create_in({ "c", "a", "b" }, scope);
        std::vector<pieces::SidebarSource<std::string>> sources;
        sources.push_back(
            std::make_shared<const std::function<std::vector<pieces::SidebarRow<std::string>>()>>(
                [this, names] {
                    std::vector<pieces::SidebarRow<std::string>> made;
                    for (const std::string& name : names.get())
                        made.push_back(row(name, "Row " + name));
                    return made;
                }));
        mount(pieces::SidebarNavigation<std::string>(selection, std::move(sources))
                  .column_mode(pieces::ColumnMode::Overlay));
        // The pages were built for [c, a, b]; the rows now read [a, b, c].
        names.set({ "a", "b", "c" });
        settle();
        GtkListBox* list = sidebar_list();
        ASSERT_TRUE(list);
        EXPECT_EQ(selection.get_untracked(), "c");
        EXPECT_TRUE(zub::testing::run_until(
            [&] { return shown_contents() == std::vector<std::string> { "Content of c" }; }));
        for (int index : { 0, 1, 2 }) {
            gtk_list_box_select_row(list, gtk_list_box_get_row_at_index(list, index));
            settle();
            std::string name = names.get_untracked()[size_t(index)];
            EXPECT_EQ(selection.get_untracked(), name);
            EXPECT_TRUE(zub::testing::run_until([&] {
                return shown_contents() == std::vector<std::string> { "Content of " + name };
            })) << "row "
                << index << " shows " << (shown_contents().empty() ? "nothing" : shown_contents()[0]);
        }
        EXPECT_TRUE(sidebar_shown()) << "the sidebar kept its place";
    }

    TEST_F(SidebarNavigationOnGtk, AnOutlineSidebarOpensItsSectionsFromTheStoreAndAPickedRowShowsItsPage)
    {
        using Ids = std::unordered_set<std::string>;
        Signal<Ids> collapsed = Signal<Ids>::create_in(Ids { "data" }, scope);
        std::vector<pieces::SidebarSource<std::string>> rows { row("text", "Text", "controls"),
            row("grid", "Grid"), row("drag-drop", "Drag and drop", "data") };
        NodeId nav = mount(pieces::SidebarNavigation<std::string>(selection, std::move(rows))
                               .column_mode(pieces::ColumnMode::Split)
                               .outline(pieces::Binding<Ids>::from_signal(collapsed)));
        NodeId outline = zub::core::with_tree([&](zub::core::NativeTree& tree) {
            return tree.node(tree.node(nav)->children.at(0))->children.at(0);
        });
        GtkWidget* widget = widget_for(outline);
        ASSERT_TRUE(widget);
        EXPECT_TRUE(gtk_widget_is_ancestor(widget, window));
        ASSERT_TRUE(run_until([&] {
            std::shared_ptr<OutlineRecord> record = outline_record(widget);
            return record && record->model != nullptr;
        }));
        std::shared_ptr<OutlineRecord> record = outline_record(widget);
        bool sidebar_look = false;
        for (GtkWidget* view : widgets_of_type(window, GTK_TYPE_LIST_VIEW))
            sidebar_look = sidebar_look || gtk_widget_has_css_class(view, "navigation-sidebar");
        EXPECT_TRUE(sidebar_look) << "the outline has the sidebar look";
        auto key = [](const char* text) { return pieces::row_key(std::string_view(text)); };
        auto shown = [&] {
            std::vector<uint64_t> keys;
            guint count = g_list_model_get_n_items(G_LIST_MODEL(record->model));
            for (guint position = 0; position < count; ++position) {
                GtkTreeListRow* line = gtk_tree_list_model_get_row(record->model, position);
                auto* item = GTK_STRING_OBJECT(gtk_tree_list_row_get_item(line));
                keys.push_back(parse_row_key(gtk_string_object_get_string(item)).value_or(0));
                g_object_unref(item);
                g_object_unref(line);
            }
            return keys;
        };
        // The data section is closed, as the store says.
        std::vector<uint64_t> lines { key("header:controls"), key("item:text"), key("item:grid"),
            key("header:data") };
        ASSERT_TRUE(run_until([&] { return shown() == lines; }));
        EXPECT_TRUE(
            run_until([&] { return shown_contents() == std::vector<std::string> { "Content of text" }; }));

        // The user picks Grid in the outline; then opens the data section.
        gtk_selection_model_select_item(record->selection, 2, TRUE);
        settle();
        EXPECT_EQ(selection.get_untracked(), "grid");
        EXPECT_TRUE(
            run_until([&] { return shown_contents() == std::vector<std::string> { "Content of grid" }; }));
        GtkTreeListRow* data = gtk_tree_list_model_get_row(record->model, 3);
        gtk_tree_list_row_set_expanded(data, TRUE);
        g_object_unref(data);
        settle();
        EXPECT_TRUE(run_until([&] { return collapsed.get_untracked().empty(); }))
            << "the store no longer names it";
        lines.push_back(key("item:drag-drop"));
        EXPECT_TRUE(run_until([&] { return shown() == lines; }));
    }

    TEST_F(SidebarNavigationOnGtk, AListSidebarOfMovableRowsShowsThePageOfAnActivatedRowAndNoneForAHeader)
    {
        pieces::ReorderCallbacks<std::string> callbacks {};
        std::vector<pieces::SidebarSource<std::string>> rows { row("text", "Text", "controls"),
            row("grid", "Grid"), row("drag-drop", "Drag and drop", "data") };
        mount(pieces::SidebarNavigation<std::string>(selection, std::move(rows))
                  .column_mode(pieces::ColumnMode::Split)
                  .reorder(callbacks));
        GtkWidget* view = nullptr;
        for (GtkWidget* candidate : widgets_of_type(window, GTK_TYPE_LIST_VIEW))
            if (gtk_widget_has_css_class(candidate, "navigation-sidebar"))
                view = candidate;
        ASSERT_TRUE(view) << "a GtkListView with the sidebar look";
        ASSERT_TRUE(run_until([&] {
            GListModel* model = G_LIST_MODEL(gtk_list_view_get_model(GTK_LIST_VIEW(view)));
            return model && g_list_model_get_n_items(model) == 5u;
        })) << "two headers and three rows";
        EXPECT_TRUE(
            run_until([&] { return shown_contents() == std::vector<std::string> { "Content of text" }; }));
        // Lines: 0 header:controls, 1 text, 2 grid, 3 header:data, 4 drag-drop.
        g_signal_emit_by_name(view, "activate", 3u);
        settle();
        EXPECT_EQ(selection.get_untracked(), "text") << "a header is no destination";
        g_signal_emit_by_name(view, "activate", 4u);
        settle();
        EXPECT_EQ(selection.get_untracked(), "drag-drop");
        EXPECT_TRUE(run_until(
            [&] { return shown_contents() == std::vector<std::string> { "Content of drag-drop" }; }));
    }

    TEST_F(SidebarNavigationOnGtk, ATrailingColumnShowsItsContentBesideThePageForTheRoutesItAccepts)
    {
        std::vector<pieces::SidebarSource<std::string>> rows { row("text", "Text"), row("grid", "Grid"),
            row("drag-drop", "Drag and drop") };
        mount(pieces::SidebarNavigation<std::string>(selection, std::move(rows))
                  .column_mode(pieces::ColumnMode::Split)
                  .trailing(
                      trailing_content, [](const std::string& item) { return item != "grid"; }, 200.0));
        EXPECT_TRUE(run_until([&] {
            return sorted_contents()
                == std::vector<std::string> { "Content of text", "Content of trailing text" };
        })) << "the page and the trailing column side by side";
        GtkListBox* list = sidebar_list();
        ASSERT_TRUE(list);
        gtk_list_box_select_row(list, gtk_list_box_get_row_at_index(list, 1));
        settle();
        EXPECT_TRUE(run_until([&] {
            return sorted_contents() == std::vector<std::string> { "Content of grid" };
        })) << "no trailing column for grid";
        gtk_list_box_select_row(list, gtk_list_box_get_row_at_index(list, 2));
        settle();
        EXPECT_TRUE(run_until([&] {
            return sorted_contents()
                == std::vector<std::string> { "Content of drag-drop", "Content of trailing drag-drop" };
        }));
    }

    TEST_F(SidebarNavigationOnGtk, AStepBackLowersTheDetailFlagBeforeItLeavesThePage)
    {
        window_width(1000.0);
        Signal<bool> detail = Signal<bool>::create_in(true, scope);
        std::vector<pieces::SidebarSource<std::string>> rows { row("text", "Text"), row("grid", "Grid") };
        mount(pieces::SidebarNavigation<std::string>(selection, std::move(rows))
                  .trailing(trailing_content)
                  .detail_flag(detail));
        ASSERT_TRUE(run_until([&] {
            return sorted_contents()
                == std::vector<std::string> { "Content of text", "Content of trailing text" };
        }));
        EXPECT_TRUE(zub::core::navigate_back());
        settle();
        EXPECT_FALSE(detail.get_untracked()) << "the first step back lowers the flag";
        EXPECT_EQ(selection.get_untracked(), "text");
        EXPECT_TRUE(run_until([&] {
            return sorted_contents()
                == std::vector<std::string> { "Content of text", "Content of trailing text" };
        })) << "the page stays";
        EXPECT_TRUE(zub::core::navigate_back());
        settle();
        EXPECT_EQ(selection.get_untracked(), "");
        EXPECT_TRUE(run_until([&] {
            std::vector<std::string> texts = shown_contents();
            return std::find(texts.begin(), texts.end(), "Content of text") == texts.end();
        })) << "the second leaves the page";
    }

    TEST_F(
        SidebarNavigationOnGtk, WithItsOwnContentListTheLeafletKeepsThePageAsTheViewLeavesTheCollapsedState)
    {
        window_width(400.0);
        Signal<bool> detail = Signal<bool>::create_in(true, scope);
        Signal<bool> collapsed = Signal<bool>::create_in(true, scope);
        std::vector<pieces::SidebarSource<std::string>> rows { row("text", "Text"), row("grid", "Grid") };
        NodeId nav = mount(pieces::SidebarNavigation<std::string>(selection, std::move(rows))
                               .collapse_when([collapsed] { return collapsed.get(); })
                               .detail_flag(detail));
        GtkListBox* list = sidebar_list();
        ASSERT_TRUE(list);
        gtk_list_box_select_row(list, gtk_list_box_get_row_at_index(list, 1));
        settle();
        ASSERT_TRUE(run_until([&] {
            return !sidebar_shown() && shown_contents() == std::vector<std::string> { "Content of grid" };
        }));
        size_t pages = zub::core::with_tree(
            [&](zub::core::NativeTree& tree) { return tree.node(nav)->children.size(); });
        collapsed.set(false);
        settle();
        EXPECT_EQ(zub::core::with_tree(
                      [&](zub::core::NativeTree& tree) { return tree.node(nav)->children.size(); }),
            pages);
        EXPECT_TRUE(run_until([&] {
            settle();
            return !sidebar_shown() && shown_contents() == std::vector<std::string> { "Content of grid" };
        })) << "GTK shows the content list itself: the page is not taken down";
    }

    TEST_F(SidebarNavigationOnGtk, TheNodeCallbackHearsTheBackButtonAboveACollapsedPage)
    {
        window_width(400.0);
        std::vector<zub::core::EventKind> heard;
        std::vector<pieces::SidebarSource<std::string>> rows { row("text", "Text"), row("grid", "Grid") };
        NodeId nav
            = mount(pieces::SidebarNavigation<std::string>(selection, std::move(rows))
                        .on_event([&](const zub::core::NativeEvent& event) { heard.push_back(event.kind); }));
        std::shared_ptr<zub::gtk::NavHost> host = zub::gtk::nav_host(widget_for(nav));
        ASSERT_TRUE(host && host->split);
        GtkListBox* list = sidebar_list();
        ASSERT_TRUE(list);
        gtk_list_box_select_row(list, gtk_list_box_get_row_at_index(list, 1));
        settle();
        ASSERT_TRUE(run_until([&] {
            return !sidebar_shown() && shown_contents() == std::vector<std::string> { "Content of grid" };
        }));
        auto backs = [&] { return std::count(heard.begin(), heard.end(), zub::core::EventKind::SystemBack); };
        EXPECT_EQ(backs(), 0);
        GtkWidget* back = gtk_widget_get_first_child(host->split->back_bar.get());
        ASSERT_TRUE(GTK_IS_BUTTON(back));
        g_signal_emit_by_name(back, "clicked");
        EXPECT_TRUE(run_until([&] {
            settle();
            return backs() == 1;
        }));
        EXPECT_EQ(selection.get_untracked(), "") << "and the step back ran";
    }

    TEST_F(SidebarNavigationOnGtk, AContainerInAPageKeptPerItemStacksItsStepsInALeafletOfItsOwn)
    {
        // Wide: the kept page is built in place, and the container makes a node of its own.
        window_width(1000.0);
        Signal<std::vector<pieces::Step>> steps = Signal<std::vector<pieces::Step>>::create_in({}, scope);
        mount_pages_kept_per_item(container_page(steps));
        ASSERT_TRUE(zub::testing::run_until(
            [&] { return shown_contents() == std::vector<std::string> { "Content of text" }; }));
        std::vector<GtkWidget*> leaflets = widgets_of_type(window, ADW_TYPE_LEAFLET);
        ASSERT_EQ(leaflets.size(), 1u) << "the container's own leaflet";
        AdwLeaflet* leaflet = ADW_LEAFLET(leaflets.front());
        GtkWidget* root_page = adw_leaflet_get_visible_child(leaflet);

        steps.set({ pieces::Step { "x" } });
        settle();
        EXPECT_TRUE(zub::testing::run_until([&] {
            return shown_contents() == std::vector<std::string> { "Content of step x" };
        })) << "the step is shown over the container's root, in the item's page";
        GtkWidget* step_page = adw_leaflet_get_visible_child(leaflet);
        EXPECT_NE(step_page, root_page);
        EXPECT_TRUE(gtk_widget_is_ancestor(step_page, GTK_WIDGET(leaflet)));

        // Another item and back: the item's page kept its step.
        selection.set("grid");
        settle();
        EXPECT_TRUE(zub::testing::run_until(
            [&] { return shown_contents() == std::vector<std::string> { "Content of grid" }; }));
        selection.set("text");
        settle();
        EXPECT_TRUE(zub::testing::run_until(
            [&] { return shown_contents() == std::vector<std::string> { "Content of step x" }; }));
    }

    // Whether the leaflet's visible child holds a label showing `text`.
    bool shows(AdwLeaflet* leaflet, const std::string& text)
    {
        GtkWidget* shown = adw_leaflet_get_visible_child(leaflet);
        if (!shown)
            return false;
        for (GtkWidget* label : widgets_of_type(shown, GTK_TYPE_LABEL))
            if (gtk_label_get_text(GTK_LABEL(label)) == text)
                return true;
        return false;
    }
    // The leaflet whose visible child holds the label showing `text`.
    AdwLeaflet* leaflet_showing(GtkWidget* window, const std::string& text)
    {
        for (GtkWidget* widget : widgets_of_type(window, ADW_TYPE_LEAFLET))
            if (shows(ADW_LEAFLET(widget), text))
                return ADW_LEAFLET(widget);
        return nullptr;
    }
    GtkWidget* back_button_of(AdwLeaflet* leaflet)
    {
        GtkWidget* child = leaflet ? adw_leaflet_get_visible_child(leaflet) : nullptr;
        return child ? static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(child), "zub-back-button"))
                     : nullptr;
    }

    // Narrow, a page kept per item is a stack of its own: a container inside it pushes its steps
    // on that stack, with the stack's back button; widening builds the page in place again.
    TEST_F(SidebarNavigationOnGtk, APageKeptPerItemInANarrowWindowIsALeafletOfItsOwnWithABackButton)
    {
        window_width(400.0);
        Signal<std::vector<pieces::Step>> steps = Signal<std::vector<pieces::Step>>::create_in({}, scope);
        mount_pages_kept_per_item(container_page(steps));
        ASSERT_TRUE(zub::testing::run_until(
            [&] { return shown_contents() == std::vector<std::string> { "Content of text" }; }));
        EXPECT_EQ(widgets_of_type(window, ADW_TYPE_LEAFLET).size(), 2u) << "one stack per kept page";
        AdwLeaflet* own = leaflet_showing(window, "Content of text");
        ASSERT_TRUE(own) << "the text page's root is the visible child of its own leaflet";

        steps.set({ pieces::Step { "x" } });
        settle();
        EXPECT_TRUE(zub::testing::run_until(
            [&] { return shown_contents() == std::vector<std::string> { "Content of step x" }; }));
        EXPECT_TRUE(shows(own, "Content of step x")) << "the step went onto the page's stack";
        EXPECT_EQ(widgets_of_type(window, ADW_TYPE_LEAFLET).size(), 2u) << "the container made no node";
        GtkWidget* back = back_button_of(own);
        ASSERT_TRUE(back) << "the pushed step has a back button on the page's stack";
        EXPECT_TRUE(zub::testing::run_until([&] { return gtk_widget_get_mapped(back); }));

        // The user's back on that stack reaches the container.
        gtk_widget_activate(back);
        EXPECT_TRUE(zub::testing::run_until([&] {
            settle();
            return steps.get_untracked().empty();
        }));
        EXPECT_TRUE(zub::testing::run_until(
            [&] { return shown_contents() == std::vector<std::string> { "Content of text" }; }));

        // Wide: in place again, the container with a leaflet of its own.
        window_width(1000.0);
        EXPECT_TRUE(zub::testing::run_until([&] {
            return shown_contents() == std::vector<std::string> { "Content of text" }
            && widgets_of_type(window, ADW_TYPE_LEAFLET).size() == 1u;
        })) << "only the container's leaflet";
        steps.set({ pieces::Step { "y" } });
        settle();
        EXPECT_TRUE(zub::testing::run_until(
            [&] { return shown_contents() == std::vector<std::string> { "Content of step y" }; }));
    }

    // A menu item in a page kept per item, narrow: its route's page goes onto the page's leaflet
    // while its condition holds.
    TEST_F(SidebarNavigationOnGtk, AMenuItemPushesAndPopsItsRoutesPageOnTheRealLeaflet)
    {
        window_width(400.0);
        Signal<bool> open = Signal<bool>::create_in(false, scope);
        mount_pages_kept_per_item(std::make_shared<const std::function<pieces::BoxedPiece()>>([open] {
            std::vector<pieces::BoxedPiece> parts;
            parts.push_back(std::make_unique<pieces::Label>(pieces::TextSource("Content of text")));
            parts.push_back(pieces::boxed(pieces::NavMenu::item<std::string>(
                "Grid", std::string("grid"), [open] { return open.get(); })));
            return pieces::boxed(pieces::column_of(std::move(parts)));
        }));
        ASSERT_TRUE(zub::testing::run_until(
            [&] { return shown_contents() == std::vector<std::string> { "Content of text" }; }));
        AdwLeaflet* own = leaflet_showing(window, "Content of text");
        ASSERT_TRUE(own);
        GtkWidget* root_page = adw_leaflet_get_visible_child(own);

        open.set(true);
        settle();
        EXPECT_TRUE(zub::testing::run_until([&] { return shows(own, "Content of grid"); }))
            << "the route's page is the visible child of the page's leaflet";
        EXPECT_NE(adw_leaflet_get_visible_child(own), root_page);
        EXPECT_TRUE(back_button_of(own)) << "pushed with a back button";

        open.set(false);
        settle();
        EXPECT_TRUE(zub::testing::run_until([&] { return adw_leaflet_get_visible_child(own) == root_page; }))
            << "popped: the page's root again";
        EXPECT_FALSE(shows(own, "Content of grid"));
    }

    TEST_F(SidebarNavigationOnGtk, TheColumnsFollowTheWindowWidth)
    {
        window_width(1000.0);
        NodeId nav = build(std::nullopt);
        std::shared_ptr<zub::gtk::NavHost> host = zub::gtk::nav_host(widget_for(nav));
        ASSERT_TRUE(host && host->split);
        std::shared_ptr<zub::gtk::NavSplitState> split = host->split;
        EXPECT_EQ(split->arrangement, zub::gtk::NavArrangement::SideBySide);
        EXPECT_TRUE(zub::testing::run_until([&] {
            return sidebar_shown() && shown_contents() == std::vector<std::string> { "Content of text" };
        })) << "wide: the sidebar beside the first row's page";

        // Narrow: one pane at a time, the selected row's page in place of the sidebar.
        window_width(400.0);
        EXPECT_EQ(split->arrangement, zub::gtk::NavArrangement::Collapsed);
        ASSERT_TRUE(split->leaflet.get());
        EXPECT_TRUE(adw_leaflet_get_folded(ADW_LEAFLET(split->leaflet.get())) || zub::testing::run_until([&] {
            return adw_leaflet_get_folded(ADW_LEAFLET(split->leaflet.get()));
        }));
        EXPECT_TRUE(zub::testing::run_until([&] {
            return !sidebar_shown() && shown_contents() == std::vector<std::string> { "Content of text" };
        })) << "narrow: the page alone";

        // Back (the back button above the page) returns to the sidebar and clears the selection.
        GtkWidget* back = gtk_widget_get_first_child(split->back_bar.get());
        ASSERT_TRUE(GTK_IS_BUTTON(back));
        ASSERT_TRUE(gtk_widget_get_mapped(back));
        g_signal_emit_by_name(back, "clicked");
        settle();
        EXPECT_EQ(selection.get_untracked(), "");
        EXPECT_TRUE(zub::testing::run_until([&] { return sidebar_shown() && shown_contents().empty(); }))
            << "the sidebar alone";

        // Picking a row shows its page alone.
        GtkListBox* list = sidebar_list();
        ASSERT_TRUE(list);
        gtk_list_box_select_row(list, gtk_list_box_get_row_at_index(list, 1));
        settle();
        EXPECT_EQ(selection.get_untracked(), "grid");
        EXPECT_TRUE(zub::testing::run_until([&] {
            return !sidebar_shown() && shown_contents() == std::vector<std::string> { "Content of grid" };
        }));

        // Wide again: both side by side, the page kept.
        window_width(1000.0);
        EXPECT_EQ(split->arrangement, zub::gtk::NavArrangement::SideBySide);
        EXPECT_TRUE(zub::testing::run_until([&] {
            return sidebar_shown() && shown_contents() == std::vector<std::string> { "Content of grid" };
        }));
        EXPECT_EQ(selection.get_untracked(), "grid");
    }

    // A sidebar navigation inside a page of another: a click on a row of the inner sidebar picks
    // that row of the inner selection alone, and the route names both; a click on a row of the
    // outer sidebar picks the outer row.
    TEST_F(SidebarNavigationOnGtk, AClickOnARowOfANestedSidebarPicksTheInnerRowAndLeavesTheOuterOne)
    {
        static PrivateGdkDisplay server(PrivateGdkDisplay::AtEnd::KeepOpen);
        if (!server.display())
            GTEST_SKIP() << "no Xvfb to run a private pointer on";
        // The window goes to the private server before anything is built in it, so that no widget
        // of the sidebars was ever shown on the shared display.
        PrivatePointer pointer(window, server);
        ASSERT_TRUE(pointer.shown());
        gtk_window_set_default_size(GTK_WINDOW(window), 1000, 600);
        window_width(1000.0);
        Signal<std::string> inner = Signal<std::string>::create_in(std::string("one"), scope);
        selection.set("tabs");
        pieces::SidebarRow<std::string> tabs = row("tabs", "Tabs");
        tabs.page = std::make_shared<const std::function<pieces::BoxedPiece()>>([inner] {
            std::vector<pieces::SidebarSource<std::string>> rows;
            for (const char* name : { "one", "two", "three" }) {
                pieces::SidebarRow<std::string> made { pieces::TextSource(name), std::string(name) };
                made.page = std::make_shared<const std::function<pieces::BoxedPiece()>>([name] {
                    return std::make_unique<pieces::Label>(
                        pieces::TextSource(std::string("Content of ") + name));
                });
                rows.push_back(std::move(made));
            }
            return std::make_unique<pieces::SidebarNavigation<std::string>>(
                pieces::SidebarNavigation<std::string>(inner, std::move(rows))
                    .column_mode(pieces::ColumnMode::Split));
        });
        std::vector<pieces::SidebarSource<std::string>> rows { row("about", "About", "Overview"),
            std::move(tabs) };
        mount(pieces::SidebarNavigation<std::string>(selection, std::move(rows))
                  .column_mode(pieces::ColumnMode::Split));

        // The two sidebars: the outer one of two rows, the inner one of three.
        auto sidebar_of = [&](int rows) -> GtkListBox* {
            for (GtkWidget* widget : widgets_of_type(window, GTK_TYPE_LIST_BOX))
                if (gtk_widget_has_css_class(widget, "navigation-sidebar")
                    && gtk_list_box_get_row_at_index(GTK_LIST_BOX(widget), rows - 1)
                    && !gtk_list_box_get_row_at_index(GTK_LIST_BOX(widget), rows))
                    return GTK_LIST_BOX(widget);
            return nullptr;
        };
        auto row_centre = [&](int rows, int index) -> std::optional<std::pair<int, int>> {
            GtkListBox* list = sidebar_of(rows);
            GtkListBoxRow* item = list ? gtk_list_box_get_row_at_index(list, index) : nullptr;
            if (!item || gtk_widget_get_width(GTK_WIDGET(item)) < 20)
                return std::nullopt;
            return pointer.centre_of(GTK_WIDGET(item));
        };
        ASSERT_TRUE(zub::testing::run_until([&] { return row_centre(2, 0) && row_centre(3, 1); }))
            << "both sidebars are shown";
        auto click = [&](std::pair<int, int> point) {
            ASSERT_TRUE(pointer.move_to(point));
            GtkWidget* picked = pointer.picked_at(point);
            ASSERT_TRUE(picked);
            ASSERT_TRUE(pointer.press(1));
            ASSERT_TRUE(pointer.release(1));
        };

        std::pair<int, int> two = *row_centre(3, 1);
        EXPECT_GE(two.first, gtk_widget_get_width(GTK_WIDGET(sidebar_of(2))))
            << "the inner sidebar stands beside the outer one";
        click(two);
        EXPECT_TRUE(zub::testing::run_until([&] {
            settle();
            return inner.get_untracked() == "two";
        })) << "inner: "
            << inner.get_untracked();
        EXPECT_EQ(selection.get_untracked(), "tabs") << "the outer row stays";
        EXPECT_EQ(
            gtk_list_box_get_selected_row(sidebar_of(2)), gtk_list_box_get_row_at_index(sidebar_of(2), 1));
        EXPECT_EQ(
            gtk_list_box_get_selected_row(sidebar_of(3)), gtk_list_box_get_row_at_index(sidebar_of(3), 1));
        EXPECT_TRUE(zub::testing::run_until([&] {
            settle();
            return zub::core::current_route() == std::optional<std::string>("tabs/two");
        })) << "route: "
            << zub::core::current_route().value_or("none");

        // The strip of the content just right of the divider between the outer sidebar and the
        // content: a click on an inner row drawn there picks that row (the divider takes presses
        // around its own line only).
        GtkWidget* paned = gtk_widget_get_ancestor(GTK_WIDGET(sidebar_of(2)), GTK_TYPE_PANED);
        ASSERT_TRUE(paned);
        auto divider_x = [&] {
            std::optional<std::pair<int, int>> line
                = pointer.surface_point(paned, gtk_paned_get_position(GTK_PANED(paned)), 0);
            return line ? line->first : -1;
        };
        // The drawn (border) box of a row, from its left to its right edge in surface pixels.
        auto row_span = [&](int rows, int index) -> std::pair<double, double> {
            GtkWidget* item = GTK_WIDGET(gtk_list_box_get_row_at_index(sidebar_of(rows), index));
            graphene_rect_t box;
            if (!item || !gtk_widget_compute_bounds(item, window, &box))
                return { -1.0, -1.0 };
            double dx = 0, dy = 0;
            gtk_native_get_surface_transform(GTK_NATIVE(window), &dx, &dy);
            return { dx + box.origin.x, dx + box.origin.x + box.size.width };
        };
        auto inner_row_left = [&](int index) { return row_span(3, index).first; };
        GtkWidget* handle = divider_of(paned);
        ASSERT_TRUE(handle);
        auto divider_takes = [&](std::pair<int, int> point) { return pointer.claims(handle, point); };
        struct StripCase {
            int past_divider;
            int row;
            const char* picked;
        };
        const StripCase strip[]
            = { { 8, 2, "three" }, { 10, 1, "two" }, { 12, 2, "three" }, { 14, 0, "one" }, { 18, 1, "two" } };
        for (const StripCase& c : strip) {
            SCOPED_TRACE(::testing::Message() << c.past_divider << " px right of the divider");
            std::optional<std::pair<int, int>> centre = row_centre(3, c.row);
            ASSERT_TRUE(centre);
            std::pair<int, int> point { divider_x() + c.past_divider, centre->second };
            ASSERT_GE(point.first, inner_row_left(c.row)) << "the point is on the drawn inner row";
            // (A pointer resting on a divider of a window moved to another display makes GTK fail
            // on an X error, so a point the divider takes is not clicked.)
            ASSERT_FALSE(divider_takes(point)) << "the divider takes a press on the inner row";
            click(point);
            EXPECT_TRUE(zub::testing::run_until([&] {
                settle();
                return inner.get_untracked() == c.picked;
            })) << "inner: "
                << inner.get_untracked();
            EXPECT_EQ(selection.get_untracked(), "tabs") << "the outer row stays";
        }

        // The divider itself still takes the presses around its line for dragging (not clicked
        // for the same reason).
        EXPECT_EQ(gtk_widget_get_width(handle), 1) << "the divider's box is its line";
        for (int off : { -5, 0, 5 })
            EXPECT_TRUE(divider_takes({ divider_x() + off, row_centre(3, 2)->second }))
                << off << " px from the divider's line";

        // Just left of the divider, on an outer row, the outer sidebar takes the click.
        std::pair<int, int> about { divider_x() - 8, row_centre(2, 0)->second };
        ASSERT_LT(about.first, row_span(2, 0).second) << "the point is on the drawn outer row";
        click(about);
        ASSERT_TRUE(zub::testing::run_until([&] {
            settle();
            return selection.get_untracked() == "about";
        })) << "outer: "
            << selection.get_untracked();
        EXPECT_TRUE(zub::testing::run_until([&] { return !sidebar_of(3); }))
            << "the inner sidebar goes with its page";
    }

    TEST_F(SidebarNavigationOnGtk, AnAssistiveTechnologyReadsTheRowsByName)
    {
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no session bus to reach the accessibility bus through";
        build();
        std::vector<std::string> rows = output_lines(run_atspi_reader(ROWS_READER, { "Drag and drop" }));
        auto has = [&](const std::string& name) {
            for (const std::string& line : rows)
                if (line.find(name) != std::string::npos)
                    return true;
            return false;
        };
        EXPECT_TRUE(has("Text"));
        EXPECT_TRUE(has("Grid"));
        EXPECT_TRUE(has("Drag and drop"));
    }

}
}
