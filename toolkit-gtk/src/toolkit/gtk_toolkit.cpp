#include <zub/gtk/toolkit/gtk_toolkit.hpp>

#include <cmath>
#include <limits>
#include <string>

#include <zub/core/environment/native_support.hpp>
#include <zub/core/images/image_requests.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/gtk/application/startup.hpp>
#include <zub/gtk/containers/cell.hpp>
#include <zub/gtk/containers/containers.hpp>
#include <zub/gtk/containers/nav_host.hpp>
#include <zub/gtk/containers/nav_menu.hpp>
#include <zub/gtk/containers/pager.hpp>
#include <zub/gtk/containers/scroll.hpp>
#include <zub/gtk/drawing/label_style.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/input/focus.hpp>
#include <zub/gtk/input/gestures.hpp>
#include <zub/gtk/input/node_keys.hpp>
#include <zub/gtk/lists/list_item.hpp>
#include <zub/gtk/lists/list_view.hpp>
#include <zub/gtk/lists/outline_view.hpp>
#include <zub/gtk/shell/status_items.hpp>
#include <zub/gtk/toolkit/property_animation.hpp>
#include <zub/gtk/toolkit/toolkit_state.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/gtk/windows/dialog_windows.hpp>
#include <zub/gtk/windows/secondary_window.hpp>
#include <zub/gtk/windows/window_chrome.hpp>
#include <zub/gtk/windows/window_escape.hpp>
#include <zub/process/ffi_guard.hpp>
#include <zub/spec/host_props.hpp>
#include <zub/spec/node_props.hpp>
#include <zub/spec/node_updates.hpp>
#include <zub/spec/placeholder.hpp>

#include "containers/child_transform.hpp"
#include "containers/piece_covers.hpp"
#include "controls/leaf_controls.hpp"
#include "controls/native_state.hpp"
#include "controls/picker.hpp"
#include "controls/placeholder_widget.hpp"
#include "controls/text_area.hpp"
#include "controls/widget_updates.hpp"
#include "drawing/canvas_widget.hpp"
#include "drawing/image_handles.hpp"
#include "drawing/image_widget.hpp"
#include "drawing/pdf_export.hpp"
#include "toolkit/built_in_renderers.hpp"
#include "windows/window_shell.hpp"

namespace zub::gtk {

using zub::core::NativeEvent;
using zub::core::NativeView;

namespace {
    GtkWidget* placeholder(std::string_view kind) { return placeholder_widget(kind); }

    class TickHandle final : public zub::core::FrameCallbackHandle {
    public:
        TickHandle(GtkWidget* widget, guint id)
            : m_id(id)
        {
            g_weak_ref_init(&m_widget, widget);
        }
        ~TickHandle() override
        {
            if (GtkWidget* widget = static_cast<GtkWidget*>(g_weak_ref_get(&m_widget))) {
                gtk_widget_remove_tick_callback(widget, m_id);
                g_object_unref(widget);
            }
            g_weak_ref_clear(&m_widget);
        }

