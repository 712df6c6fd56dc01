#pragma once

#include <gtk/gtk.h>

#include <zub/core/tree/props.hpp>

// Covers built by the piece library: a hidden GtkFixed that its show update moves over the whole
// window (into the tree's root container) and its dismiss update takes away again. The cover's
// three props bytes are its flags: the second lays it out in the lower half of the window, the
// first or the third lets Escape dismiss it while it is the topmost cover.
namespace zub::gtk {

// Where a cover goes in a window area `height` high: its top and its height.
struct CoverPlacement {
    int y { 0 };
    int height { 0 };
    bool operator==(const CoverPlacement&) const = default;
};
CoverPlacement cover_placement(int height, bool lower_half);

// Registers a new cover widget for a piece cover's props and hides it; false (nothing done) for
// other props.
bool register_piece_cover(GtkWidget* cover, const zub::core::PropsValue& props);
// Whether the widget was made for a piece cover (its show update places it, not its attachment).
bool is_piece_cover(GtkWidget* widget);
// Applies a piece cover's show, hold or dismiss update; false for other updates. `root` is the
// tree's root container (null when the tree has none).
bool apply_piece_cover_update(GtkWidget* widget, const zub::core::PropsValue& props, GtkWidget* root);

}
