#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <vitrello/routes.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>

// The application state of one window, made by the window's root view and provided on the
// window's root scope, where the window's pages find it.
namespace vitrello {

struct AppState {
    // The page the shell shows (none: nothing selected).
    zub::reactive::Signal<std::optional<Route>> page;
    // The starred pages: their path words, separated by commas.
    zub::reactive::Signal<std::string> starred;

    // New signals under the current scope: the page named by ZUB_DEMO_ROUTE (its text up to the
    // first "/" or "?"; none when it names no page) and nothing starred.
    static AppState create();
};

// The page route of a start option's text: the text up to the first "/" or "?", parsed whole.
std::optional<Route> start_route(std::string_view option);

// The state provided on `scope` or a scope above it.
std::optional<AppState> app_state_of(zub::reactive::ScopeKey scope);
// The state of the window the current scope belongs to, else the active window's; panics
// with "no window is open, so there is no Scene to act on" when no window is open at all.
AppState current_app_state();

// Whether the route's path word is one of the comma-separated entries of `starred`.
bool is_starred(std::string_view starred, Route route);
// The starred text with the route's word added (at the end) or removed.
std::string with_starred(std::string_view starred, Route route, bool on);

}
