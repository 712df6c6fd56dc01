// The decorated builder's interaction modifiers on real widgets: context menus opened by a
// secondary click and by a long press, enabled and focus state, drag sources, slider marks and the
// top overshoot of a scrolled window, the sidebar look of lists and outlines.

#include "gtk_tree_fixture.hpp"
#include "private_pointer.hpp"

#include <zub/core/layout/stack_layout.hpp>
#include <zub/core/menus/menu.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/callbacks.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/decorators.hpp>
#include <zub/pieces/gestures.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/list.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/pieces/scroll.hpp>
#include <zub/pieces/tree_piece.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/spec/drag_source.hpp>
#include <zub/spec/transfer.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::core::MenuItem;

    std::vector<GtkWidget*> popovers_under(GtkWidget* widget)
    {
        std::vector<GtkWidget*> found;
        for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
             child = gtk_widget_get_next_sibling(child))
            if (GTK_IS_POPOVER(child))
                found.push_back(child);
        return found;
    }

    class InteractionModifiersOnGtk : public GtkTreeFixture {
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
        pieces::BoxedPiece surface(NodeId* built = nullptr)
        {
            return pieces::make_piece([this, built](NodeId parent) {
                NodeId node = append(parent, "zub.container", zub::spec::ContainerProps {});
                if (built)
                    *built = node;
                return node;
            });
        }
        NodeId build(pieces::Decorated decorated, NodeId parent)
        {
            return zub::reactive::with_scope(scope, [&] { return std::move(decorated).build(parent); });
        }
        void settle()
        {
            zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
            run_pending();
        }
        zub::core::MenuEntry entry(std::string title)
        {
            zub::core::MenuEntry e;
            e.title = std::move(title);
            e.action = 1;
            return e;
        }

        zub::reactive::ScopeKey scope;
    };

    TEST_F(InteractionModifiersOnGtk, ASecondaryClickAndALongPressOpenTheContextMenu)
    {
        NodeId fixed_node;
        NodeId computed_node;
        std::vector<std::string> asked;
        build(pieces::Decorated(surface(&fixed_node)).context_menu_entry(MenuItem::item(entry("Copy"))),
            root());
        build(pieces::Decorated(surface(&computed_node))
                  .context_menu(std::make_shared<const std::function<std::vector<MenuItem>(double, double)>>(
                      [&](double x, double y) {
                          asked.push_back(std::to_string(int(x)) + "," + std::to_string(int(y)));
                          return std::vector<MenuItem> { MenuItem::item(entry("Paste")) };
                      })),
            root());
        settle();

        struct Case {
            const char* name;
            NodeId node;
            GType gesture;
        };
        const Case cases[] = {
            { "secondary click on the fixed menu", fixed_node, GTK_TYPE_GESTURE_CLICK },
            { "long press on the fixed menu", fixed_node, GTK_TYPE_GESTURE_LONG_PRESS },
            { "secondary click on the computed menu", computed_node, GTK_TYPE_GESTURE_CLICK },
            { "long press on the computed menu", computed_node, GTK_TYPE_GESTURE_LONG_PRESS },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            GtkWidget* widget = widget_for(c.node);
            // A popover asked for before its parent is on screen closes at once; a loaded display
            // can map the window after the first settle.
            ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(widget); })) << "the surface is shown";
            std::vector<GtkEventController*> gestures = controllers_on(widget, c.gesture);
            ASSERT_EQ(gestures.size(), 1u);
            if (c.gesture == GTK_TYPE_GESTURE_CLICK) {
                ASSERT_EQ(gtk_gesture_single_get_button(GTK_GESTURE_SINGLE(gestures[0])),
                    guint(GDK_BUTTON_SECONDARY));
                g_signal_emit_by_name(gestures[0], "pressed", 1, 6.0, 7.0);
            } else {
                g_signal_emit_by_name(gestures[0], "pressed", 6.0, 7.0);
            }
            // Read at once: on a display shared with other windows an autohide popover can be
            // closed by their grabs a moment later, which is not this code's doing.
            std::vector<GtkWidget*> shown = popovers_under(widget);
            ASSERT_EQ(shown.size(), 1u) << "the menu is open";
            EXPECT_TRUE(gtk_widget_get_visible(shown[0])) << "the menu is popped up";
            GtkWidget* popover = GTK_WIDGET(g_object_ref(shown[0]));
            gtk_popover_popdown(GTK_POPOVER(popover));
            EXPECT_TRUE(run_until([&] { return popovers_under(widget).empty(); }))
                << "a closed menu is dropped";
            g_object_unref(popover);
        }
        EXPECT_EQ(asked, (std::vector<std::string> { "6,7", "6,7" }))
            << "computed at each opening, at its point";
    }

    TEST_F(InteractionModifiersOnGtk, ADragSourceWhoseScopeIsGoneStartsNoDrag)
    {
        int asked = 0;
        NodeId inner;
        NodeId source = build(pieces::Decorated(surface(&inner)).drag_source([&](double, double) {
            ++asked;
            return std::optional<zub::spec::TransferPayload>(
                zub::spec::TransferPayload { { zub::spec::TransferItem { { { "text/plain",
                    std::make_shared<const std::vector<uint8_t>>(3, uint8_t('a')) } } } } });
        }),
            root());
        settle();
        ASSERT_NE(source, inner) << "the source's own container is the piece's node";
        std::vector<GtkEventController*> sources = controllers_on(widget_for(source), GTK_TYPE_DRAG_SOURCE);
        ASSERT_EQ(sources.size(), 1u);
        GdkContentProvider* content = nullptr;
        g_signal_emit_by_name(sources[0], "prepare", 2.0, 3.0, &content);
        ASSERT_TRUE(content);
        g_object_unref(content);
        zub::reactive::Scope::dispose(scope);
        content = nullptr;
        g_signal_emit_by_name(sources[0], "prepare", 2.0, 3.0, &content);
        EXPECT_FALSE(content);
        EXPECT_EQ(asked, 1) << "the provider of a page that is gone is not asked";
    }

    TEST_F(InteractionModifiersOnGtk, ADisabledPieceIsInsensitiveUntilItsFlagTurns)
    {
        auto on = zub::reactive::Signal<bool>::create_in(false, scope);
        NodeId node;
        build(pieces::Decorated(surface(&node)).enabled(pieces::BoolSource::from_signal(on)), root());
        settle();
        EXPECT_FALSE(gtk_widget_get_sensitive(widget_for(node)));
        on.set(true);
        zub::reactive::drain_effects();
        run_pending();
        EXPECT_TRUE(gtk_widget_get_sensitive(widget_for(node)));
    }

    TEST_F(InteractionModifiersOnGtk, FocusFollowsItsBindingBothWaysAndTwoSwappedPiecesLeaveTheSecondFocused)
    {
        // On an X server of the test's own: on the shared display another test's window can take
        // the keyboard, and the field then rightly reports that it lost the focus.
        static PrivateGdkDisplay server(PrivateGdkDisplay::AtEnd::KeepOpen);
        if (!server.display())
            GTEST_SKIP() << "no Xvfb to run a private display on";
        PrivatePointer moved(window, server);
        ASSERT_TRUE(moved.shown());
        auto first = zub::reactive::Signal<bool>::create_in(true, scope);
        auto second = zub::reactive::Signal<bool>::create_in(false, scope);
        auto field = [this](NodeId* built) {
            return pieces::make_piece([this, built](NodeId parent) {
                *built = append(parent, "zub.text_field", zub::spec::TextFieldProps {});
                return *built;
            });
        };
        NodeId column = append(root(), "zub.container", zub::spec::ContainerProps {},
            std::make_shared<zub::core::StackLayout>(zub::core::StackLayout::Config { 8.0 }));
        NodeId a;
        NodeId b;
        build(pieces::Decorated(field(&a)).focused_signal(first), column);
        build(pieces::Decorated(field(&b)).focused_signal(second), column);
        settle();
        auto focus_is = [&](NodeId node) {
            GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
            return focus && (focus == widget_for(node) || gtk_widget_is_ancestor(focus, widget_for(node)));
        };
        ASSERT_TRUE(run_until([&] { return focus_is(a); })) << "true at build: focused on a later turn";

        // The user moves the focus: the binding hears it.
        gtk_widget_grab_focus(widget_for(b));
        run_pending();
        EXPECT_FALSE(first.get_untracked());
        EXPECT_TRUE(second.get_untracked());

        // The application swaps it back in one batch, and once more the other way.
        zub::reactive::batch([&] {
            first.set(true);
            second.set(false);
        });
        zub::reactive::drain_effects();
        ASSERT_TRUE(run_until([&] { return focus_is(a); }));
        zub::reactive::batch([&] {
            first.set(false);
            second.set(true);
        });
        zub::reactive::drain_effects();
        EXPECT_TRUE(run_until([&] { return focus_is(b); }));
        run_pending();
        EXPECT_TRUE(focus_is(b)) << "the second ends focused";
        EXPECT_FALSE(first.get_untracked());
        EXPECT_TRUE(second.get_untracked());
    }

    TEST_F(InteractionModifiersOnGtk, SliderMarksComeFromTheTweakAndMarkTheNode)
    {
        NodeId slider;
        build(pieces::Decorated(pieces::make_piece([&](NodeId parent) {
            slider = zub::core::append_new_text_node(
                parent, "zub.slider", PropsValue::make(zub::spec::SliderProps { 30, 0, 100 }));
            return slider;
        })).tick_marks(11, 1),
            root());
        gtk_widget_set_size_request(widget_for(slider), 300, -1);
        settle();
        EXPECT_TRUE(zub::core::with_tree(
            [&](zub::core::NativeTree& tree) { return tree.node(slider)->tweaked != 0; }));
        // The marks are child widgets once the scale is allocated: eleven above the track.
        auto marks = [&](const char* side) {
            size_t count = 0;
            std::vector<GtkWidget*> pending { widget_for(slider) };
            while (!pending.empty()) {
                GtkWidget* w = pending.back();
                pending.pop_back();
                for (GtkWidget* child = gtk_widget_get_first_child(w); child;
                     child = gtk_widget_get_next_sibling(child)) {
                    if (std::string_view(gtk_widget_get_css_name(child)) == "marks"
                        && gtk_widget_has_css_class(child, side)) {
                        for (GtkWidget* m = gtk_widget_get_first_child(child); m;
                             m = gtk_widget_get_next_sibling(m))
                            count += std::string_view(gtk_widget_get_css_name(m)) == "mark";
                    } else {
                        pending.push_back(child);
                    }
                }
            }
            return count;
        };
        EXPECT_TRUE(run_until([&] { return marks("top") == 11; }));
        EXPECT_EQ(marks("bottom"), 0u);

        // On a widget that is no scale the tweak changes nothing but still marks the node.
        NodeId plain;
        build(pieces::Decorated(surface(&plain)).tick_marks(5, 0), root());
        EXPECT_TRUE(zub::core::with_tree(
            [&](zub::core::NativeTree& tree) { return tree.node(plain)->tweaked != 0; }));
    }

    TEST_F(InteractionModifiersOnGtk, OnlyATopOvershootTellsThePullToRefreshNode)
    {
        NodeId target = append(root(), "zub.container", zub::spec::ContainerProps {});
        auto begins = std::make_shared<int>(0);
        zub::reactive::with_scope(scope, [&] {
            pieces::on_native_event(target, [begins](const zub::core::NativeEvent& event) {
                if (const auto* named = event.as<zub::core::payload::Named>();
                    named && named->name == "pullrefresh:begin")
                    ++*begins;
            });
        });
        std::vector<pieces::BoxedPiece> lines;
        for (int i = 0; i < 40; ++i)
            lines.push_back(pieces::boxed(pieces::label("Line " + std::to_string(i))));
        NodeId scroll = build(pieces::Decorated(pieces::scroll(pieces::column_of(std::move(lines))))
                                  .refresh_on_overshoot(target),
            root());
        settle();
        GtkWidget* window = widget_for(scroll);
        ASSERT_TRUE(GTK_IS_SCROLLED_WINDOW(window));
        for (GtkPositionType edge : { GTK_POS_BOTTOM, GTK_POS_LEFT, GTK_POS_RIGHT }) {
            g_signal_emit_by_name(window, "edge-overshot", edge);
            run_pending();
        }
        EXPECT_EQ(*begins, 0);
        g_signal_emit_by_name(window, "edge-overshot", GTK_POS_TOP);
        EXPECT_TRUE(run_until([&] { return *begins == 1; }));
        run_pending();
        EXPECT_EQ(*begins, 1);
    }

    TEST_F(InteractionModifiersOnGtk, TheSidebarLookReachesTheListViewOfAListOrAnOutlineOnly)
    {
        using Names = std::vector<std::string>;
        auto rows = [] { return Names { "a", "b", "c" }; };
        auto name_list = [&] {
            return pieces::List<std::string, std::string>(
                rows, [](const std::string& row) { return row; },
                [](pieces::List<std::string, std::string>::RowSignals signals) -> pieces::BoxedPiece {
                    return pieces::boxed(pieces::label(signals.first.get_untracked()));
                });
        };
        auto outline = [&] {
            using Tree = pieces::TreePiece<std::string, std::string>;
            return Tree(
                rows, [](const std::string& row) { return row; },
                [](const std::string& row) -> std::optional<std::string> {
                    return row == "a" ? std::nullopt : std::optional<std::string>("a");
                },
                [](Tree::RowSignals signals) -> pieces::BoxedPiece {
                    return pieces::boxed(pieces::label(signals.first.get_untracked()));
                });
        };
        auto list_view_of = [&](NodeId node) -> GtkWidget* {
            GtkWidget* widget = widget_for(node);
            if (!widget || !GTK_IS_SCROLLED_WINDOW(widget))
                return nullptr;
            return gtk_scrolled_window_get_child(GTK_SCROLLED_WINDOW(widget));
        };
        auto tweaked = [&](NodeId node) {
            return zub::core::with_tree(
                [&](zub::core::NativeTree& tree) { return tree.node(node)->tweaked != 0; });
        };
        struct Case {
            const char* name;
            bool tree;
            bool enabled;
            bool styled;
        };
        for (const Case& c : {
                 Case { "a list", false, true, true },
                 Case { "an outline", true, true, true },
                 Case { "a list, not enabled", false, false, false },
             }) {
            pieces::BoxedPiece piece = c.tree ? pieces::boxed(outline()) : pieces::boxed(name_list());
            NodeId node = build(pieces::Decorated(std::move(piece)).sidebar_list_style(c.enabled, 0), root());
            settle();
            GtkWidget* view = list_view_of(node);
            ASSERT_TRUE(view && GTK_IS_LIST_VIEW(view)) << c.name;
            EXPECT_EQ(bool(gtk_widget_has_css_class(view, "navigation-sidebar")), c.styled) << c.name;
            EXPECT_TRUE(tweaked(node)) << c.name;
        }

        // A scrolled window holding something else than a list view keeps its child as it was.
        std::vector<pieces::BoxedPiece> lines;
        lines.push_back(pieces::boxed(pieces::label("Line")));
        NodeId scroll = build(pieces::Decorated(pieces::scroll(pieces::column_of(std::move(lines))))
                                  .sidebar_list_style(true, 0),
            root());
        settle();
        GtkWidget* window = widget_for(scroll);
        ASSERT_TRUE(GTK_IS_SCROLLED_WINDOW(window));
        GtkWidget* child = gtk_scrolled_window_get_child(GTK_SCROLLED_WINDOW(window));
        ASSERT_TRUE(child);
        EXPECT_FALSE(gtk_widget_has_css_class(child, "navigation-sidebar"));
        EXPECT_FALSE(gtk_widget_has_css_class(window, "navigation-sidebar"));
        EXPECT_TRUE(tweaked(scroll));
    }

    TEST_F(InteractionModifiersOnGtk, ASecondaryClickOrALongPressOnAListRowOpensThatRowsMenu)
    {
        using Names = std::vector<std::string>;
        using NameList = pieces::List<std::string, std::string>;
        std::vector<uint64_t> asked;
        std::vector<uint64_t> ran;
        auto rows = [] { return Names { "a", "b", "c" }; };
        auto row_piece = [](NameList::RowSignals signals) -> pieces::BoxedPiece {
            return pieces::boxed(pieces::label("Row " + signals.first.get_untracked()));
        };
        NodeId list = build(pieces::Decorated(NameList(
                                rows, [](const std::string& row) { return row; }, row_piece)
                                                  .row_menu([&](uint64_t row) {
                                                      asked.push_back(row);
                                                      std::vector<pieces::SwipeAction> actions;
                                                      if (row == 1)
                                                          return actions;
                                                      pieces::SwipeAction open;
                                                      open.title
                                                          = pieces::TextSource("Open " + std::to_string(row));
                                                      open.handler = std::make_shared<std::function<void()>>(
                                                          [&ran, row] { ran.push_back(row); });
                                                      actions.push_back(std::move(open));
                                                      return actions;
                                                  })),
            root());
        gtk_widget_set_size_request(widget_for(list), 300, 240);
        settle();
        GtkWidget* scrolled = widget_for(list);
        ASSERT_TRUE(GTK_IS_SCROLLED_WINDOW(scrolled));
        GtkWidget* view = gtk_scrolled_window_get_child(GTK_SCROLLED_WINDOW(scrolled));
        auto row_label = [&](const std::string& text) -> GtkWidget* {
            for (GtkWidget* widget : widgets_of_type(view, GTK_TYPE_LABEL))
                if (text == gtk_label_get_text(GTK_LABEL(widget)) && gtk_widget_get_height(widget) > 0)
                    return widget;
            return nullptr;
        };
        ASSERT_TRUE(run_until([&] { return row_label("Row c") && row_label("Row b"); }));
        auto point_on = [&](const char* text) {
            double x = 0.0, y = 0.0;
            EXPECT_TRUE(gtk_widget_translate_coordinates(row_label(text), view, 2.0, 2.0, &x, &y));
            return std::pair<double, double>(x, y);
        };
        GtkEventController* click = nullptr;
        for (GtkEventController* controller : controllers_on(view, GTK_TYPE_GESTURE_CLICK))
            if (gtk_gesture_single_get_button(GTK_GESTURE_SINGLE(controller)) == guint(GDK_BUTTON_SECONDARY))
                click = controller;
        GtkEventController* press = nullptr;
        for (GtkEventController* controller : controllers_on(view, GTK_TYPE_GESTURE_LONG_PRESS))
            press = controller;
        ASSERT_TRUE(click && press);

        auto [x, y] = point_on("Row c");
        g_signal_emit_by_name(click, "pressed", 1, x, y);
        EXPECT_EQ(asked, std::vector<uint64_t> { 2 }) << "the menu of the row under the pointer";
        std::vector<GtkWidget*> menus = popovers_under(view);
        ASSERT_EQ(menus.size(), 1u);
        GMenuModel* model = gtk_popover_menu_get_menu_model(GTK_POPOVER_MENU(menus[0]));
        GMenuModel* section = g_menu_model_get_item_link(model, 0, G_MENU_LINK_SECTION);
        GMenuModel* items = section ? section : model;
        gchar* title = nullptr;
        gchar* action = nullptr;
        ASSERT_TRUE(g_menu_model_get_item_attribute(items, 0, "label", "s", &title));
        EXPECT_STREQ(title, "Open 2");
        ASSERT_TRUE(g_menu_model_get_item_attribute(items, 0, "action", "s", &action));
        GtkWidget* popover = GTK_WIDGET(g_object_ref(menus[0]));
        gtk_widget_activate_action(view, action, nullptr);
        g_free(title);
        g_free(action);
        if (section)
            g_object_unref(section);
        run_pending();
        EXPECT_EQ(ran, std::vector<uint64_t> { 2 }) << "its entry runs the application's action";
        gtk_popover_popdown(GTK_POPOVER(popover));
        run_pending();
        gtk_widget_unparent(popover);
        g_object_unref(popover);

        auto [x2, y2] = point_on("Row b");
        g_signal_emit_by_name(click, "pressed", 1, x2, y2);
        EXPECT_EQ(asked, (std::vector<uint64_t> { 2, 1 }));
        EXPECT_TRUE(popovers_under(view).empty()) << "a row without entries opens no menu";

        auto [x3, y3] = point_on("Row a");
        g_signal_emit_by_name(press, "pressed", x3, y3);
        EXPECT_EQ(asked, (std::vector<uint64_t> { 2, 1, 0 })) << "a long press opens the menu too";
        EXPECT_EQ(popovers_under(view).size(), 1u);

        // A list without row menus has no such gestures.
        NodeId plain = build(pieces::Decorated(NameList(
                                 rows, [](const std::string& row) { return row; }, row_piece)),
            root());
        settle();
        GtkWidget* plain_view = gtk_scrolled_window_get_child(GTK_SCROLLED_WINDOW(widget_for(plain)));
        EXPECT_TRUE(controllers_on(plain_view, GTK_TYPE_GESTURE_LONG_PRESS).empty());
    }

}
}
