#pragma once

// Merging rows loaded from a persisted collection into a store: only what differs is written and
// reported. Included by store.hpp.

#include <zub/model/store.hpp>

namespace zub::model {

template <class R>
void Store<R>::load_from_container(StaticText label, std::vector<R> loaded, std::vector<Key> previous_keys,
    bool& changed, const std::unordered_set<Key>& loaded_keys) const
{
    TransactionLabelScope running_under(label);
    constexpr auto& columns = Traits::columns;

    for (R& record : loaded) {
        Key key = record_key(record);
        std::optional<std::vector<SqlValue>> old_values = get_row(key);
        if (!old_values) {
            changed = true;
            bool recording = in_transaction();
            SharedValue before;
            SharedValue after;
            {
                WriteGuard guard(*m_state);
                StoreData<R>& data = m_state->data;
                data.push(std::move(record));
                data.rebuild_index();
                if (recording) {
                    if (std::optional<size_t> at = data.scan(key))
                        before = SharedValue::of<size_t>(*at);
                    if (std::optional<size_t> at = data.find(key))
                        after = SharedValue::of<R>(data.records[*at]);
                }
                m_state->bump_revision();
            }
            emit_record_changes("external", ChangeKind::Created, key, std::move(before), std::move(after));
            continue;
        }
        std::vector<SqlValue> new_values = Traits::column_values(record);
        std::vector<StaticText> differing;
        for (size_t i = 0; i < columns.size(); ++i)
            if (!((*old_values)[i] == new_values[i]))
                differing.push_back(columns[i]);
        if (differing.empty())
            continue;
        changed = true;
        bool rewritten = false;
        {
            WriteGuard guard(*m_state);
            StoreData<R>& data = m_state->data;
            if (std::optional<size_t> at = data.find(key)) {
                data.records[*at] = std::move(record);
                rewritten = true;
                m_state->bump_revision();
            }
        }
        if (!rewritten)
            continue;
        PathNode record_node = path_node(PathAddress { m_node, key.word() });
        for (StaticText column : differing) {
            uint64_t column_key = field_key(column);
            Key path[] = { m_collection, key, Key(column_key) };
            emit_change(PathAddress { record_node, column_key }, path, column, {}, {}, ChangeKind::Updated);
        }
    }

    for (Key key : previous_keys) {
        if (loaded_keys.count(key) != 0)
            continue;
        changed = true;
        bool recording = in_transaction();
        SharedValue before;
        SharedValue after;
        {
            WriteGuard guard(*m_state);
            StoreData<R>& data = m_state->data;
            std::optional<size_t> position;
            if (recording) {
                position = data.scan(key);
                if (position)
                    if (std::optional<size_t> at = data.find(key))
                        before = SharedValue::of<R>(data.records[*at]);
            }
            data.remove(key);
            data.rebuild_index();
            if (recording && position)
                after = SharedValue::of<size_t>(*position);
            m_state->bump_revision();
        }
        emit_record_changes("external", ChangeKind::Removed, key, std::move(before), std::move(after));
    }
}

}
