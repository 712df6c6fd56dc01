#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <zub/core/environment/native_support.hpp>
#include <zub/core/environment/size_class.hpp>
#include <zub/core/layout/layout_protocol.hpp>
#include <zub/pieces/nav_page.hpp>

// How a sidebar navigation arranges its columns (sidebar, content, optional trailing column): the
// mode decided from its configuration, the backend's answers and the window's size classes, and
// the layout of its "zub.nav" node, which proposes each column its width.
namespace zub::pieces {

enum class ColumnMode : uint8_t {
    // Sidebar, content and trailing column side by side.
    Split = 0,
    // One column at a time, the others pushed over it.
    Stacked = 1,
    // The sidebar over the content.
    Overlay = 2,
    // The sidebar over the content in a medium-wide window.
    OverlayMedium = 3,
};

enum class AdaptivePolicy : uint8_t {
    ThreeStep = 0,
    AlwaysOverlay = 1,
    CompactStacks = 2,
};

// What the backend answers for the five navigation features the decision reads.
struct ColumnSupport {
    zub::core::Support split { zub::core::Support::Native };
    zub::core::Support tabs { zub::core::Support::Native };
    zub::core::Support tabs_adaptive { zub::core::Support::Native };
    zub::core::Support represent { zub::core::Support::Native };
    zub::core::Support content_list { zub::core::Support::Native };

    // The answers of the current tree's backend.
    static ColumnSupport of_backend();
};

struct ColumnDecision {
    ColumnMode mode { ColumnMode::Split };
    // The second mode value, which the node's props carry and which rules the trailing column out
    // when it is 2.
    uint8_t second { 0 };
};

// The mode for a configured mode (none: automatic), the policy, the backend's answers and the
// window's size classes (none while the window is not measured).
ColumnDecision decide_column_mode(std::optional<ColumnMode> column_mode, AdaptivePolicy policy,
    const ColumnSupport& support, std::optional<zub::core::SizeClasses> classes);

// Whether the view shows a trailing column at all: the backend has one, the application gave its
// content, and the second mode value is not 2.
bool trailing_column_enabled(const ColumnSupport& support, bool has_trailing, const ColumnDecision& decision);

// What the sidebar navigation's layout reads, shared with the view that changes it.
struct NavColumns {
    PageSizesRef sizes { std::make_shared<PageSizes>() };
    ColumnMode mode { ColumnMode::Split };
    std::optional<NodeId> sidebar_page;
    std::optional<NodeId> trailing_page;
    bool trailing_shown { true };
    double trailing_width { 300.0 };
};
using NavColumnsRef = std::shared_ptr<NavColumns>;

// The layout of a sidebar navigation's "zub.nav" node: as large as offered (480 by 640 where
// nothing is offered); every column at the origin with the full height and its width by the mode:
// in Split the sidebar 240, the trailing column its width and the content the rest less one (never
// below 0); in Stacked every column the full width; in the overlay modes the sidebar 240, the
// trailing column its width and the content the full width. A column that reported its size keeps
// it.
class NavColumnLayout final : public zub::core::Layout {
public:
    explicit NavColumnLayout(NavColumnsRef columns)
        : m_columns(std::move(columns))
    {
    }
    zub::core::Size propose(NodeId child, double width, double height) const;
    zub::core::Size measure(
        zub::core::LayoutHost&, const std::vector<NodeId>&, const zub::core::SizeProposal& proposal) override;
    void place(zub::core::LayoutHost& host, const std::vector<NodeId>& children,
        const zub::core::Rect& bounds) override;

private:
    NavColumnsRef m_columns;
};

}
