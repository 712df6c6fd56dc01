#pragma once

// The live edit of a bound text field: silent keystrokes, then one change record for the whole
// edit. Included by store.hpp.

#include <zub/model/store.hpp>

namespace zub::model {

template <class R> void Store<R>::edit_field(const FieldRef<R, std::string>& field, std::string text) const
{
    FieldPath path = field.path();
    remember_field_edit(path, [&] { return SharedValue::of<std::string>(read_field(field)); });
    SilentWriteScope silent;
    set_field(field, std::move(text));
}

template <class R>
void Store<R>::commit_field_edit(const FieldRef<R, std::string>& field, std::string text) const
{
    FieldPath path = field.path();
    if (std::optional<SharedValue> start = take_field_edit(path)) {
        if (contains(field.record_key)) {
            {
                SilentWriteScope silent;
                set_field(field, std::move(text));
            }
            SharedValue after = SharedValue::of<std::string>(read_field(field));
            PathAddress target = field_target(field);
            if (silent_write_active()) { // an enclosing operation writes silently
                notify_path_changed(target);
                return;
            }
            if (has_change_listeners()) {
                ChangeRecord record;
                record.path.assign(path.begin(), path.end());
                record.label = field.name;
                record.before = std::move(*start);
                record.after = std::move(after);
                record.transaction_label = current_transaction_label();
                record.kind = ChangeKind::Updated;
                run_change_listeners(record);
            }
            notify_path_changed(target);
            return;
        }
        // The record went meanwhile: the start value is dropped and the plain write finds nothing.
    }
    set_field(field, std::move(text));
}

template <class R> void Store<R>::discard_field_edit(const FieldRef<R, std::string>& field) const
{
    take_field_edit(field.path());
}

}
