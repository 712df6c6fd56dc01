#include <memory>
#include <optional>
#include <utility>

#include <zub/core/motion/frame_clock.hpp>
#include <zub/core/motion/motion.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/binding.hpp>
#include <zub/pieces/context.hpp>
#include <zub/pieces/control_callbacks.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/reactive/host.hpp>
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

    // Takes the popover down: its content's scope first, so that the content's effects stop
    // before the native popover and its nodes go.
    void close_popover(NodeId anchor, std::optional<ShownPopover>& shown)
    {
        if (!shown)
            return;
        ShownPopover gone = *std::exchange(shown, std::nullopt);
        zub::reactive::Scope::dispose(gone.scope);
        zub::core::try_with_tree([&](NativeTree& tree) {
            tree.dismiss_popover(anchor, gone.root);
            return true;
        });
    }

}

// One effect owns the popover's whole life: while the flag holds (and, for a flag already set at
// build, once the window drew its next frame with the anchor on screen) the content is built in a
// fresh child scope and presented; a false flag or a native close takes it down and disposes that
// scope. A native close, and a presentation the backend refuses, set the flag back to false.
std::optional<zub::reactive::Signal<bool>> attach_popover(
    NodeId anchor, zub::reactive::Signal<bool> open, std::function<BoxedPiece()> content)
{
    zub::reactive::ScopeKey owner = zub::reactive::current_scope();
    auto shown = std::make_shared<std::optional<ShownPopover>>();
    if (zub::reactive::Scope::is_alive(owner))
        zub::reactive::Scope::on_cleanup(owner, [anchor, shown] { close_popover(anchor, *shown); });
    // A popover open while its anchor is being built waits for the window's next frame, when
    // the anchor is on screen: the ready flag turns true then, once, unless the scope is gone.
    std::optional<zub::reactive::Signal<bool>> ready;
    if (open.get_untracked()) {
        ready = zub::reactive::Signal<bool>::create(false);
        NodeId window = zub::core::current_window_root();
        zub::core::FrameCallbackId frame
            = zub::core::add_frame_callback(window, [ready = *ready](const zub::core::FrameInfo&) {
                  if (ready.try_get_untracked() == std::optional<bool>(false))
                      ready.set(true);
                  return true;
              });
        zub::core::bind_frame_callback(frame);
    }
    bind<bool>(
        [open, ready] {
            bool visible = open.get();
            if (visible && ready)
                visible = ready->get();
            return visible;
        },
        [anchor, owner, open, shown, content = std::move(content)](bool visible) {
            close_popover(anchor, *shown);
            if (!visible || !zub::core::with_tree_call(&NativeTree::contains_node, anchor))
                return;
            zub::reactive::ScopeKey scope = zub::reactive::Scope::new_child_of(owner);
            zub::reactive::with_scope(scope, [&] {
                NodeId root = zub::core::with_tree_create_container({});
                build_piece(content(), root);
                install_popover_closed(root, open);
                *shown = ShownPopover { root, scope };
                bool presented = zub::core::with_tree(
                    [&](NativeTree& tree) { return tree.present_popover(anchor, root); });
                if (!presented)
                    zub::core::post_event(root.key(),
                        zub::core::NativeEvent {
                            zub::core::EventKind::PopoverClosed, zub::core::payload::None {} });
            });
        });
    return ready;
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
