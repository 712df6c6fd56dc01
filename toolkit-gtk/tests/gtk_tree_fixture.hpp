#pragma once

// The fixture the GTK backend's tests share: a real window under the test display whose content is
// the root of a node tree realised by the GTK toolkit, with the GLib host installed.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <zub/core/layout/stack_layout.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/toolkit/gtk_toolkit.hpp>
#include <zub/gtk/toolkit/toolkit_state.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/reactive/glib_host.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/node_props.hpp>
#include <zub/testing/main_loop.hpp>
#include <zub/testing/support.hpp>

namespace zub::gtk::test {

using zub::core::NodeId;
using zub::core::PropsValue;

using zub::testing::run_pending;
using zub::testing::run_until;

// The widgets of `type` in the subtree of `widget` (itself included), in pre-order.
inline void collect_widgets(GtkWidget* widget, GType type, std::vector<GtkWidget*>& out)
{
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type))
        out.push_back(widget);
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
         child = gtk_widget_get_next_sibling(child))
        collect_widgets(child, type, out);
}
inline std::vector<GtkWidget*> widgets_of_type(GtkWidget* widget, GType type)
{
    std::vector<GtkWidget*> out;
    collect_widgets(widget, type, out);
    return out;
}

// The event controllers on `widget`, in GTK's order; the widget keeps them alive.
inline std::vector<GtkEventController*> controllers_on(GtkWidget* widget)
{
    std::vector<GtkEventController*> out;
    GListModel* list = gtk_widget_observe_controllers(widget);
    for (guint i = 0; i < g_list_model_get_n_items(list); ++i) {
        auto* controller = static_cast<GtkEventController*>(g_list_model_get_item(list, i));
        out.push_back(controller);
        g_object_unref(controller);
    }
    g_object_unref(list);
    return out;
}

// Those of them of `type`, and only those in `phase` when one is given.
inline std::vector<GtkEventController*> controllers_on(
    GtkWidget* widget, GType type, std::optional<GtkPropagationPhase> phase = std::nullopt)
{
    std::vector<GtkEventController*> out;
    for (GtkEventController* controller : controllers_on(widget))
        if (G_TYPE_CHECK_INSTANCE_TYPE(controller, type)
            && (!phase || gtk_event_controller_get_propagation_phase(controller) == *phase))
            out.push_back(controller);
    return out;
}

// The last of them, or null when there is none.
inline GtkEventController* last_controller_on(
    GtkWidget* widget, GType type, std::optional<GtkPropagationPhase> phase = std::nullopt)
{
    std::vector<GtkEventController*> found = controllers_on(widget, type, phase);
    return found.empty() ? nullptr : found.back();
}

class GtkTreeFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        zub::log::init_logging();
        ASSERT_TRUE(gtk_init_check()) << "no display";
        zub::reactive::glib::install_host();
        zub::reactive::glib::install_defer_hook(zub::core::defer_main_job);
    }

    void SetUp() override
    {
        zub::log::set_max_level(zub::log::Level::Warn);
        window = gtk_window_new();
        content = new_fixed_container();
        gtk_window_set_child(GTK_WINDOW(window), content);
        auto tree = make_gtk_tree(content, 400, 300);
        zub::core::install_tree(std::move(tree));
        install_event_sink(core_event_sink());
        gtk_window_present(GTK_WINDOW(window));
        run_pending();
    }
    void TearDown() override
    {
        install_event_sink(nullptr);
        zub::core::install_tree(nullptr);
        gtk_window_destroy(GTK_WINDOW(window));
        run_pending();
    }

    template <class P>
    NodeId append(NodeId parent, std::string_view kind, P props, zub::core::LayoutRef layout = {})
    {
        PropsValue boxed = PropsValue::make(std::move(props));
        zub::core::NewNode node;
        node.kind = kind;
        node.props = &boxed;
        node.layout = std::move(layout);
        node.create_native = true;
        return zub::core::append_new_node(parent, std::move(node));
    }

    // The root of the node tree, the window content's node.
    NodeId root() { return *zub::core::current_root(); }

    GtkWidget* widget_for(NodeId node)
    {
        return zub::core::with_tree(
            [&](zub::core::NativeTree& tree) { return widget_of(tree.node(node)->native_view); });
    }

    static void count_notify(GObject*, GParamSpec*, gpointer data) { ++*static_cast<int*>(data); }

    GtkWidget* window { nullptr };
    GtkWidget* content { nullptr };
    zub::reactive::Signal<int> count
        = zub::reactive::Signal<int>::create_in(0, zub::reactive::Scope::new_root());
    NodeId column {}, label {}, button {};
};

}
