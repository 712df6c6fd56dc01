#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/pieces/binding.hpp>
#include <zub/pieces/value_source.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/reactive/untrack.hpp>
#include <zub/spec/node_updates.hpp>

// The bindings of a picker ("zub.picker"): one value chosen among options, each a value and a
// label. The node knows only the labels; the values stay with the piece in a shared list that the
// bindings and the picker's value-changed handler read (an index chosen natively is mapped back to
// a value through it). Option values compare by BindingEquality: a NaN matches no option, 0.0 and
// -0.0 match each other, and of equal values the first wins.
//
// A picker's build creates the node with its initial labels, index and enabled state, then the
// three bindings in this order, each seeded with what the node was created with: enabled,
// options, selection.
namespace zub::pieces {

using zub::core::NodeId;

// How the picker is presented; only a drop-down lays itself out again when its selection moves.
enum class PickerStyle : uint8_t { Menu = 0, Segmented = 1, Inline = 2 };

template <class V> struct PickerOption {
    V value;
    TextSource label;
};

// The option list: fixed, or a closure evaluated tracked (so are the labels).
template <class V> using PickerOptions = ValueSource<std::vector<PickerOption<V>>>;
// The option values in option order, shared by the bindings and the value-changed handler. Plain
// state, not a reactive source: replacing it wakes nobody.
template <class V> using PickerValues = std::shared_ptr<std::vector<V>>;

// The index of the first option whose value equals `value`.
template <class V> std::optional<uint64_t> picker_index_of(const std::vector<V>& values, const V& value)
{
    BindingEquality<V> equal;
    for (size_t i = 0; i < values.size(); ++i)
        if (equal(values[i], value))
            return uint64_t(i);
    return std::nullopt;
}

// The options: every run replaces `values` with the new option values (before comparing, whatever
// the labels do) and, only when the labels changed, sends them (laid out again) and then selects
// the current value's index in the new list (untracked: a change of the selection alone does not
// run this binding). When the value is no longer offered, nothing but the labels is sent.
template <class V>
void bind_picker_options(NodeId node, PickerOptions<V> options, PickerValues<V> values,
    zub::reactive::Signal<V> selection, PickerStyle style, std::vector<std::string> initial_labels)
{
    bool relayout_on_select = style == PickerStyle::Menu;
    bind_seeded<std::vector<std::string>>(
        std::move(initial_labels),
        [options = std::move(options), values] {
            std::vector<PickerOption<V>> current = options.evaluate();
            std::vector<V> fresh;
            std::vector<std::string> labels;
            fresh.reserve(current.size());
            labels.reserve(current.size());
            for (PickerOption<V>& option : current) {
                fresh.push_back(std::move(option.value));
                labels.push_back(option.label.evaluate());
            }
            *values = std::move(fresh);
            return labels;
        },
        [node, values, selection, relayout_on_select](const std::vector<std::string>& labels) {
            zub::core::with_tree_update_node_relayout(
                node, zub::spec::PickerChange::set_options(labels), true);
            V current = zub::reactive::untrack([&] { return selection.get(); });
            if (std::optional<uint64_t> index = picker_index_of(*values, current))
                zub::core::with_tree_update_node_relayout(
                    node, zub::spec::PickerChange::select(*index), relayout_on_select);
        });
}

// The selection: follows `selection` and selects the first option holding its value. A value no
// option holds selects nothing and is remembered as absent, so coming back to the value at the old
// index selects it again. `initial` is the index the node was created with.
template <class V>
void bind_picker_selection(NodeId node, PickerValues<V> values, zub::reactive::Signal<V> selection,
    PickerStyle style, uint64_t initial)
{
    bool relayout_on_select = style == PickerStyle::Menu;
    bind_seeded<std::optional<uint64_t>>(
        std::optional<uint64_t>(initial),
        [values, selection] { return picker_index_of(*values, selection.get()); },
        [node, relayout_on_select](const std::optional<uint64_t>& index) {
            if (index)
                zub::core::with_tree_update_node_relayout(
                    node, zub::spec::PickerChange::select(*index), relayout_on_select);
        });
}

// Enabled only while `condition` holds and there is at least one option (the values are looked at
// only when the condition holds). Changes of the option list alone do not run it.
template <class V>
void bind_picker_enabled(NodeId node, PickerValues<V> values, ValueSource<bool> condition, bool initial)
{
    bind_seeded<bool>(
        initial,
        [values, condition = std::move(condition)] { return condition.evaluate() && !values->empty(); },
        [node](
            bool on) { zub::core::with_tree_update_node(node, zub::spec::PickerChange::set_enabled(on)); });
}

}
