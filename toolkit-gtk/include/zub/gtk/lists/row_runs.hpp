#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <zub/core/lists/list_ops.hpp>

// How a batch of row changes reaches the list view's model: the core's ops, in the order it
// applied them, folded into as few splices as they can be built from one after another.
namespace zub::gtk {

// Remove `removed` items at `position`, then insert `added` there.
struct SpliceRun {
    uint32_t position { 0 };
    uint32_t removed { 0 };
    uint32_t added { 0 };
    bool operator==(const SpliceRun&) const = default;
};

// The runs that carry out `ops` on a model of `count` items, or none when an op does not fit the
// running count (or 32 bits) or the count they leave differs from `final_count`: the model is
// then rebuilt as a whole. A removal merges into a pure removal at the same place or just after
// it, an insertion into a pure insertion it touches; a move is a removal and an insertion that
// leave the count alone, and a move onto itself is nothing.
std::optional<std::vector<SpliceRun>> coalesce_row_changes(
    uint64_t count, const std::vector<zub::core::ListOp>& ops, uint64_t final_count);

// Where each item the runs insert ends up once all of them are applied, run by run and in
// order; none for an item a later run removes again.
std::vector<std::vector<std::optional<uint64_t>>> final_positions(const std::vector<SpliceRun>& runs);

}
