#include <zub/core/automation/node_lookups.hpp>

#include <unordered_set>

#include <zub/core/tree/tree_access.hpp>
#include <zub/reactive/panic.hpp>

namespace zub::core {

namespace {
    // The secure entries of this thread's tree, by node key (its version makes a key of a removed
    // node never match a later one).
    thread_local std::unordered_set<uint64_t> t_secure_entries;

    uint64_t live_key(NodeId id)
    {
        id.version |= 1u;
        return id.key();
    }
}

void mark_secure_entry(NodeId node, bool secure)
{
    if (secure)
        t_secure_entries.insert(live_key(node));
    else
        t_secure_entries.erase(live_key(node));
}

NodeText node_text(uint64_t node_key)
{
    if (!core_state_alive())
        return NodeText { true, std::nullopt };
    TreeSlot& slot = core_state().tree_slot;
    if (slot.borrow != 0 || !slot.tree)
        return NodeText { true, std::nullopt };
    NodeId id = NodeId::from_key(node_key);
    id.version |= 1u;
    // What a secure entry holds is a secret: the recorder learns only that there is text.
    bool secret = t_secure_entries.count(live_key(id)) != 0;
    auto shown = [secret](const std::string& text) {
        return NodeText { false, secret ? std::string(REDACTED_TEXT) : text };
    };
    return with_tree_inner([&](NativeTree& tree) {
        if (std::optional<PieceState> piece = tree.piece_props(id); piece && !piece->text.empty())
            return shown(piece->text);
        if (std::optional<AccessibilityProps> a11y = tree.a11y_info(id);
            a11y && a11y->value && !a11y->value->empty())
            return shown(*a11y->value);
        return NodeText {};
    });
}

std::optional<std::string> recorded_node_text(uint64_t node_key)
{
    NodeText answer = node_text(node_key);
    if (answer.unavailable)
        return std::nullopt;
    finish_tree_call();
    return answer.text;
}

std::optional<NodeId> element_node(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        zub::panic("index out of bounds: the len is 0 but the index is 0");
    return with_tree([&](NativeTree& tree) { return tree.find_by_id(arguments[0]); });
}

}
