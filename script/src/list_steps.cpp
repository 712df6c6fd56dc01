// The verbs that change list rows and the undo history through the core's own row operations,
// with the guards and sections a user's edits meet.

#include <zub/core/lists/list_guards.hpp>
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

Reply undo_or_redo(bool redo)
{
    if (!core::dispatch_undo_command(redo ? 1 : 0))
        return failure("no undo stack installed", false);
    reactive::drain_effects();
    return Reply::success();
}

}
