#pragma once

// A keyed record store: the records of one type in a fixed order, found by key, behind a
// reader-writer lock with a poisoned mark. The handle is a plain value copied freely; the store it
// names lives until the process ends. The edits that publish change records are defined in the
// store_*.hpp headers included at the end.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <zub/model/change.hpp>
#include <zub/model/key.hpp>
#include <zub/model/key_index.hpp>
#include <zub/model/record.hpp>
#include <zub/model/runtime.hpp>
#include <zub/model/shared_value.hpp>
#include <zub/model/sql_value.hpp>
#include <zub/model/store_lock.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/reactive/result.hpp>

namespace zub::model {

// Where a handle last found its record: a guess that saves the key-index lookup, checked against
// the record's key before it is used. Copies carry the guess; any thread may update it.
class PositionHint {
public:
    static constexpr uint32_t NONE = 0xFFFFFFFFu;
    PositionHint() = default;
    PositionHint(const PositionHint& other)
        : m_at(other.get())
    {
    }
    PositionHint& operator=(const PositionHint& other)
    {
        set(other.get());
        return *this;
    }
    uint32_t get() const { return m_at.load(std::memory_order_relaxed); }
    void set(uint32_t at) const { m_at.store(at, std::memory_order_relaxed); }

private:
    mutable std::atomic<uint32_t> m_at { NONE };
};

namespace detail {
    // The next store number of the process, from 1.
    uint64_t next_store_number();
    // Keeps a store's shared record reachable for the rest of the process.
    void keep_store_state(const void* state);
    [[noreturn]] void panic_store_poisoned();
}

// The content behind a store's lock.
template <class R> class StoreData {
public:
    std::vector<R> records;
    KeyIndex key_index;
    // Set while the index may be out of date after a positional edit; rebuild_index() clears it.
    bool index_rebuild { false };

    StoreData() = default;

    // Indexes the records in list order; of two records with one key the later is indexed.
    static StoreData from_records(std::vector<R> records)
    {
        StoreData data;
        data.records = std::move(records);
        data.key_index.reserve(data.records.size());
        for (size_t i = 0; i < data.records.size(); ++i)
            data.key_index.insert(record_key(data.records[i]), i);
        return data;
    }

    // The indexed position of `key`, when it is below the record count.
    std::optional<size_t> find(Key key) const
    {
        std::optional<size_t> at = key_index.find(key);
        if (at && *at < records.size())
            return at;
        return std::nullopt;
    }

    // The same, trying the position `hint` names first and leaving the answer in it. The hint is
    // taken when its record has the key and the index is current with every key indexed once, so
    // that no other record has the key: it answers what the index would.
    std::optional<size_t> find(Key key, const PositionHint& hint) const
    {
        uint32_t at = hint.get();
        if (at < records.size() && !index_rebuild && key_index.size() == records.size()
            && record_key(records[at]) == key)
            return at;
        std::optional<size_t> found = find(key);
        if (found)
            hint.set(uint32_t(*found));
        return found;
    }

    // The first position in list order whose record has `key`.
    std::optional<size_t> scan(Key key) const
    {
        for (size_t i = 0; i < records.size(); ++i)
            if (record_key(records[i]) == key)
                return i;
        return std::nullopt;
    }

    // Appends and indexes (an existing entry for the key is overwritten).
    void push(R record)
    {
        key_index.insert(record_key(record), records.size());
        records.push_back(std::move(record));
    }

    // Takes the indexed record of `key` out; later records move up and the index is rebuilt.
    std::optional<R> remove(Key key)
    {
        std::optional<size_t> at = find(key);
        if (!at)
            return std::nullopt;
        R removed = std::move(records[*at]);
        records.erase(records.begin() + std::ptrdiff_t(*at));
        index_rebuild = true;
        rebuild_index();
        return removed;
    }

    // Moves the record at `from` so that it ends at `to`, when both are below the record count.
    bool move_row(size_t from, size_t to)
    {
        if (from >= records.size() || to >= records.size())
            return false;
        R moving = std::move(records[from]);
        records.erase(records.begin() + std::ptrdiff_t(from));
        records.insert(records.begin() + std::ptrdiff_t(to), std::move(moving));
        index_rebuild = true;
        return true;
    }

    // Re-indexes every record in list order when the rebuild flag is set.
    void rebuild_index()
    {
        if (!index_rebuild)
            return;
        key_index.clear();
        for (size_t i = 0; i < records.size(); ++i)
            key_index.insert(record_key(records[i]), i);
        index_rebuild = false;
    }
};

template <class R> struct StoreState {
    mutable StoreLock lock;
    std::atomic<bool> poisoned { false };
    StoreData<R> data;
    std::atomic<uint64_t> revision { 0 };

    // Counts one edit; only ever called with the write lock held, so that the count needs no
    // atomic read-modify-write of its own.
    void bump_revision()
    {
        revision.store(revision.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
};

template <class R> class Store;

// A handle of one field of one record, with the path nodes it was resolved against.
template <class R, class T> struct FieldRef;

// A handle of one record: its store, key and the record node cached when it was made.
template <class R> struct RecordRef {
    Store<R> store;
    Key key;
    PathNode node;

    // A handle whose cached node is the record's node (made when missing).
    static RecordRef of(const Store<R>& store, Key key)
    {
        return RecordRef { store, key, path_node(PathAddress { store.node(), key.word() }) };
    }

    // A field handle; resolves the record node again when the cached one went stale.
    template <class T> FieldRef<R, T> field(StaticText name, FieldAccess<R, T> access) const;
};

// What every read and write of the field looks at comes first, in the first 64 bytes: handles
// are copied into the computations that read them, and one written in a large store is usually
// not in the cache.
template <class R, class T> struct FieldRef {
    Key record_key;
    PositionHint position;
    FieldAccess<R, T> access;
    PathNode target_node; // validated when the handle was made
    uint64_t target_field_key { 0 };
    PathNode record_node; // as the caller held it
    uint64_t field_key { 0 };
    StaticText name;
    Store<R> store;

    FieldPath path() const { return FieldPath { store.collection_key(), record_key, Key(field_key) }; }
};

template <class R> class Store {
public:
    using Traits = RecordTraits<R>;
    using Record = R;

    // Makes a store with the next store number and pins its node (root, number).
    static Store create(StoreData<R> data = {})
    {
        auto* state = new StoreState<R>();
        state->data = std::move(data);
        detail::keep_store_state(state);
        uint64_t number = detail::next_store_number();
        PathNode node = path_node(PathAddress { PathNode::root(), number });
        pin_path_node(node.index);
        return Store(state, node, Key(number));
    }

    PathNode node() const { return m_node; }
    Key collection_key() const { return m_collection; }
    uint64_t revision() const { return m_state->revision.load(); }
    bool is_poisoned() const { return m_state->poisoned.load(); }
    friend bool operator==(const Store& a, const Store& b) { return a.m_state == b.m_state; }

    // ---- reads: under the read lock; a poisoned store panics with "store poisoned" ----

    // Runs `f` on the locked content; the general form of the reads below.
    template <class F> decltype(auto) read(F&& f) const
    {
        ReadGuard guard(*m_state);
        return std::forward<F>(f)(static_cast<const StoreData<R>&>(m_state->data));
    }

    size_t len() const
    {
        return read([](const StoreData<R>& data) { return data.records.size(); });
    }
    bool contains(Key key) const
    {
        return read([&](const StoreData<R>& data) { return data.find(key).has_value(); });
    }
    std::optional<std::vector<SqlValue>> get_row(Key key) const
    {
        return read([&](const StoreData<R>& data) -> std::optional<std::vector<SqlValue>> {
            if (std::optional<size_t> at = data.find(key))
                return Traits::column_values(data.records[*at]);
            return std::nullopt;
        });
    }
    std::optional<R> get(Key key) const
    {
        return read([&](const StoreData<R>& data) -> std::optional<R> {
            if (std::optional<size_t> at = data.find(key))
                return data.records[*at];
            return std::nullopt;
        });
    }
    std::vector<Key> keys() const
    {
        return read([](const StoreData<R>& data) {
            std::vector<Key> keys;
            keys.reserve(data.records.size());
            for (const R& record : data.records)
                keys.push_back(record_key(record));
            return keys;
        });
    }
    std::vector<std::pair<Key, std::vector<SqlValue>>> rows() const
    {
        return read([](const StoreData<R>& data) {
            std::vector<std::pair<Key, std::vector<SqlValue>>> rows;
            rows.reserve(data.records.size());
            for (const R& record : data.records)
                rows.emplace_back(record_key(record), Traits::column_values(record));
            return rows;
        });
    }

    // The largest id (0 for an empty store).
    typename Traits::Id max_id() const
    {
        return read([](const StoreData<R>& data) {
            typename Traits::Id largest = 0;
            for (const R& record : data.records)
                largest = std::max(largest, Traits::id(record));
            return largest;
        });
    }

    // 1 for an empty store, else one more than the largest id; none when that does not fit the id
    // type or is not below 2^63 (it must be usable as an integer key).
    std::optional<typename Traits::Id> next_item_id() const
    {
        using Id = typename Traits::Id;
        return read([](const StoreData<R>& data) -> std::optional<Id> {
            if (data.records.empty())
                return Id(1);
            Id largest = 0;
            for (const R& record : data.records)
                largest = std::max(largest, Traits::id(record));
            Id next = Id(largest + 1);
            if (next <= largest || uint64_t(next) >= Key::INTERNED_BIT)
                return std::nullopt;
            return next;
        });
    }

    // Whether a row move from `source` to `target` can be made, with the id at `source` when it can.
    std::pair<bool, typename Traits::Id> check_move(size_t source, size_t target) const
    {
        using Id = typename Traits::Id;
        return read([&](const StoreData<R>& data) -> std::pair<bool, Id> {
            if (source == target || source >= data.records.size() || target >= data.records.size())
                return { false, Id(0) };
            return { true, Traits::id(data.records[source]) };
        });
    }

    // The position of the last record (0 for an empty store).
    size_t last_index() const
    {
        return read(
            [](const StoreData<R>& data) { return data.records.empty() ? 0 : data.records.size() - 1; });
    }

    // The records, in store order, as one compact JSON array, or the serialiser's error.
    Result<std::string, std::string> items_json() const
    {
        return read([](const StoreData<R>& data) -> Result<std::string, std::string> {
            std::string out = "[";
            for (size_t i = 0; i < data.records.size(); ++i) {
                if (i > 0)
                    out += ',';
                if (std::optional<std::string> error = Traits::append_json(out, data.records[i]))
                    return Err { std::move(*error) };
            }
            out += ']';
            return out;
        });
    }

    // A field's value, untracked; the type's empty value when the record is absent.
    template <class T> T read_field(const FieldRef<R, T>& field) const
    {
        return read([&](const StoreData<R>& data) -> T {
            if (std::optional<size_t> at = data.find(field.record_key, field.position))
                return field.access.read(data.records[*at]);
            return T {};
        });
    }
    // The same after subscribing the running computation to the field (also when it is absent).
    template <class T> T read_field_tracked(const FieldRef<R, T>& field) const
    {
        track_field_read(place_of(field));
        return read_field(field);
    }
    // As read_field_tracked, with none for an absent record.
    template <class T> std::optional<T> try_read_field_tracked(const FieldRef<R, T>& field) const
    {
        track_field_read(place_of(field));
        return read([&](const StoreData<R>& data) -> std::optional<T> {
            if (std::optional<size_t> at = data.find(field.record_key, field.position))
                return field.access.read(data.records[*at]);
            return std::nullopt;
        });
    }
    // Whether a reactive computation reads the record of `key` or one of its fields (a view shows it).
    bool is_record_read(Key key) const { return is_read_at_or_below(PathAddress { m_node, key.word() }); }
    // Subscribes the running computation to the whole store: every change below wakes it.
    void track() const
    {
        track_path_read(path_node_payload(m_node));
        ReadGuard guard(*m_state);
    }
    // Subscribes the running computation to the store's key set: records added, removed or moved
    // and the whole store replaced wake it, a field written does not.
    void track_keys() const
    {
        track_path_read(collection_address());
        ReadGuard guard(*m_state);
    }

    // Where a field's readers are registered: the first live one of the handle's target node, its
    // record node, and the record's node made afresh.
    template <class T> PathAddress field_target(const FieldRef<R, T>& field) const
    {
        return resolve_field_place(place_of(field));
    }

    // ---- bulk writes: under the write lock ----

    // Replaces every record with what `producer` returns, as one change of the whole store: a
    // change record with the path [collection] and a notification of the store's own address. The
    // producer runs under the write lock and must not use this store.
    template <class Producer> void replace_all(StaticText label, Producer&& producer) const
    {
        StoreData<R> old;
        {
            WriteGuard guard(*m_state);
            StoreData<R> next = StoreData<R>::from_records(std::forward<Producer>(producer)());
            old = std::exchange(m_state->data, std::move(next));
            m_state->bump_revision();
        }
        PathAddress target = path_node_payload(m_node);
        Key path[] = { m_collection };
        emit_change(target, path, label, {}, {}, ChangeKind::Updated);
        notify_path_changed(collection_address());
    }

    // Replaces present records in place and appends new ones; silent (no reader, no record).
    void upsert_records(std::vector<R> records) const
    {
        {
            WriteGuard guard(*m_state);
            StoreData<R>& data = m_state->data;
            for (R& record : records) {
                if (std::optional<size_t> at = data.find(record_key(record)))
                    data.records[*at] = std::move(record);
                else
                    data.push(std::move(record));
            }
            m_state->bump_revision();
        }
    }

    // Removes the records of these keys, keeping the others in order; silent. Answers how many went.
    size_t remove_keys(std::span<const Key> keys) const
    {
        if (keys.empty())
            return 0;
        std::unordered_set<Key> doomed(keys.begin(), keys.end());
        size_t removed;
        {
            WriteGuard guard(*m_state);
            StoreData<R>& data = m_state->data;
            size_t before = data.records.size();
            data.index_rebuild = true;
            std::erase_if(
                data.records, [&](const R& record) { return doomed.count(record_key(record)) != 0; });
            data.rebuild_index();
            removed = before - data.records.size();
            if (removed > 0)
                m_state->bump_revision();
        }
        return removed;
    }

    // Empties the store, poisoned or not (the mark stays); no revision, no notification.
    void clear() const
    {
        StoreData<R> old;
        {
            std::unique_lock lock(m_state->lock);
            old = std::exchange(m_state->data, StoreData<R>::from_records({}));
        }
    }

    // ---- labelled edits (store_transact.hpp, store_replay.hpp, store_field_edit.hpp, store_load.hpp) ----

    // Runs `edit` on the locked content as one change of `kind` about `key`, then emits the record
    // change and the collection change.
    template <class Edit> void transact(StaticText label, ChangeKind kind, Key key, Edit&& edit) const;
    // Writes one field through the handle and emits one field change; an absent record: nothing.
    template <class T> void set_field(const FieldRef<R, T>& field, T value) const;

    // The four replay handlers an undo history calls.
    bool apply_field(Key key, StaticText name, const SharedValue& value) const;
    bool restore_at(Key key, const SharedValue& value, std::optional<size_t> position) const;
    bool remove_record(Key key) const;
    bool move_record(Key key, size_t target) const;

    // One keystroke of a text edit (silent), the end of the edit (one change record for the whole
    // edit) and an abandoned edit.
    void edit_field(const FieldRef<R, std::string>& field, std::string text) const;
    void commit_field_edit(const FieldRef<R, std::string>& field, std::string text) const;
    void discard_field_edit(const FieldRef<R, std::string>& field) const;

    // Brings the store in line with records loaded from a persisted collection, under `label` as the
    // transaction label; `changed` is set when anything was inserted, rewritten or removed.
    void load_from_container(StaticText label, std::vector<R> loaded, std::vector<Key> previous_keys,
        bool& changed, const std::unordered_set<Key>& loaded_keys) const;

private:
    Store(StoreState<R>* state, PathNode node, Key collection)
        : m_state(state)
        , m_node(node)
        , m_collection(collection)
    {
    }

    class ReadGuard {
    public:
        explicit ReadGuard(StoreState<R>& state)
            : m_lock(state.lock)
        {
            if (state.poisoned.load(std::memory_order_relaxed))
                detail::panic_store_poisoned();
        }

    private:
        std::shared_lock<StoreLock> m_lock;
    };

    // Marks the store poisoned when the write it guards fails by unwinding (and the thread was not
    // unwinding already when it took the lock).
    class WriteGuard {
    public:
        explicit WriteGuard(StoreState<R>& state)
            : m_state(state)
            , m_lock(state.lock)
            , m_unwinding(std::uncaught_exceptions() > 0)
        {
            if (state.poisoned.load(std::memory_order_relaxed))
                detail::panic_store_poisoned();
        }
        ~WriteGuard()
        {
            if (!m_unwinding && std::uncaught_exceptions() > 0)
                m_state.poisoned.store(true);
        }
        WriteGuard(const WriteGuard&) = delete;
        WriteGuard& operator=(const WriteGuard&) = delete;

    private:
        StoreState<R>& m_state;
        std::unique_lock<StoreLock> m_lock;
        bool m_unwinding;
    };

    // The change of record `key` at its place in the store, then the change of the collection's
    // membership and order, as every edit of the record list emits them.
    void emit_record_changes(
        StaticText label, ChangeKind kind, Key key, SharedValue before, SharedValue after) const
    {
        Key record_path[] = { m_collection, key };
        emit_change(PathAddress { m_node, key.word() }, record_path, label, std::move(before),
            std::move(after), kind);
        Key collection_path[] = { m_collection, Key::all_ones() };
        emit_change(collection_address(), collection_path, label, {}, {}, kind);
    }
    // Where the collection's membership and order are read and their changes notified.
    PathAddress collection_address() const { return PathAddress { m_node, Key::all_ones().word() }; }

    template <class T> FieldPlace place_of(const FieldRef<R, T>& field) const
    {
        return FieldPlace { field.target_node, field.target_field_key, field.record_node, field.field_key,
            PathAddress { m_node, field.record_key.word() } };
    }

    // The write of set_field under the lock: whether the record was there. Old and new values are
    // copied into the slots only when recording.
    template <class T>
    bool write_field(const FieldRef<R, T>& field, T&& value, bool recording, SharedValue& before,
        SharedValue& after) const;

    StoreState<R>* m_state;
    PathNode m_node;
    Key m_collection;
};

template <class R>
template <class T>
FieldRef<R, T> RecordRef<R>::field(StaticText name, FieldAccess<R, T> access) const
{
    uint64_t key = field_key(name);
    PathNode target
        = path_node_is_live(node) ? node : path_node(PathAddress { store.node(), this->key.word() });
    return FieldRef<R, T> { this->key, {}, access, target, key, node, key, name, store };
}

}

#include <zub/model/store_field_edit.hpp>
#include <zub/model/store_load.hpp>
#include <zub/model/store_replay.hpp>
#include <zub/model/store_transact.hpp>
