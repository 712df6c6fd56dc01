#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <zub/core/tree/node_id.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/pieces/value_source.hpp>
#include <zub/reactive/signal.hpp>

// Help text attached to a node: a tooltip that follows a text source, and a transient hint that
// a press opens. Both belong to the scope current at attachment and end with it.
namespace zub::pieces::context {

using zub::core::NodeId;

// Keeps the node's tooltip equal to the text; the tree is called only when the text changed.
void tooltip(NodeId node, TextSource text);

// How long a press hint stays open.
inline constexpr uint32_t HINT_DURATION_MS = 2500;

// Shows the text in a popover anchored at the node while the answered open flag holds. A press
// (the long-press gesture) with a non-empty text opens it, replacing a hint still pending; it
// closes by itself after HINT_DURATION_MS.
zub::reactive::Signal<bool> press_hint(NodeId node, TextSource text);

}

namespace zub::pieces {

// Which pull-to-refresh form to use: 0 the backend's native one, 1 the emulated one (also when
// the backend has none).
uint8_t pull_refresh_tier();

// The popover hook: while `open` holds, what `content` builds (in a scope of its own, disposed
// when it closes) is shown in a popover anchored at the node; closing it natively writes false.
// A popover open at attach waits for the window's next frame: it answers the ready flag, false
// until that frame (a frame after the building scope ended sets nothing); none when closed then.
std::optional<zub::reactive::Signal<bool>> attach_popover(
    NodeId anchor, zub::reactive::Signal<bool> open, std::function<BoxedPiece()> content);

}
