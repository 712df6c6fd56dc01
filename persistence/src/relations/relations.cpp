#include <zub/persistence/relations.hpp>

#include <algorithm>
#include <limits>

#include <zub/model/record.hpp>
#include <zub/model/runtime.hpp>
#include <zub/persistence/container.hpp>
#include <zub/persistence/sql_text.hpp>
#include <zub/persistence/values.hpp>

namespace zub::persistence {

namespace {

    using model::Key;

    // Wakes the readers of a record's relation field (and tells the listeners it changed).
    void publish(Key store, Key record, std::string_view field)
    {
        Key path[] = { store, record, Key(model::field_key(field)) };
        model::publish_changes(path, field);
    }

    // The first column of each row as a record key, in row order; rows without one are skipped. A
    // failure shows in the container's last error and gives nothing.
    KeyList keys_or_report(ModelContainer& container, const std::string& sql, const Values& params)
    {
        KeyList keys;
        for (const Values& row : container.query_rows_or_report(sql, params))
            if (!row.empty())
                if (std::optional<Key> key = key_from_value(row[0]))
                    keys.push_back(*key);
        return keys;
    }

    // Where `key` goes in a list kept in ascending key order (keys compared as unsigned words).
    KeyList::iterator key_order_place(KeyList& list, Key key)
    {
        return std::lower_bound(
            list.begin(), list.end(), key, [](Key a, Key b) { return a.word() < b.word(); });
    }

    std::optional<std::pair<Key, Key>> split_link_key(Key link)
    {
        std::optional<model::KeyValue> value = link.resolve();
        if (!value)
            return std::nullopt;
        if (const model::KeyPair* pair = std::get_if<model::KeyPair>(&*value))
            return std::make_pair(pair->first, pair->second);
        return std::nullopt;
    }

    bool pending_deletion(const ModelContainer& container, Key collection, Key key)
    {
        std::optional<PendingState> state = container.pending_change(collection, key);
        return state && state->kind == PendingState::Kind::Deleted;
    }

    void erase_key(KeyList& list, Key key) { std::erase(list, key); }

    bool holds(const KeyList& list, Key key)
    {
        return std::find(list.begin(), list.end(), key) != list.end();
    }

    // ---- links ----

    // A target record inserted, removed or moved to another owner.
    void link_target_removed(ModelContainer& container, WiredLink& link, Key target)
    {
        std::optional<Key> owner;
        {
            auto cached = link.owner_by_target.borrow();
            if (auto found = cached->find(target); found != cached->end())
                owner = found->second;
        }
        if (!owner) {
            if (container.reloading())
                return; // a re-read drops whole tables; their owners' caches go with them
            owner = link.owner_of_target(target);
        }
        if (owner) {
            link.invalidate(*owner);
            publish(link.owner_store, *owner, link.relation.field);
        }
    }

    void link_target_moved(ModelContainer& container, WiredLink& link, Key target)
    {
        std::optional<Key> now = link.owner_of ? link.owner_of(target) : std::nullopt;
        std::optional<Key> before;
        {
            auto map = link.owner_by_target.borrow();
            if (auto found = map->find(target); found != map->end())
                before = found->second;
        }
        if (!before && !container.reloading()) {
            // The file still holds the reference the record had.
            std::string sql = "SELECT " + quote_identifier(link.relation.target_column) + " FROM "
                + link.target_table + " WHERE " + quote_identifier(link.relation.target_key) + " = ?";
            KeyList found = keys_or_report(container, sql, { key_to_sql_value(target) });
            if (!found.empty())
                before = found.front();
        }
        if (before) {
            link.invalidate(*before);
            bool other = now && *now != *before;
            if (other)
                link.invalidate(*now);
            publish(link.owner_store, *before, link.relation.field);
            if (other)
                publish(link.owner_store, *now, link.relation.field);
        } else if (now) {
            link.invalidate(*now);
            publish(link.owner_store, *now, link.relation.field);
        }
    }

