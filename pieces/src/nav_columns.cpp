#include <algorithm>

#include <zub/core/tree/tree_access.hpp>
#include <zub/pieces/nav_columns.hpp>

namespace zub::pieces {

using zub::core::Cap;
using zub::core::Support;

namespace {
    constexpr double SIDEBAR_WIDTH = 240.0;

    uint8_t stacked_unless_split(const ColumnSupport& support)
    {
        return support.split != Support::Native ? 1 : 0;
    }
    uint8_t stacked_or_overlay(const ColumnSupport& support)
    {
        return support.tabs_adaptive == Support::Unsupported ? 1 : 2;
    }

    uint8_t base_mode(std::optional<ColumnMode> column_mode, uint8_t policy, const ColumnSupport& s,
        std::optional<zub::core::SizeClasses> classes)
    {
        if (column_mode) {
            switch (*column_mode) {
            case ColumnMode::Split:
                return stacked_unless_split(s);
            case ColumnMode::Stacked:
                return 1;
            case ColumnMode::Overlay:
                return s.tabs != Support::Unsupported ? 2 : stacked_unless_split(s);
            case ColumnMode::OverlayMedium:
                return s.tabs != Support::Unsupported ? 3 : stacked_unless_split(s);
            }
        }
        bool represent = s.represent != Support::Unsupported;
        uint8_t width = classes ? uint8_t(classes->width) : 0;
        if (policy == 1)
            return 2;
        if (policy == 2) {
            if (s.split != Support::Native)
                return 1;
            return classes && represent && width == 0 ? 1 : 0;
        }
        if (!represent)
            return s.split == Support::Native ? 0 : stacked_or_overlay(s);
        if (s.split != Support::Native)
            return stacked_or_overlay(s);
        if (!classes)
            return 0;
        if (width == 0)
            return stacked_or_overlay(s);
        return width == 1 ? 3 : 0;
    }
}

ColumnSupport ColumnSupport::of_backend()
{
    return zub::core::with_tree([](zub::core::NativeTree& tree) {
        return ColumnSupport { tree.native_support(Cap::NavSplit), tree.native_support(Cap::NavTabs),
            tree.native_support(Cap::NavTabsAdaptive), tree.native_support(Cap::NavRepresent),
            tree.native_support(Cap::NavContentList) };
    });
}

ColumnDecision decide_column_mode(std::optional<ColumnMode> column_mode, AdaptivePolicy policy,
    const ColumnSupport& support, std::optional<zub::core::SizeClasses> classes)
{
    uint8_t resolved = uint8_t(policy);
    if (policy == AdaptivePolicy::ThreeStep && support.tabs == Support::Unsupported)
        resolved = 2;
    uint8_t base = base_mode(column_mode, resolved, support, classes);
    uint8_t second = base;
    bool automatic = !column_mode;
    bool partly = support.represent == Support::Emulated;
    if (partly && automatic) {
        if (support.tabs_adaptive != Support::Unsupported && support.tabs != Support::Unsupported
            && resolved != 2)
            second = 2;
        else if (support.split == Support::Native)
            second = resolved == 1 ? base : 0;
    }
    uint8_t mode = partly && automatic && second == 2 ? 2 : base;
    return ColumnDecision { ColumnMode(mode), second };
}

bool trailing_column_enabled(const ColumnSupport& support, bool has_trailing, const ColumnDecision& decision)
{
    return support.content_list != Support::Unsupported && has_trailing && decision.second != 2;
}

zub::core::Size NavColumnLayout::propose(NodeId child, double width, double height) const
{
    const NavColumns& columns = *m_columns;
    if (const zub::core::Size* cached = columns.sizes ? columns.sizes->find(child) : nullptr)
        return *cached;
    bool sidebar = columns.sidebar_page == child;
    bool trailing = columns.trailing_page == child;
    double proposed = width;
    switch (columns.mode) {
    case ColumnMode::Split:
        if (sidebar) {
            proposed = SIDEBAR_WIDTH;
        } else if (trailing) {
            proposed = columns.trailing_width;
        } else {
            double beside = columns.trailing_page && columns.trailing_shown ? columns.trailing_width : 0.0;
            // Also 0 for a NaN width: nothing is proposed that the column could not take.
            proposed = std::max(width - SIDEBAR_WIDTH - beside - 1.0, 0.0);
            if (!(proposed >= 0.0))
                proposed = 0.0;
        }
        break;
    case ColumnMode::Stacked:
        break;
    case ColumnMode::Overlay:
    case ColumnMode::OverlayMedium:
        if (sidebar)
            proposed = SIDEBAR_WIDTH;
        else if (trailing)
            proposed = columns.trailing_width;
        break;
    }
    return zub::core::Size { proposed, height };
}

zub::core::Size NavColumnLayout::measure(
    zub::core::LayoutHost&, const std::vector<NodeId>&, const zub::core::SizeProposal& proposal)
{
    return zub::core::Size { proposal.width.value_or(480.0), proposal.height.value_or(640.0) };
}

void NavColumnLayout::place(
    zub::core::LayoutHost& host, const std::vector<NodeId>& children, const zub::core::Rect& bounds)
{
    for (NodeId child : children) {
        zub::core::Size size = propose(child, bounds.width, bounds.height);
        host.place_child(child, zub::core::Rect { 0.0, 0.0, size.width, size.height });
    }
}

}
