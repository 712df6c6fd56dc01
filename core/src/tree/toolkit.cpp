// The defaults of the optional toolkit hooks: a toolkit without the feature. A backend overrides
// the hooks it can carry out.

#include <algorithm>

#include <zub/core/lists/list_nodes.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/tree/native_tree.hpp>

namespace zub::core {

namespace {
    thread_local DefaultHookLog* t_default_log = nullptr;

    void reached_default(std::string_view hook)
    {
        if (t_default_log)
            t_default_log->note(hook);
    }
}

DefaultHookLog::DefaultHookLog()
    : m_outer(t_default_log)
{
    t_default_log = this;
}

DefaultHookLog::~DefaultHookLog() { t_default_log = m_outer; }

bool DefaultHookLog::reached(std::string_view hook) const
{
    return std::find(m_reached.begin(), m_reached.end(), hook) != m_reached.end();
}

const std::vector<std::string_view>& default_hook_names()
{
    static const std::vector<std::string_view> names {
        "publish_nav_state",
        "install_gesture",
        "focus_widget",
        "set_widget_focusable",
        "set_widget_sensitive",
        "set_widget_hit_slop",
        "set_widget_drag_axis",
        "set_node_key_marks",
        "apply_accessibility",
        "present_native_popover",
        "set_label_selectable",
        "set_widget_cursor",
        "attach_context_menu",
        "apply_text_style",
        "close_native_window",
        "quit_application",
        "present_native_window",
        "set_native_window_state",
        "native_window_frame",
        "native_monitors",
        "present_native_dialog",
        "close_native_dialog",
        "set_back_capture",
        "open_native_url",
        "announce_message",
        "set_window_shielded",
        "hold_native_application",
        "platform_reduce_motion",
        "current_modifier_keys",
        "set_launcher_badge",
        "resolve_role_color",
        "show_native_toast",
        "set_native_button_menu",
        "set_native_drag_source",
        "set_native_drop_target",
        "install_list_binding",
        "scroll_list",
        "install_tree_binding",
        "read_native_state",
        "widget_appearance",
        "toggle_native_sidebar",
        "native_transitions_settled",
        "set_widget_direction",
        "set_entry_options",
        "set_window_drag_region",
        "is_dark_appearance",
        "set_native_color_scheme",
        "text_scale_factor",
        "measure_native_text",
        "native_font_families",
        "set_native_undo_state",
        "native_support",
        "encodable_formats",
        "release_native_image",
        "start_decode",
        "start_encode",
        "start_render",
        "start_pdf",
        "set_native_menu_bar",
        "set_native_dock_menu",
        "set_native_toolbar_items",
        "update_native_toolbar_item",
        "set_native_text",
        "native_snapshot_png",
        "arm_render_checkpoint",
        "native_capture_window",
        "native_capture_insets",
        "native_image_info",
        "set_native_window_size",
        "set_native_window_title",
        "set_widget_visible",
        "watch_edge_overshoot",
        "set_native_launcher_shortcuts",
        "set_native_status_items",
        "set_native_launcher_progress",
        "note_native_activity",
        "native_context_supported",
        "delivers_lifecycle_phase",
        "native_share_sheet_state",
        "run_native_request",
        "set_native_slider_marks",
        "set_native_sidebar_list_style",
        "present_native_share",
    };
    return names;
}

void ToolkitHooks::publish_nav_state(std::string_view) { reached_default("publish_nav_state"); }

void ToolkitHooks::install_gesture(const NativeView&, uint64_t, GestureKind)
{
    reached_default("install_gesture");
}
void ToolkitHooks::focus_widget(const NativeView&, bool) { reached_default("focus_widget"); }
void ToolkitHooks::set_widget_focusable(const NativeView&, uint64_t, bool)
{
    reached_default("set_widget_focusable");
}
void ToolkitHooks::set_widget_sensitive(const NativeView&, bool) { reached_default("set_widget_sensitive"); }
void ToolkitHooks::set_widget_hit_slop(const NativeView&, const Insets&)
{
    reached_default("set_widget_hit_slop");
}
void ToolkitHooks::set_widget_drag_axis(const NativeView&, DragAxis)
{
    reached_default("set_widget_drag_axis");
}
void ToolkitHooks::set_node_key_marks(uint64_t, bool, bool) { reached_default("set_node_key_marks"); }

void ToolkitHooks::apply_accessibility(const NativeView&, const AccessibilityProps&)
{
    reached_default("apply_accessibility");
}
bool ToolkitHooks::present_native_popover(const NativeView&, const NativeView&, uint64_t, double, double)
{
    reached_default("present_native_popover");
    return false;
}

NativeView ToolkitHooks::set_label_selectable(const NativeView&, bool)
{
    reached_default("set_label_selectable");
    return nullptr;
}
void ToolkitHooks::set_widget_cursor(const NativeView&, const Cursor&)
{
    reached_default("set_widget_cursor");
}
void ToolkitHooks::attach_context_menu(const NativeView&, uint64_t, const MenuBuilder&)
{
    reached_default("attach_context_menu");
}
void ToolkitHooks::apply_text_style(const NativeView&, NodeKindKey, const TextStyle&)
{
    reached_default("apply_text_style");
}

void ToolkitHooks::close_native_window(const NativeView&, uint64_t)
{
    reached_default("close_native_window");
}
void ToolkitHooks::quit_application() { reached_default("quit_application"); }
void ToolkitHooks::present_native_window(const NativeView&) { reached_default("present_native_window"); }
void ToolkitHooks::set_native_window_state(const NativeView&, const WindowCommand&)
{
    reached_default("set_native_window_state");
}
std::optional<Rect> ToolkitHooks::native_window_frame(const NativeView&)
{
    reached_default("native_window_frame");
    return std::nullopt;
}
std::vector<Monitor> ToolkitHooks::native_monitors()
{
    reached_default("native_monitors");
    return {};
}

// A dialog no native window can show is answered as dismissed.
void ToolkitHooks::present_native_dialog(uint64_t presentation, const PresentSpec&)
{
    reached_default("present_native_dialog");
    payload::PresentationAnswer dismissed;
    dismissed.kind = 3;
    dismissed.presentation = presentation;
    post_event(WINDOW_ROOT_KEY, NativeEvent { EventKind::PresentationAnswer, dismissed });
}

void ToolkitHooks::close_native_dialog(uint64_t) { reached_default("close_native_dialog"); }

void ToolkitHooks::set_back_capture(bool) { reached_default("set_back_capture"); }
bool ToolkitHooks::open_native_url(std::string_view)
{
    reached_default("open_native_url");
    return false;
}

void ToolkitHooks::announce_message(std::string_view, Politeness) { reached_default("announce_message"); }
void ToolkitHooks::set_window_shielded(bool) { reached_default("set_window_shielded"); }
void ToolkitHooks::hold_native_application(bool) { reached_default("hold_native_application"); }
bool ToolkitHooks::platform_reduce_motion()
{
    reached_default("platform_reduce_motion");
    return false;
}
uint8_t ToolkitHooks::current_modifier_keys()
{
    reached_default("current_modifier_keys");
    return 0;
}
void ToolkitHooks::set_launcher_badge(const LauncherBadge&) { reached_default("set_launcher_badge"); }
Color ToolkitHooks::resolve_role_color(ColorRole)
{
    reached_default("resolve_role_color");
    return Color { 0, 0, 0, 0 };
}

void ToolkitHooks::show_native_toast(const NativeView&, std::string_view)
{
    reached_default("show_native_toast");
}
void ToolkitHooks::set_native_button_menu(const NativeView&, uint64_t, const MenuBuilder&)
{
    reached_default("set_native_button_menu");
}
void ToolkitHooks::set_native_drag_source(const NativeView&, const DragProvider&)
{
    reached_default("set_native_drag_source");
}
void ToolkitHooks::set_native_drop_target(const NativeView&, const DropTargetRecord&)
{
    reached_default("set_native_drop_target");
}

void ToolkitHooks::install_list_binding(const NativeView&, std::shared_ptr<ListCallbacks>)
{
    reached_default("install_list_binding");
}
bool ToolkitHooks::scroll_list(const NativeView&, const ListScrollRequest&)
{
    reached_default("scroll_list");
    return false;
}
void ToolkitHooks::install_tree_binding(const NativeView&, std::shared_ptr<TreeCallbacks>)
{
    reached_default("install_tree_binding");
}

NativeState ToolkitHooks::read_native_state(const NativeView&)
{
    reached_default("read_native_state");
    return NativeState {};
}
WidgetAppearance ToolkitHooks::widget_appearance(const NativeView&)
{
    reached_default("widget_appearance");
    return WidgetAppearance {};
}
bool ToolkitHooks::toggle_native_sidebar(const NativeView&)
{
    reached_default("toggle_native_sidebar");
    return false;
}
bool ToolkitHooks::native_transitions_settled()
{
    reached_default("native_transitions_settled");
    return true;
}

void ToolkitHooks::set_widget_direction(const NativeView&, NodeKindKey, bool)
{
    reached_default("set_widget_direction");
}
NativeView ToolkitHooks::set_entry_options(const NativeView&, const TextEntryOptions&)
{
    reached_default("set_entry_options");
    return nullptr;
}
void ToolkitHooks::set_window_drag_region(const NativeView&, bool)
{
    reached_default("set_window_drag_region");
}
bool ToolkitHooks::is_dark_appearance()
{
    reached_default("is_dark_appearance");
    return false;
}
void ToolkitHooks::set_native_color_scheme(ColorScheme) { reached_default("set_native_color_scheme"); }

double ToolkitHooks::text_scale_factor(uint8_t)
{
    reached_default("text_scale_factor");
    return 1.0;
}
std::optional<TextMetrics> ToolkitHooks::measure_native_text(std::string_view, const TextFontKey&, double)
{
    reached_default("measure_native_text");
    return std::nullopt;
}
std::vector<FontFamily> ToolkitHooks::native_font_families()
{
    reached_default("native_font_families");
    return {};
}
void ToolkitHooks::set_native_undo_state(const UndoState&) { reached_default("set_native_undo_state"); }

Support ToolkitHooks::native_support(Cap)
{
    reached_default("native_support");
    return Support::Unsupported;
}
std::vector<uint8_t> ToolkitHooks::encodable_formats()
{
    reached_default("encodable_formats");
    return {};
}
void ToolkitHooks::release_native_image(uint64_t) { reached_default("release_native_image"); }
bool ToolkitHooks::start_decode(uint64_t, uint64_t, const SharedBytes&)
{
    reached_default("start_decode");
    return false;
}
bool ToolkitHooks::start_encode(uint64_t, uint64_t, const EncodeOptions&)
{
    reached_default("start_encode");
    return false;
}
bool ToolkitHooks::start_render(uint64_t, uint64_t, const DrawList&, double, double, double)
{
    reached_default("start_render");
    return false;
}
bool ToolkitHooks::start_pdf(uint64_t, const std::vector<PdfPage>&, const PdfMetadata&)
{
    reached_default("start_pdf");
    return false;
}

void ToolkitHooks::set_native_menu_bar(const MenuBarUpdate&) { reached_default("set_native_menu_bar"); }
void ToolkitHooks::set_native_dock_menu(const std::vector<MenuItem>&)
{
    reached_default("set_native_dock_menu");
}
bool ToolkitHooks::set_native_toolbar_items(const NativeView&, const std::vector<BarOp>&)
{
    reached_default("set_native_toolbar_items");
    return false;
}
bool ToolkitHooks::update_native_toolbar_item(const NativeView&, const BarItemUpdate&)
{
    reached_default("update_native_toolbar_item");
    return false;
}
void ToolkitHooks::set_native_text(const NativeView&, NodeKindKey, std::string_view)
{
    reached_default("set_native_text");
}
zub::Result<std::vector<uint8_t>, std::string> ToolkitHooks::native_snapshot_png(const NativeView&)
{
    reached_default("native_snapshot_png");
    return zub::Err { std::string("this toolkit takes no snapshots") };
}

CaptureStatus ToolkitHooks::arm_render_checkpoint(const NativeView&, uint32_t)
{
    reached_default("arm_render_checkpoint");
    return CaptureStatus::failed("this toolkit takes no snapshots");
}
zub::Result<std::vector<uint8_t>, std::string> ToolkitHooks::native_capture_window(const NativeView&)
{
    reached_default("native_capture_window");
    return zub::Err { std::string("this toolkit takes no snapshots") };
}
std::optional<CaptureInsets> ToolkitHooks::native_capture_insets()
{
    reached_default("native_capture_insets");
    return std::nullopt;
}
std::optional<ImageInfo> ToolkitHooks::native_image_info(uint64_t)
{
    reached_default("native_image_info");
    return std::nullopt;
}

void ToolkitHooks::set_native_window_size(const NativeView&, double, double)
{
    reached_default("set_native_window_size");
}
void ToolkitHooks::set_native_window_title(const NativeView&, std::string_view)
{
    reached_default("set_native_window_title");
}
void ToolkitHooks::set_widget_visible(const NativeView&, bool) { reached_default("set_widget_visible"); }
void ToolkitHooks::watch_edge_overshoot(const NativeView&, uint64_t)
{
    reached_default("watch_edge_overshoot");
}
void ToolkitHooks::set_native_launcher_shortcuts(const std::vector<LauncherShortcutEntry>&)
{
    reached_default("set_native_launcher_shortcuts");
}
void ToolkitHooks::set_native_status_items(const std::vector<StatusItemSpec>&)
{
    reached_default("set_native_status_items");
}
void ToolkitHooks::set_native_launcher_progress(const LauncherProgress&)
{
    reached_default("set_native_launcher_progress");
}
void ToolkitHooks::note_native_activity(bool) { reached_default("note_native_activity"); }

bool ToolkitHooks::native_context_supported()
{
    reached_default("native_context_supported");
    return false;
}
bool ToolkitHooks::delivers_lifecycle_phase(LifecyclePhase)
{
    reached_default("delivers_lifecycle_phase");
    return true;
}
std::optional<uint8_t> ToolkitHooks::native_share_sheet_state()
{
    reached_default("native_share_sheet_state");
    return std::nullopt;
}
void ToolkitHooks::run_native_request(std::string_view, std::function<void(uint64_t)> done)
{
    reached_default("run_native_request");
    if (done)
        done(0);
}

bool ToolkitHooks::set_native_slider_marks(const NativeView&, uint32_t, uint8_t)
{
    reached_default("set_native_slider_marks");
    return false;
}

bool ToolkitHooks::set_native_sidebar_list_style(const NativeView&)
{
    reached_default("set_native_sidebar_list_style");
    return false;
}
uint32_t ToolkitHooks::present_native_share(const NativeView&, const ShareSheetRequest&)
{
    reached_default("present_native_share");
    return 0;
}

}
