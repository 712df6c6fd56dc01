#include "piece_covers.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

#include <zub/core/native_event.hpp>
#include <zub/core/node_id.hpp>
#include <zub/gtk/containers.hpp>
#include <zub/gtk/event_sink.hpp>
#include <zub/gtk/widget.hpp>
#include <zub/gtk/widget_surface.hpp>
#include <zub/gtk/window_escape.hpp>
#include <zub/pieces/cover.hpp>

#include "thread_registries.hpp"

namespace zub::gtk {

using zub::core::NativeEvent;
using zub::pieces::CoverNodeProps;
using zub::pieces::CoverUpdate;

namespace {
    struct PieceCoverRegistry {
        zub::spec::WidgetRegistry<bool> covers;
    };

    // The cover widgets made for piece covers (a set).
    zub::spec::WidgetRegistry<bool>& piece_covers() { return thread_registries<PieceCoverRegistry>().covers; }

    uint64_t cover_key(GtkWidget* cover)
    {
        return container_registries().cover_nodes.get(widget_key(cover)).value_or(zub::core::WINDOW_ROOT_KEY);
    }

    // Takes the cover out of the absolute container it sits in; a cover in any other parent stays.
    void take_out_of_fixed(GtkWidget* cover)
    {
        GtkWidget* parent = gtk_widget_get_parent(cover);
        if (parent && GTK_IS_FIXED(parent))
            gtk_fixed_remove(GTK_FIXED(parent), cover);
    }

    int clamp_to_int(int64_t value)
    {
        return int(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    }

    void show(GtkWidget* cover, const CoverUpdate& update, GtkWidget* root)
    {
        // Without a root the cover keeps its surface and stays where it is.
        int width = 0, height = 0;
        if (root) {
            GtkWidget* area = gtk_widget_get_parent(root) ? gtk_widget_get_parent(root) : root;
            width = gtk_widget_get_width(area);
            height = gtk_widget_get_height(area);
        }
        bool lower_half = container_registries().sheet_covers.contains(widget_key(cover));
        CoverPlacement place = cover_placement(height, lower_half);
        if (update.background) {
            gtk_widget_remove_css_class(cover, "background");
            apply_surface(cover, *update.background, double(width), double(place.height));
        } else {
            clear_surface(cover);
            gtk_widget_add_css_class(cover, "background");
        }
        if (!root || !GTK_IS_FIXED(root))
            return;
        // The node keeps its own reference to the widget while it moves.
        g_object_ref(cover);
        take_out_of_fixed(cover);
        if (!gtk_widget_get_parent(cover))
            gtk_fixed_put(GTK_FIXED(root), cover, 0, 0);
        bool placed = gtk_widget_get_parent(cover) == root;
        if (placed) {
            gtk_fixed_move(GTK_FIXED(root), cover, 0, place.y);
            gtk_widget_set_size_request(cover, width, clamp_to_int(place.height));
            gtk_widget_set_visible(cover, TRUE);
            uint64_t key = cover_key(cover);
            push_shown_cover(cover, key, container_registries().escape_covers.contains(widget_key(cover)));
            emit_native_event(key, NativeEvent::resized(double(width), double(place.height)));
        }
        g_object_unref(cover);
    }

    void dismiss(GtkWidget* cover)
    {
        gtk_widget_set_visible(cover, FALSE);
        take_out_of_fixed(cover);
        remove_shown_cover(cover);
        emit_native_event(cover_key(cover), NativeEvent::dismissed());
    }
}

CoverPlacement cover_placement(int height, bool lower_half)
{
    if (height <= 0)
        return {};
    if (!lower_half)
        return { 0, height };
    int half = height / 2;
    return { height - half, half };
}

bool register_piece_cover(GtkWidget* cover, const zub::core::PropsValue& props)
{
    const auto* record = props.get<CoverNodeProps>();
    if (!record)
        return false;
    ContainerRegistries& registries = container_registries();
    if (record->variant != 0)
        registries.sheet_covers.insert(widget_key(cover), true);
    else if (record->kind != 0 || record->option != 0)
        registries.escape_covers.insert(widget_key(cover), true);
    piece_covers().insert(widget_key(cover), true);
    gtk_widget_set_visible(cover, FALSE);
    return true;
}

bool is_piece_cover(GtkWidget* widget) { return widget && piece_covers().contains(widget_key(widget)); }

bool apply_piece_cover_update(GtkWidget* widget, const zub::core::PropsValue& props, GtkWidget* root)
{
    const auto* update = props.get<CoverUpdate>();
    if (!update)
        return false;
    if (!GTK_IS_FIXED(widget))
        return true;
    switch (update->tag) {
    case CoverUpdate::Tag::Show:
        show(widget, *update, root);
        break;
    case CoverUpdate::Tag::Hold:
        // The core keeps the hold flag; nothing changes on screen.
        break;
    case CoverUpdate::Tag::Dismiss:
        dismiss(widget);
        break;
    }
    return true;
}

}
