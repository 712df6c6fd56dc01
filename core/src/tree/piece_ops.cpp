#include <zub/core/tree/piece_ops.hpp>

#include <map>

#include <zub/core/layout/layout.hpp>
#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/reactive/panic.hpp>

namespace zub::core {

namespace {

    BorrowCell<std::map<std::pair<std::string, std::string>, PieceOp, std::less<>>>& piece_ops()
    {
        (void)core_state();
        thread_local BorrowCell<std::map<std::pair<std::string, std::string>, PieceOp, std::less<>>> ops;
        return ops;
    }

}

std::optional<PieceOp> insert_piece_op(std::string kind, std::string name, PieceOp op)
{
    auto ops = piece_ops().borrow_mut();
    auto [it, inserted] = ops->try_emplace({ std::move(kind), std::move(name) }, op);
    if (inserted)
        return std::nullopt;
    return std::exchange(it->second, std::move(op));
}

std::optional<PieceOp> lookup_piece_op(std::string_view kind, std::string_view name)
{
    auto ops = piece_ops().borrow();
    auto found = ops->find(std::make_pair(std::string(kind), std::string(name)));
    if (found == ops->end())
        return std::nullopt;
    return found->second;
}

void register_piece_op(std::string kind, std::string name, PieceOp op)
{
    // The replaced operation is released after the registry is.
    PieceOp replaced;
    auto ops = piece_ops().borrow_mut();
    PieceOp& slot = (*ops)[{ std::move(kind), std::move(name) }];
    replaced = std::exchange(slot, std::move(op));
}

bool invoke_piece_op(NodeId node, std::string_view name, const std::string& argument, PieceReply reply)
{
    std::optional<std::string> kind = with_tree([&](NativeTree& tree) -> std::optional<std::string> {
        auto k = tree.kind(node);
        return k ? std::optional<std::string>(std::string(*k)) : std::nullopt;
    });
    if (!kind)
        return false;
    std::optional<PieceOp> op = lookup_piece_op(*kind, name);
    if (!op)
        return false;
    (**op)(node, argument, std::move(reply));
    return true;
}

std::vector<Size> measure_children(LayoutHost& host, const std::vector<NodeId>& children)
{
    std::vector<Size> sizes;
    sizes.reserve(children.size());
    for (NodeId child : children)
        sizes.push_back(host.measure_child(child, SizeProposal {}));
    return sizes;
}

std::vector<Size> measure_children_at_width(
    LayoutHost& host, const std::vector<NodeId>& children, double width)
{
    std::vector<Size> sizes;
    sizes.reserve(children.size());
    for (NodeId child : children)
        sizes.push_back({ width, host.measure_child(child, SizeProposal { width, std::nullopt }).height });
    return sizes;
}

std::vector<Size> measure_children_at(LayoutHost& host, const std::vector<NodeId>& children, size_t first,
    size_t last, const std::vector<Size>& sizes)
{
    std::vector<Size> out;
    for (size_t i = first; i < last && i < children.size(); ++i) {
        const Size& at = sizes.at(i);
        out.push_back(host.measure_child(children[i], SizeProposal { at.width, at.height }));
    }
    return out;
}

std::vector<double> child_weights(LayoutHost& host, const std::vector<NodeId>& children)
{
    std::vector<double> weights;
    weights.reserve(children.size());
    for (NodeId child : children) {
        LayoutTraits traits = host.child_traits(child);
        weights.push_back(traits.expand_width && !traits.is_spacer ? effective_weight(traits.weight) : 0.0);
    }
    return weights;
}

std::vector<size_t> flagged_indices(const std::vector<uint8_t>& flags, size_t start, size_t end)
{
    std::vector<size_t> out;
    for (size_t i = start; i < end; ++i) {
        if (i >= flags.size())
            zub::panic("flagged_indices: index {} out of range for {} flags", i, flags.size());
        if (flags[i] == 1)
            out.push_back(i);
    }
    return out;
}

}
