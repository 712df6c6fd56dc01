#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/pieces/row_store.hpp>
#include <zub/pieces/value_source.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/reactive/untrack.hpp>

// The outline tree's model: the application's flat rows, each naming its parent by id, indexed
// by row key into child lists, parents and positions; and the flattening of the rows a user can
// see. Duplicated or cyclic ids never make a walk go on for ever: a walk does not enter a key
// already on its path, and a climb stops at a key it has met.
namespace zub::pieces {

// What the index knows of a key's parent.
struct ParentAnswer {
    enum class Kind : uint8_t { Absent = 0, Root = 1, Parent = 2 };
    Kind kind { Kind::Absent };
    uint64_t key { 0 };
    bool operator==(const ParentAnswer&) const = default;
};

struct TreeIndex {
    // One key per row, in row order (a duplicated id once per row that carries it).
    std::vector<uint64_t> order;
    std::vector<uint64_t> roots;
    std::unordered_map<uint64_t, std::vector<uint64_t>> children;
    // The last row carrying a key decides its parent and position.
    std::unordered_map<uint64_t, std::optional<uint64_t>> parent;
    std::unordered_map<uint64_t, size_t> position;
};

// (key, parent key) per row, in row order.
using TreeSnapshot = std::vector<std::pair<uint64_t, std::optional<uint64_t>>>;

template <class Row, class Id> class TreeModel {
public:
    using Items = std::function<std::vector<Row>()>;
    using IdOf = std::function<Id(const Row&)>;
    using ParentOf = std::function<std::optional<Id>(const Row&)>;
    using RowSignals = std::pair<reactive::Signal<Row>, reactive::Signal<Id>>;
    using IdType = Id;

    TreeModel(std::shared_ptr<Items> items, std::shared_ptr<IdOf> id, std::shared_ptr<ParentOf> parent)
        : m_items(std::move(items))
        , m_id(std::move(id))
        , m_parent(std::move(parent))
    {
    }

    // Reads the application's rows and indexes them; a parent id that no row carries makes a root.
    TreeSnapshot rebuild()
    {
        std::vector<Row> rows = (*m_items)();
        std::vector<uint64_t> keys;
        keys.reserve(rows.size());
        for (const Row& row : rows)
            keys.push_back(row_key((*m_id)(row)));
        std::unordered_set<uint64_t> present(keys.begin(), keys.end());
        TreeIndex index;
        index.order.reserve(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            uint64_t key = keys[i];
            std::optional<uint64_t> parent;
            if (std::optional<Id> named = (*m_parent)(rows[i]))
                if (uint64_t candidate = row_key(*named); present.count(candidate))
                    parent = candidate;
            index.order.push_back(key);
            index.parent[key] = parent;
            if (parent)
                index.children[*parent].push_back(key);
            else
                index.roots.push_back(key);
            index.position[key] = i;
        }
        *m_rows.borrow_mut() = std::move(rows);
        TreeSnapshot snapshot;
        snapshot.reserve(index.order.size());
        for (uint64_t key : index.order)
            snapshot.emplace_back(key, index.parent[key]);
        *m_index.borrow_mut() = std::move(index);
        return snapshot;
    }

    uint64_t child_count(std::optional<uint64_t> parent)
    {
        auto index = m_index.borrow();
        if (!parent)
            return index->roots.size();
        auto found = index->children.find(*parent);
        return found == index->children.end() ? 0 : found->second.size();
    }
    // 0 for a parent without an entry or an index past its children.
    uint64_t child_at(std::optional<uint64_t> parent, uint64_t at)
    {
        auto index = m_index.borrow();
        const std::vector<uint64_t>* list = &index->roots;
        if (parent) {
            auto found = index->children.find(*parent);
            if (found == index->children.end())
                return 0;
            list = &found->second;
        }
        return at < list->size() ? (*list)[at] : 0;
    }
    ParentAnswer parent_of(uint64_t key)
    {
        auto index = m_index.borrow();
        auto found = index->parent.find(key);
        if (found == index->parent.end())
            return {};
        if (!found->second)
            return { ParentAnswer::Kind::Root, 0 };
        return { ParentAnswer::Kind::Parent, *found->second };
    }
    std::optional<Id> id_of(uint64_t key)
    {
        std::optional<size_t> at = position_of(key);
        if (!at)
            return std::nullopt;
        auto rows = m_rows.borrow();
        if (*at >= rows->size())
            return std::nullopt;
        return (*m_id)((*rows)[*at]);
    }
    std::optional<RowSignals> row_signals(uint64_t key)
    {
        std::optional<Row> row = row_at(key);
        if (!row)
            return std::nullopt;
        Id id = (*m_id)(*row);
        reactive::Signal<Row> row_signal = reactive::Signal<Row>::create(std::move(*row));
        reactive::Signal<Id> id_signal = reactive::Signal<Id>::create(std::move(id));
        return RowSignals { row_signal, id_signal };
    }
    // The id first, then the row.
    void update_row(const RowSignals& signals, uint64_t key)
    {
        std::optional<Row> row = row_at(key);
        if (!row)
            return;
        Id id = (*m_id)(*row);
        signals.second.set(std::move(id));
        signals.first.set(std::move(*row));
    }
    std::vector<uint64_t> order() { return m_index.borrow()->order; }

    // The key's ancestors, nearest first; a cycle of parents ends the climb where it closes.
    std::vector<uint64_t> ancestors_of(uint64_t key)
    {
        std::vector<uint64_t> out;
        std::unordered_set<uint64_t> met { key };
        for (ParentAnswer up = parent_of(key); up.kind == ParentAnswer::Kind::Parent;
             up = parent_of(up.key)) {
            if (!met.insert(up.key).second)
                break;
            out.push_back(up.key);
        }
        return out;
    }

private:
    std::optional<size_t> position_of(uint64_t key)
    {
        auto index = m_index.borrow();
        auto found = index->position.find(key);
        if (found == index->position.end())
            return std::nullopt;
        return found->second;
    }
    std::optional<Row> row_at(uint64_t key)
    {
        std::optional<size_t> at = position_of(key);
        if (!at)
            return std::nullopt;
        auto rows = m_rows.borrow();
        if (*at >= rows->size())
            return std::nullopt;
        return (*rows)[*at];
    }

    std::shared_ptr<Items> m_items;
    std::shared_ptr<IdOf> m_id;
    std::shared_ptr<ParentOf> m_parent;
    core::BorrowCell<std::vector<Row>> m_rows;
    core::BorrowCell<TreeIndex> m_index;
};

// One visible row of the flattened tree.
struct VisibleRow {
    uint64_t key { 0 };
    uint16_t depth { 0 };
    bool operator==(const VisibleRow&) const = default;
};

// Pre-order, depth first: each row followed by its visible descendants when it is expanded. A
// key already on the path from the root (a duplicated id placed inside its own subtree) is listed
// but not entered again.
template <class Model, class Expanded>
void flatten_visible(Model& model, const Expanded& is_expanded, std::optional<uint64_t> parent,
    uint16_t depth, std::vector<VisibleRow>& out, std::vector<uint64_t>& path)
{
    uint64_t count = model.child_count(parent);
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t key = model.child_at(parent, i);
        out.push_back(VisibleRow { key, depth });
        bool on_path = std::find(path.begin(), path.end(), key) != path.end();
        if (on_path || depth == UINT16_MAX || !is_expanded(key))
            continue;
        path.push_back(key);
        flatten_visible(model, is_expanded, key, uint16_t(depth + 1), out, path);
        path.pop_back();
    }
}

