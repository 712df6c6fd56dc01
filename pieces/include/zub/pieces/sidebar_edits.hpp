#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <zub/pieces/sidebar_entries.hpp>
#include <zub/reactive/result.hpp>

// The checks behind moving a sidebar row. Reorder moves a row along a run of movable rows and
// never across a section header or a fixed row; regroup moves a row into any section and tells the
// application which section it joined and which item it now stands before. Row numbers count the
// section headers: the rows are the items in order, each item that opens a section preceded by its
// header. A refusal is one of a few fixed sentences that users and automation see.
namespace zub::pieces {

enum class RowMobility : uint8_t {
    // Never moves; a section that holds it accepts no row.
    Fixed = 0,
    Movable = 1,
    // May move into another section, never within its own.
    Sorted = 2,
};

namespace sidebar_edit_detail {
    struct Reordered {
        size_t to_row;
        size_t from_item;
        size_t to_item;
    };
    struct Regrouped {
        size_t item;
        size_t section_start;
        std::optional<size_t> before;
    };
    // None: the row would land where it already is.
    using RegroupOutcome = zub::Result<std::optional<Regrouped>, std::string>;

    zub::Result<Reordered, std::string> reorder(const std::vector<bool>& starts,
        const std::function<bool(size_t)>& movable, size_t from_row, size_t to_row);
    RegroupOutcome regroup(const std::vector<bool>& starts,
        const std::function<RowMobility(size_t)>& mobility, size_t from_row, size_t to_row);
    RegroupOutcome regroup_check(const std::vector<bool>& starts,
        const std::function<RowMobility(size_t)>& mobility, size_t item, size_t section_start,
        std::optional<size_t> before);
}

template <class T> struct ReorderCallbacks {
    std::shared_ptr<const std::function<bool(const T&)>> movable;
    // The moved item and the item at the target row.
    std::shared_ptr<const std::function<void(const T&, const T&)>> on_move;
};

// What an accepted regroup hands the application: the key of the section the row joins (none for
// the rows above the first header and for a section without key), the moved item and the item it
// now stands before inside that section (none at the section's end).
template <class T> struct Regroup {
    std::optional<std::string> section;
    T item;
    std::optional<T> before;
    friend bool operator==(const Regroup&, const Regroup&) = default;
};

template <class T> struct RegroupCallbacks {
    std::shared_ptr<const std::function<RowMobility(const T&)>> mobility;
    std::shared_ptr<const std::function<void(const Regroup<T>&)>> on_regroup;
};

// A refusal, nothing to do (none), or the regroup.
template <class T> using RegroupResult = zub::Result<std::optional<Regroup<T>>, std::string>;

// The sections of a sidebar: per item whether it opens a section, and the key of the section it
// opens. The rows above the first header form a leading section without header and key.
template <class T> struct SectionLayout {
    std::vector<T> items;
    std::vector<bool> starts;
    std::vector<std::optional<std::string>> keys;

    // From the items: an item with a section title opens a section keyed by its section id.
    static SectionLayout from_items(const std::vector<SidebarItem<T>>& list)
    {
        SectionLayout layout;
        for (const SidebarItem<T>& item : list) {
            layout.items.push_back(item.route);
            layout.starts.push_back(item.section_title.has_value());
            layout.keys.push_back(item.section_title ? item.section_id : std::nullopt);
        }
        return layout;
    }
    // From the flat entry list: a header opens a section for the next row, keyed by its section id;
    // of two headers in a row the second counts, headers after the last row are ignored.
    static SectionLayout from_entries(const std::vector<SidebarEntry<T>>& entries)
    {
        SectionLayout layout;
        std::optional<std::optional<std::string>> pending;
        for (const SidebarEntry<T>& entry : entries) {
            if (!entry.route) {
                pending = entry.section_id;
                continue;
            }
            layout.items.push_back(*entry.route);
            layout.starts.push_back(pending.has_value());
            layout.keys.push_back(pending ? *pending : std::nullopt);
            pending.reset();
        }
        return layout;
    }
};

// The target row of an accepted reorder, after `on_move` received the moved item and the item at
// the target (only when the two differ); else the refusal. A title list shorter than the items
// counts as no section for the rest.
template <class T>
zub::Result<size_t, std::string> sidebar_reorder(const std::vector<T>& items,
    const std::vector<std::optional<std::string>>& section_titles, const ReorderCallbacks<T>& callbacks,
    size_t from_row, size_t to_row)
{
    std::vector<bool> starts(items.size(), false);
    for (size_t i = 0; i < items.size() && i < section_titles.size(); ++i)
        starts[i] = section_titles[i].has_value();
    auto movable = [&](size_t item) { return callbacks.movable ? (*callbacks.movable)(items[item]) : true; };
    auto outcome = sidebar_edit_detail::reorder(starts, movable, from_row, to_row);
    if (!outcome)
        return zub::Err { outcome.error() };
    const sidebar_edit_detail::Reordered& done = outcome.value();
    if (!(items[done.from_item] == items[done.to_item]) && callbacks.on_move) {
        T moved = items[done.from_item];
        T target = items[done.to_item];
        (*callbacks.on_move)(moved, target);
    }
    return done.to_row;
}

namespace sidebar_edit_detail {
    template <class T>
    RegroupResult<T> to_regroup(const SectionLayout<T>& layout, const RegroupOutcome& outcome)
    {
        if (!outcome)
            return zub::Err { outcome.error() };
        if (!outcome.value())
            return std::optional<Regroup<T>>();
        const Regrouped& place = *outcome.value();
        Regroup<T> regroup { layout.starts[place.section_start] ? layout.keys[place.section_start]
                                                                : std::nullopt,
            layout.items[place.item], std::nullopt };
        if (place.before)
            regroup.before = layout.items[*place.before];
        return std::optional<Regroup<T>>(std::move(regroup));
    }
    template <class T>
    std::function<RowMobility(size_t)> mobility_of(
        const SectionLayout<T>& layout, const RegroupCallbacks<T>& callbacks)
    {
        return [&layout, &callbacks](size_t item) {
            return callbacks.mobility ? (*callbacks.mobility)(layout.items[item]) : RowMobility::Movable;
        };
    }
}

// Moving the row at `from_row` so that it takes `to_row` once taken out of its place: a refusal,
// nothing to do, or the regroup. Calls nothing but `mobility`.
template <class T>
RegroupResult<T> sidebar_regroup(
    const SectionLayout<T>& layout, const RegroupCallbacks<T>& callbacks, size_t from_row, size_t to_row)
{
    return sidebar_edit_detail::to_regroup(layout,
        sidebar_edit_detail::regroup(
            layout.starts, sidebar_edit_detail::mobility_of(layout, callbacks), from_row, to_row));
}

// Moving item `item` into the section whose first item is `section_start`, before item `before`
// (none: at the section's end). Calls nothing but `mobility`.
template <class T>
RegroupResult<T> sidebar_regroup_check(const SectionLayout<T>& layout, const RegroupCallbacks<T>& callbacks,
    size_t item, size_t section_start, std::optional<size_t> before)
{
    return sidebar_edit_detail::to_regroup(layout,
        sidebar_edit_detail::regroup_check(
            layout.starts, sidebar_edit_detail::mobility_of(layout, callbacks), item, section_start, before));
}

}
