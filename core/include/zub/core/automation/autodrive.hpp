#pragma once

#include <cstdint>
#include <string_view>

// Autodrive: drives the running application from the ZUB_AUTODRIVE variable, a ";"-separated list
// of commands: "shot:<path>" writes a PNG snapshot of the main window, and "<element id>:<action>
// [:<argument>]" acts on the element (tap, drag:<dx>:<dy>, text:<text>, press, value:<number>,
// toggle:<true|…>, select:<index>).
namespace zub::core {

inline constexpr uint32_t AUTODRIVE_DELAY_MS = 800;
// A window that has not painted by the time a shot is due is asked again at this interval, at most
// AUTODRIVE_PAINT_POLLS times; after that the commands run anyway.
inline constexpr uint32_t AUTODRIVE_PAINT_POLL_MS = 50;
inline constexpr uint32_t AUTODRIVE_PAINT_POLLS = 200;

// Runs every command of the list in order on the UI thread.
void autodrive(std::string_view commands);

// Called by the window mount after DidLaunch: when ZUB_AUTODRIVE holds valid text (the empty text
// too), posts one job that runs it AUTODRIVE_DELAY_MS later; a list with a shot in it waits for the
// main window's first paint as well (a snapshot of a window that was never drawn has nothing to
// show). Answers whether a job was posted.
bool schedule_autodrive();

}
