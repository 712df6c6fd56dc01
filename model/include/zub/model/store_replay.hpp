#pragma once

// The four edits an undo history replays a store's changes through. Included by store.hpp.

#include <zub/model/store.hpp>

namespace zub::model {

template <class R> bool Store<R>::apply_field(Key key, StaticText name, const SharedValue& value) const
{
    path_node(PathAddress { m_node, key.word() });
    bool written = false;
    {
        WriteGuard guard(*m_state);
        StoreData<R>& data = m_state->data;
        if (std::optional<size_t> at = data.find(key))
            written = Traits::set_field_by_name(data.records[*at], name, value);
        if (written)
            m_state->bump_revision();
    }
    if (!written)
        return false;
    Key path[] = { m_collection, key, Key(field_key(name)) };
    publish_changes(path, name, ChangeKind::Updated);
    return true;
}

template <class R>
bool Store<R>::restore_at(Key key, const SharedValue& value, std::optional<size_t> position) const
{
    const R* record = value.get<R>();
    if (!record)
        return false;
    R copy = *record;
    transact("undo", ChangeKind::Created, key, [&](StoreData<R>& data) {
        if (position && *position < data.records.size()) {
            data.index_rebuild = true;
            data.records.insert(data.records.begin() + std::ptrdiff_t(*position), std::move(copy));
        } else {
            data.push(std::move(copy));
        }
    });
    return true;
}

template <class R> bool Store<R>::remove_record(Key key) const
{
    transact("undo", ChangeKind::Removed, key, [&](StoreData<R>& data) { data.remove(key); });
    return true;
}

template <class R> bool Store<R>::move_record(Key key, size_t target) const
{
    std::optional<size_t> source = read([&](const StoreData<R>& data) { return data.scan(key); });
    if (!source)
        return false;
    std::optional<Key> moving = read([&](const StoreData<R>& data) -> std::optional<Key> {
        if (target == *source || target >= data.records.size() || *source >= data.records.size())
            return std::nullopt;
        return record_key(data.records[*source]);
    });
    if (!moving)
        return false;
    transact("move", ChangeKind::Moved, *moving, [&](StoreData<R>& data) { data.move_row(*source, target); });
    return true;
}

}
