#pragma once

#include <cstdint>

namespace zub::core {

// The kinds of gesture a piece can attach to a node. The byte values are stored in the tree's
// gesture registrations and carried by gesture events.
enum class GestureKind : uint8_t {
    Tap = 0,
    LongPress = 1,
    DoubleTap = 2,
    Press = 3,
    Touches = 4,
    Drag = 5,
    Hover = 6,
    Pinch = 7,
    Rotate = 8,
    Pan = 9,
};

}
