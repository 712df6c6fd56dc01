#include <zub/core/layout/layout.hpp>

#include <algorithm>
#include <cmath>

namespace zub::core {

double horizontal_factor(uint8_t alignment)
{
    static constexpr double factors[9] = { 0.0, 0.5, 1.0, 0.0, 0.5, 1.0, 0.0, 0.5, 1.0 };
    return alignment < 9 ? factors[alignment] : 0.0;
}

double vertical_factor(uint8_t alignment)
{
    static constexpr double factors[9] = { 0.0, 0.0, 0.0, 0.5, 0.5, 0.5, 1.0, 1.0, 1.0 };
    return alignment < 9 ? factors[alignment] : 0.0;
}

namespace {

    void flatten_into(LayoutHost& host, const std::vector<NodeId>& children, bool keep_empty_cells,
        std::vector<NodeId>& out, std::vector<NodeId>& open_groups)
    {
        for (NodeId child : children) {
            LayoutTraits traits = host.child_traits(child);
            if (!traits.is_transparent) {
                out.push_back(child);
                continue;
            }
            if (std::find(open_groups.begin(), open_groups.end(), child) != open_groups.end())
                continue;
            std::vector<NodeId> grandchildren = host.child_children(child);
            if (grandchildren.empty() && keep_empty_cells && traits.keeps_empty_cell) {
                out.push_back(child);
                continue;
            }
            open_groups.push_back(child);
            flatten_into(host, grandchildren, keep_empty_cells, out, open_groups);
            open_groups.pop_back();
        }
    }

    std::vector<NodeId> flatten(LayoutHost& host, const std::vector<NodeId>& children, bool keep_empty_cells)
    {
        std::vector<NodeId> out;
        out.reserve(children.size());
        std::vector<NodeId> open_groups;
        flatten_into(host, children, keep_empty_cells, out, open_groups);
        return out;
    }

}

std::vector<NodeId> flatten_children(LayoutHost& host, const std::vector<NodeId>& children)
{
    return flatten(host, children, false);
}

std::vector<NodeId> flatten_grid_cells(LayoutHost& host, const std::vector<NodeId>& children)
{
    return flatten(host, children, true);
}

uint64_t count_from_length(double value)
{
    if (!(value > 0))
        return 0;
    if (value >= 18446744073709551616.0)
        return UINT64_MAX;
    return static_cast<uint64_t>(value);
}

}
