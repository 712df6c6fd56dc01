#include <zub/core/tree_driver.hpp>

namespace zub::core {

std::optional<std::string_view> tree_move_in(const TreeSource* source, const TreeMoveRequest& request)
{
    if (!source)
        return "no tree at this node";
    if (!source->move_denied || !source->commit_move)
        return "tree is not movable";
    if (source->move_denied(request))
        return "move denied by the guard";
    source->commit_move(request);
    return std::nullopt;
}

}
