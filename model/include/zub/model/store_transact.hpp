#pragma once

// A store's labelled edits and field writes. Each changes the store and bumps its revision under
// its write lock and only after releasing it hands the change records to the listeners and then
// wakes the readers. Included by store.hpp.

#include <zub/model/store.hpp>

namespace zub::model {

template <class R>
template <class Edit>
void Store<R>::transact(StaticText label, ChangeKind kind, Key key, Edit&& edit) const
{
    bool recording = in_transaction();
    SharedValue before;
    SharedValue after;
    {
        WriteGuard guard(*m_state);
        StoreData<R>& data = m_state->data;
        std::optional<size_t> position_before;
        if (recording) {
            position_before = data.scan(key);
            if (kind == ChangeKind::Removed)
                if (std::optional<size_t> at = data.find(key))
                    before = SharedValue::of<R>(data.records[*at]);
        }
        std::forward<Edit>(edit)(data);
        data.rebuild_index();
        if (recording) {
            std::optional<size_t> position_now = data.scan(key);
            auto position
                = [](std::optional<size_t> at) { return at ? SharedValue::of<size_t>(*at) : SharedValue(); };
            switch (kind) {
            case ChangeKind::Created:
                if (std::optional<size_t> at = data.find(key))
                    after = SharedValue::of<R>(data.records[*at]);
                before = position(position_now);
                break;
            case ChangeKind::Removed:
                after = position(position_before);
                break;
            case ChangeKind::Moved:
                before = position(position_before);
                after = position(position_now);
                break;
            case ChangeKind::Updated:
                break;
            }
        }
        m_state->bump_revision();
    }
    emit_record_changes(label, kind, key, std::move(before), std::move(after));
}

template <class R>
template <class T>
bool Store<R>::write_field(
    const FieldRef<R, T>& field, T&& value, bool recording, SharedValue& before, SharedValue& after) const
{
    // A failure inside the write poisons the store as a write guard does; the catch costs nothing
    // on the way through, where a guard asks for the number of uncaught exceptions twice.
    std::unique_lock lock(m_state->lock);
    if (m_state->poisoned.load(std::memory_order_relaxed))
        detail::panic_store_poisoned();
    try {
        StoreData<R>& data = m_state->data;
        std::optional<size_t> at = data.find(field.record_key, field.position);
        if (!at)
            return false;
        T& stored = field.access.write(data.records[*at]);
        if (recording)
            before = SharedValue::of<T>(stored);
        stored = std::move(value); // no comparison with the old value
        if (recording)
            after = SharedValue::of<T>(stored);
        m_state->bump_revision();
        return true;
    } catch (...) {
        m_state->poisoned.store(true);
        throw;
    }
}

template <class R> template <class T> void Store<R>::set_field(const FieldRef<R, T>& field, T value) const
{
    bool recording = records_field_values();
    SharedValue before;
    SharedValue after;
    if (!write_field(field, std::move(value), recording, before, after))
        return;
    PathAddress target = resolve_field_place(FieldPlace { field.target_node, field.field_key,
        field.record_node, field.field_key, PathAddress { m_node, field.record_key.word() } });
    Key path[] = { m_collection, field.record_key, Key(field.field_key) };
    emit_change(target, path, field.name, std::move(before), std::move(after), ChangeKind::Updated);
}

}
