#pragma once

#include <zub/reactive/signal.hpp>

// Holding covers: while the flag is set, covers keep what they show; a system back step does not
// dismiss them. Per UI thread; false until someone sets it.
namespace zub::core {

zub::reactive::Signal<bool> cover_hold_flag();

}
