#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <zub/pieces/nav_route.hpp>
#include <zub/pieces/sidebar_model.hpp>
#include <zub/pieces/value_source.hpp>

// The application's route values: the page routes of the shell (one per destination of the page
// registry, written as a short path word), the grid page's tabs and the tabs page's demo tabs.
// Each turns into the key text the navigation pieces keep and compare, and back.
namespace vitrello {

// A destination's page number, 0 to 51, written as its path word ("controls", "drag-drop", …).
class Route {
public:
    static constexpr uint8_t COUNT = 52;
    // The byte that stands for "no route" where a route is stored as one byte.
    static constexpr uint8_t NONE_BYTE = 255;

    // A page number of 52 or more is no route: it is refused.
    static std::optional<Route> from_number(uint8_t number);
    // The route of exactly one of the 52 words: byte for byte, no trimming, case-sensitive.
    static std::optional<Route> from_path(std::string_view text);
    // The one-byte form back (NONE_BYTE gives none).
    static std::optional<Route> from_byte(uint8_t byte) { return from_number(byte); }

    uint8_t number() const { return m_number; }
    std::string path() const;

    bool operator==(const Route&) const = default;

    static const Route CONTROLS;
    static const Route TOOLBARS;
    static const Route GRID;
    static const Route STACK;
    static const Route CONTENT_LIST;
    static const Route PUSH;
    static const Route CAMERA;
    static const Route SCRIPTING;
    static const Route MENUS;
    static const Route ABOUT;
    static const Route SETTINGS;

private:
    constexpr explicit Route(uint8_t number)
        : m_number(number)
    {
    }
    uint8_t m_number;
};

// The one-byte form of an optional route.
inline uint8_t route_byte(std::optional<Route> route) { return route ? route->number() : Route::NONE_BYTE; }
// The key text of an optional route: its path word, the empty text for none.
std::string route_key(const std::optional<Route>& route);

// The grid page's five tabs.
enum class GridTab : uint8_t { Basics = 0, Sizing = 1, Spanning = 2, Composite = 3, Stress = 4 };
inline constexpr uint8_t GRID_TAB_COUNT = 5;

// "basics", "sizing", "spanning", "composite", "stress".
std::string grid_tab_key(GridTab tab);
// Exactly one of the five words, byte for byte; anything else gives none.
std::optional<GridTab> grid_tab_from_key(std::string_view text);
// The tab's title, resolved in the current locale each time it is read.
zub::pieces::TextSource grid_tab_title(GridTab tab);
// The title's message key ("grid_tab_basics", …).
std::string_view grid_tab_title_key(GridTab tab);

// The tabs page's three fixed tabs.
enum class DemoTab : uint8_t { One = 0, Two = 1, Three = 2 };

// "one", "two", "three".
std::string demo_tab_key(DemoTab tab);
// Exactly "one", "two" or "three"; anything else gives none.
std::optional<DemoTab> demo_tab_from_key(std::string_view text);

// Opens the page of a route through the core's navigation: the route text is the path word
// alone. False when no navigation took it.
bool navigate_to_route(Route route);

}

// The shell's item: an optional page route, whose "nothing selected" is no route.
template <> struct zub::pieces::SidebarItemTraits<std::optional<vitrello::Route>> {
    static std::string key(const std::optional<vitrello::Route>& route) { return vitrello::route_key(route); }
    static std::optional<std::optional<vitrello::Route>> none() { return std::optional<vitrello::Route>(); }
};
// Every grid or demo tab is a real tab: they have no "nothing selected".
template <> struct zub::pieces::SidebarItemTraits<vitrello::GridTab> {
    static std::string key(vitrello::GridTab tab) { return vitrello::grid_tab_key(tab); }
    static std::optional<vitrello::GridTab> none() { return std::nullopt; }
};
template <> struct zub::pieces::SidebarItemTraits<vitrello::DemoTab> {
    static std::string key(vitrello::DemoTab tab) { return vitrello::demo_tab_key(tab); }
    static std::optional<vitrello::DemoTab> none() { return std::nullopt; }
};
// Text routes (the tabs page's dynamic tabs): the text is its own key; the empty text is none.
template <> struct zub::pieces::SidebarItemTraits<std::string> {
    static std::string key(const std::string& text) { return text; }
    static std::optional<std::string> none() { return std::string(); }
};
// The grid page's stack shape pushes grid tabs.
template <> struct zub::pieces::NavRouteTraits<vitrello::GridTab> {
    static std::string key(vitrello::GridTab tab) { return vitrello::grid_tab_key(tab); }
    static std::optional<vitrello::GridTab> from_key(std::string_view text)
    {
        return vitrello::grid_tab_from_key(text);
    }
    static std::string title(vitrello::GridTab tab)
    {
        return vitrello::grid_tab_title(tab).evaluate_untracked();
    }
};
