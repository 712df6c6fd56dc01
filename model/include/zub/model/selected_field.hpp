#pragma once

#include <zub/model/record.hpp>
#include <zub/model/runtime.hpp>
#include <zub/model/store.hpp>
#include <zub/reactive/runtime.hpp>
#include <zub/reactive/signal.hpp>

namespace zub::model {

// One field of the record a selection signal names. A binding effect that reads it runs again when
// the selection changes (even to a record with an equal value) and when the selected record's
// field is written.
template <class R, class T> struct SelectedField {
    Store<R> store;
    reactive::Signal<Key> selection;
    StaticText name;
    FieldAccess<R, T> access;
    PathNode record_node;
    uint64_t field_key { 0 };
    uint64_t target_field_key { 0 };

    static SelectedField of(
        const Store<R>& store, reactive::Signal<Key> selection, StaticText name, FieldAccess<R, T> access)
    {
        uint64_t key = zub::model::field_key(name);
        return SelectedField { store, selection, name, access, PathNode::root(), key, key };
    }

    // The field of the selected record: empty text or false when no record has the selected key.
    T get() const
    {
        reactive::track(selection.key());
        PathNode node = node_of(selection.get_untracked());
        track_path_read(PathAddress { node, field_key });
        Key key = selection.get_untracked();
        PathNode now = node_of(key);
        FieldRef<R, T> field { key, {}, access, now, target_field_key, now, field_key, name, store };
        return store.read_field(field);
    }

private:
    PathNode node_of(Key key) const
    {
        PathAddress address { store.node(), key.word() };
        PathNode node = path_node(address);
        if (!path_node_is_live(node))
            node = path_node(address);
        return node;
    }
};

}
