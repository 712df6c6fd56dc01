#include "model/item.hpp"

#include <nlohmann/json.hpp>

#include <zub/reactive/log.hpp>

namespace vitrello {

using zub::model::ChangeKind;
using zub::model::Key;
using zub::model::RecordRef;
using zub::model::Store;
using zub::model::StoreData;

namespace {
    constexpr std::string_view LOG_TARGET = "zubapp::pages::content_list::model";
}

std::optional<uint64_t> add_item(const Store<Item>& store)
{
    std::optional<uint64_t> id = store.next_item_id();
    if (!id) {
        zub::log::warn(LOG_TARGET, "Cannot add an item: no more item IDs");
        return std::nullopt;
    }
    uint64_t new_id = *id;
    store.transact("add", ChangeKind::Created, Key(new_id), [new_id](StoreData<Item>& data) {
        data.push(Item { new_id, std::string(), false });
    });
    zub::log::info(LOG_TARGET, "Created item {}", new_id);
    return new_id;
}

void remove_item(const Store<Item>& store, uint64_t id)
{
    store.transact("remove", ChangeKind::Removed, Key(id), [id](StoreData<Item>& data) {
        if (data.remove(Key(id)))
            zub::log::info(LOG_TARGET, "Deleted item {}", id);
    });
}

bool move_item(const Store<Item>& store, size_t from, size_t to)
{
    auto [movable, id] = store.check_move(from, to);
    if (!movable)
        return false;
    store.transact(
        "move", ChangeKind::Moved, Key(id), [from, to](StoreData<Item>& data) { data.move_row(from, to); });
    zub::log::info(LOG_TARGET, "Moved item {} from row {} to {}", id, from, to);
    return true;
}

zub::model::FieldRef<Item, std::string> item_name(const Store<Item>& store, Key key)
{
    return RecordRef<Item>::of(store, key).field("name", zub::model::member_field<&Item::name>());
}

zub::model::FieldRef<Item, bool> item_done(const Store<Item>& store, Key key)
{
    return RecordRef<Item>::of(store, key).field("done", zub::model::member_field<&Item::done>());
}

}

namespace zub::model {

std::optional<std::string> RecordTraits<vitrello::Item>::append_json(
    std::string& out, const vitrello::Item& item)
{
    nlohmann::ordered_json object;
    object["id"] = item.id;
    object["name"] = item.name;
    object["done"] = item.done;
    try {
        out += object.dump();
    } catch (const nlohmann::json::type_error& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

}
