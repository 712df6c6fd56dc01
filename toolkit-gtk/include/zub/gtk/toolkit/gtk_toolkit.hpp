#pragma once

#include <memory>

#include <gtk/gtk.h>

#include <zub/core/tree/native_tree.hpp>
#include <zub/core/tree/toolkit.hpp>
#include <zub/gtk/drawing/label_style.hpp>
#include <zub/gtk/toolkit/renderers.hpp>

// The GTK implementation of the tree's native side: nodes become widgets, property changes are
// applied to them at once, and their signals come back as native events for their node.
namespace zub::gtk {

class GtkToolkit final : public zub::core::ToolkitHooks {
public:
    // Serves every kind through its renderer: the built-in kinds' own, unless `renderers` holds
    // an entry for the kind.
    explicit GtkToolkit(RendererMap renderers = build_renderer_registry(renderer_table()))
        : m_renderers(with_built_in_renderers(std::move(renderers)))
    {
    }
    zub::core::NativeView create_widget(
        zub::core::NodeKindKey kind, const zub::core::PropsValue& props, uint64_t node_key) override;
    zub::core::NativeView open_native_window(
        uint64_t node_key, const zub::core::WindowDescription& window, bool flag) override;
    void insert_native_child(
        const zub::core::NativeView& parent, const zub::core::NativeView& child, uint64_t position) override;
    void remove_native_child(
        const zub::core::NativeView& parent, const zub::core::NativeView& child) override;
    void set_size_request(const zub::core::NativeView& widget, double width, double height) override;
    void release_by_kind(zub::core::NodeKindKey kind, const zub::core::NativeView& widget) override;
    void remove_widget(zub::core::NativeView widget) override;
    zub::core::Size native_measure(const zub::core::NativeView& widget, zub::core::NodeKindKey kind,
        const zub::core::SizeProposal& proposal) override;
    std::optional<double> native_baseline(const zub::core::NativeView& widget, zub::core::NodeKindKey kind,
        double width, double height) override;
    void set_scrolled_content_size(const zub::core::NativeView& widget, double width, double height) override;
    void reveal_rect(
        const zub::core::NativeView& widget, const zub::core::Rect& rect, bool animated) override;
    void set_native_frame(const zub::core::NativeView& widget, const zub::core::Rect& rect,
        const std::optional<zub::core::Animation>& transition) override;
    void dismiss_popover(const zub::core::NativeView& content) override;
    void native_update(const zub::core::NativeView& widget, zub::core::NodeKindKey kind,
        const zub::core::PropsValue& props, const std::optional<zub::core::Animation>& animation) override;
    void set_widget_tooltip(const zub::core::NativeView& widget, std::string_view text) override;
    void set_widget_opacity(const zub::core::NativeView& widget,
        const std::optional<zub::core::Animation>& animation, double opacity) override;
    void set_widget_transform(const zub::core::NativeView& widget, const zub::core::TransformValue& transform,
        const std::optional<zub::core::Animation>& animation, double width, double height) override;
    void redraw_canvas_widget(const zub::core::NativeView& widget, const zub::core::DrawList& draw,
        double width, double height) override;
    std::unique_ptr<zub::core::FrameCallbackHandle> add_tick_callback(
        const zub::core::NativeView& widget, zub::core::FrameCallback callback) override;
    double display_scale() override;
    void install_gesture(
        const zub::core::NativeView& widget, uint64_t node_key, zub::core::GestureKind kind) override;
    bool platform_reduce_motion() override;
    void focus_widget(const zub::core::NativeView& widget, bool focused) override;
    void set_widget_focusable(
        const zub::core::NativeView& widget, uint64_t node_key, bool focusable) override;
    void set_node_key_marks(uint64_t node_key, bool has_key_handler, bool takes_text_input) override;
    void set_widget_sensitive(const zub::core::NativeView& widget, bool sensitive) override;
    void apply_accessibility(
        const zub::core::NativeView& widget, const zub::core::AccessibilityProps& info) override;
    void install_list_binding(
        const zub::core::NativeView& widget, std::shared_ptr<zub::core::ListCallbacks> binding) override;
    void install_tree_binding(
        const zub::core::NativeView& widget, std::shared_ptr<zub::core::TreeCallbacks> binding) override;
    bool scroll_list(
        const zub::core::NativeView& widget, const zub::core::ListScrollRequest& request) override;
    void close_native_window(const zub::core::NativeView& window, uint64_t node_key) override;
    bool toggle_native_sidebar(const zub::core::NativeView& widget) override;
    void present_native_window(const zub::core::NativeView& window) override;
    void set_native_window_state(
        const zub::core::NativeView& window, const zub::core::WindowCommand& command) override;
    // Dialogs on the active secondary window, else on the main window (native_dialogs.hpp).
    void present_native_dialog(uint64_t presentation, const zub::core::PresentSpec& spec) override;
    void close_native_dialog(uint64_t presentation) override;
    void set_window_drag_region(const zub::core::NativeView& widget, bool enabled) override;
    // Images by handle and the widgets' own state.
    zub::core::Support native_support(zub::core::Cap feature) override;
    std::vector<uint8_t> encodable_formats() override;
    void release_native_image(uint64_t handle) override;
    bool start_decode(uint64_t request, uint64_t image, const zub::core::SharedBytes& bytes) override;
    bool start_encode(uint64_t request, uint64_t image, const zub::core::EncodeOptions& options) override;
    bool start_render(uint64_t request, uint64_t image, const zub::core::DrawList& drawing, double width,
        double height, double scale) override;
    bool start_pdf(uint64_t request, const std::vector<zub::core::PdfPage>& pages,
        const zub::core::PdfMetadata& metadata) override;
    zub::core::NativeState read_native_state(const zub::core::NativeView& widget) override;

