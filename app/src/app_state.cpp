#include <vitrello/app_state.hpp>

#include <cstdlib>

#include <zub/core/windows/windows.hpp>
#include <zub/reactive/panic.hpp>

namespace vitrello {

namespace {

    template <class F> void for_each_entry(std::string_view starred, F&& visit)
    {
        while (true) {
            size_t comma = starred.find(',');
            visit(starred.substr(0, comma));
            if (comma == std::string_view::npos)
                return;
            starred.remove_prefix(comma + 1);
        }
    }

}

std::optional<Route> start_route(std::string_view option)
{
    return Route::from_path(option.substr(0, option.find_first_of("/?")));
}

AppState AppState::create()
{
    std::optional<Route> first;
    if (const char* option = std::getenv("ZUB_DEMO_ROUTE"))
        first = start_route(option);
    return AppState {
        zub::reactive::Signal<std::optional<Route>>::create(first),
        zub::reactive::Signal<std::string>::create(std::string()),
    };
}

std::optional<AppState> app_state_of(zub::reactive::ScopeKey scope)
{
    return zub::reactive::Scope::lookup<AppState>(scope);
}

AppState current_app_state()
{
    if (std::optional<AppState> own = app_state_of(zub::reactive::current_scope()))
        return *own;
    for (zub::reactive::ScopeKey scope : zub::core::WindowRegistry::window_scopes())
        if (std::optional<AppState> found = app_state_of(scope))
            return *found;
    zub::panic("no window is open, so there is no Scene to act on");
}

bool is_starred(std::string_view starred, Route route)
{
    std::string word = route.path();
    bool found = false;
    for_each_entry(starred, [&](std::string_view entry) { found = found || entry == word; });
    return found;
}

std::string with_starred(std::string_view starred, Route route, bool on)
{
    std::string word = route.path();
    std::string out;
    for_each_entry(starred, [&](std::string_view entry) {
        if (entry.empty() || entry == word)
            return;
        if (!out.empty())
            out += ',';
        out += entry;
    });
    if (on) {
        if (!out.empty())
            out += ',';
        out += word;
    }
    return out;
}

}
