#pragma once

// Relations wired into a container, kept consistent with the record stores while they are edited:
// which targets belong to an owner (from SQL, corrected by the pending edits, cached per owner),
// readers of a relation field woken when its membership changes, and the delete rule applied when
// an owner or target record goes.
//
// A link: target records refer to an owner record through a column. A join: a third model holds
// one link record per related pair, keyed by the composite key (owner, target), with an optional
// "position" ordering an owner's targets.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/model/change.hpp>
#include <zub/model/key.hpp>
#include <zub/persistence/catalog.hpp>
#include <zub/persistence/declaration.hpp>

namespace zub::persistence {

class ModelContainer;

using KeyList = std::vector<model::Key>;

struct WiredLink {
    std::string target_table; // quoted and schema-qualified, written into SQL as it is
    std::weak_ptr<ModelContainer> container;
    LinkRelation relation; // owner, field, column, target, target_key, inverse, target_column
    std::function<std::optional<model::Key>(model::Key target)> owner_of;
    std::function<void(model::Key target)> clear_owner;
    std::function<void(model::Key target)> delete_target;
    std::function<void(const KeyList& targets)> prepare_targets;
    std::function<std::optional<double>(model::Key target)> order_value;
    model::Key owner_store;
    model::Key target_store;
    std::optional<std::string_view> order_field; // the target's field that orders an owner's targets
    std::optional<std::string_view> order_column;
    DeleteRule rule { DeleteRule::Nullify };

    core::BorrowCell<std::unordered_map<model::Key, KeyList>> targets_by_owner;
    core::BorrowCell<std::unordered_map<model::Key, model::Key>> owner_by_target;

    // The owner's targets in relation order: the file's list with the pending edits applied.
    KeyList targets_of(model::Key owner);
    // The target's owner: cached, in memory, or as the file holds it.
    std::optional<model::Key> owner_of_target(model::Key target);
    // Drops the owner's cached list and the entries of its targets.
    void invalidate(model::Key owner);
    void clear_caches();
};

struct WiredJoin {
    enum class Side : uint8_t { Owner, Target };

    std::string join_table; // quoted and schema-qualified
    std::weak_ptr<ModelContainer> container;
    JoinRelation relation; // join_model, owner, field, owner_key, target, target_key, join columns, inverse
    // The link records: whether one is held, its position, writing one whole and removing one under a
    // transaction label.
    std::function<bool(model::Key link)> link_present;
    std::function<std::optional<double>(model::Key link)> link_position;
    std::function<void(model::Key owner, model::Key target, double position)> write_link;
    std::function<void(model::Key link, model::StaticText label)> remove_link;
    std::function<void(model::Key owner)> delete_owner;
    std::function<void(model::Key target)> delete_target;
    model::Key owner_store;
    model::Key target_store;
    model::Key link_store_id;
    bool ordered { false };
    DeleteRule owner_rule { DeleteRule::Nullify };
    DeleteRule target_rule { DeleteRule::Nullify };

    core::BorrowCell<std::unordered_map<model::Key, KeyList>> targets_by_owner;
    core::BorrowCell<std::unordered_map<model::Key, KeyList>> owners_by_target;

    // The targets of owner `key` (Side::Owner) or the owners of target `key` (Side::Target).
    KeyList partners(model::Key key, Side side);
    // The position of link (owner, target): held in memory, else as the file holds it, else 0.
    double position(model::Key owner, model::Key target);
    // The composite key of the link record of (owner, target).
    static model::Key link_key(model::Key owner, model::Key target);
    void clear_caches();

private:
    friend void maintain_relations(ModelContainer& container, const model::ChangeRecord& change);
    KeyList load(model::Key key, Side side);
    void link_changed(model::Key link);
    void unlink_removed(ModelContainer& container, model::Key removed, Side side);
};

// Applies the relation rules to one store change; called by the container's change listener after
// it recorded the change. Relations wired while it runs are not visited.
void maintain_relations(ModelContainer& container, const model::ChangeRecord& change);
// Empties the caches of every relation, or of those naming one of `names` (model names).
void clear_relation_caches(ModelContainer& container);
void clear_relation_caches_for(ModelContainer& container, const std::vector<std::string>& names);

}