    void link_owner_removed(ModelContainer& container, WiredLink& link, Key owner)
    {
        bool direct
            = !model::in_transaction() && !container.has_admission_hook() && link.rule != DeleteRule::Deny;
        if (direct) {
            // The file's delete rule takes care of the committed targets; the target table is
            // re-read after the commit. Only targets that exist so far in memory are handled here.
            link.invalidate(owner);
            container.request_reread(std::string(link.relation.target));
            for (const auto& [key, state] : container.pending_records(link.target_store)) {
                if (state.kind != PendingState::Kind::Written)
                    continue;
                if (!link.owner_of || link.owner_of(key) != owner)
                    continue;
                if (link.rule == DeleteRule::Cascade) {
                    if (link.delete_target)
                        link.delete_target(key);
                } else if (link.clear_owner) {
                    link.clear_owner(key);
                }
            }
            return;
        }
        KeyList targets = link.targets_of(owner);
        link.invalidate(owner);
        if (targets.empty())
            return;
        switch (link.rule) {
        case DeleteRule::Nullify:
            if (link.prepare_targets)
                link.prepare_targets(targets);
            for (Key target : targets)
                if (link.clear_owner)
                    link.clear_owner(target);
            break;
        case DeleteRule::Cascade:
            if (model::in_transaction() && link.prepare_targets)
                link.prepare_targets(targets);
            for (Key target : targets)
                if (link.delete_target)
                    link.delete_target(target);
            break;
        case DeleteRule::Deny:
            container.report_failure("deny: `" + std::string(link.relation.field) + "` was deleted while `"
                + std::string(link.relation.inverse)
                + "` rows still reference it — use ModelContainer::delete for deny relations");
            break;
        }
    }

