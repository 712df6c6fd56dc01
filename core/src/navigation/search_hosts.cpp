#include <zub/core/navigation/search_hosts.hpp>

#include <algorithm>
#include <utility>

#include <zub/core/motion/motion.hpp>
#include <zub/core/runtime/borrow_cell.hpp>

namespace zub::core {

namespace {
    // (window root, host node) in registration order.
    using HostList = BorrowCell<std::vector<std::pair<NodeId, NodeId>>>;

    HostList& hosts()
    {
        thread_local HostList list;
        return list;
    }
}

void register_search_host(NodeId node)
{
    std::pair<NodeId, NodeId> entry { current_window_root(), node };
    auto list = hosts().borrow_mut();
    if (std::find(list->begin(), list->end(), entry) == list->end())
        list->push_back(entry);
}

void unregister_search_host(NodeId node)
{
    auto list = hosts().borrow_mut();
    std::erase_if(*list, [node](const auto& entry) { return entry.second == node; });
}

std::vector<NodeId> search_hosts(NodeId window_root)
{
    std::vector<NodeId> out;
    for (const auto& [window, node] : *hosts().borrow())
        if (window == window_root)
            out.push_back(node);
    return out;
}

void reset_search_hosts() { hosts().take(); }

}
