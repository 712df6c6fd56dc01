#include <zub/core/lists/tree_driver.hpp>

#include <zub/core/lists/list_access.hpp>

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

#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/scope.hpp>

namespace zub::core {

namespace {
    void bind_tree_cell(
        NodeId node, const std::shared_ptr<const TreeSource>& source, uint64_t key, NativeView cell)
    {
        std::optional<CellBinding> binding
            = with_tree([&](NativeTree& tree) { return tree.create_tree_cell(node, cell); });
        if (!binding)
            return;
        uint64_t handle = cell_handle(cell.get());
        if (binding->content) {
            if (auto rebind = binding->content->rebind)
                (*rebind)(key);
        } else {
            RowContent content;
            if (source->build_row)
                content = reactive::with_scope(
                    binding->scope, [&] { return source->build_row(key, binding->node); });
            content.scope = binding->scope;
            with_tree([&](NativeTree& tree) {
                tree.tree_register_cell(node, handle, binding->node, std::move(content));
            });
        }
        reactive::drain_effects();
        with_tree_tree_relayout_cell(node, handle);
    }
}

TreeCallbacks build_tree_callbacks(NodeId node, std::shared_ptr<const TreeSource> source)
{
    TreeCallbacks callbacks;
    callbacks.child_count = [source](std::optional<uint64_t> parent) {
        return source->child_count ? source->child_count(parent) : 0;
    };
    callbacks.child_at = [source](std::optional<uint64_t> parent, uint64_t index) {
        return source->child_at ? source->child_at(parent, index) : 0;
    };
    callbacks.has_children
        = [source](uint64_t key) { return source->has_children && source->has_children(key); };
    callbacks.is_unselectable
        = [source](uint64_t key) { return source->is_unselectable && source->is_unselectable(key); };
    callbacks.is_expanded
        = [source](uint64_t key) { return source->is_expanded && source->is_expanded(key); };
    callbacks.bind_cell = [node, source](uint64_t key, const NativeView& cell) {
        run_now_or_defer([node, source, key, cell] { bind_tree_cell(node, source, key, cell); });
    };
    callbacks.unbind_cell = [node](uint64_t handle) {
        try_with_tree([&](NativeTree& tree) {
            tree.tree_unbind_cell(node, handle);
            return 0;
        });
    };
    callbacks.relayout_cell = [node](uint64_t handle) {
        try_with_tree([&](NativeTree& tree) {
            tree.tree_relayout_cell(node, handle);
            return 0;
        });
    };
    callbacks.layout_cell = [node](uint64_t handle, double width) {
        try_with_tree([&](NativeTree& tree) {
            tree.tree_layout_cell(node, handle, width);
            return 0;
        });
    };
    callbacks.set_cell_size = [node](uint64_t handle, double width, double height) {
        try_with_tree([&](NativeTree& tree) {
            tree.tree_set_cell_size(node, handle, width, height);
            return 0;
        });
    };
    callbacks.cell_height = [node](uint64_t handle) {
        return try_with_tree([&](NativeTree& tree) {
            return tree.tree_cell_height(node, handle);
        }).value_or(0.0);
    };
    callbacks.row_text
        = [source](uint64_t key) { return source->row_text ? source->row_text(key) : std::string(); };
    if (source->context_menu)
        callbacks.context_menu = [source](uint64_t key) { return source->context_menu(key); };
    if (source->move_denied && source->commit_move) {
        callbacks.move_denied
            = [source](const TreeMoveRequest& request) { return source->move_denied(request); };
        callbacks.commit_move = [source](const TreeMoveRequest& request) { source->commit_move(request); };
    }
    return callbacks;
}

std::optional<std::string_view> tree_move(NodeId node, const TreeMoveRequest& request)
{
    std::shared_ptr<const TreeSource> source = with_tree_tree_info(node);
    return tree_move_in(source.get(), request);
}

}
