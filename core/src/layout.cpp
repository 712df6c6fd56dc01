#include <zub/core/layout.hpp>
#include <zub/core/layout_host_rules.hpp>

#include <algorithm>
#include <cmath>

namespace zub::core {

std::optional<double> Layout::baseline(LayoutHost&, std::span<const LayoutNode>, double, double) const
{
    return std::nullopt;
}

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

    void flatten_into(LayoutHost& host, std::span<const LayoutNode> children, bool keep_empty_cells,
        std::vector<LayoutNode>& out, std::vector<LayoutNode>& open_groups)
    {
        for (LayoutNode child : children) {
            LayoutTraits traits = host.child_traits(child);
            if (!traits.is_transparent) {
                out.push_back(child);
                continue;
            }
            if (std::find(open_groups.begin(), open_groups.end(), child) != open_groups.end())
                continue;
            std::vector<LayoutNode> grandchildren = host.child_children(child);
            if (grandchildren.empty() && keep_empty_cells && traits.keeps_empty_cell) {
                out.push_back(child);
                continue;
            }
            open_groups.push_back(child);
            flatten_into(host, grandchildren, keep_empty_cells, out, open_groups);
            open_groups.pop_back();
        }
    }

    std::vector<LayoutNode> flatten(LayoutHost& host, std::span<const LayoutNode> children, bool keep_empty_cells)
    {
        std::vector<LayoutNode> out;
        out.reserve(children.size());
        std::vector<LayoutNode> open_groups;
        flatten_into(host, children, keep_empty_cells, out, open_groups);
        return out;
    }

}

std::vector<LayoutNode> flatten_children(LayoutHost& host, std::span<const LayoutNode> children)
{
    return flatten(host, children, false);
}

std::vector<LayoutNode> flatten_grid_cells(LayoutHost& host, std::span<const LayoutNode> children)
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

uint64_t measure_key(std::optional<double> axis)
{
    if (!axis)
        return unspecified_axis_key;
    return count_from_length(std::round(*axis * 10.0));
}

std::optional<Size> MeasureCache::find(SizeProposal proposal) const
{
    uint64_t width_key = measure_key(proposal.width);
    uint64_t height_key = measure_key(proposal.height);
    for (size_t i = 0; i < m_count; ++i) {
        if (m_entries[i].width_key == width_key && m_entries[i].height_key == height_key)
            return m_entries[i].size;
    }
    return std::nullopt;
}

void MeasureCache::store(SizeProposal proposal, Size size)
{
    if (m_count == capacity)
        m_count = 0;
    m_entries[m_count++] = { measure_key(proposal.width), measure_key(proposal.height), size };
}

Rect mirrored_rect(Rect rect, double node_width)
{
    rect.x = node_width - rect.x - rect.width;
    return rect;
}

BaselineKey baseline_key(double width, double height)
{
    return { count_from_length(width), count_from_length(height) };
}

bool reveals_trailing_end(
    bool right_to_left, double node_width, double content_width, std::optional<double> previous_content_width)
{
    if (!right_to_left || !(content_width > node_width + 0.5))
        return false;
    return !previous_content_width || !(*previous_content_width > node_width + 0.5);
}

}
