// A piece's context menu opened with a real pointer on an X server of the test's own: a secondary
// click and a long press with the primary button open it, a fixed menu with its entry and a
// computed one built for the point pressed.

#include "gtk_tree_fixture.hpp"
#include "private_pointer.hpp"

#include <functional>

#include <zub/core/layout/stack_layout.hpp>
#include <zub/core/menus/menu.hpp>
#include <zub/pieces/decorators.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/reactive/scope.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::core::MenuItem;

    // The mapped popover menus in the window and the first entry title of each.
    std::vector<std::string> open_menus(GtkWidget* window)
    {
        std::vector<std::string> titles;
        for (GtkWidget* popover : widgets_of_type(window, GTK_TYPE_POPOVER_MENU)) {
            if (!gtk_widget_get_mapped(popover))
                continue;
            GMenuModel* model = gtk_popover_menu_get_menu_model(GTK_POPOVER_MENU(popover));
            GMenuModel* section = model ? g_menu_model_get_item_link(model, 0, G_MENU_LINK_SECTION) : nullptr;
            GMenuModel* items = section ? section : model;
            gchar* title = nullptr;
            titles.emplace_back(items && g_menu_model_get_item_attribute(items, 0, "label", "s", &title)
                    ? title
                    : "<no entry>");
            g_free(title);
            if (section)
                g_object_unref(section);
        }
        return titles;
    }

    MenuItem entry(std::string title)
    {
        zub::core::MenuEntry e;
        e.title = std::move(title);
        e.action = 1;
        return MenuItem::item(std::move(e));
    }

    class ContextMenuPointer : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            scope = zub::reactive::Scope::new_child();
        }
        void TearDown() override
        {
            if (zub::reactive::Scope::is_alive(scope))
                zub::reactive::Scope::dispose(scope);
            GtkTreeFixture::TearDown();
        }
        // A square of 100 points with the menu; answers the square's own node, the one that shows.
        NodeId square(NodeId parent, const std::function<pieces::Decorated(pieces::Decorated)>& with_menu)
        {
            NodeId shown {};
            zub::reactive::with_scope(scope, [&] {
                pieces::Decorated plain(pieces::make_piece([&](NodeId in) {
                    return shown = append(in, "zub.container", zub::spec::ContainerProps {});
                }));
                return with_menu(std::move(plain).frame(100, 100)).build(parent);
            });
            return shown;
        }

        zub::reactive::ScopeKey scope;
        std::vector<std::pair<int, int>> asked;
    };

    TEST_F(ContextMenuPointer, ASecondaryClickAndALongPressOpenTheMenuWhereThePointerIs)
    {
        static PrivateGdkDisplay server(PrivateGdkDisplay::AtEnd::KeepOpen);
        if (!server.display())
            GTEST_SKIP() << "no Xvfb to run a private pointer on";
        NodeId row = append(root(), "zub.container", zub::spec::ContainerProps {},
            std::make_shared<zub::core::StackLayout>(zub::core::StackLayout::Config {
                40.0, zub::core::CrossAlignment::Start, zub::core::StackAxis::Horizontal }));
        NodeId fixed
            = square(row, [](pieces::Decorated d) { return std::move(d).context_menu_entry(entry("Copy")); });
        NodeId computed = square(row, [this](pieces::Decorated d) {
            return std::move(d).context_menu(
                std::make_shared<const std::function<std::vector<MenuItem>(double, double)>>(
                    [this](double x, double y) {
                        asked.emplace_back(int(std::lround(x)), int(std::lround(y)));
                        return std::vector<MenuItem> { entry("Paste") };
                    }));
        });
        zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);

        PrivatePointer pointer(window, server);
        ASSERT_TRUE(pointer.shown());
        ASSERT_TRUE(run_until([&] {
            return pointer.centre_of(widget_for(fixed)) && pointer.centre_of(widget_for(computed))
                && gtk_widget_get_width(widget_for(computed)) >= 90;
        }));
        struct Case {
            const char* name;
            NodeId node;
            int button;
            const char* title;
        };
        const Case cases[] = {
            { "a secondary click on the fixed menu", fixed, 3, "Copy" },
            { "a long press on the fixed menu", fixed, 1, "Copy" },
            { "a secondary click on the computed menu", computed, 3, "Paste" },
            { "a long press on the computed menu", computed, 1, "Paste" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            GtkWidget* widget = widget_for(c.node);
            // A point off the centre, to tell the press point from the widget's middle.
            std::optional<std::pair<int, int>> point = pointer.surface_point(widget, 30, 40);
            ASSERT_TRUE(point);
            // By another point first: the window sees the pointer again only once the last menu's
            // surface is gone.
            std::optional<std::pair<int, int>> aside = pointer.surface_point(widget, 10, 10);
            ASSERT_TRUE(aside && pointer.move_to(*aside) && pointer.move_to(*point));
            GtkWidget* picked = pointer.picked_at(*point);
            ASSERT_TRUE(picked && (picked == widget || gtk_widget_is_ancestor(picked, widget)))
                << "the pointer stands on the piece";
            ASSERT_TRUE(open_menus(window).empty());
            ASSERT_TRUE(pointer.press(c.button));
            if (c.button == 3) {
                ASSERT_TRUE(pointer.release(3, false));
            }
            // A long press opens the menu while the button is still down.
            ASSERT_TRUE(run_until([&] { return !open_menus(window).empty(); }, std::chrono::seconds(10)))
                << "the menu opens";
            EXPECT_EQ(open_menus(window), std::vector<std::string> { c.title });
            if (c.button == 1) {
                ASSERT_TRUE(pointer.release(1, false));
            }
            for (GtkWidget* popover : widgets_of_type(window, GTK_TYPE_POPOVER_MENU))
                gtk_popover_popdown(GTK_POPOVER(popover));
            ASSERT_TRUE(run_until([&] { return open_menus(window).empty(); })) << "the menu closes";
        }
        EXPECT_EQ(asked, (std::vector<std::pair<int, int>> { { 30, 40 }, { 30, 40 } }))
            << "the computed menu is built at each opening for the point pressed";
    }

}
}