    private:
        GWeakRef m_widget;
        guint m_id;
    };
}

const RendererEntry* GtkToolkit::renderer(zub::core::NodeKindKey kind) const
{
    auto it = m_renderers.find(kind.name);
    return it == m_renderers.end() ? nullptr : &it->second;
}

NativeView GtkToolkit::create_widget(
    zub::core::NodeKindKey kind, const zub::core::PropsValue& props, uint64_t node_key)
{
    const RendererEntry* entry = renderer(kind);
    GtkWidget* widget = entry && entry->create ? entry->create(props, node_key) : nullptr;
    if (!widget)
        widget = placeholder(kind.name);
    return adopt_widget(widget);
}

NativeView GtkToolkit::open_native_window(uint64_t node_key, const zub::core::WindowDescription& window, bool)
{
    if (window.mode == PREFERENCES_HOST_MODE)
        if (NativeView host = open_preferences_host(node_key, window))
            return host;
    if (window.mode == DIALOG_WINDOW_MODE)
        if (NativeView content = open_dialog_window(node_key, window))
            return content;
    NativeView content = open_secondary_window(node_key, window);
    // A window asked for as a dialog that found no parent opens on its own, at a fixed size.
    if (content && window.mode != 0)
        if (GtkWidget* opened = secondary_window_of(widget_of(content)))
            gtk_window_set_resizable(GTK_WINDOW(opened), FALSE);
    return content;
}

void GtkToolkit::close_native_window(const NativeView& window, uint64_t)
{
    if (!close_dialog_window(widget_of(window)))
        close_secondary_window(widget_of(window));
}

void GtkToolkit::present_native_window(const NativeView& window)
{
    if (!present_dialog_window(widget_of(window)))
        present_secondary_window(widget_of(window));
}

void GtkToolkit::set_native_window_state(const NativeView& window, const zub::core::WindowCommand& command)
{
    if (!apply_dialog_window_command(widget_of(window), command))
        apply_window_command(window_of_widget(widget_of(window)), command);
}

void GtkToolkit::set_window_drag_region(const NativeView& widget, bool enabled)
{
    zub::gtk::set_window_drag_region(widget_of(widget), enabled);
}

zub::core::Support GtkToolkit::native_support(zub::core::Cap feature)
{
    using zub::core::Cap;
    zub::core::RuntimeCapabilities probed;
    if (feature == Cap::Announce)
        probed.announce = announce_function_available();
    if (feature == Cap::TransparentWindow)
        probed.transparent_window = transparent_windows_supported();
    if (feature == Cap::StatusItem)
        probed.status_item = status_item_watcher_present();
    return zub::core::native_support_answer(uint8_t(feature), probed);
}

std::vector<uint8_t> GtkToolkit::encodable_formats() { return encodable_image_formats(); }

void GtkToolkit::release_native_image(uint64_t handle) { release_image_handle(handle); }

// The image work runs at once on this thread; its completion reaches the core as an event, after
// the tree operation that asked for it.
bool GtkToolkit::start_decode(uint64_t request, uint64_t image, const zub::core::SharedBytes& bytes)
{
    static const zub::core::Bytes none;
    zub::core::DecodeResult result = decode_into_handle(image, bytes ? *bytes : none);
    emit_native_event(zub::core::WINDOW_ROOT_KEY,
        zub::core::image_completion_event(zub::core::EventKind::ImageDecoded, request, std::move(result)));
    return true;
}

bool GtkToolkit::start_encode(uint64_t request, uint64_t image, const zub::core::EncodeOptions& options)
{
    emit_native_event(zub::core::WINDOW_ROOT_KEY,
        zub::core::image_completion_event(
            zub::core::EventKind::ImageEncoded, request, encode_image_handle(image, options)));
    return true;
}

bool GtkToolkit::start_render(uint64_t request, uint64_t image, const zub::core::DrawList& drawing,
    double width, double height, double scale)
{
    static const zub::spec::DrawList empty;
    auto list = std::static_pointer_cast<const zub::spec::DrawList>(drawing);
    emit_native_event(zub::core::WINDOW_ROOT_KEY,
        zub::core::image_completion_event(zub::core::EventKind::ImageRendered, request,
            render_into_handle(image, list ? *list : empty, width, height, scale)));
    return true;
}

bool GtkToolkit::start_pdf(
    uint64_t request, const std::vector<zub::core::PdfPage>& pages, const zub::core::PdfMetadata& metadata)
{
    emit_native_event(zub::core::WINDOW_ROOT_KEY,
        zub::core::image_completion_event(
            zub::core::EventKind::PdfExported, request, export_pdf_document(pages, metadata)));
    return true;
}

zub::core::NativeState GtkToolkit::read_native_state(const NativeView& widget)
{
    return read_widget_state(widget_of(widget));
}

void GtkToolkit::install_list_binding(
    const NativeView& view, std::shared_ptr<zub::core::ListCallbacks> binding)
{
    if (GtkWidget* widget = widget_of(view))
        install_list_driver(widget, std::move(binding));
}

bool GtkToolkit::scroll_list(const NativeView& view, const zub::core::ListScrollRequest& request)
{
    GtkWidget* widget = widget_of(view);
    return widget && start_list_scroll(widget, request);
}

void GtkToolkit::install_tree_binding(
    const NativeView& view, std::shared_ptr<zub::core::TreeCallbacks> binding)
{
    if (GtkWidget* widget = widget_of(view))
        install_tree_driver(widget, std::move(binding));
}

void GtkToolkit::insert_native_child(const NativeView& parent, const NativeView& child, uint64_t position)
{
    GtkWidget* container = scrollable_content(widget_of(parent));
    GtkWidget* widget = widget_of(child);
    if (!container || !widget || gtk_widget_get_parent(widget) == container)
        return;
    // A menu put into a navigation host hands it its titles and icons first.
    if (std::optional<NavMenuLink> link = nav_menu_link(widget))
        nav_host_take_menu(container, link->link, link->titles, link->icons, link->keys);
    if (nav_host_attach(container, widget, position))
        return;
    if (attach_to_pane_host(container, widget, position))
        return;
    if (pager_attach(container, widget, position))
        return;
    // A widget placed elsewhere by the backend itself (a cover shown over the window) stays there.
    if (gtk_widget_get_parent(widget))
        return;
    if (GTK_IS_FIXED(container)) {
        gtk_fixed_put(GTK_FIXED(container), widget, 0, 0);
        open_overflow_ancestors(widget);
        cover_attached(widget);
    } else if (is_cell(container)) {
        gtk_widget_set_parent(widget, container);
    }
}

void GtkToolkit::remove_native_child(const NativeView& parent, const NativeView& child)
{
    GtkWidget* container = scrollable_content(widget_of(parent));
    GtkWidget* widget = widget_of(child);
    if (!container || !widget)
        return;
    if (nav_host_detach(container, widget))
        return;
    if (detach_from_pane_host(container, widget))
        return;
    if (pager_detach(container, widget))
        return;
    if (GTK_IS_FIXED(container) && gtk_widget_get_parent(widget) == container)
        gtk_fixed_remove(GTK_FIXED(container), widget);
    else if (is_cell(container))
        remove_cell_child(container, widget);
}

bool GtkToolkit::toggle_native_sidebar(const NativeView& view)
{
    GtkWidget* widget = widget_of(view);
    return widget && nav_host_toggle_sidebar(widget);
}

void GtkToolkit::set_size_request(const NativeView& view, double width, double height)
{
    if (GtkWidget* widget = widget_of(view))
        gtk_widget_set_size_request(widget, size_pixels(width), size_pixels(height));
}

void GtkToolkit::release_by_kind(zub::core::NodeKindKey kind, const NativeView& view)
{
    const RendererEntry* entry = renderer(kind);
    if (entry && entry->release && widget_of(view))
        entry->release(widget_of(view));
}

void GtkToolkit::remove_widget(NativeView view)
{
    GtkWidget* widget = widget_of(view);
    if (!widget)
        return;
    zub::spec::forget_widget(widget_key(widget));
    remove_shown_cover(widget); // a removed cover no longer takes Escape, even while kept alive
    // The content of a window goes with its window.
    if (GtkWidget* window = secondary_window_of(widget)) {
        gtk_window_destroy(GTK_WINDOW(window));
        view.reset();
        return;
    }
    if (release_dialog_window(widget)) {
        view.reset();
        return;
    }
    GtkWidget* parent = gtk_widget_get_parent(widget);
    if (parent && GTK_IS_FIXED(parent))
        gtk_fixed_remove(GTK_FIXED(parent), widget);
    else if (parent && is_cell(parent))
        remove_cell_child(parent, widget);
    else if (parent)
        gtk_widget_unparent(widget);
    view.reset();
}

namespace {
    // The frame the widget was last given is its size request; measuring asks for its own size, so
    // the request is put aside for the measure and set again afterwards.
    class WithoutSizeRequest {
    public:
        explicit WithoutSizeRequest(GtkWidget* widget)
            : m_widget(widget)
        {
            gtk_widget_get_size_request(widget, &m_width, &m_height);
            if (m_width != -1 || m_height != -1)
                gtk_widget_set_size_request(widget, -1, -1);
        }
        ~WithoutSizeRequest()
        {
            if (m_width != -1 || m_height != -1)
                gtk_widget_set_size_request(m_widget, m_width, m_height);
        }
        WithoutSizeRequest(const WithoutSizeRequest&) = delete;
        WithoutSizeRequest& operator=(const WithoutSizeRequest&) = delete;

