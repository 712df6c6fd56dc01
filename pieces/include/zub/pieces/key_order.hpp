#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/model/key.hpp>
#include <zub/pieces/row_store.hpp>

namespace zub::pieces {

// The record keys a store-backed list shows, in the order it shows them. Every operation borrows
// the order exclusively or shared for its own length only; a nested borrow panics.
class KeyOrder {
public:
    // Replaces the order with the keys the row source gives now and answers them, shared with the
    // order until an edit replaces them.
    RowKeys snapshot(std::span<const model::Key> keys);
    // Moves the key at `from` to `to`, the keys between shifting by one, when both are below the
    // number of keys; otherwise nothing changes.
    void move_key(uint64_t from, uint64_t to);
    // Drops the key at `index`; past the end nothing changes.
    void remove(uint64_t index);

    uint64_t size();
    // None past the end.
    std::optional<uint64_t> at(uint64_t index);
    // The keys in order, shared, not copied.
    RowKeys keys();

private:
    // Replaced, not changed, by the edits, since a caller may still hold the keys answered before.
    core::BorrowCell<RowKeys> m_keys { std::make_shared<const std::vector<uint64_t>>() };
};

}
