// The verbs that change list and tree rows and the undo history through the core's own row
// operations, with the guards and sections a user's edits meet.

#include <zub/core/lists/list_access.hpp>
#include <zub/core/lists/list_guards.hpp>
#include <zub/core/lists/tree_driver.hpp>
#include <zub/core/runtime/dispatch.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/reactive/drain.hpp>

#include "step_support.hpp"
#include "steps.hpp"

namespace zub::script::steps {

namespace {

    using core::NativeTree;

    // The node's list description and its flattened table, held for the call.
    struct MountedList {
        std::shared_ptr<const core::ListSpec> spec;
        std::shared_ptr<core::ListLayout> layout;
    };

    MountedList mounted_list(NodeId node)
    {
        return core::with_tree([&](NativeTree& tree) {
            MountedList list;
            if (const core::ListState* state = tree.list_state(node)) {
                list.spec = state->spec;
                list.layout = state->display_model;
            }
            return list;
        });
    }

    void reload(NodeId node)
    {
        core::with_tree([&](NativeTree& tree) { tree.list_reload(node); });
    }

    // The row of the outline mounted at the node whose element id is `row`, else whose text is.
    std::optional<uint64_t> find_tree_row(const core::TreeSource& source, const std::string& row)
    {
        if (source.find_key)
            if (std::optional<uint64_t> key = source.find_key(row))
                return key;
        return source.find_row ? source.find_row(row) : std::nullopt;
    }

}

Reply reorder(const Step::Reorder& step)
{
    auto node = find_element(step.id);
    if (!node.is_ok())
        return node.error();
    NodeId found = node.value();
    zub::Result<uint64_t, std::string_view> moved = zub::Err { std::string_view() };
    if (std::shared_ptr<const core::ReorderHandler> handler = core::reorder_handler_for(found)) {
        moved = (*handler)(step.from, step.to);
    } else {
        MountedList list = mounted_list(found);
        moved = core::reorder_list_row(list.spec.get(), list.layout.get(), step.from, step.to);
        if (moved.is_ok())
            reload(found);
    }
    if (!moved.is_ok())
        return failure("reorder " + q(step.id) + " " + std::to_string(step.from) + "->"
                + std::to_string(step.to) + ": " + std::string(moved.error()),
            false);
    return Reply::success();
}

Reply delete_row(const Step::DeleteRow& step)
{
    auto node = find_element(step.id);
    if (!node.is_ok())
        return node.error();
    MountedList list = mounted_list(node.value());
    if (std::optional<std::string_view> refused = core::delete_list_row(list.spec.get(), step.row))
        return failure(
            "delete_row " + q(step.id) + " " + std::to_string(step.row) + ": " + std::string(*refused),
            false);
    reload(node.value());
    return Reply::success();
}

Reply swipe_row(const Step::SwipeRow& step)
{
    auto node = find_element(step.id);
    if (!node.is_ok())
        return node.error();
    core::SwipeEdge edge = core::SwipeEdge::Trailing;
    if (step.edge && *step.edge == "leading")
        edge = core::SwipeEdge::Leading;
    else if (step.edge && *step.edge != "trailing")
        return failure("swipe_row " + q(step.id) + ": edge " + q(*step.edge) + " (leading|trailing)", false);
    std::optional<std::string> expected;
    if (step.label)
        expected = step.label;
    else if (step.key)
        expected = resolve_message(*step.key, std::nullopt);
    MountedList list = mounted_list(node.value());
    auto pressed = core::swipe_list_row(list.spec.get(), step.row, edge, step.action,
        expected ? std::optional<std::string_view>(*expected) : std::nullopt);
    if (!pressed.is_ok())
        return failure(
            "swipe_row " + q(step.id) + " " + std::to_string(step.row) + ": " + pressed.error(), false);
    return Reply::success();
}

Reply expand(const Step::Expand& step)
{
    auto node = find_element(step.id);
    if (!node.is_ok())
        return node.error();
    std::shared_ptr<const core::TreeSource> source = core::with_tree_tree_info(node.value());
    if (!source)
        return failure("expand " + q(step.id) + ": no tree at this node", false);
    std::optional<uint64_t> row = find_tree_row(*source, step.row);
    if (!row)
        return failure("expand " + q(step.id) + ": no row " + q(step.row), true);
    std::optional<Reply> failed = post_to_element(step.id,
        core::NativeEvent {
            core::EventKind::TreeRowExpanded, core::payload::RowExpanded { *row, step.expanded } });
    return failed ? *failed : Reply::success();
}

Reply tree_move(const Step::TreeMove& step)
{
    auto node = find_element(step.id);
    if (!node.is_ok())
        return node.error();
    std::shared_ptr<const core::TreeSource> source = core::with_tree_tree_info(node.value());
    if (!source)
        return failure("tree_move " + q(step.id) + ": no tree at this node", false);
    std::optional<uint64_t> row = find_tree_row(*source, step.row);
    if (!row)
        return failure("tree_move " + q(step.id) + ": no row " + q(step.row), true);
    std::optional<uint64_t> parent;
    if (step.parent) {
        parent = find_tree_row(*source, *step.parent);
        if (!parent)
            return failure("tree_move " + q(step.id) + ": no parent row " + q(*step.parent), true);
    }
    if (std::optional<std::string_view> refused
        = core::tree_move(node.value(), core::tree_move_request(*row, parent, step.index)))
        return failure("tree_move " + q(step.id) + " " + q(step.row) + ": " + std::string(*refused), false);
    return Reply::success();
}

Reply undo_or_redo(bool redo)
{
    if (!core::dispatch_undo_command(redo ? 1 : 0))
        return failure("no undo stack installed", false);
    reactive::drain_effects();
    return Reply::success();
}

}
