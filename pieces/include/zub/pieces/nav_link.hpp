#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <zub/pieces/conditional.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/pieces/sidebar_model.hpp>
#include <zub/reactive/signal.hpp>

// The link mark of a navigation host's row: a small mark shown beside the row while the item
// selected in the host is one of the entries a value lists, a check while that entry's flag is 1
// and a disclosure arrow otherwise.
namespace zub::pieces {

// One entry of a link's value: an item and its flag.
template <class T> struct NavLinkEntry {
    T item;
    uint8_t flag { 0 };
};

namespace nav_link_detail {
    // The 20 x 20 mark: the check for flag 1, else the arrow.
    BoxedPiece mark(bool checked);
}

template <class T> class NavLink {
public:
    using Traits = SidebarItemTraits<T>;
    // The current list of entries, asked each time the link looks.
    using Value = std::shared_ptr<const std::function<std::vector<NavLinkEntry<T>>()>>;

    // The link of a row over the host's selection and the value; without a value the link never
    // shows anything.
    static BoxedPiece from_value(zub::reactive::Signal<T> selection, Value value)
    {
        auto cell = std::make_shared<const Cell>(Cell { selection, std::move(value) });
        return boxed(DynamicChildren([cell] { return cell->flag().has_value(); },
            [cell] {
                return boxed(DynamicChildren([cell] { return cell->flag() == uint8_t(1); },
                    [] { return nav_link_detail::mark(true); }, [] { return nav_link_detail::mark(false); }));
            }));
    }

private:
    struct Cell {
        zub::reactive::Signal<T> selection;
        Value value;
        // The flag of the entry whose key is the selected item's (the selection read tracked);
        // none without a selection, without a value or without such an entry.
        std::optional<uint8_t> flag() const
        {
            if (!value)
                return std::nullopt;
            std::string key = Traits::key(selection.get());
            if (key.empty())
                return std::nullopt;
            for (const NavLinkEntry<T>& entry : (*value)())
                if (Traits::key(entry.item) == key)
                    return entry.flag;
            return std::nullopt;
        }
    };
};

}
