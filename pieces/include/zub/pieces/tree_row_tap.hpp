#pragma once

#include <functional>
#include <utility>

#include <zub/reactive/signal.hpp>
#include <zub/reactive/untrack.hpp>

namespace zub::pieces {

// The tap of an outline row that toggles the row's selection, for row pieces of trees whose
// selection the application keeps itself (on_tap(selection_toggle_tap(...))). `key` is the row's
// key signal, read when the tap comes, so a recycled row toggles the row it shows then; a row
// `can_select` refuses ignores the tap. Nothing it reads becomes a dependency.
template <class Key>
std::function<void()> selection_toggle_tap(reactive::Signal<Key> key,
    std::function<bool(const Key&)> can_select, std::function<bool(const Key&)> is_selected,
    std::function<void(const Key&, bool)> set_selected)
{
    return [key, can_select = std::move(can_select), is_selected = std::move(is_selected),
               set_selected = std::move(set_selected)] {
        Key row = key.get_untracked();
        if (!can_select(row))
            return;
        bool selected = reactive::untrack([&] { return is_selected(row); });
        set_selected(row, !selected);
    };
}

}
