#include <zub/core/automation/node_lookups.hpp>

#include <unordered_set>

#include <zub/core/tree/tree_access.hpp>
#include <zub/reactive/panic.hpp>

namespace zub::core {

namespace {
    // The secure entries of this thread's trees, by tree and node key (a key's version makes a
    // removed node never match a later one of its tree; a tree's entries go with the tree, so a
    // later tree's nodes never match them either).
    struct SecureEntry {
        const NativeTree* tree;
        uint64_t key;
        bool operator==(const SecureEntry&) const = default;
    };
    struct SecureEntryHash {
        size_t operator()(const SecureEntry& e) const
        {
            return std::hash<const void*> {}(e.tree) ^ std::hash<uint64_t> {}(e.key);
        }
    };
    // A tree held until the thread's end may go after the set: it then finds the set gone.
    thread_local bool t_secure_entries_gone = false;
    struct SecureEntries {
        std::unordered_set<SecureEntry, SecureEntryHash> set;
        ~SecureEntries() { t_secure_entries_gone = true; }
    };
    thread_local SecureEntries t_secure_entries;

    uint64_t live_key(NodeId id)
    {
        id.version |= 1u;
        return id.key();
    }
}

void mark_secure_entry(const NativeTree& tree, NodeId node, bool secure)
{
    if (t_secure_entries_gone)
        return;
    if (secure)
        t_secure_entries.set.insert(SecureEntry { &tree, live_key(node) });
    else
        t_secure_entries.set.erase(SecureEntry { &tree, live_key(node) });
}

void forget_secure_entries(const NativeTree& tree)
{
    if (!t_secure_entries_gone)
        std::erase_if(t_secure_entries.set, [&](const SecureEntry& e) { return e.tree == &tree; });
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
    return with_tree_inner([&](NativeTree& tree) {
        bool secret
            = !t_secure_entries_gone && t_secure_entries.set.count(SecureEntry { &tree, live_key(id) }) != 0;
        auto shown = [secret](const std::string& text) {
            return NodeText { false, secret ? std::string(REDACTED_TEXT) : text };
        };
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

std::optional<RecordedNode> recorded_node(uint64_t node_key)
{
    if (!core_state_alive())
        return std::nullopt;
    TreeSlot& slot = core_state().tree_slot;
    if (slot.borrow != 0 || !slot.tree)
        return std::nullopt;
    NodeId id = NodeId::from_key(node_key);
    id.version |= 1u;
    return with_tree_inner([&](NativeTree& tree) {
        RecordedNode answer;
        answer.secure
            = !t_secure_entries_gone && t_secure_entries.set.count(SecureEntry { &tree, live_key(id) }) != 0;
        answer.element_id = tree.element_id(id);
        if (std::optional<PieceState> piece = tree.piece_props(id); piece && !piece->text.empty())
            answer.label = answer.secure ? std::string(REDACTED_TEXT) : piece->text;
        else if (std::optional<AccessibilityProps> a11y = tree.a11y_info(id);
                 a11y && a11y->label && !a11y->label->empty())
            answer.label = *a11y->label;
        return answer;
    });
}

std::optional<NodeId> element_node(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        zub::panic("index out of bounds: the len is 0 but the index is 0");
    return with_tree([&](NativeTree& tree) { return tree.find_by_id(arguments[0]); });
}

}
