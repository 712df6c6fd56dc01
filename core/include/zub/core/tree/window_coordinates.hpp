#pragma once

#include <optional>

#include <zub/core/layout/layout_protocol.hpp>
#include <zub/core/tree/node_id.hpp>

namespace zub::core {

class NativeTree;

// The node's frame in the coordinates of its window's content (what a capture of the window
// shows): the tree keeps a frame relative to the nearest ancestor that owns a widget, so the
// origins of the widget-owning ancestors below the root are added; the root's own origin is not.
// None when the node has no frame.
std::optional<Rect> frame_in_window(NativeTree& tree, NodeId node);

}