// The tree piece's functions over its model, its expansion (the application's set of ids when it
// keeps one, else the piece's own set of keys in a signal) and the options that judge moves.
template <class Row, class Id> struct TreeRows {
    std::shared_ptr<TreeModel<Row, Id>> model;
    reactive::Signal<std::unordered_set<uint64_t>> expanded;
    // The application's record of the open rows; when given, `expanded` is not used.
    std::optional<Binding<std::unordered_set<Id>>> expanded_ids {};
    bool sections { false };
    std::function<bool(const Id&)> has_children_of {};
    std::function<void(const Id&, bool)> on_expand {};
    BoolSource movable { true };
    // True refuses the move of (id, new parent id, position).
    std::function<bool(const Id&, const std::optional<Id>&, std::optional<uint64_t>)> move_guard {};

    // Tracked: a flattening effect follows the expansion.
    bool is_expanded(uint64_t key) const
    {
        if (expanded_ids) {
            std::optional<Id> id = model->id_of(key);
            return id && expanded_ids->get().count(*id) != 0;
        }
        return expanded.with([&](const std::unordered_set<uint64_t>& keys) { return keys.count(key) != 0; });
    }
    // Records a change of a row that has an id and tells `on_expand`; the state the row already
    // has changes nothing.
    void set_expanded(uint64_t key, bool open)
    {
        if (reactive::untrack([&] { return is_expanded(key); }) == open)
            return;
        std::optional<Id> id = model->id_of(key);
        if (!id)
            return;
        if (expanded_ids) {
            std::unordered_set<Id> ids = reactive::untrack([&] { return expanded_ids->get(); });
            if (open)
                ids.insert(*id);
            else
                ids.erase(*id);
            expanded_ids->set(std::move(ids));
        } else {
            expanded.update([&](std::unordered_set<uint64_t>& keys) {
                if (open)
                    keys.insert(key);
                else
                    keys.erase(key);
            });
        }
        if (on_expand)
            on_expand(*id, open);
    }
    bool has_children(uint64_t key) const
    {
        if (has_children_of) {
            std::optional<Id> id = model->id_of(key);
            return id && has_children_of(*id);
        }
        return model->child_count(key) != 0;
    }
    bool is_section_header(uint64_t key) const
    {
        return sections && model->parent_of(key).kind == ParentAnswer::Kind::Root && has_children(key);
    }
    // Re-reads the rows and flattens what the expansion shows.
    std::vector<VisibleRow> visible_rows() const
    {
        model->rebuild();
        std::vector<VisibleRow> out;
        std::vector<uint64_t> path;
        if (expanded_ids) {
            // The application's set is read once per flattening, not once per row.
            std::unordered_set<Id> ids = expanded_ids->get();
            auto open = [&](uint64_t key) {
                std::optional<Id> id = model->id_of(key);
                return id && ids.count(*id) != 0;
            };
            flatten_visible(*model, open, std::nullopt, 0, out, path);
        } else {
            flatten_visible(
                *model, [this](uint64_t key) { return is_expanded(key); }, std::nullopt, 0, out, path);
        }
        return out;
    }
    // A row may go under a target that shows as a parent and is not inside the row's own
    // subtree, or to the root level; the application's guard has the last word.
    bool move_denied(uint64_t key, std::optional<uint64_t> target, std::optional<uint64_t> position) const
    {
        std::optional<Id> id = model->id_of(key);
        if (!id)
            return true;
        std::optional<Id> target_id;
        if (target) {
            if (*target == key || !has_children(*target))
                return true;
            std::vector<uint64_t> above = model->ancestors_of(*target);
            if (std::find(above.begin(), above.end(), key) != above.end())
                return true;
            target_id = model->id_of(*target);
            if (!target_id)
                return true;
        }
        if (!movable.get_untracked())
            return true;
        return move_guard && move_guard(*id, target_id, position);
    }
    // Opens every ancestor of the key, outermost first, and answers them in that order.
    std::vector<uint64_t> reveal(uint64_t key)
    {
        std::vector<uint64_t> above = model->ancestors_of(key);
        std::reverse(above.begin(), above.end());
        expanded.update([&](std::unordered_set<uint64_t>& keys) { keys.insert(above.begin(), above.end()); });
        return above;
    }
};

}
