// The decorated builder's interaction modifiers on real widgets: context menus opened by a
// secondary click and by a long press, enabled and focus state, drag sources, slider marks and the
// top overshoot of a scrolled window.

#include "gtk_tree_fixture.hpp"

#include <zub/core/layout/stack_layout.hpp>
#include <zub/core/menus/menu.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/callbacks.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/decorators.hpp>
#include <zub/pieces/gestures.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/pieces/scroll.hpp>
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
            std::vector<GtkEventController*> gestures = controllers_on(widget, c.gesture);
            ASSERT_EQ(gestures.size(), 1u);
            if (c.gesture == GTK_TYPE_GESTURE_CLICK) {
                ASSERT_EQ(gtk_gesture_single_get_button(GTK_GESTURE_SINGLE(gestures[0])),
                    guint(GDK_BUTTON_SECONDARY));
                g_signal_emit_by_name(gestures[0], "pressed", 1, 6.0, 7.0);
            } else {
                g_signal_emit_by_name(gestures[0], "pressed", 6.0, 7.0);
            }
            run_pending();
            std::vector<GtkWidget*> shown = popovers_under(widget);
            ASSERT_EQ(shown.size(), 1u) << "the menu is open";
            GtkWidget* popover = GTK_WIDGET(g_object_ref(shown[0]));
            gtk_popover_popdown(GTK_POPOVER(popover));
            run_pending();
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

}
}
