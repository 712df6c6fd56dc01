#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <zub/core/menus/menu.hpp>
#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/reactive/keys.hpp>

// What the core knows of a list on screen: the row source the List piece mounts on a "zub.list"
// node, and the flattened table of section headers, rows and decorations with stable keys.
namespace zub::core {

// Points a built content at another row and answers whether anything it shows changed: false
// when it already showed that row as the row is now, so the cell needs no new layout.
using Rebind = std::function<bool(uint64_t)>;

// What every builder returns: the scope owning the built content and the callback that points
// the content at another row.
struct RowContent {
    reactive::ScopeKey scope { reactive::NULL_SCOPE };
    std::shared_ptr<Rebind> rebind {};
};

enum class SwipeEdge : uint8_t { Leading = 0, Trailing = 1 };

// One offered swipe action; the fields after the id are the native list's presentation.
struct SwipeAction {
    std::string id {};
    std::string title {};
    bool destructive { false };
};

struct ListSpec {
    uint8_t row_height_mode { 0 };
    double row_height { 0.0 };
    std::function<uint64_t()> row_count {};
    std::function<uint64_t(uint64_t)> row_key {};
    std::function<RowContent(uint64_t, NodeId)> build_row {};
    // The row the moved row would land on, or negative to refuse; move_commit comes with it.
    std::function<int64_t(uint64_t, uint64_t)> move_guard {};
    std::function<void(uint64_t, uint64_t)> move_commit {};
    std::function<bool(uint64_t)> delete_guard {};
    std::function<void(uint64_t)> delete_row {};
    std::function<std::vector<SwipeAction>(uint64_t, SwipeEdge)> swipe_actions {};
    std::function<void(uint64_t, SwipeEdge, uint64_t)> swipe_invoke {};
    // A row's context menu, built when it is opened (by row index); none for a list without one.
    std::function<std::vector<MenuItem>(uint64_t)> row_menu {};
    // Sections: the section key of a row and the header builder (first row of the section).
    std::function<uint64_t(uint64_t)> section_key {};
    std::function<RowContent(uint64_t, NodeId)> build_section_header {};
    // Spacer heights, each followed by the inset that the cells of the list keep on that side.
    double top_spacer_height { 0.0 };
    double leading_inset { 0.0 };
    double bottom_spacer_height { 0.0 };
    double trailing_inset { 0.0 };
    std::function<RowContent(NodeId)> build_list_header {};
    std::function<RowContent(NodeId)> build_list_footer {};
    std::function<RowContent(NodeId)> build_empty_view {};
    bool report_visible { false };
    bool report_resets { false };

    bool has_sections() const { return bool(section_key); }
};

enum class EntryKind : uint8_t { SectionHeader = 0, Row = 1, Decoration = 2, None = 255 };
enum class DecorationSlot : uint8_t {
    TopSpacer = 0,
    ListHeader = 1,
    EmptyView = 2,
    ListFooter = 3,
    BottomSpacer = 4
};

struct ListEntry {
    EntryKind kind { EntryKind::None };
    DecorationSlot slot { DecorationSlot::TopSpacer };
    // A row's index; a header's first row; 0 for a decoration.
    uint64_t index { 0 };
    bool operator==(const ListEntry&) const = default;
};

// The keys of decoration entries run from here to here + 4 (one per slot).
inline constexpr uint64_t entry_key_base = 0x5da75c0ff5e70001ull;

// Which decorations a list has, one flag per slot.
struct DecorationFlags {
    bool top_spacer { false };
    bool list_header { false };
    bool empty_view { false };
    bool list_footer { false };
    bool bottom_spacer { false };
};
DecorationFlags decoration_flags(const ListSpec& spec);
// Whether the list description needs a flattened table at all (sections or any decoration).
bool needs_list_layout(const ListSpec& spec);

// The key of a section header whose section key is `key`, the `repeat`-th section with that key.
uint64_t section_header_key(uint64_t key, uint64_t repeat);

struct ListEntries {
    std::vector<ListEntry> entries;
    // The flat position of each row, strictly increasing.
    std::vector<uint64_t> row_positions;
    // (position, key) of every section header, in position order.
    std::vector<std::pair<uint64_t, uint64_t>> header_keys;
};

// Flattens `row_count` rows (grouped into runs of equal section keys when a section-key function
// is given, called once per row in order) with the decorations the flags ask for.
ListEntries build_list_entries(
    uint64_t row_count, const std::function<uint64_t(uint64_t)>& section_key, const DecorationFlags& flags);

// The entry keys of a flattened table: rows their key, headers their header key, decorations
// entry_key_base + slot.
std::vector<uint64_t> entry_keys_of(
    const ListEntries& entries, const std::function<uint64_t(uint64_t)>& row_key);

struct SectionRange {
    uint64_t first;
    uint64_t last;
    // position − row index for the rows of this section.
    uint64_t offset;
    bool operator==(const SectionRange&) const = default;
};

// The flattened table of one list, rebuilt lazily when it was marked dirty or the row count
// changed. Every query refreshes it first.
class ListLayout {
public:
    explicit ListLayout(std::shared_ptr<const ListSpec> spec);

    const std::shared_ptr<const ListSpec>& spec() const { return m_spec; }
    void mark_dirty() { m_dirty = true; }
    bool is_dirty() const { return m_dirty; }
    void refresh();

    uint64_t entry_count();
    ListEntry entry_at(uint64_t position);
    std::optional<uint64_t> row_position(uint64_t row);
    std::optional<uint64_t> decoration_position(DecorationSlot slot);
    std::optional<uint64_t> header_key_at(uint64_t position);
    uint64_t first_row_position();
    std::optional<SectionRange> section_range(uint64_t position);
    // The number of rows whose flat position is below / at most `position`.
    uint64_t rows_below(uint64_t position);
    uint64_t rows_at_most(uint64_t position);

private:
    std::shared_ptr<const ListSpec> m_spec;
    BorrowCell<std::vector<ListEntry>> m_entries;
    BorrowCell<std::vector<uint64_t>> m_row_positions;
    BorrowCell<std::vector<std::pair<uint64_t, uint64_t>>> m_header_keys;
    bool m_dirty { true };
};

}
