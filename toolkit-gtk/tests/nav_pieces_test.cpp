// The navigation pieces on GTK: page nodes in a real navigation host hear the sizes GTK gives
// their pages, the navigation view's search is a search field in the header bar of a real
// application window, typed into as a user types, and the header bar shows the toolbar items of
// the sidebar navigation's selected page only.

#include <unistd.h>

#include <adwaita.h>

#include <zub/core/menus/toolbar.hpp>
#include <zub/gtk/menus/toolbar.hpp>
#include <zub/gtk/windows/main_window.hpp>
#include <zub/pieces/nav_page.hpp>
#include <zub/pieces/nav_search.hpp>
#include <zub/pieces/sidebar_navigation.hpp>
#include <zub/pieces/toolbar.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/host_props.hpp>

#include "gtk_tree_fixture.hpp"

// The items of the sidebar navigation below: sheets by name (the empty name: none).
namespace zub::gtk::nav_pieces {
struct Sheet {
    std::string name;
    bool operator==(const Sheet&) const = default;
};
}
template <> struct zub::pieces::SidebarItemTraits<zub::gtk::nav_pieces::Sheet> {
    static std::string key(const zub::gtk::nav_pieces::Sheet& sheet) { return sheet.name; }
    static std::optional<zub::gtk::nav_pieces::Sheet> none() { return zub::gtk::nav_pieces::Sheet {}; }
};

namespace zub::gtk::nav_pieces {
namespace {

    using namespace zub::gtk::test;
    namespace pieces = zub::pieces;
    using zub::reactive::Scope;
    using zub::reactive::ScopeKey;
    using zub::reactive::Signal;

    // A host as large as it is offered, its pages over the whole of it.
    class OfferedSize final : public zub::core::Layout {
    public:
        zub::core::Size measure(zub::core::LayoutHost&, const std::vector<NodeId>&,
            const zub::core::SizeProposal& proposal) override
        {
            return { proposal.width.value_or(0.0), proposal.height.value_or(0.0) };
        }
        void place(zub::core::LayoutHost& host, const std::vector<NodeId>& children,
            const zub::core::Rect& bounds) override
        {
            for (NodeId child : children)
                host.place_child(child, bounds);
        }
    };

    class NavPages : public GtkTreeFixture {
    protected:
        void TearDown() override
        {
            Scope::dispose(page_scope);
            GtkTreeFixture::TearDown();
        }
        void settle()
        {
            zub::reactive::drain_effects();
            run_pending();
        }
        ScopeKey page_scope = Scope::new_root();
    };

    TEST_F(NavPages, APageInANavigationHostRecordsTheSizeGtkGivesIt)
    {
        NodeId host = append(root(), "zub.nav", zub::spec::NavProps { std::nullopt, false, 1 },
            std::make_shared<OfferedSize>());
        auto sizes = std::make_shared<pieces::PageSizes>();
        // The root page, then a page pushed over it: the one shown.
        NodeId page = zub::reactive::with_scope(page_scope, [&] {
            pieces::NavPage::build_node(host, zub::spec::NavPageProps { "Mail", 2 }, sizes);
            return pieces::NavPage::build_node(host, zub::spec::NavPageProps { "Inbox", 2 }, sizes);
        });
        zub::core::with_tree_invalidate_and_relayout(host);
        GtkWidget* host_widget = widget_for(host);
        ASSERT_TRUE(host_widget);
        // A page of a stack of pages takes the whole host (its header bar aside on this libadwaita).
        auto recorded_matches = [&] {
            settle();
            const zub::core::Size* size = sizes->find(page);
            int width = gtk_widget_get_width(host_widget), height = gtk_widget_get_height(host_widget);
            return size && width > 0 && size->width == double(width) && size->height > 0
                && size->height <= double(height);
        };
        ASSERT_TRUE(run_until(recorded_matches))
            << "the page's size never reached the core: "
            << (sizes->find(page) ? sizes->find(page)->width : -1) << " x "
            << (sizes->find(page) ? sizes->find(page)->height : -1) << " for "
            << gtk_widget_get_width(host_widget) << " x " << gtk_widget_get_height(host_widget);
        double first_width = sizes->find(page)->width;

        zub::core::with_tree([](zub::core::NativeTree& tree) {
            tree.set_viewport_size(320, 240);
            tree.request_layout();
            tree.flush_layout();
        });
        ASSERT_TRUE(run_until([&] { return recorded_matches() && sizes->find(page)->width != first_width; }))
            << "a new host size reaches the page";
        EXPECT_EQ(sizes->find(page)->width, 320);
    }

