#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <zub/core/tree/node_id.hpp>
#include <zub/core/tree/toolkit.hpp>

// The per-window frame clock: runs registered callbacks once per displayed frame of their window.
// The native side offers only one-shot frame requests, so the clock asks for exactly one frame at a
// time while a window has an active callback and re-arms the request at the end of every tick;
// generations make late or duplicate native frames harmless.
namespace zub::core {

using FrameCallbackId = uint64_t;

// What a callback receives: the frame time and the time since this callback's previous frame, in
// seconds (dt is 0 on its first frame and after a pause, resume, freeze or thaw).
struct FrameInfo {
    std::optional<double> presentation_time;
    double frame_time { 0 };
    double dt { 0 };
};

// What one native frame delivers (seconds).
struct TickInfo {
    std::optional<double> presentation_time;
    double frame_time { 0 };
};

// A frame callback answers true when it is done.
using FrameCallbackFn = std::function<bool(const FrameInfo&)>;
// The one-shot closure a native frame request runs.
using TickClosure = std::function<void(const TickInfo&)>;
// Dropping the handle cancels a request that has not fired.
using FrameRequestHandle = std::unique_ptr<FrameCallbackHandle>;
// Requests one native frame of a window; installed at launch.
using FrameHost = std::shared_ptr<const std::function<FrameRequestHandle(NodeId window, TickClosure tick)>>;

void install_frame_host(FrameHost host);
// The host that asks the installed tree for one frame of the window (NativeTree::add_frame_callback),
// with the frame time taken from the process clock; the request is spent after its first frame.
FrameHost tree_frame_host();

// Registers the callback for the window's frames and requests frames for it.
FrameCallbackId add_frame_callback(NodeId window, FrameCallbackFn callback);
// Removes the callback with the current reactive scope (at once when that scope is gone).
void bind_frame_callback(FrameCallbackId id);
void remove_frame_callback(FrameCallbackId id);
void pause_frame_callback(FrameCallbackId id);
void resume_frame_callback(FrameCallbackId id);
bool frame_callback_active(FrameCallbackId id);
// Drops every callback of a closed window and cancels its outstanding request.
void remove_window_frames(NodeId window);
// Freezing cancels every request (the application went to the background); thawing re-arms the
// windows with active callbacks.
void set_frames_frozen(bool frozen);
// Asks the host for one frame of the window unless one is outstanding, a tick of it runs, it has no
// active callback, the clock is frozen or no host is installed.
void request_frames(NodeId window);

// One tick of a window: the body of the tick closure of a request of that generation.
void frame_tick(NodeId window, uint64_t generation, const TickInfo& tick);

// Whether a native request of the window is outstanding, and its generation (tests, diagnostics).
bool frame_request_outstanding(NodeId window);
std::optional<uint64_t> ticker_generation(NodeId window);
// Frame times of the first and the latest tick of this thread.
std::optional<double> first_frame_time();
std::optional<double> latest_frame_time();

// The one-shot tick closures a native backend holds while their frames are outstanding.
uint64_t add_native_tick(TickClosure tick);
// Takes the closure out and calls it; nothing for an id that is gone.
void run_native_tick(uint64_t id, const TickInfo& tick);
void remove_native_tick(uint64_t id);

// Whether the frame clock, the core state and the reactive runtime of this thread are still usable
// (false while the thread's values are being destroyed): destructors check it before they clean up.
bool frame_clock_alive();

// Seconds since the process started (the clock of gesture and frame times).
double process_seconds();

}
