#pragma once

// Process-wide and per-thread facts that launch records and that pieces, the toolkit and automation
// read later: which platform and toolkit run the program, reduced motion from the environment, the
// right-to-left decision and the initial window size that ZUB_WINDOW asks for.

#include <cstdint>
#include <optional>
#include <string_view>

#include <zub/core/windows/window_types.hpp>

namespace zub::core {

// Set-once names of the platform ("linux-gtk") and the toolkit ("gtk"). The first recording wins;
// later ones are ignored. The text must live for the whole process (a literal).
void record_platform_name(std::string_view name);
void record_toolkit_name(std::string_view name);
std::optional<std::string_view> platform_name();
std::optional<std::string_view> toolkit_name();

// The process-wide panic observer: called after a panic was contained (in a posted job, a native
// event handler or a lifecycle hook). The first installation wins; later ones are ignored.
void set_panic_observer(void (*observer)());
// Calls the observer when one is installed. For the code that contains panics.
void notify_panic_observer();

// Registers, with the C runtime's exit handlers (atexit), a handler that runs `exit_step`: the
// lifecycle transition to DidExit, whose once-per-process guard makes it do nothing when launch
// already ran it. A panic inside the step aborts the process rather than unwinding into the C
// runtime. Launch calls it unless the toolkit is "mock"; only the first registration counts.
void register_exit_handler(void (*exit_step)());

// Reduced motion asked for by the environment: ZUB_TEST_FAST exactly "1", else ZUB_REDUCE_MOTION
// exactly "1". Any other value (true, yes, 10, " 1") counts as not set.
bool environment_reduce_motion_from(
    std::optional<std::string_view> test_fast, std::optional<std::string_view> reduce_motion);

// The environment's answer, read on first use and then fixed for the process.
bool environment_reduce_motion();

// The effective reduce-motion value of this thread: the environment's answer, else the platform's
// preference as last obtained from the native tree (false until one was obtained).
bool reduce_motion();
// Records the platform's reduce-motion preference for this thread (the backend's answer).
void set_platform_reduce_motion(bool on);
// The effective value read through the thread's reduce-motion signal (created on first use with
// the current value), so the calling effect or memo re-runs when it changes.
bool reduce_motion_tracked();
// Asks the installed tree for the platform's preference, records it and publishes the effective
// value to the signal when it exists. Nothing while no tree is installed or the tree is in use.
// Called after the main window's tree is installed and when the platform's animation setting
// changes.
void apply_reduce_motion();

// The modifier keys held now (bit 0 Shift): while the override is on, the set given with it (a
// synthesized click's); otherwise the tree's answer, 0 while no tree can be asked.
void set_synthetic_modifiers(bool override_on, uint8_t modifiers);
uint8_t current_modifiers();

// Shows the badge on the application's launcher entry (panics without an installed tree).
void set_launcher_badge(const LauncherBadge& badge);

// The right-to-left decision of ZUB_LOCALE alone, computed once per thread: false when it is unset
// or not valid text, else whether its language subtag names a right-to-left language.
bool rtl_locale_override();

// The thread's right-to-left decision: the one recorded with set_right_to_left, else computed once
// from ZUB_LOCALE (left-to-right when it is unset or not valid text) and then kept.
bool locale_is_right_to_left();
void set_right_to_left(bool right_to_left);

struct WindowSize {
    double width { 0 };
    double height { 0 };
    bool operator==(const WindowSize&) const = default;
};

// "800x600": two decimal numbers around the first lowercase 'x', each trimmed of white space, both
// strictly positive. Anything else ("800X600", "800", "x600", "0x600", "NaNx600", "800x600x2")
// is no size.
std::optional<WindowSize> parse_window_size(std::string_view text);

// The size ZUB_WINDOW asks for, or none when it is unset, not valid UTF-8 or malformed (which is
// ignored without a message; the configured size then stays).
std::optional<WindowSize> window_size_from_environment();

}
