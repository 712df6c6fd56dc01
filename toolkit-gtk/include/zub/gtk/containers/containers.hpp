#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <gtk/gtk.h>

#include <zub/core/tree/props.hpp>
#include <zub/gtk/toolkit/widget_ref.hpp>
#include <zub/spec/widget_registry.hpp>

// Nodes that host other nodes: covers (a full-window layer of an emulated window), two-pane
// splits and side inspectors with their panes. Children of a split or an inspector go into the
// pane their pane node names; the registries here are what attach, detach and release consult.
namespace zub::gtk {

// The node a pane widget stands for and the pane it asks for (0 first, 1 second; anything else
// is placed by position).
struct PaneSlot {
    uint64_t node_key { 0 };
    uint8_t pane { 0 };
};

// A node placed in a pane: its key (0 for a child placed by position), the pane used, the child.
struct PaneEntry {
    uint64_t node_key { 0 };
    uint8_t pane { 0 };
    WidgetRef child;
};

// What a two-pane host keeps: the nodes in its panes, the paned, the two pane cells (by pane
// index) and the last size each pane reported to its nodes.
struct PaneHost {
    uint64_t node_key { 0 };
    std::vector<PaneEntry> nodes;
    WidgetRef paned;
    WidgetRef panes[2];
    std::optional<std::pair<int, int>> reported[2];
};

struct SplitState : PaneHost {
    double fraction { 0.5 };
    double min_pane_size { 80.0 };
    uint8_t orientation { 0 };
    bool placing_divider { false };
    bool initial_position_applied { false };
    // The fraction the divider stands at as last reported to the node or placed from it.
    double last_fraction { 0.5 };
};

struct InspectorState : PaneHost {
    double width { 280.0 };
    bool trailing { true };
    bool visible { false };
};

struct ContainerRegistries {
    zub::spec::WidgetRegistry<uint64_t> cover_nodes;
    // Covers laid out as a bottom sheet, and covers that Escape dismisses while topmost.
    zub::spec::WidgetRegistry<bool> sheet_covers;
    zub::spec::WidgetRegistry<bool> escape_covers;
    zub::spec::WidgetRegistry<std::shared_ptr<SplitState>> split_hosts;
    zub::spec::WidgetRegistry<PaneSlot> split_slots;
    zub::spec::WidgetRegistry<std::shared_ptr<InspectorState>> inspector_hosts;
    zub::spec::WidgetRegistry<PaneSlot> inspector_slots;
};

// The calling thread's container registries, made on first use. Panics once the thread has
// destroyed them.
ContainerRegistries& container_registries();

GtkWidget* create_cover(const zub::core::PropsValue& props, uint64_t node_key);
GtkWidget* create_split(const zub::core::PropsValue& props, uint64_t node_key);
GtkWidget* create_split_pane(const zub::core::PropsValue& props, uint64_t node_key);
GtkWidget* create_inspector(const zub::core::PropsValue& props, uint64_t node_key);
GtkWidget* create_inspector_pane(const zub::core::PropsValue& props, uint64_t node_key);

// Places the child in a pane of a split or inspector parent; false when the parent is neither.
bool attach_to_pane_host(GtkWidget* parent, GtkWidget* child, uint64_t position);
// Takes the child out of its pane and out of the host's node list; false when the parent is no
// split or inspector.
bool detach_from_pane_host(GtkWidget* parent, GtkWidget* child);
// A cover of the core put into its parent takes the parent's size and reports it to its node
// (a piece cover is placed by its show update).
void cover_attached(GtkWidget* cover);
// Apply the change record of a window's cover (shown or hidden), a split (the first pane's share) or
// an inspector (panel visibility and width); false for other widgets or records.
bool update_window_cover(GtkWidget* widget, const zub::core::PropsValue& props);
bool update_split(GtkWidget* widget, const zub::core::PropsValue& props);
bool update_inspector(GtkWidget* widget, const zub::core::PropsValue& props);

std::shared_ptr<SplitState> split_state(GtkWidget* outer);
std::shared_ptr<InspectorState> inspector_state(GtkWidget* outer);

// The fraction a split's divider at `position` stands for in a paned `length` long along its
// axis; none while the paned has no room.
std::optional<double> split_divider_fraction(int position, int length);

// A fraction clamped to [0, 1], NaN as 0.
double clamp_fraction(double fraction);
// Rounds half away from zero into the 32-bit range; NaN as 0.
int round_to_int(double value);
// Where a split's divider goes in an extent along its axis.
int split_divider_position(double fraction, int extent);
// Where an inspector's divider goes in an outer cell `allocated` wide; none while it is below 1.
std::optional<int> inspector_divider_position(double width, bool leading, int allocated);

}
