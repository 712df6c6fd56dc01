// The tree operations on whole windows, captures and the desktop shell: window size and title,
// subtree visibility, the top-edge overshoot of scroll containers, paint checkpoints and PNG
// captures, typed text, and the backend's answers to the questions the core asks about it.

#include <zub/gtk/toolkit/gtk_toolkit.hpp>

#include <cmath>
#include <cstdlib>
#include <string>

#include <adwaita.h>

#include <zub/gtk/containers/scroll_phases.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/shell/launcher_entry.hpp>
#include <zub/gtk/shell/status_items.hpp>
#include <zub/gtk/toolkit/deferred_job.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/gtk/windows/dialog_windows.hpp>
#include <zub/gtk/windows/native_dialogs.hpp>
#include <zub/gtk/windows/secondary_window.hpp>
#include <zub/process/ffi_guard.hpp>
#include <zub/spec/app_defaults.hpp>

#include "controls/leaf_controls.hpp"
#include "controls/text_area.hpp"
#include "drawing/image_handles.hpp"
#include "windows/window_shell.hpp"

namespace zub::gtk {

using zub::core::CaptureStatus;
using zub::core::NativeView;
using Png = zub::Result<std::vector<uint8_t>, std::string>;

namespace {

    // The toolkit window of a window's content widget: a secondary window's, or the main window
    // around the tree's root container. Any other widget is no window.
    GtkWindow* content_window(GtkWidget* content, GtkWidget* main_content)
    {
        if (GtkWidget* window = secondary_window_of(content))
            return GTK_WINDOW(window);
        return content && content == main_content ? window_of_widget(content) : nullptr;
    }

    // Renders the widget as it is drawn now, encoded as PNG.
    Png render_widget_png(GtkWidget* widget)
    {
        int width = gtk_widget_get_width(widget);
        int height = gtk_widget_get_height(widget);
        if (width <= 0 || height <= 0)
            return zub::Err { std::string("zero-size window") };
        // A widget is drawn as its parent draws it, then moved back to the origin; a window (which
        // has no parent) draws itself there.
        GtkSnapshot* snapshot = gtk_snapshot_new();
        if (GtkWidget* parent = gtk_widget_get_parent(widget)) {
            // A relayout queued since the last frame would leave the widget without an allocation
            // to draw at: it is confirmed at its current size and place first.
            graphene_matrix_t place;
            if (gtk_widget_compute_transform(widget, parent, &place))
                gtk_widget_allocate(widget, width, height, gtk_widget_get_allocated_baseline(widget),
                    gsk_transform_matrix(nullptr, &place));
            graphene_rect_t bounds;
            if (gtk_widget_compute_bounds(widget, parent, &bounds)) {
                graphene_point_t back = GRAPHENE_POINT_INIT(-bounds.origin.x, -bounds.origin.y);
                gtk_snapshot_translate(snapshot, &back);
            }
            gtk_widget_snapshot_child(parent, widget, snapshot);
        } else {
            GTK_WIDGET_GET_CLASS(widget)->snapshot(widget, snapshot);
        }
        GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
        if (!node)
            return zub::Err { std::string("empty render node") };
        double scale = 1.0;
        // ZUB_CAPTURE_SCALE: a finite number from 0.5 to 4, else none.
        if (std::optional<double> asked = zub::spec::capture_scale()) {
            scale = *asked;
            // Scaled captures stand on the theme's opaque window background.
            bool dark = adw_style_manager_get_dark(adw_style_manager_get_default());
            GdkRGBA background = dark ? GdkRGBA { 34 / 255.f, 34 / 255.f, 38 / 255.f, 1.f }
                                      : GdkRGBA { 250 / 255.f, 250 / 255.f, 251 / 255.f, 1.f };
            GtkSnapshot* scaled = gtk_snapshot_new();
            gtk_snapshot_scale(scaled, float(scale), float(scale));
            graphene_rect_t area = GRAPHENE_RECT_INIT(0, 0, float(width), float(height));
            gtk_snapshot_append_color(scaled, &background, &area);
            gtk_snapshot_append_node(scaled, node);
            gsk_render_node_unref(node);
            node = gtk_snapshot_free_to_node(scaled);
            if (!node)
                return zub::Err { std::string("empty render node") };
        }
        GtkNative* native = gtk_widget_get_native(widget);
        if (!native) {
            gsk_render_node_unref(node);
            return zub::Err { std::string("no native") };
        }
        GskRenderer* renderer = gtk_native_get_renderer(native);
        if (!renderer) {
            gsk_render_node_unref(node);
            return zub::Err { std::string("no renderer") };
        }
        graphene_rect_t viewport
            = GRAPHENE_RECT_INIT(0, 0, float(std::ceil(width * scale)), float(std::ceil(height * scale)));
        GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &viewport);
        gsk_render_node_unref(node);
        GBytes* bytes = gdk_texture_save_to_png_bytes(texture);
        g_object_unref(texture);
        gsize size = 0;
        const auto* data = static_cast<const uint8_t*>(g_bytes_get_data(bytes, &size));
        std::vector<uint8_t> png(data, data + size);
        g_bytes_unref(bytes);
        return png;
    }

