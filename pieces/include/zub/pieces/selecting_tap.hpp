#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <zub/core/navigation/navigation.hpp>
#include <zub/reactive/signal.hpp>

namespace zub::pieces {

// What a tab or route item of a navigation view knows when it is tapped: the key its view shows
// now and the tab the item stands for (none for an item that leads nowhere).
template <class Tab> struct NavItemState {
    std::string current_key;
    std::optional<Tab> tab;
};

// The tap of a tab or route item: it tells the navigation that the user went from the shown key
// to the item's tab, then selects the tab. An item without a tab reports and writes nothing.
// `key_of` gives a tab's key text (a route's path, a text itself, a tab's own key).
template <class Tab>
std::function<void()> selecting_tap(reactive::Signal<NavItemState<Tab>> state,
    reactive::Signal<Tab> selection, std::function<std::string(const Tab&)> key_of)
{
    return [state, selection, key_of = std::move(key_of)] {
        NavItemState<Tab> now = state.get();
        if (!now.tab)
            return;
        core::notify_nav_change(key_of(*now.tab), std::move(now.current_key));
        selection.set(std::move(*now.tab));
    };
}

}
