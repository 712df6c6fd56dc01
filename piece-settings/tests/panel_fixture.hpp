#pragma once

// A real window whose content is the root of a node tree realised by the GTK backend, with the
// core's event sink installed, and a handler on the settings panel node that records the named
// events reaching the core.

#include <adwaita.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <zub/core/runtime/core_state.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/toolkit/gtk_toolkit.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/piece_settings/shell_props.hpp>
#include <zub/piece_settings/shell_renderer.hpp>
#include <zub/piece_settings/slots.hpp>
#include <zub/reactive/glib_host.hpp>
#include <zub/reactive/log.hpp>

#include "sink_fixture.hpp"

namespace zub::piece_settings::test {

struct RecordingHandler final : zub::core::NodeHandler {
    std::vector<std::string> seen;
    void call(const zub::core::NativeEvent& event) override
    {
        if (const auto* named = event.as<zub::core::payload::Named>())
            seen.push_back(named->name + "=" + named->detail);
    }
};

class PanelFixture : public ::testing::Test {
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
        window = gtk_window_new();
        content = zub::gtk::new_fixed_container();
        gtk_window_set_child(GTK_WINDOW(window), content);
        zub::core::install_tree(zub::gtk::make_gtk_tree(content, 600, 500));
        zub::gtk::install_event_sink(zub::gtk::core_event_sink());
        gtk_window_present(GTK_WINDOW(window));
        run_pending();
    }
    void TearDown() override
    {
        zub::gtk::install_event_sink(nullptr);
        zub::core::install_tree(nullptr);
        gtk_window_destroy(GTK_WINDOW(window));
        run_pending();
    }

    template <class P> zub::core::NodeId append(zub::core::NodeId parent, std::string_view kind, P props)
    {
        zub::core::PropsValue boxed = zub::core::PropsValue::make(std::move(props));
        zub::core::NewNode node;
        node.kind = kind;
        node.props = &boxed;
        node.create_native = true;
        return zub::core::append_new_node(parent, std::move(node));
    }

    // The panel node under the root, with the recording handler on it.
    zub::core::NodeId build_panel(ShellProps props)
    {
        panel = append(*zub::core::current_root(), PANEL_KIND, std::move(props));
        zub::core::with_tree_call(&zub::core::NativeTree::add_event_handler, panel, handler);
        zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
        run_pending();
        return panel;
    }

    GtkWidget* widget_for(zub::core::NodeId node)
    {
        return zub::core::with_tree([&](zub::core::NativeTree& tree) {
            const auto* record = tree.node(node);
            return record ? zub::gtk::widget_of(record->native_view) : nullptr;
        });
    }

    std::shared_ptr<SettingsPanelState> state() { return shell_state_for_node(panel.key()); }

    void update(ShellUpdate message)
    {
        zub::core::with_tree_update_node(panel, std::move(message));
        run_pending();
    }

    GtkWidget* window { nullptr };
    GtkWidget* content { nullptr };
    zub::core::NodeId panel {};
    std::shared_ptr<RecordingHandler> handler = std::make_shared<RecordingHandler>();
};

inline ShellRow action_row(uint64_t key, std::string title, bool activatable = true)
{
    ShellRow row;
    row.key = key;
    row.title = std::move(title);
    row.activatable = activatable;
    return row;
}

inline ShellRow row_of_kind(ShellRowKind kind, uint64_t key, uint64_t slot, std::string title = "")
{
    ShellRow row;
    row.kind = kind;
    row.key = key;
    row.slot = slot;
    row.title = std::move(title);
    return row;
}

inline ShellPage page(std::string name, std::vector<ShellGroup> groups = {})
{
    ShellPage out;
    out.name = name;
    out.title = "Title of " + name;
    out.groups = std::move(groups);
    return out;
}

inline ShellGroup group(
    uint64_t key, std::vector<ShellRow> rows, std::string title = "", std::string description = "")
{
    return ShellGroup { std::move(title), std::move(description), std::move(rows), key };
}

// The widgets of `type` under `widget`, depth first.
inline std::vector<GtkWidget*> descendants_of_type(GtkWidget* widget, GType type)
{
    std::vector<GtkWidget*> found;
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
         child = gtk_widget_get_next_sibling(child)) {
        if (G_TYPE_CHECK_INSTANCE_TYPE(child, type))
            found.push_back(child);
        auto below = descendants_of_type(child, type);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

}
