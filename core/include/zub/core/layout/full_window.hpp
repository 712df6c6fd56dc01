#pragma once

#include <functional>

#include <zub/core/layout/layout.hpp>
#include <zub/core/tree/node_id.hpp>

// The full-window container of a cover's content: it takes the whole window the cover is shown
// over. Its content covers the window, or, with the container's option, stands centred in it at
// its own size, never beyond the window.
namespace zub::core {

class FullWindowLayout final : public Layout {
public:
    explicit FullWindowLayout(bool centred)
        : m_centred(centred)
    {
    }
    Size measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal&) override;
    void place(LayoutHost&, const std::vector<NodeId>&, const Rect&) override;
    bool centred() const { return m_centred; }

private:
    bool m_centred;
};

// Builds the container under the parent and the content into it once; answers the container.
NodeId build_full_window(NodeId parent, bool option, const std::function<void(NodeId container)>& content);

}
