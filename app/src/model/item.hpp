#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <zub/model/record.hpp>
#include <zub/model/store.hpp>

namespace vitrello {

// A row of the content list, kept in memory and saved as JSON in the preferences.
struct Item {
    uint64_t id { 0 };
    std::string name;
    bool done { false };
    friend bool operator==(const Item&, const Item&) = default;
};

// The content list's edits, each logged under "zubapp::pages::content_list::model".
// Appends an unnamed item with the next id and answers it; none (and a warning) when no id is left.
std::optional<uint64_t> add_item(const zub::model::Store<Item>& store);
// Removes the item with that id (an absent id changes nothing but is still one change).
void remove_item(const zub::model::Store<Item>& store, uint64_t id);
// Moves the item at row `from` to row `to` when both rows exist and differ; answers whether it ran.
bool move_item(const zub::model::Store<Item>& store, size_t from, size_t to);

zub::model::FieldRef<Item, std::string> item_name(const zub::model::Store<Item>& store, zub::model::Key key);
zub::model::FieldRef<Item, bool> item_done(const zub::model::Store<Item>& store, zub::model::Key key);

}

template <> struct zub::model::RecordTraits<vitrello::Item> {
    using Id = uint64_t;
    static Id id(const vitrello::Item& item) { return item.id; }
    // {"id":…,"name":…,"done":…}, compact; the serialiser's error for a name that is not UTF-8.
    static std::optional<std::string> append_json(std::string& out, const vitrello::Item& item);
};
