#include <zub/core/menus/share.hpp>

#include <zub/core/menus/menu.hpp>
#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/tree/tree_access.hpp>

namespace zub::core {

namespace {
    BorrowCell<std::vector<uint64_t>>& action_ids()
    {
        (void)core_state();
        thread_local BorrowCell<std::vector<uint64_t>> ids;
        return ids;
    }
}

uint32_t present_share(
    std::string title, std::string text, std::vector<ShareAction> actions, std::optional<std::string> anchor)
{
    std::vector<uint64_t> previous = std::exchange(*action_ids().borrow_mut(), {});
    remove_menu_actions(std::move(previous));

    ShareSheetRequest request { std::move(title), std::move(text), {} };
    std::vector<uint64_t> ids;
    for (ShareAction& action : actions) {
        uint64_t id = register_menu_action(std::move(action.handler));
        ids.push_back(id);
        request.items.push_back(ShareSheetItem { std::move(action.title), id, action.symbol });
    }
    *action_ids().borrow_mut() = std::move(ids);

    return with_tree([&](NativeTree& tree) {
        std::optional<NodeId> target = anchor ? tree.find_by_id(*anchor) : std::nullopt;
        return tree.share_sheet(target, request);
    });
}

std::vector<uint64_t> share_action_ids() { return *action_ids().borrow(); }

}