    // The paint checkpoint of one captured widget.
    struct CheckpointState {
        uint32_t revision { 0 };
        bool armed { false };
        bool painted { false };
    };
    constexpr const char* CHECKPOINT_KEY = "zub-render-checkpoint";

    // One armed wait for a paint: disconnected by its first after-paint.
    struct CheckpointWait {
        GWeakRef widget;
        GdkFrameClock* clock { nullptr };
        gulong handler { 0 };
        uint32_t revision { 0 };
    };

    void after_paint(GdkFrameClock* clock, gpointer data)
    {
        auto* wait = static_cast<CheckpointWait*>(data);
        zub::process::ffi_guard([&] {
            if (auto* widget = static_cast<GtkWidget*>(g_weak_ref_get(&wait->widget))) {
                auto* state
                    = static_cast<CheckpointState*>(g_object_get_data(G_OBJECT(widget), CHECKPOINT_KEY));
                if (state && state->armed && state->revision == wait->revision)
                    state->painted = true;
                g_object_unref(widget);
            }
        });
        // Freed by the closure's notify.
        g_signal_handler_disconnect(clock, wait->handler);
    }

    void free_wait(gpointer data, GClosure*)
    {
        auto* wait = static_cast<CheckpointWait*>(data);
        g_weak_ref_clear(&wait->widget);
        delete wait;
    }

    void edge_overshot(GtkScrolledWindow* window, GtkPositionType position, gpointer data)
    {
        if (position != GTK_POS_TOP)
            return;
        // GTK repeats the signal while the user keeps pulling: one pull starts one refresh.
        std::shared_ptr<ScrollPhaseTracker> tracker = scroll_phase_tracker(GTK_WIDGET(window));
        if (tracker && !tracker->claim_pull())
            return;
        uint64_t key = *static_cast<uint64_t*>(data);
        defer_job([key] { emit_native_event(key, zub::core::NativeEvent::named("pullrefresh:begin", "")); });
    }
}

Png GtkToolkit::native_snapshot_png(const NativeView& window)
{
    GtkWidget* content = widget_of(window);
    if (!content)
        return zub::Err { std::string("window is gone") };
    if (GtkWidget* dialog = dialog_of_window(content)) {
        if (!gtk_widget_get_mapped(dialog))
            return zub::Err { std::string("dialog not presented") };
        return render_widget_png(dialog);
    }
    return render_widget_png(content);
}

