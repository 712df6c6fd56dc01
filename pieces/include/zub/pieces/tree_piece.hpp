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

#include <zub/core/layout/sheet_chrome.hpp>
#include <zub/core/lists/list_access.hpp>
#include <zub/core/lists/tree_moves.hpp>
#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/props.hpp>
#include <zub/pieces/callbacks.hpp>
#include <zub/pieces/list.hpp>
#include <zub/pieces/menu_items.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/pieces/tree_list.hpp>
#include <zub/pieces/tree_model.hpp>
#include <zub/pieces/tree_options.hpp>
#include <zub/pieces/value_source.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/untrack.hpp>
#include <zub/spec/host_props.hpp>

// The outline tree piece: the application's flat rows, each naming its parent, shown as an
// expandable native outline ("zub.tree"), or as a list of its visible rows where the backend has
// no outline (tree_list.hpp). The outline pulls the structure through the model by row key; the
// piece keeps its expansion, selection and reveal in step with the application.
namespace zub::pieces {

template <class Row, class Id> class TreePiece final : public Piece {
public:
    using Model = TreeModel<Row, Id>;
    using Options = TreeOptions<Row, Id>;
    using RowSignals = typename Model::RowSignals;
    using RowBuilder = typename Options::RowBuilder;
    using IdSet = typename Options::IdSet;
    using MoveHandler = typename Options::MoveHandler;
    using MoveGuard = typename Options::MoveGuard;

    TreePiece(std::function<std::vector<Row>()> items, std::function<Id(const Row&)> id,
        std::function<std::optional<Id>(const Row&)> parent, RowBuilder row_builder)
        : m_source(Source { std::make_shared<typename Model::Items>(std::move(items)),
            std::make_shared<typename Model::IdOf>(std::move(id)),
            std::make_shared<typename Model::ParentOf>(std::move(parent)) })
    {
        m_options.row_builder = std::make_shared<RowBuilder>(std::move(row_builder));
    }

    TreePiece&& row_height(RowHeight height) && { return set(m_options.row_height, height); }
    TreePiece&& indent(double points) && { return set(m_options.indent, std::optional<double>(points)); }
    // Told after a row was expanded or collapsed.
    TreePiece&& on_expand(std::function<void(const Id&, bool)> callback) &&
    {
        return set(m_options.on_expand, std::move(callback));
    }
    // The application's record of the expanded rows: read for the expansion shown, written when
    // the user expands or collapses a row.
    TreePiece&& expanded(Binding<IdSet> binding) &&
    {
        return set(m_options.expanded, std::optional(std::move(binding)));
    }
    // Whether a row shows as a parent (can open and takes drops); without it, a row with children.
    TreePiece&& has_children(std::function<bool(const Id&)> test) &&
    {
        return set(m_options.has_children, std::move(test));
    }
    // The selection the application wants shown, read (tracked) whenever it may change.
    TreePiece&& selected(std::function<std::vector<Id>()> selected) &&
    {
        return set(m_options.selected, std::move(selected));
    }
    // A selection that follows the application without being shown at first: once a value the
    // function reads changes, the rows it then answers are selected (and again on every change).
    TreePiece&& reactive_selection(std::function<std::vector<Id>()> selected) &&
    {
        return set(m_reactive_selection, std::move(selected));
    }
    TreePiece&& on_select(std::function<void(const std::vector<Id>&)> callback) &&
    {
        return set(m_options.on_select, std::move(callback));
    }
    // Rows can be dragged onto rows that show as parents (or to the root level); `refuse`
    // answers true for a move it refuses, and a false `enabled` refuses every move.
    TreePiece&& on_move(MoveHandler handler, BoolSource enabled = true, MoveGuard refuse = {}) &&
    {
        m_options.movable = true;
        m_options.on_move = std::move(handler);
        m_options.enabled = std::move(enabled);
        return set(m_options.move_guard, std::move(refuse));
    }
    TreePiece&& row_text(std::function<std::string(const Id&)> text) &&
    {
        return set(m_options.row_text, std::move(text));
    }
    // The element id each row's node carries (automation finds a row by it).
    TreePiece&& row_element_id(std::function<std::string(const Id&)> element_id) &&
    {
        return set(m_options.row_element_id, std::move(element_id));
    }
    // A row's context menu, built each time it is opened; the entries' reactive state lasts until
    // the next menu of the tree is built.
    TreePiece&& context_menu(std::function<std::vector<MenuItem>(const Id&)> menu) &&
    {
        return set(m_options.context_menu, std::move(menu));
    }
    // Setting an id opens that row's ancestors and asks the outline to show the row.
    TreePiece&& reveal(Binding<std::optional<Id>> binding) &&
    {
        return set(m_options.reveal, std::optional(std::move(binding)));
    }
    // Roots with children show as section headers.
    TreePiece&& sections(bool on = true) && { return set(m_options.sections, on); }
    TreePiece&& multi_select(bool on = true) && { return set(m_options.multi_select, on); }

    // The "zub.tree" node; building takes the row source, and a second build stops with
    // "TreePiece built once".
    NodeId build(NodeId parent) override;

private:
    struct Source {
        std::shared_ptr<typename Model::Items> items;
        std::shared_ptr<typename Model::IdOf> id;
        std::shared_ptr<typename Model::ParentOf> parent;
    };
    using KeySet = std::unordered_set<uint64_t>;
    // What the handler, the outline's functions and the effects share.
    struct Shared {
        Shared(std::shared_ptr<Model> tree_model, NodeId tree_node)
            : model(tree_model)
            , rows { std::move(tree_model), reactive::Signal<KeySet>::create(KeySet {}) }
            , node(tree_node)
        {
        }
        std::shared_ptr<Model> model;
        TreeRows<Row, Id> rows;
        core::BorrowCell<KeySet> native_expanded;
        // The scope of the last context menu built.
        core::BorrowCell<std::optional<reactive::ScopeKey>> menu_scope;
        NodeId node;
    };

    template <class T, class V> TreePiece&& set(T& field, V&& value)
    {
        field = std::forward<V>(value);
        return std::move(*this);
    }

    static std::vector<uint64_t> keys_of(const std::vector<Id>& ids)
    {
        std::vector<uint64_t> out;
        out.reserve(ids.size());
        for (const Id& id : ids)
            out.push_back(row_key(id));
        return out;
    }

    // Opens the wanted rows that exist, parents before their children, and records every wanted
    // key as shown open. Rows open that are not wanted stay open.
    static void apply_expansion(Shared& shared, const std::optional<Binding<IdSet>>& expanded)
    {
        KeySet wanted;
        if (expanded) {
            IdSet ids = reactive::untrack([&] { return expanded->get(); });
            for (const Id& id : ids)
                wanted.insert(row_key(id));
        } else {
            wanted = *shared.native_expanded.borrow();
        }
        std::vector<uint64_t> order = shared.model->order();
        KeySet existing(order.begin(), order.end());
        std::vector<std::pair<size_t, uint64_t>> by_depth;
        for (uint64_t key : wanted)
            if (existing.count(key))
                by_depth.emplace_back(shared.model->ancestors_of(key).size(), key);
        std::sort(by_depth.begin(), by_depth.end());
        for (const auto& [depth, key] : by_depth)
            core::with_tree_tree_set_expanded(shared.node, key, true);
        *shared.native_expanded.borrow_mut() = std::move(wanted);
    }

    std::optional<Source> m_source;
    Options m_options;
    std::function<std::vector<Id>()> m_reactive_selection;
};

template <class Row, class Id> NodeId TreePiece<Row, Id>::build(NodeId parent)
{
    using core::EventKind;
    using core::NativeEvent;

    core::Cap asked
        = m_options.sections && !m_options.multi_select ? core::Cap::TreeSections : core::Cap::Tree;
    if (core::with_tree_call(&core::NativeTree::native_support, asked) != core::Support::Native) {
        if (!m_source)
            panic_built_twice("TreePiece");
        Source source = std::move(*m_source);
        m_source.reset();
        auto model = std::make_shared<Model>(source.items, source.id, source.parent);
        return build_tree_as_list(std::move(m_options), std::move(model), parent);
    }

    spec::TreeProps props;
    props.multiple = m_options.multi_select;
    if (m_options.row_height.kind == RowHeight::Kind::Uniform)
        props.row_height = m_options.row_height.native_height();
    props.indent = m_options.indent;
    props.sections = m_options.sections;
    props.selectable = m_options.selected || m_options.on_select;
    props.movable = m_options.movable;
    core::PropsValue boxed_props = core::PropsValue::make(std::move(props));
    core::NewNode new_node;
    new_node.kind = "zub.tree";
    new_node.props = &boxed_props;
    new_node.layout = std::make_shared<core::FullBoundsLayout>();
    new_node.traits.expand_width = true;
    new_node.traits.expand_height = true;
    new_node.create_native = true;
    new_node.layout_boundary = true;
    NodeId node = core::append_new_node(parent, std::move(new_node));

    if (!m_source)
        panic_built_twice("TreePiece");
    Source source = std::move(*m_source);
    m_source.reset();

    auto shared
        = std::make_shared<Shared>(std::make_shared<Model>(source.items, source.id, source.parent), node);
    shared->rows.sections = m_options.sections;
    shared->rows.has_children_of = m_options.has_children;
    shared->rows.movable = m_options.enabled;
    shared->rows.move_guard = m_options.move_guard;

    on_native_event(node,
        [shared, on_select = m_options.on_select, expanded = m_options.expanded,
            on_expand = m_options.on_expand, on_move = m_options.on_move](const NativeEvent& event) {
            Model& model = *shared->model;
            if (event.kind == EventKind::TreeRowExpanded) {
                const auto* toggled = event.as<core::payload::RowExpanded>();
                if (!toggled)
                    return;
                std::optional<Id> id = model.id_of(toggled->row);
                if (!id)
                    return;
                if (expanded) {
                    IdSet ids = reactive::untrack([&] { return expanded->get(); });
                    if (bool(ids.count(*id)) == toggled->expanded)
                        return;
                    if (toggled->expanded)
                        ids.insert(*id);
                    else
                        ids.erase(*id);
                    expanded->set(std::move(ids));
                } else {
                    {
                        auto keys = shared->native_expanded.borrow_mut();
                        if (bool(keys->count(toggled->row)) == toggled->expanded)
                            return;
                        if (toggled->expanded)
                            keys->insert(toggled->row);
                        else
                            keys->erase(toggled->row);
                    }
                    core::with_tree_tree_set_expanded(shared->node, toggled->row, toggled->expanded);
                }
                if (on_expand)
                    on_expand(*id, toggled->expanded);
            } else if (event.kind == EventKind::TreeRowMoved) {
                forward_tree_move(model, on_move, event);
            } else if (event.kind == EventKind::SelectionChanged) {
                const auto* keys = event.as<core::payload::Rows>();
                if (!keys || !on_select)
                    return;
                std::vector<Id> ids;
                for (uint64_t key : keys->values) {
                    if (shared->rows.is_section_header(key))
                        continue;
                    if (std::optional<Id> id = model.id_of(key))
                        ids.push_back(std::move(*id));
                }
                on_select(ids);
            }
        });

    std::shared_ptr<Model> model = shared->model;
    core::TreeSource tree_source;
    tree_source.row_height_mode = uint64_t(m_options.row_height.kind);
    tree_source.row_height = m_options.row_height.native_height();
    tree_source.child_count = [model](std::optional<uint64_t> parent) { return model->child_count(parent); };
    tree_source.child_at
        = [model](std::optional<uint64_t> parent, uint64_t at) { return model->child_at(parent, at); };
    tree_source.has_children = [shared](uint64_t key) { return shared->rows.has_children(key); };
    tree_source.is_unselectable = [shared](uint64_t key) { return shared->rows.is_section_header(key); };
    tree_source.is_expanded = [shared](uint64_t key) {
        auto keys = shared->native_expanded.borrow();
        return !keys->empty() && keys->count(key) != 0;
    };
    // A row's node carries the row's element id and, for assistive technologies, its row text.
    tree_source.build_row = [model, builder = m_options.row_builder, element_id = m_options.row_element_id,
                                text = m_options.row_text](uint64_t key, NodeId cell) {
        core::RowContent content;
        std::optional<RowSignals> signals = model->row_signals(key);
        if (!signals)
            return content;
        reactive::ScopeKey scope = reactive::Scope::new_child();
        NodeId row
            = build_in_scope(scope, reactive::with_scope(scope, [&] { return (*builder)(*signals); }), cell);
        give_row_element_id(*model, element_id, key, row);
        give_row_label(*model, text, key, row);
        content.rebind
            = std::make_shared<core::Rebind>([model, signals = *signals, element_id, text, row](uint64_t at) {
                  model->update_row(signals, at);
                  give_row_element_id(*model, element_id, at, row);
                  give_row_label(*model, text, at, row);
                  return true;
              });
        return content;
    };
    tree_source.row_text = [model, text = m_options.row_text](uint64_t key) -> std::string {
        if (!text)
            return {};
        std::optional<Id> id = model->id_of(key);
        return id ? text(*id) : std::string();
    };
    // Automation names rows by their text or their element id, the first in the data's order.
    tree_source.find_row = [model, text = m_options.row_text](
                               std::string_view wanted) { return first_row_where(*model, text, wanted); };
    tree_source.find_key = [model, element_id = m_options.row_element_id](std::string_view wanted) {
        return first_row_where(*model, element_id, wanted);
    };
    if (m_options.context_menu) {
        reactive::Scope::on_cleanup(reactive::current_scope(), [weak = std::weak_ptr<Shared>(shared)] {
            if (std::shared_ptr<Shared> alive = weak.lock())
                if (std::optional<reactive::ScopeKey> last
                    = std::exchange(*alive->menu_scope.borrow_mut(), std::nullopt))
                    reactive::Scope::dispose(*last);
        });
        tree_source.context_menu = [shared, menu = m_options.context_menu](uint64_t key) {
            std::vector<core::MenuItem> entries;
            std::optional<Id> id = shared->model->id_of(key);
            if (!id)
                return entries;
            if (std::optional<reactive::ScopeKey> last
                = std::exchange(*shared->menu_scope.borrow_mut(), std::nullopt))
                reactive::Scope::dispose(*last);
            reactive::ScopeKey scope = reactive::Scope::new_child();
            entries
                = reactive::with_scope(scope, [&] { return to_native(menu(*id), MenuRegistrar::scoped()); });
            *shared->menu_scope.borrow_mut() = scope;
            return entries;
        };
    }
    if (m_options.movable)
        give_move_pair(
            tree_source,
            [shared](const core::TreeMove& move) {
                return shared->rows.move_denied(move.moved, move.parent, move.position);
            },
            node);
    core::with_tree_mount_tree(node, std::move(tree_source));

    reactive::untrack([&] { model->rebuild(); });
    core::with_tree_tree_reload(node);
    apply_expansion(*shared, m_options.expanded);
    if (m_options.selected)
        core::with_tree_tree_select(node, keys_of(reactive::untrack([&] { return m_options.selected(); })));

    // The rows: every change of the application's rows reloads the outline and opens again what
    // was open.
    reactive::Effect::create_in_phase(
        [shared, expanded = m_options.expanded, selected = m_options.selected, ran = false]() mutable {
            shared->model->rebuild();
            if (!std::exchange(ran, true))
                return;
            reactive::untrack([&] {
                core::with_tree_tree_reload(shared->node);
                apply_expansion(*shared, expanded);
                if (selected)
                    core::with_tree_tree_select(shared->node, keys_of(selected()));
            });
        },
        1);

    // The application's expansion: only the difference reaches the outline.
    if (m_options.expanded)
        reactive::Effect::create_in_phase(
            [shared, expanded = *m_options.expanded, ran = false]() mutable {
                IdSet ids = expanded.get();
                if (!std::exchange(ran, true))
                    return;
                reactive::untrack([&] {
                    KeySet wanted;
                    for (const Id& id : ids)
                        wanted.insert(row_key(id));
                    KeySet current = *shared->native_expanded.borrow();
                    for (uint64_t key : wanted)
                        if (!current.count(key))
                            core::with_tree_tree_set_expanded(shared->node, key, true);
                    for (uint64_t key : current)
                        if (!wanted.count(key))
                            core::with_tree_tree_set_expanded(shared->node, key, false);
                    *shared->native_expanded.borrow_mut() = std::move(wanted);
                });
            },
            1);

    if (m_options.selected)
        reactive::Effect::create_in_phase(
            [shared, selected = m_options.selected, ran = false]() mutable {
                std::vector<Id> ids = selected();
                if (!std::exchange(ran, true))
                    return;
                reactive::untrack([&] { core::with_tree_tree_select(shared->node, keys_of(ids)); });
            },
            1);

    if (m_reactive_selection)
        reactive::Effect::create_in_phase(
            [shared, selected = m_reactive_selection, ran = false]() mutable {
                std::vector<Id> ids = selected();
                if (!std::exchange(ran, true))
                    return;
                reactive::untrack([&] { core::with_tree_tree_select(shared->node, keys_of(ids)); });
            },
            1);

    if (m_options.reveal)
        reactive::Effect::create_in_phase(
            [shared, reveal = *m_options.reveal, expanded = m_options.expanded, ran = false]() mutable {
                std::optional<Id> id = reveal.get();
                if (!std::exchange(ran, true) || !id)
                    return;
                reactive::untrack([&] {
                    uint64_t key = row_key(*id);
                    std::vector<uint64_t> above = shared->model->ancestors_of(key);
                    for (auto it = above.rbegin(); it != above.rend(); ++it) {
                        core::with_tree_tree_set_expanded(shared->node, *it, true);
                        shared->native_expanded.borrow_mut()->insert(*it);
                        if (expanded)
                            if (std::optional<Id> ancestor = shared->model->id_of(*it)) {
                                IdSet ids = expanded->get();
                                if (ids.insert(*ancestor).second)
                                    expanded->set(std::move(ids));
                            }
                    }
                    core::with_tree_tree_scroll_to(shared->node, key);
                });
            },
            1);
    return node;
}

}
