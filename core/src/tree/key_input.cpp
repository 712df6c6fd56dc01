#include <zub/core/tree/native_tree.hpp>

// Which nodes take the keys of their focused widget, and which of them also take typed text. The
// toolkit keeps a copy of each node's marks, sent whenever they change.
namespace zub::core {

void NativeTree::send_key_marks(NodeId node)
{
    bool keys = m_key_inputs.contains(node);
    m_toolkit->set_node_key_marks(node.key(), keys, keys && m_text_inputs.contains(node));
}

void NativeTree::forget_key_marks(NodeId node)
{
    bool marked = m_key_inputs.erase(node) + m_text_inputs.erase(node) > 0;
    if (marked)
        m_toolkit->set_node_key_marks(node.key(), false, false);
}

void NativeTree::register_key_input(NodeId node)
{
    if (!live(node) || !m_key_inputs.insert(node).second)
        return;
    send_key_marks(node);
}

void NativeTree::register_text_input(NodeId node)
{
    if (!live(node) || !m_text_inputs.insert(node).second)
        return;
    send_key_marks(node);
}

bool NativeTree::has_key_handler(NodeId node) { return m_key_inputs.contains(node); }

bool NativeTree::takes_text_input(NodeId node)
{
    return m_key_inputs.contains(node) && m_text_inputs.contains(node);
}

}
