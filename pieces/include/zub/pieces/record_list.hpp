#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <zub/model/store.hpp>
#include <zub/pieces/key_order.hpp>
#include <zub/pieces/list.hpp>
#include <zub/reactive/signal.hpp>

// The list piece over a keyed record store: the list keeps only the records' keys, in display
// order, and every row piece and callback reaches its record through the store.
namespace zub::pieces {

// What a row piece of a record list is built from: the store and a signal of the row's record
// key, which a recycled cell rewrites when it shows another record.
template <class R> struct RecordRow {
    model::Store<R> store;
    reactive::Signal<model::Key> key;
};

template <class R> class KeyedRowStore {
public:
    using RowSignals = RecordRow<R>;
    // What the application's activation and selection callbacks receive for a row.
    using Value = model::RecordRef<R>;
    struct Source {
        model::Store<R> store;
        // The keys to show, in display order; none: every record, in store order.
        std::function<std::vector<model::Key>()> keys {};
    };

    explicit KeyedRowStore(Source source)
        : m_source(std::move(source))
    {
    }

    // Reads the keys shown (tracked: the keys function's own reads, else the store's key set, so
    // a field edit keeps the order the user moved rows into), keeps them as the key order and
    // answers them as the native list's row keys, unchanged.
    RowKeys refresh()
    {
        if (m_source.keys)
            return m_order.snapshot(m_source.keys());
        m_source.store.track_keys();
        return m_order.snapshot(m_source.store.keys());
    }

    // A new key signal of the current scope for the row; none past the end.
    std::optional<RowSignals> row_signals(uint64_t index)
    {
        std::optional<uint64_t> word = m_order.at(index);
        if (!word)
            return std::nullopt;
        return RowSignals { m_source.store, reactive::Signal<model::Key>::create(model::Key(*word)) };
    }
    // Points a cell's row at the record of another index and answers whether that is another
    // record: the row reads its record through the store, so the same key shows the record as
    // it is. Past the end nothing changes.
    bool update_row(const RowSignals& row, uint64_t index)
    {
        std::optional<uint64_t> word = m_order.at(index);
        if (!word)
            return false;
        model::Key key(*word);
        if (row.key.try_with_untracked([&](const model::Key& shown) { return shown == key; }).value_or(false))
            return false;
        row.key.set(key);
        return true;
    }

    // A row reads its record through the store: no row shows other data under the same key.
    std::optional<core::RowSpan> changed_rows() const { return core::RowSpan {}; }

    uint64_t row_count() { return m_order.size(); }
    // 0 past the end.
    uint64_t row_key_at(uint64_t index) { return m_order.at(index).value_or(0); }
    // The record of a row, its node made when it is first asked for; none past the end.
    std::optional<Value> value_at(uint64_t index)
    {
        std::optional<uint64_t> word = m_order.at(index);
        if (!word)
            return std::nullopt;
        return Value::of(m_source.store, model::Key(*word));
    }

    // The row edits change only the keys shown.
    void remove(uint64_t index) { m_order.remove(index); }
    void move(uint64_t from, uint64_t to) { m_order.move_key(from, to); }
    RowKeys keys() { return m_order.keys(); }

private:
    Source m_source;
    KeyOrder m_order;
};

// Built from a `KeyedRowStore<R>::Source`; its callbacks receive `model::RecordRef<R>`s.
template <class R> using RecordList = List<RecordRow<R>, model::RecordRef<R>, KeyedRowStore<R>>;

}
