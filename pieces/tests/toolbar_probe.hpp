#pragma once

#include <string>
#include <vector>

#include <zub/core/menus/toolbar.hpp>
#include <zub/core/tree/node_id.hpp>

// What the tests read of the toolbars: the items of a window's bar, and who owns an item.
namespace zub::pieces::testing {

// The ids of the items on the bar of the window `window`, in bar order.
inline std::vector<std::string> window_bar_ids(zub::core::NodeId window)
{
    zub::core::rebuild_toolbars();
    std::vector<std::string> ids;
    for (const zub::core::WindowBar& bar : zub::core::window_bars())
        if (!bar.page && bar.node == window)
            for (const zub::core::BarItem& item : bar.items)
                ids.push_back(item.id);
    return ids;
}

// Whether `owner` owns the item: a state change made for that owner reaches it.
inline bool owns_toolbar_item(zub::core::NodeId owner, const std::string& id)
{
    zub::core::patch_toolbar_item(
        zub::core::ToolbarOwner { true, owner }, zub::core::BarItemUpdate::set_title(id, "owned", {}));
    zub::core::rebuild_toolbars();
    for (const zub::core::WindowBar& bar : zub::core::window_bars())
        for (const zub::core::BarItem& item : bar.items)
            if (item.id == id && item.title == "owned")
                return true;
    return false;
}

}
