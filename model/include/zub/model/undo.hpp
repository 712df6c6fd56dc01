#pragma once

// The per-thread undo and redo history. It listens to the thread's change records, gathers those
// of one pass of the effect drain (or of one open group) into one bounded entry, and replays
// entries through the handlers each participating store registered with it. Four signals tell the
// interface whether undo and redo are possible and what they would do.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/model/change.hpp>
#include <zub/model/key.hpp>
#include <zub/reactive/signal.hpp>

namespace zub::model {

template <class R> class Store;

struct UndoEntry {
    std::vector<ChangeRecord> changes; // in the order the edits happened
    StaticText label;
};

// The history's lists as they were; values inside the records are shared, not copied.
struct UndoSnapshot {
    std::deque<UndoEntry> undo;
    std::vector<UndoEntry> redo;
    std::vector<ChangeRecord> pending;
};

// What one store registers: the four edits a replay is made of, each over its own store handle.
struct ReplayHandlers {
    std::shared_ptr<const std::function<bool(Key, StaticText, const SharedValue&)>> apply_field;
    std::shared_ptr<const std::function<bool(Key, const SharedValue&, std::optional<size_t>)>> restore_at;
    std::shared_ptr<const std::function<bool(Key)>> remove_record;
    std::shared_ptr<const std::function<bool(Key, size_t)>> move_record;
};

// "-" and "_" become spaces, and a leading ASCII lowercase letter is capitalised.
std::string humanize_label(std::string_view label);

class UndoStack : public std::enable_shared_from_this<UndoStack> {
    struct Private { };

public:
    // A new history on this thread keeping at most `capacity` entries (0 acts as 1). From now on
    // stores record before-values, and every pass of the effect drain ends the current entry.
    static std::shared_ptr<UndoStack> install(uint64_t capacity);

    UndoStack(Private, uint64_t capacity);
    ~UndoStack();
    UndoStack(const UndoStack&) = delete;
    UndoStack& operator=(const UndoStack&) = delete;

    // Takes back the newest entry (after ending the current one); false while a group is open or
    // when there is nothing to undo.
    bool undo();
    // Makes the top undone entry again; false while a group is open or when nothing was undone.
    bool redo();

    // Opens a group: everything recorded until the matching end() is one entry with this label.
    // The share returned is the caller's to hold until then.
    std::shared_ptr<UndoStack> begin(StaticText label);
    void end();

    UndoSnapshot snapshot();
    void restore(UndoSnapshot snapshot);

    // Registers a store's replay handlers under its collection key (replacing an earlier set).
    template <class R> void register_store(const Store<R>& store);
    void register_handlers(Key collection, ReplayHandlers handlers);

    reactive::Signal<bool> can_undo() const { return m_can_undo; }
    reactive::Signal<bool> can_redo() const { return m_can_redo; }
    reactive::Signal<std::string> undo_label() const { return m_undo_label; }
    reactive::Signal<std::string> redo_label() const { return m_redo_label; }

    uint64_t capacity() const { return m_capacity; }
    size_t undo_count();
    size_t redo_count();
    size_t group_depth() const { return m_group_depth; }

private:
    void record_change(const ChangeRecord& record);
    void push();
    void clear();
    void publish_state();
    // Replays one entry; `forwards` for a redo.
    void apply_entry(const UndoEntry& entry, bool forwards);
    void apply_change(const ChangeRecord& record, bool forwards, const ReplayHandlers& handlers);

    reactive::Signal<bool> m_can_undo;
    reactive::Signal<bool> m_can_redo;
    reactive::Signal<std::string> m_undo_label;
    reactive::Signal<std::string> m_redo_label;
    uint64_t m_capacity;
    core::BorrowCell<std::deque<UndoEntry>> m_undo;
    core::BorrowCell<std::vector<UndoEntry>> m_redo;
    core::BorrowCell<std::vector<ChangeRecord>> m_pending;
    core::BorrowCell<std::unordered_map<Key, ReplayHandlers>> m_handlers;
    core::BorrowCell<std::shared_ptr<const std::function<std::string(std::string_view)>>> m_formatter;
    std::optional<StaticText> m_group_label;
    uint64_t m_group_depth { 0 };
    std::optional<uint64_t> m_listener_id;
    uint8_t m_applying { 0 }; // 0 idle, 1 undoing, 2 redoing
};

template <class R> void UndoStack::register_store(const Store<R>& store)
{
    ReplayHandlers handlers {
        std::make_shared<const std::function<bool(Key, StaticText, const SharedValue&)>>(
            [store](Key key, StaticText name, const SharedValue& value) {
                return store.apply_field(key, name, value);
            }),
        std::make_shared<const std::function<bool(Key, const SharedValue&, std::optional<size_t>)>>(
            [store](Key key, const SharedValue& value, std::optional<size_t> position) {
                return store.restore_at(key, value, position);
            }),
        std::make_shared<const std::function<bool(Key)>>(
            [store](Key key) { return store.remove_record(key); }),
        std::make_shared<const std::function<bool(Key, size_t)>>(
            [store](Key key, size_t position) { return store.move_record(key, position); }),
    };
    register_handlers(store.collection_key(), std::move(handlers));
}

}
