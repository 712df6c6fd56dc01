#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <zub/core/lists/list_model.hpp>
#include <zub/core/lists/list_ops.hpp>
#include <zub/core/lists/tree_driver.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/reactive/keys.hpp>

// What the tree keeps for a "zub.list" or "zub.tree" node: one "zub.list_cell" node per native
// cell widget (not per row), the content built under it, and the sizes the native side offered
// and was told. Cells are keyed by the native cell handle, the address of the cell widget.
namespace zub::core {

// What a display position shows. 0 to 4 are the decoration slots.
enum class CellKind : uint8_t {
    TopSpacer = 0,
    Header = 1,
    EmptyState = 2,
    Footer = 3,
    BottomSpacer = 4,
    Row = 5,
    SectionHeader = 6,
};

// The handle of a native cell widget.
inline uint64_t cell_handle(const void* widget) { return uint64_t(reinterpret_cast<uintptr_t>(widget)); }

// What the native list is told besides its binding. Changes are ListOps over display positions.
struct ListUpdate {
    enum class Tag : uint8_t {
        Reload = 0,
        Changes = 1,
        CellHeight = 2,
        ScrollToEnd = 3,
        ScrollToIndex = 4,
        Select = 5,
        SetMode = 6
    };
    Tag tag { Tag::Reload };
    std::vector<ListOp> changes {};
    uint64_t cell { 0 };
    double height { 0.0 };
    uint64_t position { 0 };
    std::vector<uint64_t> positions {};
    uint8_t mode { 0 };
};

// Where a scroll to a row leaves the row: Nearest scrolls only as far as needed to show the whole
// row, Start puts it at the top, Centre in the middle, End at the bottom.
enum class ScrollAnchor : uint8_t { Nearest = 0, Start = 1, Centre = 2, End = 3 };

// A scroll the native list may carry out itself (declining makes the tree send a ListUpdate).
struct ListScrollRequest {
    enum class Target : uint8_t { End = 0, Position = 1 };
    Target target { Target::End };
    uint64_t position { 0 };
    bool animated { false };
    ScrollAnchor anchor { ScrollAnchor::Nearest };
};

// What the native outline is told besides its binding.
struct TreeUpdate {
    enum class Tag : uint8_t { Reload = 0, SetExpanded = 1, Select = 2, ScrollTo = 3 };
    Tag tag { Tag::Reload };
    uint64_t key { 0 };
    bool expanded { false };
    std::vector<uint64_t> keys {};
};

struct ListCell {
    std::optional<double> offered_width;
    std::optional<double> laid_out_width;
    std::optional<double> height;
    NodeId node;
    reactive::ScopeKey scope { reactive::NULL_SCOPE };
    RowContent content;
    uint64_t row_key { 0 };
    bool bound { true };
    bool hidden { false };
    CellKind kind { CellKind::Row };
    // The row (or a header's first row) the content was last pointed at.
    std::optional<uint64_t> index;
    // Where the cell stands among its list's placed rows, while it is one.
    std::optional<size_t> placed;
};

// A bound row cell that was pointed at a row: the row's index and the cell's handle.
struct PlacedRow {
    uint64_t index { 0 };
    uint64_t handle { 0 };
    bool operator==(const PlacedRow&) const = default;
};

struct ListState {
    std::shared_ptr<const ListSpec> spec;
    std::unordered_map<uint64_t, ListCell> cells;
    // Present when the list has sections or decorations.
    std::shared_ptr<ListLayout> display_model;
    bool empty { true };
    // Every bound row cell with an index, in no order, kept in step with the cells: a change of
    // row positions looks here for the cells it moves instead of at every cell's entry.
    std::vector<PlacedRow> placed_rows {};
};

struct TreeCell {
    std::optional<double> offered_width;
    std::optional<double> height_override;
    std::optional<double> laid_out_width;
    std::optional<double> height;
    NodeId node;
    reactive::ScopeKey scope { reactive::NULL_SCOPE };
    RowContent content;
};

struct TreeState {
    std::shared_ptr<const TreeSource> spec;
    std::unordered_map<uint64_t, TreeCell> cells;
};

// The answer of create_list_cell / create_tree_cell: the existing content of a reused cell, or
// none for a new cell node whose content the caller builds and registers.
struct CellBinding {
    std::optional<RowContent> content;
    NodeId node;
    // The scope the cell's content belongs to; a new cell's content is built inside it.
    reactive::ScopeKey scope { reactive::NULL_SCOPE };
};

// One bound list cell as list_bound_rows answers it.
struct BoundRow {
    RowContent content;
    uint64_t handle { 0 };
    uint64_t row_key { 0 };
    CellKind kind { CellKind::Row };
    std::optional<uint64_t> index {};
};

}
