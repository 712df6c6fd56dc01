#include <zub/core/automation/element_ids.hpp>
#include <zub/pieces/element_id_binding.hpp>
#include <zub/pieces/sidebar_edits.hpp>
#include <zub/pieces/sidebar_entries.hpp>

namespace zub::pieces {

namespace {
    // The rows of every sidebar navigation, keyed by their entry keys.
    const zub::core::ElementDeclarationRegistration sidebar_ids { { "sidebar", "zub", "0.1", "", 0, true } };
}

std::string sidebar_element_id(std::string_view entry_key)
{
    return keyed_element_id(sidebar_ids.declaration().id, entry_key);
}

namespace sidebar_edit_detail {

    namespace {
        constexpr const char* REORDER_FIXED
            = "reorder denied: the row is fixed or the target is out of range";
        constexpr const char* REORDER_IN_THE_WAY
            = "reorder denied: a fixed row or a section header is in the way";
        constexpr const char* REGROUP_SOURCE = "regroup denied: the row is a section header or out of range";
        constexpr const char* REGROUP_TARGET = "regroup denied: the target is out of range";
        constexpr const char* REGROUP_ABOVE = "regroup denied: no section above the first header";
        constexpr const char* CHECK_FIXED = "regroup denied: the row is fixed or out of range";
        constexpr const char* CHECK_NO_SECTION = "regroup denied: no section starts at that row";
        constexpr const char* CHECK_BEFORE = "regroup denied: the row it lands before is not in that section";
        constexpr const char* CHECK_HELD = "regroup denied: a fixed row holds that section";
        constexpr const char* CHECK_SORTED = "regroup denied: the row keeps its section's sorted order";

        // The item of each row; none for a header.
        std::vector<std::optional<size_t>> rows_of(const std::vector<bool>& starts)
        {
            std::vector<std::optional<size_t>> rows;
            rows.reserve(starts.size() * 2);
            for (size_t item = 0; item < starts.size(); ++item) {
                if (starts[item])
                    rows.push_back(std::nullopt);
                rows.push_back(item);
            }
            return rows;
        }
    }

    zub::Result<Reordered, std::string> reorder(const std::vector<bool>& starts,
        const std::function<bool(size_t)>& movable, size_t from_row, size_t to_row)
    {
        std::vector<std::optional<size_t>> rows = rows_of(starts);
        if (from_row >= rows.size() || !rows[from_row] || !movable(*rows[from_row]) || to_row >= rows.size())
            return zub::Err { std::string(REORDER_FIXED) };
        size_t low = std::min(from_row, to_row);
        size_t high = std::max(from_row, to_row);
        for (size_t row = low; row <= high; ++row)
            if (!rows[row] || !movable(*rows[row]))
                return zub::Err { std::string(REORDER_IN_THE_WAY) };
        return Reordered { to_row, *rows[from_row], *rows[to_row] };
    }

    RegroupOutcome regroup(const std::vector<bool>& starts,
        const std::function<RowMobility(size_t)>& mobility, size_t from_row, size_t to_row)
    {
        std::vector<std::optional<size_t>> rows = rows_of(starts);
        if (from_row >= rows.size() || !rows[from_row])
            return zub::Err { std::string(REGROUP_SOURCE) };
        if (to_row >= rows.size())
            return zub::Err { std::string(REGROUP_TARGET) };
        size_t moved = *rows[from_row];
        std::vector<size_t> order;
        order.reserve(rows.size());
        for (size_t row = 0; row < rows.size(); ++row)
            if (row != from_row)
                order.push_back(row);
        order.insert(order.begin() + std::ptrdiff_t(to_row), from_row);

        std::optional<size_t> section_start;
        for (size_t position = to_row; position-- > 0;) {
            size_t row = order[position];
            if (rows[row])
                continue;
            if (row + 1 >= rows.size() || !rows[row + 1])
                return zub::Err { std::string(REGROUP_ABOVE) };
            section_start = *rows[row + 1];
            break;
        }
        if (!section_start) {
            // Dropped above every header: the leading section, if the list has one.
            if (!rows[0])
                return zub::Err { std::string(REGROUP_ABOVE) };
            section_start = *rows[0];
        }
        std::optional<size_t> before;
        if (to_row + 1 < order.size())
            before = rows[order[to_row + 1]];
        return regroup_check(starts, mobility, moved, *section_start, before);
    }

    RegroupOutcome regroup_check(const std::vector<bool>& starts,
        const std::function<RowMobility(size_t)>& mobility, size_t item, size_t section_start,
        std::optional<size_t> before)
    {
        size_t count = starts.size();
        if (item >= count || mobility(item) == RowMobility::Fixed)
            return zub::Err { std::string(CHECK_FIXED) };
        if (section_start >= count || (section_start != 0 && !starts[section_start]))
            return zub::Err { std::string(CHECK_NO_SECTION) };
        size_t end = section_start + 1;
        while (end < count && !starts[end])
            ++end;
        if (before && (*before == item || *before < section_start || *before >= end))
            return zub::Err { std::string(CHECK_BEFORE) };
        for (size_t k = section_start; k < end; ++k)
            if (mobility(k) == RowMobility::Fixed)
                return zub::Err { std::string(CHECK_HELD) };
        size_t own = 0;
        for (size_t k = item; k >= 1; --k)
            if (starts[k]) {
                own = k;
                break;
            }
        if (own == section_start) {
            if (mobility(item) == RowMobility::Sorted)
                return zub::Err { std::string(CHECK_SORTED) };
            bool stays = item + 1 < end ? before == std::optional<size_t>(item + 1) : !before;
            if (stays)
                return std::optional<Regrouped>();
        }
        return std::optional<Regrouped>(Regrouped { item, section_start, before });
    }

}

}