    private:
        GtkWidget* m_widget;
        int m_width { -1 };
        int m_height { -1 };
    };
}

zub::core::Size natural_size(GtkWidget* widget)
{
    WithoutSizeRequest own(widget);
    int width = 0, height = 0;
    gtk_widget_measure(widget, GTK_ORIENTATION_HORIZONTAL, -1, nullptr, &width, nullptr, nullptr);
    gtk_widget_measure(widget, GTK_ORIENTATION_VERTICAL, -1, nullptr, &height, nullptr, nullptr);
    return { double(width), double(height) };
}

zub::core::Size measure_own_size(GtkWidget* widget, const zub::core::SizeProposal& proposal)
{
    WithoutSizeRequest own(widget);
    int min_width = 0, natural_width = 0;
    gtk_widget_measure(widget, GTK_ORIENTATION_HORIZONTAL, -1, &min_width, &natural_width, nullptr, nullptr);
    int width = natural_width;
    if (proposal.width && double(width) > *proposal.width)
        width = std::max(min_width, size_pixels(*proposal.width));
    int min_height = 0, natural_height = 0;
    gtk_widget_measure(
        widget, GTK_ORIENTATION_VERTICAL, width, &min_height, &natural_height, nullptr, nullptr);
    return { double(width), double(natural_height) };
}

zub::core::Size GtkToolkit::native_measure(
    const NativeView& view, zub::core::NodeKindKey kind, const zub::core::SizeProposal& proposal)
{
    GtkWidget* widget = widget_of(view);
    if (!widget)
        return {};
    if (const RendererEntry* entry = renderer(kind); entry && entry->measure)
        return entry->measure(widget, proposal);
    return measure_own_size(widget, proposal);
}

std::optional<double> GtkToolkit::native_baseline(
    const NativeView& view, zub::core::NodeKindKey, double width, double)
{
    GtkWidget* widget = widget_of(view);
    if (!widget)
        return std::nullopt;
    int min = 0, natural = 0, min_baseline = -1, natural_baseline = -1;
    gtk_widget_measure(widget, GTK_ORIENTATION_VERTICAL, size_pixels(width), &min, &natural, &min_baseline,
        &natural_baseline);
    if (natural_baseline < 0)
        return std::nullopt;
    return double(natural_baseline);
}

void GtkToolkit::set_scrolled_content_size(const NativeView& view, double width, double height)
{
    size_scroll_content(widget_of(view), width, height);
}

void GtkToolkit::reveal_rect(const NativeView& view, const zub::core::Rect& rect, bool animated)
{
    reveal_in_scroll_view(widget_of(view), rect, animated);
}

void GtkToolkit::set_native_frame(const NativeView& view, const zub::core::Rect& rect,
    const std::optional<zub::core::Animation>& transition)
{
    GtkWidget* widget = widget_of(view);
    if (!widget)
        return;
    GtkWidget* parent = gtk_widget_get_parent(widget);
    if (!parent)
        return;
    double x = std::isfinite(rect.x) ? rect.x : 0.0;
    double y = std::isfinite(rect.y) ? rect.y : 0.0;
    if (is_cell(parent)) {
        set_cell_child_frame(parent, widget, zub::core::Rect { x, y, rect.width, rect.height });
        return;
    }
    if (GTK_IS_FIXED(parent))
        set_frame_animated(widget, zub::core::Rect { x, y, rect.width, rect.height }, transition);
}

void GtkToolkit::native_update(const NativeView& view, zub::core::NodeKindKey kind,
    const zub::core::PropsValue& props, const std::optional<zub::core::Animation>& animation)
{
    GtkWidget* widget = widget_of(view);
    // A decoration's surface, whatever kind of node carries it; its fill may animate.
    if (const auto* decoration = props.get<zub::spec::DecorationUpdate>()) {
        apply_decoration_update(widget, *decoration, animation);
        return;
    }
    const RendererEntry* entry = widget ? renderer(kind) : nullptr;
    if (!entry)
        return;
    if (entry->update_in_window) {
        GtkWidget* root = m_root.get();
        entry->update_in_window(widget, props, root);
        if (root)
            g_object_unref(root);
    } else if (entry->update) {
        entry->update(widget, props);
    }
}

void GtkToolkit::set_widget_tooltip(const NativeView& view, std::string_view text)
{
    GtkWidget* widget = widget_of(view);
    if (!widget)
        return;
    std::string owned(text);
    gtk_widget_set_tooltip_text(widget, owned.empty() ? nullptr : owned.c_str());
}

void GtkToolkit::set_widget_opacity(
    const NativeView& view, const std::optional<zub::core::Animation>& animation, double opacity)
{
    set_opacity_animated(widget_of(view), animation, opacity);
}

// A canvas drawing is a drawing list of the value layer.
void GtkToolkit::redraw_canvas_widget(const NativeView& view, const zub::core::DrawList& draw, double, double)
{
    set_canvas_drawing(widget_of(view), std::static_pointer_cast<const zub::spec::DrawList>(draw));
}

std::unique_ptr<zub::core::FrameCallbackHandle> GtkToolkit::add_tick_callback(
    const NativeView& view, zub::core::FrameCallback callback)
{
    GtkWidget* widget = widget_of(view);
    if (!widget)
        return nullptr;
    guint id = gtk_widget_add_tick_callback(
        widget,
        [](GtkWidget*, GdkFrameClock*, gpointer data) -> gboolean {
            zub::process::ffi_guard([&] { (*static_cast<zub::core::FrameCallback*>(data))(); });
            return G_SOURCE_CONTINUE;
        },
        new zub::core::FrameCallback(std::move(callback)),
        [](gpointer data) { delete static_cast<zub::core::FrameCallback*>(data); });
    return std::make_unique<TickHandle>(widget, id);
}

void GtkToolkit::install_gesture(const NativeView& view, uint64_t node_key, zub::core::GestureKind kind)
{
    install_node_gesture(widget_of(view), node_key, kind);
}

void GtkToolkit::focus_widget(const NativeView& view, bool focused)
{
    GtkWidget* widget = widget_of(view);
    if (!widget)
        return;
    if (focused)
        focus_widget_now_or_when_mapped(widget);
    else
        clear_focus_within(widget);
}

void GtkToolkit::set_widget_focusable(const NativeView& view, uint64_t node_key, bool focusable)
{
    if (GtkWidget* widget = widget_of(view))
        set_focusable_for_node(widget, node_key, focusable);
}

void GtkToolkit::set_node_key_marks(uint64_t node_key, bool has_key_handler, bool takes_text_input)
{
    zub::gtk::set_node_key_marks(node_key, has_key_handler, takes_text_input);
}

void GtkToolkit::set_widget_sensitive(const NativeView& view, bool sensitive)
{
    if (GtkWidget* widget = widget_of(view))
        gtk_widget_set_sensitive(widget, sensitive);
}

bool GtkToolkit::platform_reduce_motion() { return platform_prefers_reduced_motion(); }

double GtkToolkit::display_scale()
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return 1.0;
    GListModel* monitors = gdk_display_get_monitors(display);
    if (g_list_model_get_n_items(monitors) == 0)
        return 1.0;
    auto* monitor = static_cast<GdkMonitor*>(g_list_model_get_item(monitors, 0));
    int scale = gdk_monitor_get_scale_factor(monitor);
    g_object_unref(monitor);
    return scale > 0 ? double(scale) : 1.0;
}

std::unique_ptr<zub::core::NativeTree> make_gtk_tree(
    GtkWidget* content, double width, double height, std::unique_ptr<GtkToolkit> toolkit)
{
    if (!toolkit)
        toolkit = std::make_unique<GtkToolkit>();
    toolkit->set_root_widget(content);
    zub::spec::install_enabled_updates();
    return std::make_unique<zub::core::NativeTree>(std::move(toolkit), adopt_widget(content), width, height);
}

}
