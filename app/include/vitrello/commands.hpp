#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zub/core/environment/color_scheme.hpp>
#include <zub/pieces/command.hpp>
#include <zub/pieces/menu_items.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>

// The application-wide commands (play, record, clear the recording, screenshot, the three
// appearances, the pseudo-locale and the star) and the starred pages they edit. Everything here
// runs on the UI thread.
namespace vitrello {

// Page ordinals the commands name: none selected, the scripting page and the about page, which
// stands for "no page" wherever a page is needed.
inline constexpr uint8_t NO_PAGE = 255;
inline constexpr uint8_t SCRIPTING_PAGE = 46;
inline constexpr uint8_t ABOUT_PAGE = 50;

// What the commands act on in one window: the page it shows (NO_PAGE when none is selected) and
// the script buffer the recorder writes, when the window has one. The window's root view provides
// it on the window's scope.
struct CommandTarget {
    zub::reactive::Signal<uint8_t> page;
    std::optional<zub::reactive::Signal<std::string>> script;
};
void provide_command_target(zub::reactive::ScopeKey scope, CommandTarget target);
// Provides a target of its own (no page selected, an empty script buffer) on `scope` when no
// target is reachable from it.
void ensure_command_target(zub::reactive::ScopeKey scope);
// The target found from the current scope upward, else the first open window's; none otherwise.
std::optional<CommandTarget> current_command_target();
// The page a command acts on: the target's page, with NO_PAGE standing for the about page.
uint8_t effective_page(uint8_t page);

// How the commands reach the pages, installed by the shell: the path word of a page ordinal
// ("dates", "focus"; empty for an ordinal no page has) and the navigation to a page.
struct PageRoutes {
    std::function<std::string(uint8_t ordinal)> path;
    std::function<void(uint8_t ordinal)> navigate;
};
// Replaces the calling thread's routes.
void install_page_routes(PageRoutes routes);
std::string page_path(uint8_t ordinal);
// Shows the page through the installed routes; nothing without them.
void navigate_to_page(uint8_t ordinal);

// --- starred pages: the path words joined by "," in the preference "vitrello.starred" ---

// The starred text, one signal in the root scope made on first use from the stored text; every
// later change is written back to the preferences file.
zub::reactive::Signal<std::string> starred_pages();
// Tracked: whether a piece of the starred text equals the page's path word.
bool is_starred(uint8_t ordinal);
// Removes the page's path word when present (its first occurrence), else appends it; empty
// pieces are dropped on the way.
void toggle_starred(uint8_t ordinal);
// Tracked: the number of non-empty pieces.
size_t starred_count();
// Empties the starred text.
void clear_starred();
// The text operations behind them.
std::vector<std::string> starred_pieces(std::string_view text);
std::string starred_toggled(std::string_view text, std::string_view path);

// --- the commands ---

zub::pieces::Command command_play();
// The scripting page's play item: as command_play, with the delay read from `delay_text`.
zub::pieces::Command command_play_with_delay(zub::reactive::Signal<std::string> delay_text);
zub::pieces::Command command_record();
zub::pieces::Command command_clear_recording();
zub::pieces::Command command_screenshot();
zub::pieces::Command command_appearance(zub::core::ColorScheme choice);
zub::pieces::Command command_pseudo_locale();
// Stars or unstars the page the current target shows.
zub::pieces::Command command_star();
// Stars or unstars one given page (the toolbars page's form).
zub::pieces::Command command_star_page(uint8_t ordinal);

// The delay between played steps, in seconds, from a text: surrounding white space removed, a
// decimal number; none (absent) gives 0.25, a text that is no number or not above 0 gives 0.
double parse_play_delay(std::optional<std::string_view> text);
// parse_play_delay of the preference "scripting.delay".
double play_delay();

// The tag with its "-XA" suffix removed, or with "-XA" added when it has none.
std::string pseudo_locale_toggled(std::string_view tag);

// "Zub-Vitrello-YYYY-MM-DD-HH-MM-SS.png" of the time in UTC (the epoch for a time before it).
std::string screenshot_file_name(std::chrono::system_clock::time_point now);
// Waits 150 ms, takes a PNG of the main window and offers it in a save panel; a failed capture is
// logged ("window image capture failed: {error}") and nothing is offered.
void take_screenshot();

// The application's menus: View (the appearance submenu, the pseudo-locale, the star and the
// screenshot) and Script (record, play, clear recording).
std::vector<zub::pieces::MenuItem> application_menus();

}
