#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/model/store.hpp>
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

    // Reads the keys shown (tracked: the keys function's own reads, else the whole store) and
    // answers them as the native list's row keys, unchanged.
    std::vector<uint64_t> refresh()
    {
        std::vector<model::Key> keys;
        if (m_source.keys) {
            keys = m_source.keys();
        } else {
            m_source.store.track();
            keys = m_source.store.keys();
        }
        std::vector<uint64_t> words;
        words.reserve(keys.size());
        for (model::Key key : keys)
            words.push_back(key.word());
        *m_keys.borrow_mut() = words;
        return words;
    }

    // A new key signal of the current scope for the row; none past the end.
    std::optional<RowSignals> row_signals(uint64_t index)
    {
        std::optional<uint64_t> word = word_at(index);
        if (!word)
            return std::nullopt;
        return RowSignals { m_source.store, reactive::Signal<model::Key>::create(model::Key(*word)) };
    }
    // Points a cell's row at the record of another index; past the end nothing changes.
    void update_row(const RowSignals& row, uint64_t index)
    {
        if (std::optional<uint64_t> word = word_at(index))
            row.key.set(model::Key(*word));
    }

    uint64_t row_count() { return m_keys.borrow()->size(); }
    // 0 past the end.
    uint64_t row_key_at(uint64_t index) { return word_at(index).value_or(0); }
    // The record of a row, its node made when it is first asked for; none past the end.
    std::optional<Value> value_at(uint64_t index)
    {
        std::optional<uint64_t> word = word_at(index);
        if (!word)
            return std::nullopt;
        return Value::of(m_source.store, model::Key(*word));
    }

    // The row edits change only the keys shown.
    void remove(uint64_t index)
    {
        auto keys = m_keys.borrow_mut();
        if (index < keys->size())
            keys->erase(keys->begin() + ptrdiff_t(index));
    }
    void move(uint64_t from, uint64_t to)
    {
        auto keys = m_keys.borrow_mut();
        if (from >= keys->size() || to >= keys->size() || from == to)
            return;
        uint64_t moved = (*keys)[from];
        keys->erase(keys->begin() + ptrdiff_t(from));
        keys->insert(keys->begin() + ptrdiff_t(to), moved);
    }
    std::vector<uint64_t> keys() { return *m_keys.borrow(); }

private:
    std::optional<uint64_t> word_at(uint64_t index)
    {
        auto keys = m_keys.borrow();
        if (index >= keys->size())
            return std::nullopt;
        return (*keys)[index];
    }

    Source m_source;
    core::BorrowCell<std::vector<uint64_t>> m_keys;
};

// Built from a `KeyedRowStore<R>::Source`; its callbacks receive `model::RecordRef<R>`s.
template <class R> using RecordList = List<RecordRow<R>, model::RecordRef<R>, KeyedRowStore<R>>;

}
