#pragma once

#include <cstdint>

#include <zub/pieces/piece.hpp>

namespace vitrello {

// The root of a window's content: provides the window's toolbar state on the current scope (the
// window's content scope) and builds the shell view under the parent.
class WindowRoot final : public zub::pieces::Piece {
public:
    // `window_flag` is set for the window whose content also saves the item list; it is passed on.
    explicit WindowRoot(uint8_t window_flag)
        : m_window_flag(window_flag)
    {
    }
    zub::pieces::NodeId build(zub::pieces::NodeId parent) override;

    uint8_t window_flag() const { return m_window_flag; }

private:
    uint8_t m_window_flag { 0 };
};

// The shell view of a window. The sidebar and the pages are not built yet: until they are, the
// shell is a column holding the application's title, which follows the current locale.
zub::pieces::BoxedPiece shell_view(uint8_t window_flag);

}