Png GtkToolkit::native_capture_window(const NativeView& content)
{
    GtkWidget* widget = widget_of(content);
    if (!widget)
        return zub::Err { std::string("no window") };
    GtkWindow* window = window_of_widget(widget);
    if (!window)
        return zub::Err { std::string("no window root") };
    return render_widget_png(GTK_WIDGET(window));
}

CaptureStatus GtkToolkit::arm_render_checkpoint(const NativeView& view, uint32_t revision)
{
    GtkWidget* widget = widget_of(view);
    if (!widget)
        return CaptureStatus::failed("window is gone");
    // A dialog-hosted window is captured through its dialog, once that shows.
    if (GtkWidget* dialog = dialog_of_window(widget)) {
        if (!gtk_widget_get_mapped(dialog))
            return CaptureStatus::pending();
        widget = dialog;
    }
    GdkFrameClock* clock = gtk_widget_get_frame_clock(widget);
    if (!clock)
        return CaptureStatus::pending();
    auto* state = static_cast<CheckpointState*>(g_object_get_data(G_OBJECT(widget), CHECKPOINT_KEY));
    if (!state) {
        state = new CheckpointState;
        g_object_set_data_full(G_OBJECT(widget), CHECKPOINT_KEY, state,
            [](gpointer data) { delete static_cast<CheckpointState*>(data); });
    }
    if (!(state->armed && state->revision == revision)) {
        *state = CheckpointState { revision, true, false };
        auto* wait = new CheckpointWait;
        g_weak_ref_init(&wait->widget, widget);
        wait->clock = clock;
        wait->revision = revision;
        wait->handler = g_signal_connect_data(
            clock, "after-paint", G_CALLBACK(after_paint), wait, free_wait, GConnectFlags(0));
        gtk_widget_queue_draw(widget);
        gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
    }
    return state->painted ? CaptureStatus::painted() : CaptureStatus::pending();
}

// A capture here is the window content itself: nothing is added around it.
std::optional<zub::core::CaptureInsets> GtkToolkit::native_capture_insets() { return std::nullopt; }

std::optional<zub::core::ImageInfo> GtkToolkit::native_image_info(uint64_t handle)
{
    return image_handle_info(handle);
}

void GtkToolkit::set_native_window_size(const NativeView& view, double width, double height)
{
    GtkWidget* content = widget_of(view);
    if (set_dialog_window_size(content, width, height))
        return;
    if (GtkWindow* window = content_window(content, m_root.get())) {
        // Rounded to whole pixels before the frame and header are added.
        auto whole = [](double v) { return std::isnan(v) ? 0.0 : std::round(v); };
        apply_window_attribute(window,
            WindowAttribute { WindowAttribute::ContentSize { std::make_pair(whole(width), whole(height)) } });
    }
}

void GtkToolkit::set_native_window_title(const NativeView& view, std::string_view title)
{
    GtkWidget* content = widget_of(view);
    if (set_dialog_window_title(content, title))
        return;
    if (GtkWindow* window = content_window(content, m_root.get()))
        gtk_window_set_title(window, std::string(title).c_str());
}

void GtkToolkit::set_widget_visible(const NativeView& view, bool visible)
{
    if (GtkWidget* widget = widget_of(view))
        gtk_widget_set_visible(widget, visible);
}

void GtkToolkit::watch_edge_overshoot(const NativeView& view, uint64_t node_key)
{
    GtkWidget* widget = widget_of(view);
    if (!widget || !GTK_IS_SCROLLED_WINDOW(widget))
        return;
    // One connection per widget; a later call readdresses it.
    constexpr const char* KEY = "zub-overshoot-key";
    if (auto* key = static_cast<uint64_t*>(g_object_get_data(G_OBJECT(widget), KEY))) {
        *key = node_key;
        return;
    }
    // The phases tell one pull from the next.
    scroll_phase_tracker(widget);
    auto* key = new uint64_t(node_key);
    g_object_set_data_full(
        G_OBJECT(widget), KEY, key, [](gpointer data) { delete static_cast<uint64_t*>(data); });
    g_signal_connect(widget, "edge-overshot", G_CALLBACK(edge_overshot), key);
}

