#pragma once

#include <string>
#include <utility>

#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/binding.hpp>
#include <zub/pieces/value_source.hpp>

// Texts that follow their source once the node showing them exists: a page title, a label's or a
// button's text, a field's placeholder.
namespace zub::pieces {

// Keeps the node's text in step with `source`. A fixed text binds nothing: the node keeps the text
// the caller gave it. A computed text gets a binding owned by the current scope that reads the
// source (tracked) and sends `update(text)` to the node only when the text differs from the one
// the node has, starting from `shown`, the text the caller gave the node. `relayout` asks for the
// node to be measured again after a change, for texts whose length changes the node's size.
template <class Update>
void bind_text(TextSource source, zub::core::NodeId node, std::string shown, bool relayout, Update update)
{
    if (!source.is_dynamic())
        return;
    bind_seeded<std::string>(
        std::move(shown), [source = std::move(source)] { return source.evaluate(); },
        [node, relayout, update = std::move(update)](const std::string& text) {
            zub::core::with_tree_update_node_relayout(node, update(text), relayout);
        });
}

}
