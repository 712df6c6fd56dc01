#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include <zub/core/layout/layout_protocol.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/spec/host_props.hpp>

// The page node a destination of a navigation host lives in. The host lays its pages out at the
// sizes its native pages report; a page relays its content out only when its size changed.
namespace zub::pieces {

using zub::core::NodeId;

// The last size each page of one navigation host reported, shared by the host's pages.
class PageSizes {
public:
    // Records the size; false (and nothing recorded) when the page already stands at exactly
    // this size. A NaN never equals, so it is recorded every time.
    bool record(NodeId page, double width, double height);
    const zub::core::Size* find(NodeId page) const;
    void forget(NodeId page) { m_sizes.erase(page); }

private:
    std::unordered_map<NodeId, zub::core::Size, zub::core::NodeIdHash> m_sizes;
};
using PageSizesRef = std::shared_ptr<PageSizes>;

// The layout of a stack of pages ("zub.nav" in its page-stack form): as large as offered (480 by
// 640 where nothing is offered), every page at the origin with the size it last reported, or the
// whole node while it has reported none.
class NavigationLayout final : public zub::core::Layout {
public:
    explicit NavigationLayout(PageSizesRef sizes)
        : m_sizes(std::move(sizes))
    {
    }
    zub::core::Size measure(
        zub::core::LayoutHost&, const std::vector<NodeId>&, const zub::core::SizeProposal& proposal) override;
    void place(zub::core::LayoutHost& host, const std::vector<NodeId>& children,
        const zub::core::Rect& bounds) override;

private:
    PageSizesRef m_sizes;
};

class NavPage {
public:
    // A "zub.nav_page" node under the parent, a layout boundary whose content fills it, with the
    // handler that records the page's reported size in `sizes` and relays the page out on a change.
    static NodeId build_node(NodeId parent, zub::spec::NavPageProps props, PageSizesRef sizes);
};

}
