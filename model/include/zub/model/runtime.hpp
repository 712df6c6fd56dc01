#pragma once

// The model's per-thread bookkeeping between the record stores and the reactive runtime: the path
// tree (root → store → record → field) that readers subscribe to and writes notify, the change
// listeners, and the thread-wide facts every store edit consults (an undo history installed, the
// transaction label, a silent write in progress). Everything here acts on the calling thread.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>

#include <zub/model/change.hpp>
#include <zub/model/key.hpp>
#include <zub/model/shared_value.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/keys.hpp>

namespace zub::model {

// A node of the thread's path tree. The root is (0, 0) and always live; a handle is live while its
// slot is occupied with the same generation, so a freed and reused slot never answers to it.
struct PathNode {
    uint32_t index { 0 };
    uint32_t generation { 0 };
    static constexpr PathNode root() { return {}; }
    friend constexpr bool operator==(PathNode, PathNode) = default;
};

// The child under `key` of `node`: what readers subscribe to and writes notify.
struct PathAddress {
    PathNode node;
    uint64_t key { 0 };
    friend constexpr bool operator==(PathAddress, PathAddress) = default;
};

struct PathAddressHash {
    size_t operator()(PathAddress address) const noexcept
    {
        using detail::mix64;
        return size_t(
            mix64(mix64(uint64_t(address.node.index) << 32 | address.node.generation) ^ address.key));
    }
};

// The node of `address`, made when missing; the parent must be live.
PathNode path_node(PathAddress address);
// The same lookup without making anything.
std::optional<PathNode> lookup_path_node(PathAddress address);
bool path_node_is_live(PathNode node);
// The address of a live node; all zero for a stale handle.
PathAddress path_node_payload(PathNode node);
// Marks a slot as never freed (store nodes); an index outside the arena is ignored.
void pin_path_node(uint32_t index);
// Occupied nodes other than the root, and addresses with at least one reader.
size_t live_path_count();
size_t observed_path_count();

// Where a field handle's readers are registered and its writes are notified: the field `key`
// under the handle's validated node `held` while that is live, else `fallback_key` under the
// `fallback` node (the record node its caller held) while that is live, else `fallback_key` under
// the node of `record` made afresh.
struct FieldPlace {
    PathNode held;
    uint64_t key { 0 };
    PathNode fallback;
    uint64_t fallback_key { 0 };
    PathAddress record;
};
PathAddress resolve_field_place(const FieldPlace& place);
// track_path_read() of the resolved place, in one step.
void track_field_read(const FieldPlace& place);

// Subscribes the running reactive computation, if any, to `address`: it depends on the address's
// trigger. The subscription is dropped when a run of the computation ends without reading the
// address again and when the computation is disposed; the address's entry goes with its last reader.
void track_path_read(PathAddress address);
// Drops the subscription of `observer` to `address`, if it has one.
void untrack_path(PathAddress address, reactive::NodeKey observer);
// Whether a reactive computation reads `address` itself or an address directly below its node: for
// a record's address, the record or one of its fields. Readers that have left do not count.
bool is_read_at_or_below(PathAddress address);
// Wakes the readers of `address` and of every address above it, nearest first.
void notify_path_changed(PathAddress address);

// Describes a change of `keys` to the listeners (when there are any), then wakes the readers of the
// deepest existing place on that path. Makes no node.
void publish_changes(std::span<const Key> keys, StaticText label, ChangeKind kind = ChangeKind::Updated);

// The common tail of every store edit, with the store's lock released: during a silent write
// only the readers of `target` are woken; otherwise the listeners get the change first.
void emit_change(PathAddress target, std::span<const Key> path, StaticText label, SharedValue&& before,
    SharedValue&& after, ChangeKind kind);

using ChangeListener = std::function<void(const ChangeRecord&)>;
// Listener ids come from the runtime's counter, which undo histories share.
uint64_t next_listener_id();
uint64_t add_change_listener(ChangeListener listener);
// Adds a listener under an id taken earlier with next_listener_id().
void add_change_listener_with_id(uint64_t id, ChangeListener listener);
// Removes every listener with that id; after the thread's runtime is gone, does nothing.
void remove_change_listener(uint64_t id);
// Calls every listener, in registration order, on a copy of the list: a listener may add or remove
// listeners or publish changes, which take effect from the next record on.
void run_change_listeners(const ChangeRecord& record);
bool has_change_listeners();

// True while at least one undo history is installed on this thread: stores then capture
// before-values for their change records.
bool in_transaction();
// Whether a field write now captures its old and new values: a history is installed and the
// write is not silent.
bool records_field_values();
void add_installed_history();
// The count never drops below 0; after the thread's runtime is gone, does nothing.
void remove_installed_history();

std::optional<StaticText> current_transaction_label();
// Sets the label and hands back the previous one (for the caller to put back).
std::optional<StaticText> exchange_transaction_label(std::optional<StaticText> label);

// Puts the label it replaced back when it goes, also when unwinding.
class TransactionLabelScope {
public:
    explicit TransactionLabelScope(StaticText label)
        : m_saved(exchange_transaction_label(label))
    {
    }
    ~TransactionLabelScope() { exchange_transaction_label(m_saved); }
    TransactionLabelScope(const TransactionLabelScope&) = delete;
    TransactionLabelScope& operator=(const TransactionLabelScope&) = delete;

private:
    std::optional<StaticText> m_saved;
};

// Runs `f` inside one reactive batch with `label` as the thread's transaction label, then puts the
// previous label back (also on unwind).
template <class F> decltype(auto) with_transaction_label(StaticText label, F&& f)
{
    TransactionLabelScope scope(label);
    return reactive::batch(std::forward<F>(f));
}

// While set, store edits wake readers but build no change record and call no listener.
bool silent_write_active();
bool exchange_silent_write(bool active);

// Sets the silent-write flag for its lifetime and puts the previous state back afterwards.
class SilentWriteScope {
public:
    SilentWriteScope()
        : m_saved(exchange_silent_write(true))
    {
    }
    ~SilentWriteScope() { exchange_silent_write(m_saved); }
    SilentWriteScope(const SilentWriteScope&) = delete;
    SilentWriteScope& operator=(const SilentWriteScope&) = delete;

private:
    bool m_saved;
};

// The start values of the field bindings' live edits, keyed by [collection, record, field].
using FieldPath = std::array<Key, 3>;
// Keeps the value `read_start` gives as the path's start value unless the path has one already;
// `read_start` runs while the table is borrowed.
void remember_field_edit(const FieldPath& path, const std::function<SharedValue()>& read_start);
// Takes the path's start value out of the table.
std::optional<SharedValue> take_field_edit(const FieldPath& path);
bool has_field_edit(const FieldPath& path);

}
