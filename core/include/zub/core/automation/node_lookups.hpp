#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zub/core/tree/node_id.hpp>

// Lookups of the automation recorder and autodrive: the current text of a node and the node of
// an element id.
namespace zub::core {

struct NodeText {
    // A tree operation was running, or no tree is installed.
    bool unavailable { false };
    std::optional<std::string> text;
};

// What stands for the text of a secure entry.
inline constexpr std::string_view REDACTED_TEXT = "<redacted>";

class NativeTree;

// Marks the node of the tree as a secure entry (or no longer one): what it holds is a secret.
void mark_secure_entry(const NativeTree& tree, NodeId node, bool secure);
// Forgets the tree's secure entries, when the tree goes away.
void forget_secure_entries(const NativeTree& tree);

// The node's piece text when it is not empty, else its accessibility value text when that is not
// empty; REDACTED_TEXT for either on a secure entry. Never fails and never runs the accessor tail.
NodeText node_text(uint64_t node_key);
// The recorder's form: unavailable counts as none, and an answer runs the accessor tail.
std::optional<std::string> recorded_node_text(uint64_t node_key);

// What the recorder learns of the node an event came from: its element id, its label (the piece
// text when not empty, else the accessibility label when not empty; REDACTED_TEXT for the piece
// text of a secure entry) and whether it is a secure entry, whose texts are never recorded.
struct RecordedNode {
    std::optional<std::string> element_id;
    std::optional<std::string> label;
    bool secure { false };
};
// None while a tree operation runs or without a tree. Never runs the accessor tail: the recorder
// asks from inside event posting.
std::optional<RecordedNode> recorded_node(uint64_t node_key);

// The node whose element id is the first argument (a command naming an element). Panics without
// arguments or without an installed tree.
std::optional<NodeId> element_node(const std::vector<std::string>& arguments);

}