    class NavSearchBar : public ::testing::Test {
    protected:
        static void SetUpTestSuite()
        {
            zub::log::init_logging();
            ASSERT_TRUE(gtk_init_check()) << "no display";
            adw_init();
            zub::reactive::glib::install_host();
            zub::reactive::glib::install_defer_hook(zub::core::defer_main_job);
        }
        void SetUp() override
        {
            zub::log::set_max_level(zub::log::Level::Warn);
            std::string id = "org.zub.NavSearch.p" + std::to_string(getpid()) + "r" + std::to_string(++round);
            application = adw_application_new(id.c_str(), G_APPLICATION_NON_UNIQUE);
            ASSERT_TRUE(g_application_register(G_APPLICATION(application), nullptr, nullptr));
            g_application_set_default(G_APPLICATION(application));
            parts = create_app_window(GTK_APPLICATION(application), "Search", 480, 320);
            zub::core::install_tree(make_gtk_tree(parts.content, 480, 320));
            install_event_sink(core_event_sink());
            gtk_window_present(GTK_WINDOW(parts.window));
            ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(parts.window); }));
            page = Scope::new_child_of(zub::reactive::root_scope());
        }
        void TearDown() override
        {
            Scope::dispose(page);
            zub::reactive::drain_effects();
            run_pending();
            install_event_sink(nullptr);
            zub::core::install_tree(nullptr);
            g_application_set_default(nullptr);
            while (GList* windows = gtk_application_get_windows(GTK_APPLICATION(application)))
                gtk_window_destroy(GTK_WINDOW(windows->data));
            g_object_unref(application);
            run_pending();
        }
        void settle()
        {
            zub::reactive::drain_effects();
            run_pending();
        }
        GtkWidget* search_entry()
        {
            return toolbar_item_widget(parts.window, std::string(pieces::SEARCH_ITEM_ID));
        }

        static inline int round = 0;
        AdwApplication* application { nullptr };
        AppWindowParts parts;
        ScopeKey page;
    };

    TEST_F(NavSearchBar, TheQueryIsTheHeaderBarsSearchFieldBothWays)
    {
        Signal<std::string> query = Signal<std::string>::create_in("draft", page);
        Signal<std::string> prompt = Signal<std::string>::create_in("Search mail", page);
        std::vector<std::string> submitted;
        pieces::NavSearchPlacement placed = zub::reactive::with_scope(page, [&] {
            NodeId navigation = *zub::core::current_root();
            pieces::NavSearch search;
            search.query = pieces::Binding<std::string>::from_signal(query);
            search.prompt = pieces::TextSource::from_signal(prompt);
            search.on_submit = [&](const std::string& text) { submitted.push_back(text); };
            return pieces::NavigationView::build_search(navigation, std::move(search));
        });
        EXPECT_EQ(placed, pieces::NavSearchPlacement::Toolbar) << "GTK has a toolbar search field";
        settle();
        ASSERT_TRUE(run_until([&] { return search_entry() != nullptr; }));
        GtkWidget* entry = search_entry();
        ASSERT_TRUE(GTK_IS_SEARCH_ENTRY(entry));
        EXPECT_EQ(gtk_widget_get_ancestor(entry, ADW_TYPE_HEADER_BAR), parts.header_bar);
        EXPECT_TRUE(
            run_until([&] { return std::string(gtk_editable_get_text(GTK_EDITABLE(entry))) == "draft"; }));
        gchar* placeholder = nullptr;
        g_object_get(entry, "placeholder-text", &placeholder, nullptr);
        EXPECT_STREQ(placeholder, "Search mail");
        g_free(placeholder);

        // Typing reaches the query.
        gtk_editable_set_text(GTK_EDITABLE(entry), "drafts from");
        EXPECT_TRUE(run_until([&] {
            settle();
            return query.get_untracked() == "drafts from";
        }));
        // The application's query reaches the field.
        query.set("invoices");
        settle();
        EXPECT_TRUE(
            run_until([&] { return std::string(gtk_editable_get_text(GTK_EDITABLE(entry))) == "invoices"; }));
        EXPECT_EQ(query.get_untracked(), "invoices")
            << "the field's change under the core's write is not reported";
        // Enter submits the text.
        g_signal_emit_by_name(entry, "activate");
        EXPECT_TRUE(run_until([&] {
            settle();
            return submitted == std::vector<std::string> { "invoices" };
        }));

        // A new prompt rebuilds the field with the query it holds.
        prompt.set("Search contacts");
        settle();
        EXPECT_TRUE(run_until([&] {
            GtkWidget* now = search_entry();
            if (!now)
                return false;
            gchar* text = nullptr;
            g_object_get(now, "placeholder-text", &text, nullptr);
            bool done = text && std::string(text) == "Search contacts"
                && std::string(gtk_editable_get_text(GTK_EDITABLE(now))) == "invoices";
            g_free(text);
            return done;
        }));

        // The field goes with the scope.
        Scope::dispose(page);
        page = Scope::new_child_of(zub::reactive::root_scope());
        settle();
        EXPECT_TRUE(run_until([&] { return search_entry() == nullptr; }));
    }

    using NavPageToolbars = NavSearchBar;

    TEST_F(NavPageToolbars, WithAPagePerItemTheHeaderBarShowsTheSelectedPagesItemsOnly)
    {
        Signal<Sheet> selection = Signal<Sheet>::create_in(Sheet { "a" }, page);
        std::vector<int> pressed;
        auto sheet = [&](const char* name, int number) {
            pieces::SidebarRow<Sheet> row { pieces::TextSource(std::string("Sheet ") + name),
                Sheet { name } };
            row.page = std::make_shared<const std::function<pieces::BoxedPiece()>>([name, number, &pressed] {
                pieces::ToolbarItem tool
                    = pieces::ToolbarItem(std::string("tool-") + name, pieces::toolbar_kind::Action {})
                          .on_action([number, &pressed] { pressed.push_back(number); });
                tool.title = pieces::TextSource(std::string("Tool ") + name);
                return pieces::boxed(pieces::Decorated(pieces::boxed(pieces::Label(pieces::TextSource(name))))
                                         .toolbar({ std::move(tool) }));
            });
            return pieces::SidebarSource<Sheet>(std::move(row));
        };
        zub::reactive::with_scope(page, [&] {
            std::vector<pieces::SidebarSource<Sheet>> rows { sheet("a", 1), sheet("b", 2), sheet("c", 3) };
            pieces::build_piece(pieces::boxed(pieces::SidebarNavigation<Sheet>(selection, std::move(rows))
                                                  .column_mode(pieces::ColumnMode::Overlay)
                                                  .register_navigation(false)),
                *zub::core::current_root());
        });
        settle();
        auto shown = [&] {
            std::string out;
            for (const char* name : { "a", "b", "c" }) {
                GtkWidget* button = toolbar_item_widget(parts.window, std::string("tool-") + name);
                if (button && gtk_widget_get_ancestor(button, ADW_TYPE_HEADER_BAR) == parts.header_bar
                    && gtk_widget_get_mapped(button))
                    out += name;
            }
            return out;
        };
        EXPECT_TRUE(run_until([&] { return shown() == "a"; })) << shown();
        for (const char* name : { "c", "b" }) {
            selection.set(Sheet { name });
            settle();
            EXPECT_TRUE(run_until([&] { return shown() == name; })) << name << ": " << shown();
        }
        // The shown button acts for its own page.
        GtkWidget* button = toolbar_item_widget(parts.window, "tool-b");
        ASSERT_TRUE(GTK_IS_BUTTON(button));
        g_signal_emit_by_name(button, "clicked");
        EXPECT_TRUE(run_until([&] {
            settle();
            return pressed == std::vector<int> { 2 };
        }));
        selection.set(Sheet {});
        settle();
        EXPECT_TRUE(run_until([&] { return shown().empty(); })) << shown();
    }

}
}