// The desktop's launcher has no quick-jump list this backend could fill; the shortcuts reach the
// user through the dock menu instead.
void GtkToolkit::set_native_launcher_shortcuts(const std::vector<zub::core::LauncherShortcutEntry>&) { }

void GtkToolkit::set_native_status_items(const std::vector<zub::core::StatusItemSpec>& items)
{
    apply_status_items(items);
}

void GtkToolkit::set_launcher_badge(const zub::core::LauncherBadge& badge)
{
    zub::gtk::set_launcher_badge(badge);
}

void GtkToolkit::set_native_launcher_progress(const zub::core::LauncherProgress& progress)
{
    set_launcher_progress(progress);
}

// Nothing on this desktop reacts to the application being busy.
void GtkToolkit::note_native_activity(bool) { }

// The pieces' context module takes its own path on this backend.
bool GtkToolkit::native_context_supported() { return false; }

// A desktop application is never sent to the background, warned of memory or brought to the
// foreground; every other phase is delivered.
bool GtkToolkit::delivers_lifecycle_phase(zub::core::LifecyclePhase phase)
{
    using zub::core::LifecyclePhase;
    return phase != LifecyclePhase::WillEnterForeground && phase != LifecyclePhase::DidEnterBackground
        && phase != LifecyclePhase::DidReceiveMemoryWarning;
}

void GtkToolkit::present_native_dialog(uint64_t presentation, const zub::core::PresentSpec& spec)
{
    GtkWindow* parent = nullptr;
    if (GtkWidget* active = active_secondary_window())
        parent = GTK_WINDOW(active);
    else if (GtkWidget* main_content = m_root.get()) {
        parent = window_of_widget(main_content);
        g_object_unref(main_content);
    }
    present_dialog(presentation, spec, parent);
}

void GtkToolkit::close_native_dialog(uint64_t presentation) { dismiss_dialog(presentation); }

// This desktop has no share sheet.
std::optional<uint8_t> GtkToolkit::native_share_sheet_state() { return std::nullopt; }

// Without a share sheet nothing is shown for any request, whatever its anchor: answered 0, so the
// caller shows its own fallback at once.
uint32_t GtkToolkit::present_native_share(const NativeView&, const zub::core::ShareSheetRequest&)
{
    return 0;
}

bool GtkToolkit::set_native_slider_marks(const NativeView& view, uint32_t count, uint8_t placement)
{
    return set_slider_marks(widget_of(view), count, placement);
}

// Only a scrolled window holding a list view directly takes the look: the list and outline
// widgets as they are built, not a list wrapped in something else.
bool GtkToolkit::set_native_sidebar_list_style(const NativeView& view)
{
    GtkWidget* widget = widget_of(view);
    if (!widget || !GTK_IS_SCROLLED_WINDOW(widget))
        return false;
    GtkWidget* child = gtk_scrolled_window_get_child(GTK_SCROLLED_WINDOW(widget));
    if (!child || !GTK_IS_LIST_VIEW(child))
        return false;
    gtk_widget_add_css_class(child, "navigation-sidebar");
    return true;
}

// No platform service takes such requests here: each is answered 0 (declined) at once.
void GtkToolkit::run_native_request(std::string_view, std::function<void(uint64_t)> done)
{
    if (done)
        done(0);
}

void GtkToolkit::set_native_text(const NativeView& view, zub::core::NodeKindKey, std::string_view text)
{
    GtkWidget* widget = widget_of(view);
    if (!widget)
        return;
    if (GTK_IS_EDITABLE(widget))
        set_text_field_quietly(widget, text);
    else if (!set_text_area_text_quietly(widget, text) && GTK_IS_LABEL(widget))
        gtk_label_set_text(GTK_LABEL(widget), std::string(text).c_str());
}

}
