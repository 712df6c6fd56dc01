#pragma once

#include <string>
#include <utility>

#include <zub/model/store.hpp>
#include <zub/pieces/inputs.hpp>

namespace zub::pieces {

// A text field over one text field of a record in a keyed store. The store keeps the edit: each
// keystroke is written silently (the field's readers follow it, no change is recorded), and the
// end of the edit (Enter, focus loss, the field's scope going) is one change record, so one undo
// step, from the text before the first keystroke to the last. A change of the field from elsewhere
// while an edit is open (an undo) abandons the edit; the next keystroke starts a new one.
template <class R> struct RecordFieldText {
    zub::model::FieldRef<R, std::string> field;

    static constexpr bool commits_on_dispose = true;
    // An absent record reads as the empty text.
    std::string read() const { return field.store.read_field_tracked(field); }
    std::string read_untracked() const { return field.store.read_field(field); }
    void live_write(const std::string& text) const { field.store.edit_field(field, text); }
    void commit(const std::string& text) const { field.store.commit_field_edit(field, text); }
    void abandon() const { field.store.discard_field_edit(field); }
};

template <class R> TextField<RecordFieldText<R>> record_text_field(zub::model::FieldRef<R, std::string> field)
{
    return TextField<RecordFieldText<R>>(RecordFieldText<R> { std::move(field) });
}

}