    void maintain_link(ModelContainer& container, WiredLink& link, const model::ChangeRecord& change)
    {
        Key store = change.path[0];
        Key key = change.path[1];
        bool record_path = change.path.size() == 2;
        if (store == link.target_store) {
            if (record_path && change.kind == model::ChangeKind::Created) {
                if (std::optional<Key> owner = link.owner_of ? link.owner_of(key) : std::nullopt) {
                    link.invalidate(*owner);
                    publish(link.owner_store, *owner, link.relation.field);
                }
            } else if (record_path && change.kind == model::ChangeKind::Removed) {
                link_target_removed(container, link, key);
            } else if (!record_path && change.kind == model::ChangeKind::Updated) {
                if (change.label == link.relation.inverse) {
                    link_target_moved(container, link, key);
                } else if (link.order_field && change.label == *link.order_field) {
                    if (std::optional<Key> owner = link.owner_of_target(key)) {
                        link.invalidate(*owner);
                        publish(link.owner_store, *owner, link.relation.field);
                    }
                }
            }
        }
        if (store == link.owner_store && record_path && change.kind == model::ChangeKind::Removed)
            link_owner_removed(container, link, key);
    }

}

// ---- WiredLink ----

KeyList WiredLink::targets_of(Key owner)
{
    {
        auto cached = targets_by_owner.borrow();
        if (auto found = cached->find(owner); found != cached->end())
            return found->second;
    }
    std::shared_ptr<ModelContainer> live = container.lock();
    if (!live)
        return {};
    std::string key = quote_identifier(relation.target_key);
    std::string order = order_column ? quote_identifier(*order_column) : key;
    std::string sql = "SELECT " + key + " FROM " + target_table + " WHERE "
        + quote_identifier(relation.target_column) + " = ? ORDER BY " + order + ", " + key;
    KeyList list = keys_or_report(*live, sql, { key_to_sql_value(owner) });
    // The pending edits of target records: a target belongs when it is not being deleted and its
    // owner reference (in memory) names this owner.
    for (const auto& [target, state] : live->pending_records(target_store)) {
        bool belongs = state.kind != PendingState::Kind::Deleted && owner_of && owner_of(target) == owner;
        bool listed = holds(list, target);
        if (listed && !belongs) {
            erase_key(list, target);
        } else if (!listed && belongs) {
            if (!order_field) {
                list.insert(key_order_place(list, target), target);
                continue;
            }
            // Before the first listed target ordered after it; a newcomer without a value goes last,
            // a listed target without one counts as 0.
            double own = std::numeric_limits<double>::infinity();
            if (std::optional<double> value = order_value ? order_value(target) : std::nullopt)
                own = *value;
            auto place = std::find_if(list.begin(), list.end(), [&](Key listed_key) {
                std::optional<double> value = order_value ? order_value(listed_key) : std::nullopt;
                return value.value_or(0.0) > own;
            });
            list.insert(place, target);
        }
    }
    {
        auto owners = owner_by_target.borrow_mut();
        for (Key target : list)
            (*owners)[target] = owner;
    }
    targets_by_owner.borrow_mut()->insert_or_assign(owner, list);
    return list;
}

std::optional<Key> WiredLink::owner_of_target(Key target)
{
    {
        auto cached = owner_by_target.borrow();
        if (auto found = cached->find(target); found != cached->end())
            return found->second;
    }
    if (owner_of)
        if (std::optional<Key> owner = owner_of(target))
            return owner;
    std::shared_ptr<ModelContainer> live = container.lock();
    if (!live)
        return std::nullopt;
    std::string sql = "SELECT " + quote_identifier(relation.target_column) + " FROM " + target_table
        + " WHERE " + quote_identifier(relation.target_key) + " = ?";
    KeyList found = keys_or_report(*live, sql, { key_to_sql_value(target) });
    if (found.empty())
        return std::nullopt;
    return found.front();
}

void WiredLink::invalidate(Key owner)
{
    std::optional<KeyList> removed;
    {
        auto lists = targets_by_owner.borrow_mut();
        if (auto found = lists->find(owner); found != lists->end()) {
            removed = std::move(found->second);
            lists->erase(found);
        }
    }
    if (!removed)
        return;
    auto owners = owner_by_target.borrow_mut();
    for (Key target : *removed)
        owners->erase(target);
}

void WiredLink::clear_caches()
{
    targets_by_owner.borrow_mut()->clear();
    owner_by_target.borrow_mut()->clear();
}

// ---- WiredJoin ----

Key WiredJoin::link_key(Key owner, Key target) { return Key::intern(model::KeyPair { owner, target }); }

KeyList WiredJoin::partners(Key key, Side side)
{
    auto& cache = side == Side::Owner ? targets_by_owner : owners_by_target;
    {
        auto cached = cache.borrow();
        if (auto found = cached->find(key); found != cached->end())
            return found->second;
    }
    std::shared_ptr<ModelContainer> live = container.lock();
    if (!live)
        return {};
    Key own_store = side == Side::Owner ? owner_store : target_store;
    if (pending_deletion(*live, own_store, key))
        return {};
    KeyList list = load(key, side);
    cache.borrow_mut()->insert_or_assign(key, list);
    return list;
}

KeyList WiredJoin::load(Key key, Side side)
{
    std::shared_ptr<ModelContainer> live = container.lock();
    if (!live)
        return {};
    std::string target_column = quote_identifier(relation.join_target_column);
    std::string owner_column = quote_identifier(relation.join_owner_column);
    std::string sql = side == Side::Owner ? "SELECT " + target_column + " FROM " + join_table + " WHERE "
            + owner_column + " = ? ORDER BY " + (ordered ? "position, " + target_column : target_column)
                                          : "SELECT " + owner_column + " FROM " + join_table + " WHERE "
            + target_column + " = ? ORDER BY " + owner_column;
    KeyList list = keys_or_report(*live, sql, { key_to_sql_value(key) });
    // The pending edits of link records naming `key` on the queried side.
    Key partner_store = side == Side::Owner ? target_store : owner_store;
    for (const auto& [link, state] : live->pending_records(link_store_id)) {
        std::optional<std::pair<Key, Key>> ends = split_link_key(link);
        if (!ends)
            continue;
        Key mine = side == Side::Owner ? ends->first : ends->second;
        Key partner = side == Side::Owner ? ends->second : ends->first;
        if (mine != key)
            continue;
        bool alive
            = state.kind != PendingState::Kind::Deleted && !pending_deletion(*live, partner_store, partner);
        bool listed = holds(list, partner);
        if (listed && !alive) {
            erase_key(list, partner);
        } else if (!listed && alive) {
            if (side == Side::Owner && ordered) {
                double own = position(key, partner);
                auto place = std::find_if(list.begin(), list.end(),
                    [&](Key listed_target) { return position(key, listed_target) > own; });
                list.insert(place, partner);
            } else {
                list.insert(key_order_place(list, partner), partner);
            }
        }
    }
    return list;
}

double WiredJoin::position(Key owner, Key target)
{
    if (link_position)
        if (std::optional<double> held = link_position(link_key(owner, target)))
            return *held;
    std::shared_ptr<ModelContainer> live = container.lock();
    if (!ordered || !live)
        return 0.0;
    std::string sql = "SELECT position FROM " + join_table + " WHERE "
        + quote_identifier(relation.join_owner_column) + " = ? AND "
        + quote_identifier(relation.join_target_column) + " = ?";
    double found = 0.0;
    Values params { key_to_sql_value(owner), key_to_sql_value(target) };
    for (const Values& row : live->query_rows_or_report(sql, params))
        if (!row.empty()) {
            if (const double* real = row[0].as_real())
                found = *real;
            else if (const int64_t* integer = row[0].as_int())
                found = double(*integer);
        }
    return found;
}

void WiredJoin::link_changed(Key link)
{
    std::optional<std::pair<Key, Key>> ends = split_link_key(link);
    if (!ends)
        return;
    targets_by_owner.borrow_mut()->erase(ends->first);
    owners_by_target.borrow_mut()->erase(ends->second);
    publish(owner_store, ends->first, relation.field);
    if (relation.inverse)
        publish(target_store, ends->second, *relation.inverse);
}

void WiredJoin::unlink_removed(ModelContainer& live, Key removed, Side side)
{
    DeleteRule rule = side == Side::Owner ? owner_rule : target_rule;
    bool direct = !model::in_transaction() && !live.has_admission_hook();
    if (direct) {
        // The file's rule removes the committed links; the join table is re-read after the commit.
        auto& own = side == Side::Owner ? targets_by_owner : owners_by_target;
        auto& other = side == Side::Owner ? owners_by_target : targets_by_owner;
        own.borrow_mut()->erase(removed);
        std::erase_if(*other.borrow_mut(), [&](const auto& entry) { return holds(entry.second, removed); });
        live.request_reread(std::string(relation.join_model));
        if (rule != DeleteRule::Cascade)
            return;
    }
    KeyList partners_loaded = load(removed, side);
    if (!direct) {
        for (Key partner : partners_loaded) {
            Key owner = side == Side::Owner ? removed : partner;
            Key target = side == Side::Owner ? partner : removed;
            Key link = link_key(owner, target);
            // The removal is recorded only for a link the store holds.
            if (model::in_transaction() && link_present && !link_present(link) && write_link)
                write_link(owner, target, position(owner, target));
            if (remove_link)
                remove_link(link, "unlink");
        }
    }
    if (rule != DeleteRule::Cascade)
        return;
    Side other_side = side == Side::Owner ? Side::Target : Side::Owner;
    for (Key partner : partners_loaded) {
        KeyList theirs = partners(partner, other_side);
        bool only_this = theirs.empty() || (theirs.size() == 1 && theirs.front() == removed);
        if (!only_this)
            continue;
        if (side == Side::Owner) {
            if (delete_target)
                delete_target(partner);
        } else if (delete_owner) {
            delete_owner(partner);
        }
    }
}

void WiredJoin::clear_caches()
{
    targets_by_owner.borrow_mut()->clear();
    owners_by_target.borrow_mut()->clear();
}

// ---- maintenance ----

void maintain_relations(ModelContainer& container, const model::ChangeRecord& change)
{
    if (change.path.size() < 2 || change.path[1] == Key::all_ones())
        return;
    Key store = change.path[0];
    Key key = change.path[1];
    bool record_path = change.path.size() == 2;
    std::vector<std::shared_ptr<WiredLink>> links = container.links();
    for (const std::shared_ptr<WiredLink>& link : links)
        maintain_link(container, *link, change);
    std::vector<std::shared_ptr<WiredJoin>> joins = container.joins();
    for (const std::shared_ptr<WiredJoin>& join : joins) {
        if (store == join->link_store_id) {
            bool moved
                = !record_path && change.kind == model::ChangeKind::Updated && change.label == "position";
            bool membership = record_path
                && (change.kind == model::ChangeKind::Created || change.kind == model::ChangeKind::Removed);
            if (moved || membership)
                join->link_changed(key);
        }
        if (record_path && change.kind == model::ChangeKind::Removed) {
            if (store == join->owner_store)
                join->unlink_removed(container, key, WiredJoin::Side::Owner);
            else if (store == join->target_store)
                join->unlink_removed(container, key, WiredJoin::Side::Target);
        }
    }
}

void clear_relation_caches(ModelContainer& container)
{
    for (const std::shared_ptr<WiredLink>& link : container.links())
        link->clear_caches();
    for (const std::shared_ptr<WiredJoin>& join : container.joins())
        join->clear_caches();
}

void clear_relation_caches_for(ModelContainer& container, const std::vector<std::string>& names)
{
    auto named
        = [&](std::string_view name) { return std::find(names.begin(), names.end(), name) != names.end(); };
    for (const std::shared_ptr<WiredLink>& link : container.links())
        if (named(link->relation.owner) || named(link->relation.target))
            link->clear_caches();
    for (const std::shared_ptr<WiredJoin>& join : container.joins())
        if (named(join->relation.join_model) || named(join->relation.owner) || named(join->relation.target))
            join->clear_caches();
}

}
