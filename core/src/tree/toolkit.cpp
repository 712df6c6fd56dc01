// The defaults of the optional toolkit hooks: a toolkit without the feature. A backend overrides
// the hooks it can carry out.

#include <zub/core/lists/list_nodes.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/tree/native_tree.hpp>

namespace zub::core {

void ToolkitHooks::publish_nav_state(std::string_view) { }

void ToolkitHooks::install_gesture(const NativeView&, uint64_t, GestureKind) { }
void ToolkitHooks::focus_widget(const NativeView&, bool) { }
void ToolkitHooks::set_widget_focusable(const NativeView&, uint64_t, bool) { }
void ToolkitHooks::set_widget_sensitive(const NativeView&, bool) { }
void ToolkitHooks::set_widget_hit_slop(const NativeView&, const Insets&) { }
void ToolkitHooks::set_widget_drag_axis(const NativeView&, DragAxis) { }
void ToolkitHooks::set_node_key_marks(uint64_t, bool, bool) { }

void ToolkitHooks::apply_accessibility(const NativeView&, const AccessibilityProps&) { }
bool ToolkitHooks::present_native_popover(const NativeView&, const NativeView&, uint64_t, double, double)
{
    return false;
}

NativeView ToolkitHooks::set_label_selectable(const NativeView&, bool) { return nullptr; }
void ToolkitHooks::set_widget_cursor(const NativeView&, const Cursor&) { }
void ToolkitHooks::attach_context_menu(const NativeView&, uint64_t, const MenuBuilder&) { }

void ToolkitHooks::close_native_window(const NativeView&, uint64_t) { }
void ToolkitHooks::quit_application() { }
void ToolkitHooks::present_native_window(const NativeView&) { }
void ToolkitHooks::set_native_window_state(const NativeView&, const WindowCommand&) { }
std::optional<Rect> ToolkitHooks::native_window_frame(const NativeView&) { return std::nullopt; }
std::vector<Monitor> ToolkitHooks::native_monitors() { return {}; }

// A dialog no native window can show is answered as dismissed.
void ToolkitHooks::present_native_dialog(uint64_t presentation, const PresentSpec&)
{
    payload::PresentationAnswer dismissed;
    dismissed.kind = 3;
    dismissed.presentation = presentation;
    post_event(WINDOW_ROOT_KEY, NativeEvent { EventKind::PresentationAnswer, dismissed });
}

void ToolkitHooks::close_native_dialog(uint64_t) { }

void ToolkitHooks::set_back_capture(bool) { }
bool ToolkitHooks::open_native_url(std::string_view) { return false; }

void ToolkitHooks::announce_message(std::string_view, Politeness) { }
void ToolkitHooks::set_window_shielded(bool) { }
void ToolkitHooks::hold_native_application(bool) { }
bool ToolkitHooks::platform_reduce_motion() { return false; }
uint8_t ToolkitHooks::current_modifier_keys() { return 0; }
void ToolkitHooks::set_launcher_badge(const LauncherBadge&) { }
Color ToolkitHooks::resolve_role_color(ColorRole) { return Color { 0, 0, 0, 0 }; }

void ToolkitHooks::show_native_toast(const NativeView&, std::string_view) { }
void ToolkitHooks::set_native_button_menu(const NativeView&, uint64_t, const MenuBuilder&) { }
void ToolkitHooks::set_native_drag_source(const NativeView&, const DragProvider&) { }
void ToolkitHooks::set_native_drop_target(const NativeView&, const DropTargetRecord&) { }

void ToolkitHooks::install_list_binding(const NativeView&, std::shared_ptr<ListCallbacks>) { }
bool ToolkitHooks::scroll_list(const NativeView&, const ListScrollRequest&) { return false; }
void ToolkitHooks::install_tree_binding(const NativeView&, std::shared_ptr<TreeCallbacks>) { }

NativeState ToolkitHooks::read_native_state(const NativeView&) { return NativeState {}; }
WidgetAppearance ToolkitHooks::widget_appearance(const NativeView&) { return WidgetAppearance {}; }
bool ToolkitHooks::toggle_native_sidebar(const NativeView&) { return false; }
bool ToolkitHooks::native_transitions_settled() { return true; }

void ToolkitHooks::set_widget_direction(const NativeView&, NodeKindKey, bool) { }
NativeView ToolkitHooks::set_entry_options(const NativeView&, const TextEntryOptions&) { return nullptr; }
void ToolkitHooks::set_window_drag_region(const NativeView&, bool) { }
bool ToolkitHooks::is_dark_appearance() { return false; }
void ToolkitHooks::set_native_color_scheme(ColorScheme) { }

double ToolkitHooks::text_scale_factor(uint8_t) { return 1.0; }
std::optional<TextMetrics> ToolkitHooks::measure_native_text(std::string_view, const TextFontKey&, double)
{
    return std::nullopt;
}
std::vector<FontFamily> ToolkitHooks::native_font_families() { return {}; }
void ToolkitHooks::set_native_undo_state(const UndoState&) { }

Support ToolkitHooks::native_support(Cap) { return Support::Unsupported; }
std::vector<uint8_t> ToolkitHooks::encodable_formats() { return {}; }
void ToolkitHooks::release_native_image(uint64_t) { }
bool ToolkitHooks::start_decode(uint64_t, uint64_t, const SharedBytes&) { return false; }
bool ToolkitHooks::start_encode(uint64_t, uint64_t, const EncodeOptions&) { return false; }
bool ToolkitHooks::start_render(uint64_t, uint64_t, const DrawList&, double, double, double) { return false; }
bool ToolkitHooks::start_pdf(uint64_t, const std::vector<PdfPage>&, const PdfMetadata&) { return false; }

void ToolkitHooks::set_native_menu_bar(const MenuBarUpdate&) { }
void ToolkitHooks::set_native_dock_menu(const std::vector<MenuItem>&) { }
bool ToolkitHooks::set_native_toolbar_items(const NativeView&, const std::vector<BarOp>&) { return false; }
bool ToolkitHooks::update_native_toolbar_item(const NativeView&, const BarItemUpdate&) { return false; }
void ToolkitHooks::set_native_text(const NativeView&, NodeKindKey, std::string_view) { }
zub::Result<std::vector<uint8_t>, std::string> ToolkitHooks::native_snapshot_png(const NativeView&)
{
    return zub::Err { std::string("this toolkit takes no snapshots") };
}

}