    // Appearance, text scale, text measurement and fonts (appearance.cpp).
    bool is_dark_appearance() override;
    void set_native_color_scheme(zub::core::ColorScheme scheme) override;
    zub::core::Color resolve_role_color(zub::core::ColorRole role) override;
    double text_scale_factor(uint8_t style) override;
    std::optional<zub::core::TextMetrics> measure_native_text(
        std::string_view text, const zub::core::TextFontKey& font, double size) override;
    std::vector<zub::core::FontFamily> native_font_families() override;

    // Menus, cursors, toasts and the desktop shell.
    void attach_context_menu(const zub::core::NativeView& widget, uint64_t node_key,
        const zub::core::MenuBuilder& builder) override;
    void set_native_button_menu(const zub::core::NativeView& widget, uint64_t node_key,
        const zub::core::MenuBuilder& builder) override;
    void set_native_menu_bar(const zub::core::MenuBarUpdate& update) override;
    void set_widget_cursor(const zub::core::NativeView& widget, const zub::core::Cursor& cursor) override;
    void show_native_toast(const zub::core::NativeView& widget, std::string_view text) override;
    void announce_message(std::string_view message, zub::core::Politeness politeness) override;
    void hold_native_application(bool hold) override;
    // Hands the URL to the URI launcher (uri_launcher.hpp); quits the default application; the
    // display's monitors; the modifier keys the display's keyboard holds down now.
    bool open_native_url(std::string_view url) override;
    void quit_application() override;
    std::vector<zub::core::Monitor> native_monitors() override;
    uint8_t current_modifier_keys() override;

    // Settings made on a widget in place and its appearance read back (widget_settings.cpp): text
    // direction, text entry behaviour, selectable text, input margin, drag axis, the node transform
    // of a fixed container's child, and whether the widgets have settled.
    void set_widget_direction(
        const zub::core::NativeView& widget, zub::core::NodeKindKey kind, bool rtl) override;
    zub::core::NativeView set_entry_options(
        const zub::core::NativeView& widget, const zub::core::TextEntryOptions& options) override;
    zub::core::NativeView set_label_selectable(const zub::core::NativeView& widget, bool selectable) override;
    void apply_text_style(const zub::core::NativeView& widget, zub::core::NodeKindKey kind,
        const zub::core::TextStyle& style) override;
    void set_widget_hit_slop(const zub::core::NativeView& widget, const zub::core::Insets& insets) override;
    void set_widget_drag_axis(const zub::core::NativeView& widget, zub::core::DragAxis axis) override;
    zub::core::WidgetAppearance widget_appearance(const zub::core::NativeView& widget) override;
    bool native_transitions_settled() override;

