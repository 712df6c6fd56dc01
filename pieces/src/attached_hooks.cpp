#include <memory>
#include <optional>
#include <utility>

#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/binding.hpp>
#include <zub/pieces/context.hpp>
#include <zub/pieces/control_callbacks.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/reactive/scope.hpp>

// Hooks that attach window chrome to the piece's own node once it is built: a tooltip that
// follows a text, and a popover shown while a flag holds.
namespace zub::pieces {

using zub::core::NativeTree;

namespace {

    // What the popover hook shows now: the popover's root node and the scope its content was
    // built in.
    struct ShownPopover {
        NodeId root;
        zub::reactive::ScopeKey scope;
    };

    void close_popover(NodeId anchor, std::optional<ShownPopover>& shown)
    {
        if (!shown)
            return;
        ShownPopover gone = *std::exchange(shown, std::nullopt);
        zub::core::try_with_tree([&](NativeTree& tree) {
            if (tree.contains_node(anchor))
                tree.dismiss_popover(anchor, gone.root);
            return true;
        });
        zub::reactive::Scope::dispose(gone.scope);
    }

    void attach_popover(NodeId anchor, zub::reactive::Signal<bool> open, std::function<BoxedPiece()> content)
    {
        auto shown = std::make_shared<std::optional<ShownPopover>>();
        install_popover_closed(anchor, open);
        zub::reactive::ScopeKey owner = zub::reactive::current_scope();
        if (zub::reactive::Scope::is_alive(owner))
            zub::reactive::Scope::on_cleanup(owner, [anchor, shown] { close_popover(anchor, *shown); });
        bind<bool>([open] { return open.get(); },
            [anchor, owner, shown, content = std::move(content)](bool wanted) {
                if (!wanted) {
                    close_popover(anchor, *shown);
                    return;
                }
                if (*shown)
                    return;
                zub::reactive::ScopeKey scope
                    = zub::reactive::with_scope(owner, [] { return zub::reactive::Scope::new_child(); });
                NodeId root = zub::core::with_tree_create_container({});
                zub::reactive::with_scope(scope, [&] { build_piece(content(), root); });
                bool presented = zub::core::with_tree(
                    [&](NativeTree& tree) { return tree.present_popover(anchor, root); });
                if (!presented) {
                    zub::reactive::Scope::dispose(scope);
                    zub::core::with_tree_call(&NativeTree::remove_node, root);
                    return;
                }
                *shown = ShownPopover { root, scope };
            });
    }

}

Decorated&& Decorated::tooltip(TextSource text) &&
{
    return std::move(*this).hook([text = std::move(text)](NodeId node) { context::tooltip(node, text); });
}

Decorated&& Decorated::popover(zub::reactive::Signal<bool> open, std::function<BoxedPiece()> content) &&
{
    return std::move(*this).hook([open, content = std::move(content)](NodeId node) mutable {
        attach_popover(node, open, std::move(content));
    });
}

}
