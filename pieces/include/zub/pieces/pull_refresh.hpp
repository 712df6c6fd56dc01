#pragma once

#include <functional>
#include <memory>

#include <zub/core/tree/node_id.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/reactive/signal.hpp>

// Pull to refresh: the native pull on a container starts the application's refresh once, and the
// container's refreshing state lives in a signal that the application clears when it is done.
namespace zub::pieces {

using zub::core::NodeId;

using RefreshAction = std::shared_ptr<const std::function<void()>>;

// Registers the pull handler on the container's node under the current scope: a pull (a named
// event, or a flag change to on) while idle sets `refreshing` and runs the action; a pull while
// refreshing is ignored; a flag change to off ends the refresh.
void install_pull_refresh(NodeId node, zub::reactive::Signal<bool> refreshing, RefreshAction action);

// A tweak: a pull past the top of the wrapped piece's scroll container starts a refresh of the
// pull-to-refresh node `container` (a piece whose node is not a scroll container is left as it
// is), and the piece's node is marked as natively tweaked.
Wrapper refresh_on_overshoot(NodeId container);

// A pull-to-refresh area around scrollable content. Where the backend has its own pull-to-refresh
// control the content goes into a "zub.piece.pullrefresh" node that shows `refreshing`; elsewhere
// into a "zub.container" that the content sizes, where a pull past the top of the content's
// scroll container starts the refresh and an indicator is drawn over the top of the content while
// `refreshing` holds. The application writes false to `refreshing` once its work is done.
class PullRefresh final : public Piece {
public:
    PullRefresh(
        BoxedPiece content, zub::reactive::Signal<bool> refreshing, RefreshAction on_refresh = nullptr);
    // The pull-to-refresh node, or the emulating container.
    NodeId build(NodeId parent) override;

    // The emulated form's indicator: an indeterminate progress bar on a translucent grey box with
    // rounded corners, 10 from the box's edges and 10 from the content's top.
    static BoxedPiece indicator();

private:
    BoxedPiece m_content;
    zub::reactive::Signal<bool> m_refreshing;
    RefreshAction m_on_refresh;
};

}
