#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <zub/core/lists/list_row_updates.hpp>
#include <zub/core/lists/shared_ends.hpp>
#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/reactive/signal.hpp>

// The rows a list shows: the application's rows as read last, with one 64-bit key per row that
// the native list and the outline use as the row's identity.
namespace zub::pieces {

// SipHash-1-3 with both keys zero over `bytes`.
uint64_t siphash13(std::string_view bytes);

// The 64-bit key of a row's key value, the digest of the value's encoding: a text is its UTF-8
// bytes and one byte 0xFF, an integer its little-endian bytes (4 for 32 bits, 8 for 64), a pair
// its members in order. Lists, outlines and every closure that turns an id back into a key use
// this one function.
uint64_t row_key(std::string_view text);
uint64_t row_key(int64_t value);
uint64_t row_key(uint64_t value);
uint64_t row_key(int32_t value);
uint64_t row_key(uint32_t value);
uint64_t row_key(const std::pair<uint32_t, uint64_t>& value);
uint64_t row_key(const std::pair<int32_t, int64_t>& value);
inline uint64_t row_key(const std::string& text) { return row_key(std::string_view(text)); }
inline uint64_t row_key(const char* text) { return row_key(std::string_view(text)); }

// A key value that already is a row key (the outline's visible rows carry their own): its row key
// is the value itself.
struct OwnRowKey {
    uint64_t value { 0 };
    bool operator==(const OwnRowKey&) const = default;
};
inline uint64_t row_key(OwnRowKey key) { return key.value; }

// The row keys of a list in row order, as a store answers them: shared by the store and whoever
// asked, never changed once answered.
using RowKeys = std::shared_ptr<const std::vector<uint64_t>>;

// The rows of a list over application records, shared by its build, effects and closures. The
// application's functions always run with no borrow of the store held; a row handed out is a copy.
template <class Row, class Key> class RowStore {
public:
    using Items = std::function<std::vector<Row>()>;
    using KeyOf = std::function<Key(const Row&)>;
    using RowSignals = std::pair<reactive::Signal<Row>, reactive::Signal<Key>>;
    using Value = Key;
    struct Source {
        std::shared_ptr<Items> items;
        std::shared_ptr<KeyOf> key;
    };

    RowStore(std::shared_ptr<Items> items, std::shared_ptr<KeyOf> key)
        : m_items(std::move(items))
        , m_key(std::move(key))
    {
    }
    explicit RowStore(Source source)
        : RowStore(std::move(source.items), std::move(source.key))
    {
    }

    // Reads the application's rows and keys them; answers the new keys in row order, shared with
    // the store until an edit replaces them. Rows that compare equal to the rows read last at the
    // same distance from the start or the end keep their keys, so a change at one place keys only
    // the rows it brought.
    RowKeys refresh()
    {
        std::vector<Row> fresh = (*m_items)();
        auto keys = std::make_shared<std::vector<uint64_t>>();
        keys->reserve(fresh.size());
        size_t head = 0;
        size_t tail = 0;
        uint64_t edits = m_edits;
        // The keys of the rows read last; an edit, also one by the key function below, gives the
        // store new keys and leaves these as they are.
        RowKeys known = *m_keys.borrow();
        if constexpr (std::equality_comparable<Row>) {
            auto rows = m_rows.borrow();
            size_t shorter = rows->size() == known->size() ? std::min(fresh.size(), rows->size()) : 0;
            if constexpr (core::compared_by_bytes<Row>) {
                head = core::shared_prefix(fresh.data(), rows->data(), shorter);
                tail = core::shared_suffix(
                    fresh.data() + fresh.size(), rows->data() + rows->size(), shorter - head);
            } else {
                while (head < shorter && fresh[head] == (*rows)[head])
                    ++head;
                while (tail < shorter - head
                    && fresh[fresh.size() - 1 - tail] == (*rows)[rows->size() - 1 - tail])
                    ++tail;
            }
            keys->insert(keys->end(), known->begin(), known->begin() + ptrdiff_t(head));
        }
        for (size_t index = keys->size(); index < fresh.size() - tail; ++index)
            keys->push_back(row_key((*m_key)(fresh[index])));
        if (tail > 0 && edits == m_edits)
            keys->insert(keys->end(), known->end() - ptrdiff_t(tail), known->end());
        // A key function that edited the store leaves the kept keys in doubt: the rest is keyed.
        for (size_t index = keys->size(); index < fresh.size(); ++index)
            keys->push_back(row_key((*m_key)(fresh[index])));
        m_changed.reset();
        if constexpr (std::equality_comparable<Row>)
            if (edits == m_edits)
                m_changed = core::RowSpan { head, fresh.size() - tail };
        *m_rows.borrow_mut() = std::move(fresh);
        RowKeys out = std::move(keys);
        *m_keys.borrow_mut() = out;
        ++m_edits;
        return out;
    }
    // After a refresh: the rows that may differ from the rows read before it (rows that compare
    // are known equal at the same distance from the start or the end); none when not known.
    std::optional<core::RowSpan> changed_rows() const { return m_changed; }

    // A row and its key value as two new signals of the current scope; none past the end.
    std::optional<RowSignals> row_signals(uint64_t index)
    {
        std::optional<Row> row = row_at(index);
        if (!row)
            return std::nullopt;
        Key key = (*m_key)(*row);
        reactive::Signal<Row> row_signal = reactive::Signal<Row>::create(std::move(*row));
        reactive::Signal<Key> key_signal = reactive::Signal<Key>::create(std::move(key));
        return RowSignals { row_signal, key_signal };
    }

    // Points a cell's pair at another row: the key value is written first, then the row. Rows
    // that compare are written only when the pair holds another row (the key value is the key
    // function's of the row, so it is the same too); answers whether the pair was written.
    bool update_row(const RowSignals& signals, uint64_t index)
    {
        if constexpr (std::equality_comparable<Row>) {
            auto rows = m_rows.borrow();
            if (index >= rows->size())
                return false;
            std::optional<bool> same
                = signals.first.try_with_untracked([&](const Row& shown) { return shown == (*rows)[index]; });
            if (same.value_or(false))
                return false;
        }
        std::optional<Row> row = row_at(index);
        if (!row)
            return false;
        Key key = (*m_key)(*row);
        signals.second.set(std::move(key));
        signals.first.set(std::move(*row));
        return true;
    }

    uint64_t row_count() { return m_rows.borrow()->size(); }
    // 0 past the end.
    uint64_t row_key_at(uint64_t index)
    {
        auto keys = m_keys.borrow();
        return index < (*keys)->size() ? (**keys)[index] : 0;
    }
    std::optional<Row> row_at(uint64_t index)
    {
        auto rows = m_rows.borrow();
        if (index >= rows->size())
            return std::nullopt;
        return (*rows)[index];
    }
    Key key_of(const Row& row) const { return (*m_key)(row); }
    // The key value of a row, computed with no borrow held; none past the end.
    std::optional<Key> value_at(uint64_t index)
    {
        std::optional<Row> row = row_at(index);
        if (!row)
            return std::nullopt;
        return (*m_key)(*row);
    }

    // The row edits: the same index goes from both lists, or moves in both. The keys are
    // replaced, not changed, since a caller may still hold the ones answered before.
    void remove(uint64_t index)
    {
        auto rows = m_rows.borrow_mut();
        auto keys = m_keys.borrow_mut();
        if (index >= rows->size() || index >= (*keys)->size())
            return;
        rows->erase(rows->begin() + ptrdiff_t(index));
        auto edited = std::make_shared<std::vector<uint64_t>>(**keys);
        edited->erase(edited->begin() + ptrdiff_t(index));
        *keys = std::move(edited);
        m_changed.reset();
        ++m_edits;
    }
    void move(uint64_t from, uint64_t to)
    {
        auto rows = m_rows.borrow_mut();
        auto keys = m_keys.borrow_mut();
        if (from >= rows->size() || to >= rows->size() || from >= (*keys)->size() || to >= (*keys)->size()
            || from == to)
            return;
        move_within(*rows, from, to);
        auto edited = std::make_shared<std::vector<uint64_t>>(**keys);
        move_within(*edited, from, to);
        *keys = std::move(edited);
        m_changed.reset();
        ++m_edits;
    }
    // The current keys in row order, shared, not copied.
    RowKeys keys() { return *m_keys.borrow(); }

private:
    template <class T> static void move_within(std::vector<T>& items, uint64_t from, uint64_t to)
    {
        T moved = std::move(items[from]);
        items.erase(items.begin() + ptrdiff_t(from));
        items.insert(items.begin() + ptrdiff_t(to), std::move(moved));
    }

    std::shared_ptr<Items> m_items;
    std::shared_ptr<KeyOf> m_key;
    core::BorrowCell<std::vector<Row>> m_rows;
    core::BorrowCell<RowKeys> m_keys { std::make_shared<const std::vector<uint64_t>>() };
    // Counts the changes of the rows and keys, so a refresh knows its kept keys still stand.
    uint64_t m_edits { 0 };
    std::optional<core::RowSpan> m_changed;
};

}
