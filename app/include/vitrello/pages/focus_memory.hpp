#pragma once

#include <cstdint>

#include <zub/reactive/signal.hpp>

// The focus page remembers the last of its text fields that had the keyboard focus, so that its
// buttons can move the focus onward after a click took it away from the fields.
namespace vitrello::pages::focus {

// The page's fields: 0 the name, 1 the e-mail address, 2 the city; 255 for none.
inline constexpr uint8_t NO_FIELD = 255;

// From the next change on, copies every field that takes the focus into `remembered`; focus that
// leaves the fields (NO_FIELD) leaves it as it was. The value at creation is not copied.
void remember_focus(zub::reactive::Signal<uint8_t> focused, zub::reactive::Signal<uint8_t> remembered);

}
