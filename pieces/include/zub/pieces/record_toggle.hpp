#pragma once

#include <utility>

#include <zub/model/store.hpp>
#include <zub/pieces/inputs.hpp>
#include <zub/pieces/value_source.hpp>

namespace zub::pieces {

// A flag field of a record in a keyed store as a toggle's value: the read is tracked (the toggle
// follows the field, an undo included), and a flip is one write through the store's own field
// edit, so one change record and one undo step. An absent record reads as off and takes no write.
template <class R> Binding<bool> record_flag(zub::model::FieldRef<R, bool> field)
{
    return Binding<bool> {
        [field] { return field.store.read_field_tracked(field); },
        [field](bool on) { field.store.set_field(field, on); },
    };
}

// The on/off switch over a record's flag field. The switch writes only a state that differs from
// the stored flag, so the switch reporting a change that came from elsewhere writes nothing.
template <class R> Toggle record_toggle(zub::model::FieldRef<R, bool> field)
{
    return Toggle(record_flag(std::move(field)));
}

}
