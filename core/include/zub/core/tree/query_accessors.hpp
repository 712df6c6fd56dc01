#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include <zub/core/tree/native_tree.hpp>

// Tree accessors for the read-only queries automation and layout code use.
namespace zub::core {

std::optional<NodeId> with_tree_find_by_id(std::string_view id);
std::optional<AccessibilityProps> with_tree_a11y_info(NodeId node);
std::optional<NativeState> with_tree_native_state(NodeId node);
std::optional<VisualState> with_tree_visual_state(NodeId node);
std::vector<ElementSnapshot> with_tree_element_snapshots();
std::optional<NativeView> with_tree_native_handle(NodeId node);
bool with_tree_toggle_sidebar(NodeId node);
bool with_tree_transitions_settled();

}
