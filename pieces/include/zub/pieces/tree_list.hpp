#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <zub/core/lists/list_access.hpp>
#include <zub/core/lists/tree_moves.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/callbacks.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/list.hpp>
#include <zub/pieces/menu_items.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/pieces/tree_model.hpp>
#include <zub/pieces/tree_options.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/host.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/reactive/untrack.hpp>

// An outline tree shown through a list, for backends without an outline of their own: the list's
// rows are the tree's visible rows in pre-order with their depth, each indented by its depth and
// led by a disclosure mark. The list node is also mounted as an outline, so automation asks it the
// same questions as a native one.
namespace zub::pieces {

// Gives a row's node the element id the application gives the row; a key without an id, or a tree
// without element ids, leaves the node as it is.
template <class Model>
void give_row_element_id(Model& model,
    const std::function<std::string(const typename Model::IdType&)>& element_id, uint64_t key, NodeId node)
{
    if (!element_id)
        return;
    if (std::optional<typename Model::IdType> id = model.id_of(key))
        core::with_tree_call(&core::NativeTree::set_element_id, node, element_id(*id));
}

// Gives a row's node the row's text as its accessible label; a key without an id, or a tree
// without row texts, leaves the node as it is.
template <class Model>
void give_row_label(Model& model, const std::function<std::string(const typename Model::IdType&)>& text,
    uint64_t key, NodeId node)
{
    if (!text)
        return;
    if (std::optional<typename Model::IdType> id = model.id_of(key)) {
        core::AccessibilityProps update;
        update.label = text(*id);
        core::with_tree_call(&core::NativeTree::set_accessibility, node, std::move(update));
    }
}

// The first row in the data's order whose id `text_of` turns into `wanted`; the keys are copied
// first so the application's function runs with the index free.
template <class Model>
std::optional<uint64_t> first_row_where(Model& model,
    const std::function<std::string(const typename Model::IdType&)>& text_of, std::string_view wanted)
{
    if (!text_of)
        return std::nullopt;
    for (uint64_t key : model.order()) {
        std::optional<typename Model::IdType> id = model.id_of(key);
        if (id && text_of(*id) == wanted)
            return key;
    }
    return std::nullopt;
}

// The move pair of an outline: a move `denied` refuses does nothing; any other is posted to the
// node, so the application hears of it once the running tree operation is over.
inline void give_move_pair(
    core::TreeSource& source, std::function<bool(const core::TreeMove&)> denied, NodeId node)
{
    source.move_denied
        = [denied](const core::TreeMoveRequest& request) { return denied(core::tree_move_of(request)); };
    source.commit_move = [denied, node](const core::TreeMoveRequest& request) {
        core::TreeMove move = core::tree_move_of(request);
        if (denied(move))
            return;
        core::post_event(node.key(),
            core::NativeEvent { core::EventKind::TreeRowMoved,
                core::payload::RowMoved { move.moved, move.parent, move.position } });
    };
}

// Hands an accepted move to the application by ids: a moved row without an id is dropped, a new
// parent without one counts as the root level.
template <class Model, class MoveHandler>
void forward_tree_move(Model& model, const MoveHandler& on_move, const core::NativeEvent& event)
{
    const auto* moved = event.as<core::payload::RowMoved>();
    if (!moved || !on_move)
        return;
    std::optional<typename Model::IdType> id = model.id_of(moved->item);
    if (!id)
        return;
    std::optional<typename Model::IdType> target = moved->target ? model.id_of(*moved->target) : std::nullopt;
    on_move(*id, target, moved->place);
}

// What the list form's list, rows, handler and effects share.
template <class Row, class Id> struct TreeListState {
    TreeRows<Row, Id> rows;
    // The row the list is asked to bring into view.
    reactive::Signal<std::optional<uint64_t>> scroll_request;
    // The selection when the application keeps none, and a count raised when a selection is refused.
    reactive::Signal<std::vector<uint64_t>> selection;
    reactive::Signal<uint64_t> revision;
    std::function<std::vector<Id>()> selected;
    std::function<void(const std::vector<Id>&)> on_select;

    // A selection that takes in a section header is refused as a whole, and the list is given the
    // stored one back.
    void on_list_selection(std::vector<uint64_t> keys)
    {
        for (uint64_t key : keys)
            if (rows.is_section_header(key)) {
                revision.update([](uint64_t& count) { ++count; });
                return;
            }
        selection.set(keys);
        if (!on_select)
            return;
        std::vector<Id> ids;
        for (uint64_t key : keys)
            if (std::optional<Id> id = rows.model->id_of(key))
                ids.push_back(std::move(*id));
        on_select(ids);
    }

    // The positions among the visible rows of the selected rows that are no section headers, in
    // ascending order; a selected row under a closed parent has none.
    std::vector<uint64_t> selected_indices()
    {
        std::vector<VisibleRow> shown = rows.visible_rows();
        std::unordered_set<uint64_t> wanted;
        if (selected) {
            for (const Id& id : selected())
                wanted.insert(row_key(id));
        } else {
            for (uint64_t key : selection.get())
                wanted.insert(key);
        }
        std::vector<uint64_t> out;
        for (uint64_t at = 0; at < shown.size(); ++at)
            if (wanted.count(shown[at].key) && !rows.is_section_header(shown[at].key))
                out.push_back(at);
        return out;
    }
};

// One list row of the list form: the application's row piece behind a disclosure mark ("▼" open,
// "▶" closed, nothing for a row without children; a tap on it opens or closes the row), indented
// by the depth. A recycled cell keeps its piece: pointed at another visible row, it loads that row
// into the row signals, takes its depth and renews the element id.
template <class Row, class Id> class TreeListRow final : public Piece {
public:
    using State = TreeListState<Row, Id>;
    using Options = TreeOptions<Row, Id>;
    using Cell = std::pair<reactive::Signal<VisibleRow>, reactive::Signal<OwnRowKey>>;
    static constexpr double DISCLOSURE_WIDTH = 16.0;

    TreeListRow(
        std::shared_ptr<State> state, std::shared_ptr<const Options> options, double indent, Cell cell)
        : m_state(std::move(state))
        , m_options(std::move(options))
        , m_indent(indent)
        , m_cell(std::move(cell))
    {
    }

    NodeId build(NodeId parent) override
    {
        std::shared_ptr<State> state = m_state;
        std::shared_ptr<const Options> options = m_options;
        reactive::Signal<VisibleRow> cell = m_cell.first;
        VisibleRow first = cell.get_untracked();
        std::shared_ptr<TreeModel<Row, Id>> model = state->rows.model;
        std::optional<typename TreeModel<Row, Id>::RowSignals> signals = model->row_signals(first.key);
        if (!signals)
            return Spacer().build(parent);

        Label mark([state, cell]() -> std::string {
            uint64_t key = cell.get().key;
            if (!state->rows.has_children(key))
                return {};
            return state->rows.is_expanded(key) ? "▼" : "▶";
        });
        BoxedPiece disclosure
            = boxed(Decorated(std::move(mark))
                        .on_tap([state, cell] {
                            uint64_t key = cell.get_untracked().key;
                            if (!state->rows.has_children(key))
                                return;
                            bool open = reactive::untrack([&] { return state->rows.is_expanded(key); });
                            state->rows.set_expanded(key, !open);
                        })
                        .width(DISCLOSURE_WIDTH));
        std::vector<BoxedPiece> parts;
        parts.push_back(std::move(disclosure));
        parts.push_back((*options->row_builder)(*signals));
        auto depth = std::make_shared<double>(double(first.depth));
        Decorated indented(InsetContainer(depth, m_indent,
            boxed(Container(StackAxis::Horizontal, std::move(parts))
                      .spacing(4.0)
                      .alignment(CrossAlignment::Centre))));
        if (options->context_menu)
            std::move(indented).context_menu(
                std::make_shared<const std::function<std::vector<core::MenuItem>(double, double)>>(
                    [model, cell, menu = options->context_menu](double, double) {
                        std::optional<Id> id = model->id_of(cell.get_untracked().key);
                        if (!id)
                            return std::vector<core::MenuItem> {};
                        return to_native(menu(*id), MenuRegistrar::scoped());
                    }));
        NodeId node = build_piece(boxed(std::move(indented)), parent);
        give_row_element_id(*model, options->row_element_id, first.key, node);

        reactive::Effect::create_in_phase(
            [model, options, cell, row = *signals, depth, node, ran = false]() mutable {
                VisibleRow now = cell.get();
                if (!std::exchange(ran, true))
                    return;
                reactive::untrack([&] {
                    model->update_row(row, now.key);
                    if (*depth != double(now.depth)) {
                        *depth = double(now.depth);
                        core::with_tree_call(&core::NativeTree::invalidate_layout, node);
                    }
                    give_row_element_id(*model, options->row_element_id, now.key, node);
                });
            },
            1);
        return node;
    }

private:
    std::shared_ptr<State> m_state;
    std::shared_ptr<const Options> m_options;
    double m_indent;
    Cell m_cell;
};

// Builds the list form of an outline over `model` under `parent` and answers the list node.
template <class Row, class Id>
NodeId build_tree_as_list(
    TreeOptions<Row, Id> given, std::shared_ptr<TreeModel<Row, Id>> model, NodeId parent)
{
    using core::EventKind;
    using core::NativeEvent;
    using State = TreeListState<Row, Id>;
    using Rows = List<VisibleRow, OwnRowKey>;
    auto options = std::make_shared<const TreeOptions<Row, Id>>(std::move(given));

    auto state = std::make_shared<State>(State {
        TreeRows<Row, Id> {
            model, reactive::Signal<std::unordered_set<uint64_t>>::create(std::unordered_set<uint64_t> {}) },
        reactive::Signal<std::optional<uint64_t>>::create(std::optional<uint64_t> {}),
        reactive::Signal<std::vector<uint64_t>>::create(std::vector<uint64_t> {}),
        reactive::Signal<uint64_t>::create(uint64_t(0)),
        options->selected,
        options->on_select,
    });
    TreeRows<Row, Id>& rows = state->rows;
    rows.expanded_ids = options->expanded;
    rows.on_expand = options->on_expand;
    rows.has_children_of = options->has_children;
    rows.sections = options->sections;
    rows.movable = options->enabled;
    rows.move_guard = options->move_guard;

    double indent = options->indent.value_or(14.0);
    Rows list([state] { return state->rows.visible_rows(); },
        [](const VisibleRow& row) { return OwnRowKey { row.key }; },
        [state, options, indent](typename Rows::RowSignals cell) -> BoxedPiece {
            return boxed(TreeListRow<Row, Id>(state, options, indent, std::move(cell)));
        });
    std::move(list)
        .row_height(options->row_height)
        .multi_select(options->multi_select)
        .scroll_to_binding(Binding<std::optional<uint64_t>>::from_signal(state->scroll_request));
    // With sections the list is given both, so that a refused selection can be put back.
    bool takes_selection = options->on_select || (options->selected && options->sections);
    bool shows_selection = options->selected || (options->on_select && options->sections);
    if (takes_selection)
        std::move(list).on_selection_change([state](const std::vector<OwnRowKey>& chosen) {
            std::vector<uint64_t> keys;
            keys.reserve(chosen.size());
            for (OwnRowKey key : chosen)
                keys.push_back(key.value);
            state->on_list_selection(std::move(keys));
        });
    if (shows_selection)
        std::move(list).selected_rows([state] { return state->selected_indices(); });
    NodeId node = build_piece(boxed(Decorated(std::move(list))), parent);

    if (shows_selection)
        reactive::Effect::create_in_phase(
            [state, node, stored = uint64_t(0)]() mutable {
                uint64_t now = state->revision.get();
                if (now == stored)
                    return;
                stored = now;
                reactive::untrack([&] {
                    std::vector<uint64_t> positions = state->selected_indices();
                    reactive::post_to_main(
                        [node, positions] { core::with_tree_list_select(node, positions); });
                });
            },
            0);

    // The outline's own events on the list node (automation opens rows and moves them by key).
    on_native_event(node, [state, options](const NativeEvent& event) {
        if (event.kind == EventKind::TreeRowExpanded) {
            if (const auto* toggled = event.as<core::payload::RowExpanded>())
                state->rows.set_expanded(toggled->row, toggled->expanded);
        } else if (event.kind == EventKind::TreeRowMoved) {
            forward_tree_move(*state->rows.model, options->on_move, event);
        }
    });

    core::TreeSource outline;
    outline.row_height_mode = uint64_t(options->row_height.kind);
    outline.row_height = options->row_height.native_height();
    outline.child_count = [model](std::optional<uint64_t> parent) { return model->child_count(parent); };
    outline.child_at
        = [model](std::optional<uint64_t> parent, uint64_t at) { return model->child_at(parent, at); };
    outline.has_children = [state](uint64_t key) { return state->rows.has_children(key); };
    outline.is_unselectable = [state](uint64_t key) { return state->rows.is_section_header(key); };
    outline.is_expanded
        = [state](uint64_t key) { return reactive::untrack([&] { return state->rows.is_expanded(key); }); };
    // The list builds the rows; an outline cell gets a scope and nothing in it.
    outline.build_row = [](uint64_t, NodeId) {
        core::RowContent content;
        content.scope = reactive::Scope::new_child();
        return content;
    };
    outline.row_text = [](uint64_t) { return std::string(); };
    outline.find_row = [model, text = options->row_text](
                           std::string_view wanted) { return first_row_where(*model, text, wanted); };
    outline.find_key = [model, element_id = options->row_element_id](
                           std::string_view wanted) { return first_row_where(*model, element_id, wanted); };
    if (options->movable)
        give_move_pair(
            outline,
            [state](const core::TreeMove& move) {
                return state->rows.move_denied(move.moved, move.parent, move.position);
            },
            node);
    core::with_tree_mount_tree(node, std::move(outline));

    if (options->reveal)
        reactive::Effect::create_in_phase(
            [state, reveal = *options->reveal, ran = false]() mutable {
                std::optional<Id> id = reveal.get();
                if (!std::exchange(ran, true) || !id)
                    return;
                reactive::untrack([&] {
                    uint64_t key = row_key(*id);
                    for (uint64_t above : state->rows.model->ancestors_of(key))
                        state->rows.set_expanded(above, true);
                    std::vector<VisibleRow> shown = state->rows.visible_rows();
                    auto found = std::find_if(
                        shown.begin(), shown.end(), [key](const VisibleRow& row) { return row.key == key; });
                    if (found != shown.end())
                        state->scroll_request.set(uint64_t(found - shown.begin()));
                });
            },
            1);
    return node;
}

}
