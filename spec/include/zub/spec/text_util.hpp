#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zub::spec {

// The text after the first "://", or a copy of the whole text.
std::string url_route_part(std::string_view url);

std::string owned_text(std::string_view text);
// The same text in a buffer of exactly its length.
std::string exact_text(std::string text);
std::shared_ptr<const std::string> shared_text(std::string text);
// Byte length of the Unicode white-space character at the front (or back) of `s`, or 0.
size_t space_at_front(std::string_view s);
size_t space_at_back(std::string_view s);

// `text` without leading and trailing Unicode white space.
std::string_view trim_space(std::string_view text);

// A copy without leading and trailing Unicode white space.
std::string trimmed_text(std::string_view text);

// Toolbar item lists, matched by exact id. The item type and its update kinds belong to the
// toolbar code; `Item` needs an `id` member.
template <class Item> void toolbar_items_insert(std::vector<Item>& list, size_t index, Item item)
{
    if (index > list.size())
        index = list.size();
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
}

template <class Item> std::unique_ptr<Item> toolbar_items_remove(std::vector<Item>& list, std::string_view id)
{
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->id == id) {
            auto out = std::make_unique<Item>(std::move(*it));
            list.erase(it);
            return out;
        }
    }
    return nullptr;
}

// Applies `update` (a callable taking Item& and answering whether the update fits the item's
// kind) to the first item with the id; false when none has it or the update does not fit.
template <class Item, class Update>
bool toolbar_items_update(std::vector<Item>& list, std::string_view id, Update&& update)
{
    for (Item& item : list)
        if (item.id == id)
            return update(item);
    return false;
}

}