    // Popovers at a node (popovers.cpp), header-bar toolbar items (toolbar.cpp), drag sources and
    // drop targets (drag_drop.cpp).
    bool present_native_popover(const zub::core::NativeView& anchor, const zub::core::NativeView& content,
        uint64_t node_key, double width, double height) override;
    bool set_native_toolbar_items(
        const zub::core::NativeView& widget, const std::vector<zub::core::BarOp>& ops) override;
    bool update_native_toolbar_item(
        const zub::core::NativeView& widget, const zub::core::BarItemUpdate& update) override;
    void set_native_drag_source(
        const zub::core::NativeView& widget, const zub::core::DragProvider& provider) override;
    void set_native_drop_target(
        const zub::core::NativeView& widget, const zub::core::DropTargetRecord& target) override;

    // Window size and title, visibility, overshoot, captures, typed text and the backend's
    // answers about itself (tree_operations.cpp).
    void set_native_window_size(const zub::core::NativeView& window, double width, double height) override;
    void set_native_window_title(const zub::core::NativeView& window, std::string_view title) override;
    void set_widget_visible(const zub::core::NativeView& widget, bool visible) override;
    void watch_edge_overshoot(const zub::core::NativeView& widget, uint64_t node_key) override;
    zub::Result<std::vector<uint8_t>, std::string> native_snapshot_png(
        const zub::core::NativeView& window) override;
    zub::Result<std::vector<uint8_t>, std::string> native_capture_window(
        const zub::core::NativeView& content) override;
    zub::core::CaptureStatus arm_render_checkpoint(
        const zub::core::NativeView& widget, uint32_t revision) override;
    std::optional<zub::core::CaptureInsets> native_capture_insets() override;
    std::optional<zub::core::ImageInfo> native_image_info(uint64_t handle) override;
    void set_native_text(
        const zub::core::NativeView& widget, zub::core::NodeKindKey kind, std::string_view text) override;
    void set_native_launcher_shortcuts(
        const std::vector<zub::core::LauncherShortcutEntry>& shortcuts) override;
    // The desktop shell's tray icons and launcher entry (shell/).
    void set_native_status_items(const std::vector<zub::core::StatusItemSpec>& items) override;
    void set_launcher_badge(const zub::core::LauncherBadge& badge) override;
    void set_native_launcher_progress(const zub::core::LauncherProgress& progress) override;
    void note_native_activity(bool active) override;
    bool native_context_supported() override;
    bool delivers_lifecycle_phase(zub::core::LifecyclePhase phase) override;
    std::optional<uint8_t> native_share_sheet_state() override;
    void run_native_request(std::string_view request, std::function<void(uint64_t)> done) override;
    bool set_native_sidebar_list_style(const zub::core::NativeView& widget) override;
    bool set_native_slider_marks(
        const zub::core::NativeView& widget, uint32_t count, uint8_t placement) override;
    uint32_t present_native_share(
        const zub::core::NativeView& anchor, const zub::core::ShareSheetRequest& request) override;

    // The tree's root container: covers shown over the window go into it.
    void set_root_widget(GtkWidget* root) { m_root = WeakWidget(root); }

private:
    const RendererEntry* renderer(zub::core::NodeKindKey kind) const;
    RendererMap m_renderers;
    WeakWidget m_root;
};

// The GTK accessible role of the core's role code (1 Button … 12 TabList); none for 0 (the
// widget keeps its own role) and for codes outside the table.
std::optional<GtkAccessibleRole> accessible_role(uint8_t role);

// The input purpose and hints of a text entry with these options.
struct EntryBehaviour {
    GtkInputPurpose purpose { GTK_INPUT_PURPOSE_FREE_FORM };
    GtkInputHints hints { GTK_INPUT_HINT_NONE };
};
EntryBehaviour entry_behaviour(const zub::core::TextEntryOptions& options);

// Whether the running GTK has announcements (looked up by name: older versions lack them).
bool announce_function_available();

// The monitors of a display's monitor list, in its order: the connector (else the index) as id, the
// description (else the model) as name, the geometry as frame and work area, the first primary.
std::vector<zub::core::Monitor> monitors_of(GListModel* monitors);

// A tree over the GTK toolkit whose main content widget is `content` (an absolute-layout container
// from new_fixed_container), laid out in a viewport of width × height.
std::unique_ptr<zub::core::NativeTree> make_gtk_tree(
    GtkWidget* content, double width, double height, std::unique_ptr<GtkToolkit> toolkit = nullptr);

}
