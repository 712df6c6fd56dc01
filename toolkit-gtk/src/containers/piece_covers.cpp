#include "piece_covers.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/gtk/containers/containers.hpp>
#include <zub/gtk/drawing/widget_surface.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/gtk/windows/window_escape.hpp>
#include <zub/process/ffi_guard.hpp>
#include <zub/spec/node_updates.hpp>

#include "toolkit/thread_registries.hpp"

namespace zub::gtk {

using zub::core::NativeEvent;
using zub::spec::CoverNodeProps;
using zub::spec::CoverUpdate;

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

    // The area a cover in the root container spreads over: the root's parent, else the root.
    std::pair<int, int> area_size(GtkWidget* root)
    {
        GtkWidget* area = gtk_widget_get_parent(root) ? gtk_widget_get_parent(root) : root;
        return { gtk_widget_get_width(area), gtk_widget_get_height(area) };
    }

    void place_in_root(GtkWidget* cover, GtkWidget* root, int width, int height)
    {
        CoverPlacement place
            = cover_placement(height, container_registries().sheet_covers.contains(widget_key(cover)));
        gtk_fixed_move(GTK_FIXED(root), cover, 0, place.y);
        gtk_widget_set_size_request(cover, std::max(width, 0), place.height);
        emit_native_event(
            cover_key(cover), NativeEvent::resized(double(std::max(width, 0)), double(place.height)));
    }

    constexpr const char* PENDING_PLACEMENT = "zub-cover-pending-placement";

    // A cover shown before its window had a size is laid out after the first frame that gave it one.
    gboolean place_when_allocated(GtkWidget* cover, GdkFrameClock*, gpointer)
    {
        gboolean again = G_SOURCE_REMOVE;
        zub::process::ffi_guard([&] {
            GtkWidget* root = gtk_widget_get_parent(cover);
            if (!root || !GTK_IS_FIXED(root) || !gtk_widget_get_visible(cover))
                return; // dismissed or moved meanwhile
            auto [width, height] = area_size(root);
            if (width <= 0 || height <= 0) {
                again = G_SOURCE_CONTINUE;
                return;
            }
            place_in_root(cover, root, width, height);
        });
        if (!again)
            g_object_set_data(G_OBJECT(cover), PENDING_PLACEMENT, nullptr);
        return again;
    }

    void cancel_pending_placement(GtkWidget* cover)
    {
        if (guint id = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(cover), PENDING_PLACEMENT))) {
            gtk_widget_remove_tick_callback(cover, id);
            g_object_set_data(G_OBJECT(cover), PENDING_PLACEMENT, nullptr);
        }
    }

    void show(GtkWidget* cover, const CoverUpdate& update, GtkWidget* root)
    {
        // Without a root the cover keeps its surface and stays where it is.
        auto [width, height] = root ? area_size(root) : std::pair<int, int> {};
        bool lower_half = container_registries().sheet_covers.contains(widget_key(cover));
        if (update.background) {
            gtk_widget_remove_css_class(cover, "background");
            apply_surface(
                cover, *update.background, double(width), double(cover_placement(height, lower_half).height));
        } else {
            clear_surface(cover);
            gtk_widget_add_css_class(cover, "background");
        }
        if (!root || !GTK_IS_FIXED(root))
            return;
        cancel_pending_placement(cover);
        // The node keeps its own reference to the widget while it moves.
        g_object_ref(cover);
        take_out_of_fixed(cover);
        if (!gtk_widget_get_parent(cover))
            gtk_fixed_put(GTK_FIXED(root), cover, 0, 0);
        if (gtk_widget_get_parent(cover) == root) {
            gtk_widget_set_visible(cover, TRUE);
            push_shown_cover(
                cover, cover_key(cover), container_registries().escape_covers.contains(widget_key(cover)));
            place_in_root(cover, root, width, height);
            if (width <= 0 || height <= 0) {
                guint id = gtk_widget_add_tick_callback(cover, place_when_allocated, nullptr, nullptr);
                g_object_set_data(G_OBJECT(cover), PENDING_PLACEMENT, GUINT_TO_POINTER(id));
            }
        }
        g_object_unref(cover);
    }

    void dismiss(GtkWidget* cover)
    {
        cancel_pending_placement(cover);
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
    if (record->sheet)
        registries.sheet_covers.insert(widget_key(cover), true);
    else if (record->first || record->third)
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
