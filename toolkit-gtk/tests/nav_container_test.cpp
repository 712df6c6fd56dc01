// The route-stack navigation container on GTK: its pages are the pages of a real leaflet, a pushed
// route shows its page, and the user's back (the page's back button, as a swipe goes back) reaches
// the application's route list once, with no second pop sent for it.

#include <adwaita.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <zub/core/navigation/navigation.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/nav_container.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/signal.hpp>

#include "gtk_tree_fixture.hpp"

namespace zub::pieces {

struct Section {
    std::string name;
    bool operator==(const Section&) const = default;
};

template <> struct NavRouteTraits<Section> {
    static std::string key(const Section& section) { return section.name; }
    static std::optional<Section> from_key(std::string_view text)
    {
        if (text.empty())
            return std::nullopt;
        return Section { std::string(text) };
    }
    static std::string title(const Section& section) { return "Title " + section.name; }
};

}

namespace zub::gtk::nav_container {
namespace {

    using namespace zub::gtk::test;
    namespace pieces = zub::pieces;
    using pieces::Section;
    using zub::reactive::Scope;
    using zub::reactive::ScopeKey;
    using zub::reactive::Signal;
    using Sections = std::vector<Section>;

    class NavContainerOnGtk : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            zub::core::reset_navigation();
            scope = Scope::new_child_of(zub::reactive::root_scope());
            routes = Signal<Sections>::create_in({}, scope);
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
        void set(Sections value)
        {
            routes.set(std::move(value));
            settle();
        }
        AdwLeaflet* leaflet()
        {
            std::vector<GtkWidget*> found = widgets_of_type(window, ADW_TYPE_LEAFLET);
            return found.empty() ? nullptr : ADW_LEAFLET(found.front());
        }
        // The title shown on the leaflet's visible page, or "root" for the first page.
        std::string shown()
        {
            GtkWidget* child = adw_leaflet_get_visible_child(leaflet());
            if (!child)
                return "none";
            std::vector<GtkWidget*> titles = widgets_of_type(child, ADW_TYPE_WINDOW_TITLE);
            if (titles.empty())
                return "root";
            return adw_window_title_get_title(ADW_WINDOW_TITLE(titles.front()));
        }
        guint page_count()
        {
            GtkSelectionModel* pages = adw_leaflet_get_pages(leaflet());
            guint count = g_list_model_get_n_items(G_LIST_MODEL(pages));
            g_object_unref(pages);
            return count;
        }
        GtkWidget* back_button()
        {
            GtkWidget* child = adw_leaflet_get_visible_child(leaflet());
            return child ? static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(child), "zub-back-button"))
                         : nullptr;
        }

        ScopeKey scope;
        Signal<Sections> routes = Signal<Sections>::create({});
    };

    TEST_F(NavContainerOnGtk, PushedRoutesShowTheirPagesAndTheUsersBackShortensTheListOnce)
    {
        zub::reactive::with_scope(scope, [&] {
            pieces::build_piece(std::make_unique<pieces::NavContainer<Section>>(
                                    routes, std::make_unique<pieces::Label>("Home")),
                root());
        });
        // Every write of the route list, and what it held.
        auto writes = std::make_shared<std::vector<size_t>>();
        zub::reactive::with_scope(scope, [&] {
            zub::reactive::Effect::create_in_phase(
                [this, writes] { writes->push_back(routes.get().size()); }, 1);
        });
        settle();
        ASSERT_TRUE(leaflet()) << "a stack of pages is a leaflet on this libadwaita";
        EXPECT_EQ(shown(), "root");
        EXPECT_EQ(page_count(), 1u);

        set({ Section { "a" } });
        EXPECT_EQ(shown(), "Title a") << "the pushed route's page is the visible child";
        // The user goes back from b: by the page's back button, and as a finished swipe does, by
        // the leaflet navigating back itself.
        struct Way {
            const char* name;
            std::function<void()> go_back;
        };
        const Way ways[] = {
            { "back button",
                [&] {
                    GtkWidget* back = back_button();
                    ASSERT_TRUE(back && gtk_widget_get_visible(back));
                    gtk_widget_activate(back);
                } },
            { "swipe", [&] { adw_leaflet_navigate(leaflet(), ADW_NAVIGATION_DIRECTION_BACK); } },
        };
        for (const Way& way : ways) {
            set({ Section { "a" }, Section { "b" } });
            EXPECT_EQ(shown(), "Title b") << way.name;
            EXPECT_EQ(page_count(), 3u) << way.name;
            writes->clear();
            way.go_back();
            ASSERT_TRUE(run_until([&] {
                settle();
                return routes.get_untracked().size() == 1;
            })) << way.name
                << ": the user's back reaches the route list";
            settle();
            EXPECT_EQ(routes.get_untracked(), (Sections { Section { "a" } })) << way.name;
            EXPECT_EQ(*writes, std::vector<size_t> { 1 }) << way.name << ": one change of the route list";
            EXPECT_EQ(shown(), "Title a") << way.name << ": no second pop, the page below stays";
            EXPECT_EQ(page_count(), 2u) << way.name << ": the left page is gone from the leaflet";
        }

        // The application pops: the leaflet goes back without a report.
        writes->clear();
        set({});
        EXPECT_EQ(shown(), "root");
        EXPECT_EQ(page_count(), 1u);
        EXPECT_EQ(*writes, std::vector<size_t> { 0 }) << "the application's own write only";
    }

    TEST_F(NavContainerOnGtk, ALeaveGateTakesTheBackButtonAwayWhilePagesArePushed)
    {
        pieces::LeaveGate gate = std::make_shared<const std::function<bool(pieces::PopOne)>>(
            [](pieces::PopOne) { return true; });
        zub::reactive::with_scope(scope, [&] {
            pieces::build_piece(
                std::make_unique<pieces::NavContainer<Section>>(
                    std::move(pieces::NavContainer<Section>(routes, pieces::empty_page()).leave_gate(gate))),
                root());
        });
        settle();
        set({ Section { "a" } });
        ASSERT_TRUE(back_button());
        EXPECT_FALSE(gtk_widget_get_visible(back_button())) << "the top page cannot be left natively";
        EXPECT_FALSE(adw_leaflet_get_can_navigate_back(leaflet()));
        set({ Section { "a" }, Section { "b" } });
        EXPECT_FALSE(gtk_widget_get_visible(back_button())) << "also a page pushed while blocked";
        EXPECT_FALSE(adw_leaflet_get_can_navigate_back(leaflet()));
        set({});
        set({ Section { "c" } });
        set({});
        EXPECT_TRUE(adw_leaflet_get_can_navigate_back(leaflet())) << "unblocked once back at the root";
    }

}
}
