#include <vitrello/routes.hpp>

#include <array>

#include <zub/core/navigation/navigation.hpp>
#include <zub/core/navigation/route.hpp>
#include <zub/localization/localized_string.hpp>
#include <zub/pieces/text.hpp>

namespace vitrello {

namespace {

    // The path words by page number.
    constexpr std::array<std::string_view, Route::COUNT> PATHS {
        "controls",
        "dates",
        "focus",
        "keyboard",
        "text",
        "textareas",
        "textfields",
        "toolbars",
        "localization",
        "canvas",
        "styles",
        "images",
        "gestures",
        "charts",
        "animation",
        "physics",
        "benchmark",
        "grid",
        "layout",
        "split",
        "list",
        "feeds",
        "tree",
        "drag-drop",
        "model",
        "query",
        "tabs",
        "pager",
        "stack",
        "content-list",
        "media",
        "lottie",
        "map",
        "webview",
        "menus",
        "feedback",
        "system",
        "network",
        "notify",
        "push",
        "speech",
        "camera",
        "cursors",
        "files",
        "security",
        "signin",
        "scripting",
        "resources",
        "tweaks",
        "crash",
        "about",
        "settings",
    };
    constexpr size_t SHORTEST_PATH = 3;
    constexpr size_t LONGEST_PATH = 12;

    constexpr std::array<std::string_view, GRID_TAB_COUNT> GRID_KEYS { "basics", "sizing", "spanning",
        "composite", "stress" };
    constexpr std::array<std::string_view, GRID_TAB_COUNT> GRID_TITLES { "grid_tab_basics", "grid_tab_sizing",
        "grid_tab_spanning", "grid_tab_composite", "grid_tab_stress" };
    constexpr std::array<std::string_view, 3> DEMO_KEYS { "one", "two", "three" };

}

const Route Route::CONTROLS { 0 };
const Route Route::TOOLBARS { 7 };
const Route Route::GRID { 17 };
const Route Route::STACK { 28 };
const Route Route::CONTENT_LIST { 29 };
const Route Route::MENUS { 34 };
const Route Route::PUSH { 39 };
const Route Route::CAMERA { 41 };
const Route Route::SCRIPTING { 46 };
const Route Route::ABOUT { 50 };
const Route Route::SETTINGS { 51 };

std::optional<Route> Route::from_number(uint8_t number)
{
    if (number >= COUNT)
        return std::nullopt;
    return Route(number);
}

std::optional<Route> Route::from_path(std::string_view text)
{
    // No word is shorter or longer: such a text is refused without comparing.
    if (text.size() < SHORTEST_PATH || text.size() > LONGEST_PATH)
        return std::nullopt;
    for (size_t i = 0; i < PATHS.size(); ++i)
        if (PATHS[i] == text)
            return Route(uint8_t(i));
    return std::nullopt;
}

std::string Route::path() const { return std::string(PATHS[m_number]); }

std::string route_key(const std::optional<Route>& route) { return route ? route->path() : std::string(); }

std::string grid_tab_key(GridTab tab)
{
    size_t index = size_t(tab);
    return std::string(index < GRID_KEYS.size() ? GRID_KEYS[index] : GRID_KEYS.back());
}

std::optional<GridTab> grid_tab_from_key(std::string_view text)
{
    for (size_t i = 0; i < GRID_KEYS.size(); ++i)
        if (GRID_KEYS[i] == text)
            return GridTab(i);
    return std::nullopt;
}

std::string_view grid_tab_title_key(GridTab tab)
{
    size_t index = size_t(tab);
    return index < GRID_TITLES.size() ? GRID_TITLES[index] : GRID_TITLES.back();
}

zub::pieces::TextSource grid_tab_title(GridTab tab)
{
    return zub::pieces::localized(zub::localization::LocalizedString(grid_tab_title_key(tab)));
}

std::string demo_tab_key(DemoTab tab)
{
    switch (tab) {
    case DemoTab::One:
        return "one";
    case DemoTab::Two:
        return "two";
    case DemoTab::Three:
        break;
    }
    return "three";
}

std::optional<DemoTab> demo_tab_from_key(std::string_view text)
{
    for (size_t i = 0; i < DEMO_KEYS.size(); ++i)
        if (DEMO_KEYS[i] == text)
            return DemoTab(i);
    return std::nullopt;
}

bool navigate_to_route(Route route) { return zub::core::navigate(zub::core::format_route({ route.path() })); }

}
