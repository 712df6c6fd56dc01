#pragma once

#include <cstdint>

#include <zub/pieces/piece.hpp>

namespace vitrello {

// The root of a window's content: gives the window its own application state and toolbar state
// on the current scope (the window's root scope) and builds the shell under the parent.
class WindowRoot final : public zub::pieces::Piece {
public:
    // `launch_window` is set for the root of the window opened at launch; it is passed on to the
    // shell.
    explicit WindowRoot(uint8_t launch_window)
        : m_launch_window(launch_window)
    {
    }
    zub::pieces::NodeId build(zub::pieces::NodeId parent) override;

    uint8_t launch_window() const { return m_launch_window; }

private:
    uint8_t m_launch_window { 0 };
};

// The build of a window's root piece: provides a new AppState and ToolbarState on the current
// scope, then builds the shell with the flag; answers the shell's node.
zub::pieces::NodeId vitrello_root_view(uint8_t launch_window, zub::pieces::NodeId parent);

}
