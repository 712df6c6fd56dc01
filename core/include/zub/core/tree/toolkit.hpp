#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zub/core/dialogs/present_spec.hpp>
#include <zub/core/environment/color_scheme.hpp>
#include <zub/core/environment/native_support.hpp>
#include <zub/core/environment/politeness.hpp>
#include <zub/core/geometry/color.hpp>
#include <zub/core/geometry/color_role.hpp>
#include <zub/core/images/image_types.hpp>
#include <zub/core/input/cursor.hpp>
#include <zub/core/input/gesture.hpp>
#include <zub/core/layout/layout_protocol.hpp>
#include <zub/core/layout/modifier_layouts.hpp>
#include <zub/core/menus/menu.hpp>
#include <zub/core/menus/menu_bar.hpp>
#include <zub/core/menus/toolbar.hpp>
#include <zub/core/menus/undo.hpp>
#include <zub/core/motion/animation.hpp>
#include <zub/core/text/text_measure_cache.hpp>
#include <zub/core/text/text_metrics.hpp>
#include <zub/core/tree/node_attachments.hpp>
#include <zub/core/tree/node_kind.hpp>
#include <zub/core/tree/props.hpp>
#include <zub/core/windows/lifecycle_phase.hpp>
#include <zub/core/windows/shell_items.hpp>
#include <zub/core/windows/window_types.hpp>
#include <zub/reactive/result.hpp>

// The native side of the tree: one hook per native effect. The GTK backend implements them with
// widgets; the headless toolkit records them. Hooks run synchronously inside a tree operation and
// must never call back into the tree: native signals they fire are posted as events instead.
namespace zub::core {

struct AccessibilityProps;
struct TextStyle;
struct TextEntryOptions;
struct ListCallbacks;
struct NativeState;
struct WidgetAppearance;
struct ListScrollRequest;
struct TreeCallbacks;

// One strong reference to a native widget. Copying the handle takes another reference; the last
// copy to go releases the widget. The pointer value is the widget's identity.
using NativeView = std::shared_ptr<void>;

// A window description handed through to the backend (title, size, flags); the window registry
// owns its content.
struct WindowDescription {
    std::string_view title;
    double width { 0.0 };
    double height { 0.0 };
    bool hidden { false };
    // The window style of its configuration: 0 a top-level window; a backend may host other
    // styles itself (1: a preferences dialog on a parent window).
    uint8_t mode { 0 };
    WindowChromeOptions chrome {};
};

// The handle of a per-frame callback registration; destroying it ends the registration.
class FrameCallbackHandle {
public:
    virtual ~FrameCallbackHandle() = default;
};
using FrameCallback = std::function<void()>;

// A drawing list for a canvas; its operations belong to the drawing model of the piece library.
using DrawList = std::shared_ptr<const void>;
// A transform value of the value layer (spec/'s Transform), passed through to the backend.
using TransformValue = std::shared_ptr<const void>;

class ToolkitHooks {
public:
    virtual ~ToolkitHooks() = default;

    // Structure, measuring and placing.
    virtual NativeView create_widget(NodeKindKey kind, const PropsValue& props, uint64_t node_key) = 0;
    // The content widget of a new window, or none when no application is running. `styled`: the
    // window has a style other than a plain top-level window.
    virtual NativeView open_native_window(uint64_t node_key, const WindowDescription& window, bool styled)
        = 0;
    virtual void insert_native_child(const NativeView& parent, const NativeView& child, uint64_t position)
        = 0;
    virtual void remove_native_child(const NativeView& parent, const NativeView& child) = 0;
    virtual void set_size_request(const NativeView& widget, double width, double height) = 0;
    virtual void release_by_kind(NodeKindKey kind, const NativeView& widget) = 0;
    // Detaches the widget from its native parent and gives up the reference passed in.
    virtual void remove_widget(NativeView widget) = 0;
    virtual Size native_measure(const NativeView& widget, NodeKindKey kind, const SizeProposal& proposal) = 0;
    virtual std::optional<double> native_baseline(
        const NativeView& widget, NodeKindKey kind, double width, double height)
        = 0;
    virtual void set_scrolled_content_size(const NativeView& widget, double width, double height) = 0;
    virtual void reveal_rect(const NativeView& widget, const Rect& rect, bool animated) = 0;
    virtual void set_native_frame(
        const NativeView& widget, const Rect& rect, const std::optional<Animation>& transition)
        = 0;
    virtual void dismiss_popover(const NativeView& content) = 0;

    // Updates and appearance.
    virtual void native_update(const NativeView& widget, NodeKindKey kind, const PropsValue& props,
        const std::optional<Animation>& animation)
        = 0;
    virtual void set_widget_tooltip(const NativeView& widget, std::string_view text) = 0;
    virtual void set_widget_opacity(
        const NativeView& widget, const std::optional<Animation>& animation, double opacity)
        = 0;
    virtual void set_widget_transform(const NativeView& widget, const TransformValue& transform,
        const std::optional<Animation>& animation, double width, double height)
        = 0;
    virtual void redraw_canvas_widget(
        const NativeView& widget, const DrawList& draw, double width, double height)
        = 0;
    virtual std::unique_ptr<FrameCallbackHandle> add_tick_callback(
        const NativeView& widget, FrameCallback callback)
        = 0;
    virtual double display_scale() = 0;

    // The hooks below have defaults (toolkit.cpp): a toolkit without the feature, as each group
    // says.

    // The navigation-state text the tree publishes; nothing by default.
    virtual void publish_nav_state(std::string_view text);

    // Input. Installs the native recognisers of the kind on the widget (once per widget and kind)
    // and makes it a pointer target; events go to the node key.
    virtual void install_gesture(const NativeView& widget, uint64_t node_key, GestureKind kind);
    // Grabs the keyboard focus (at once when mapped, else at first mapping), or clears the
    // window's focus when the widget has or contains it.
    virtual void focus_widget(const NativeView& widget, bool focused);
    // Joins or leaves the focus order; joining wires keyboard input for the node key once.
    virtual void set_widget_focusable(const NativeView& widget, uint64_t node_key, bool focusable);
    // Native sensitivity, passed down to child widgets by the toolkit.
    virtual void set_widget_sensitive(const NativeView& widget, bool sensitive);
    virtual void set_widget_hit_slop(const NativeView& widget, const Insets& insets);
    virtual void set_widget_drag_axis(const NativeView& widget, DragAxis axis);
    // The node's keyboard marks, read when a key reaches its focusable widget or text field: whether
    // it has a key handler, and whether it also takes typed text (only a node with a key handler
    // does).
    virtual void set_node_key_marks(uint64_t node_key, bool has_key_handler, bool takes_text_input);

    // Pushes the node's whole accessibility record (identifier, texts, role, flags) to the widget.
    virtual void apply_accessibility(const NativeView& widget, const AccessibilityProps& info);
    // Shows the popover's widget below the anchor's at the given size; false when it cannot.
    virtual bool present_native_popover(
        const NativeView& anchor, const NativeView& content, uint64_t node_key, double width, double height);

    // Widget tweaks and context menus. A settings hook that can change the widget in place answers
    // none; one that had to build a replacement widget of another native class answers it.
    virtual NativeView set_label_selectable(const NativeView& widget, bool selectable);
    // Default clears the widget's own cursor, so the enclosing widget's shows.
    virtual void set_widget_cursor(const NativeView& widget, const Cursor& cursor);
    // Registers the builder for the widget (replacing an earlier one); the first time for a widget
    // it also wires a secondary press and a long press that open the menu the builder returns.
    virtual void attach_context_menu(const NativeView& widget, uint64_t node_key, const MenuBuilder& builder);
    // Shows a node's text style on a label's widget: a line limit other than 0 caps the lines
    // shown (the rest ellipsized), a first style code other than 255 sets the semantic text style.
    // The default shows no text style.
    virtual void apply_text_style(const NativeView& widget, NodeKindKey kind, const TextStyle& style);

    // Windows and dialogs. The defaults are a toolkit without native windows and dialogs: nothing
    // happens, no frame or monitor is known, and a dialog is answered as dismissed at once (so an
    // awaiting task always learns the outcome).
    virtual void close_native_window(const NativeView& window, uint64_t node_key);
    virtual void quit_application();
    virtual void present_native_window(const NativeView& window);
    virtual void set_native_window_state(const NativeView& window, const WindowCommand& command);
    virtual std::optional<Rect> native_window_frame(const NativeView& window);
    virtual std::vector<Monitor> native_monitors();
    virtual void present_native_dialog(uint64_t presentation, const PresentSpec& spec);
    virtual void close_native_dialog(uint64_t presentation);

    // Whether the main window captures the platform's back requests.
    virtual void set_back_capture(bool capture);
    // Hands the URL to the desktop's default handler; false when no handler took it.
    virtual bool open_native_url(std::string_view url);

    // Desktop shell, assistive technology and platform settings (see NativeTree). The defaults are
    // a platform without any of them.
    virtual void announce_message(std::string_view message, Politeness politeness);
    virtual void set_window_shielded(bool active);
    virtual void hold_native_application(bool hold);
    virtual bool platform_reduce_motion();
    virtual uint8_t current_modifier_keys();
    virtual void set_launcher_badge(const LauncherBadge& badge);
    virtual Color resolve_role_color(ColorRole role);

    // Window chrome and attachments. A toast in the window of the widget. A button menu opens from
    // a button's click instead of a tap (other widgets ignore it).
    virtual void show_native_toast(const NativeView& widget, std::string_view text);
    virtual void set_native_button_menu(
        const NativeView& widget, uint64_t node_key, const MenuBuilder& builder);
    virtual void set_native_drag_source(const NativeView& widget, const DragProvider& provider);
    virtual void set_native_drop_target(const NativeView& widget, const DropTargetRecord& target);

    // Lists and outlines. The binding is what the native list asks for entries and hands its
    // cells to; ListUpdate and TreeUpdate records arrive through native_update. A scroll the
    // native list declines (false) is sent as a ListUpdate instead.
    virtual void install_list_binding(const NativeView& widget, std::shared_ptr<ListCallbacks> binding);
    virtual bool scroll_list(const NativeView& widget, const ListScrollRequest& request);
    virtual void install_tree_binding(const NativeView& widget, std::shared_ptr<TreeCallbacks> binding);

    // Reading widgets back (queries). A toolkit that cannot tell answers the defaults.
    virtual NativeState read_native_state(const NativeView& widget);
    virtual WidgetAppearance widget_appearance(const NativeView& widget);
    // Flips the sidebar of a split view registered for the widget; false when there is none.
    virtual bool toggle_native_sidebar(const NativeView& widget);
    // False while a transitional widget is mapped or a mapped list still has rows to make.
    virtual bool native_transitions_settled();

    // Direction, widget rebuilds and appearance. The rebuild hooks change the widget in place
    // (answering none) or answer a replacement widget of another native class.
    virtual void set_widget_direction(const NativeView& widget, NodeKindKey kind, bool rtl);
    virtual NativeView set_entry_options(const NativeView& widget, const TextEntryOptions& options);
    // Removes drag handling installed earlier, then installs it when enabled.
    virtual void set_window_drag_region(const NativeView& widget, bool enabled);
    virtual bool is_dark_appearance();
    virtual void set_native_color_scheme(ColorScheme scheme);

    // Text, fonts and the undo state (see NativeTree). The defaults are a platform that scales no
    // text, measures nothing, lists no fonts and shows no undo state.
    virtual double text_scale_factor(uint8_t style);
    virtual std::optional<TextMetrics> measure_native_text(
        std::string_view text, const TextFontKey& font, double size);
    virtual std::vector<FontFamily> native_font_families();
    virtual void set_native_undo_state(const UndoState& state);

    // Images and backend features (see NativeTree). The defaults support nothing.
    virtual Support native_support(Cap feature);
    virtual std::vector<uint8_t> encodable_formats();
    virtual void release_native_image(uint64_t handle);
    // Image work (see NativeTree); answers whether the work started. For work a toolkit did not
    // start the tree posts an Unavailable completion, so no waiter is left waiting.
    virtual bool start_decode(uint64_t request, uint64_t image, const SharedBytes& bytes);
    virtual bool start_encode(uint64_t request, uint64_t image, const EncodeOptions& options);
    virtual bool start_render(
        uint64_t request, uint64_t image, const DrawList& drawing, double width, double height, double scale);
    virtual bool start_pdf(uint64_t request, const std::vector<PdfPage>& pages, const PdfMetadata& metadata);

    // Menus, the window bar, synthesized text and snapshots (see NativeTree).
    virtual void set_native_menu_bar(const MenuBarUpdate& update);
    virtual void set_native_dock_menu(const std::vector<MenuItem>& items);
    virtual bool set_native_toolbar_items(const NativeView& widget, const std::vector<BarOp>& ops);
    virtual bool update_native_toolbar_item(const NativeView& widget, const BarItemUpdate& update);
    virtual void set_native_text(const NativeView& widget, NodeKindKey kind, std::string_view text);
    virtual zub::Result<std::vector<uint8_t>, std::string> native_snapshot_png(const NativeView& window);

    // Captures (see NativeTree). A checkpoint on the window of the widget: armed once per revision,
    // pending until the window painted after it. The capture of the whole window around a
    // content widget (header and decorations included). The default takes no captures.
    virtual CaptureStatus arm_render_checkpoint(const NativeView& widget, uint32_t revision);
    virtual zub::Result<std::vector<uint8_t>, std::string> native_capture_window(const NativeView& content);
    virtual std::optional<CaptureInsets> native_capture_insets();
    virtual std::optional<ImageInfo> native_image_info(uint64_t handle);

    // Windows, subtrees and the desktop shell (see NativeTree). The defaults are a toolkit
    // without windows or shell: nothing happens.
    virtual void set_native_window_size(const NativeView& window, double width, double height);
    virtual void set_native_window_title(const NativeView& window, std::string_view title);
    virtual void set_widget_visible(const NativeView& widget, bool visible);
    virtual void watch_edge_overshoot(const NativeView& widget, uint64_t node_key);
    virtual void set_native_launcher_shortcuts(const std::vector<LauncherShortcutEntry>& shortcuts);
    virtual void set_native_status_items(const std::vector<StatusItemSpec>& items);
    virtual void set_native_launcher_progress(const LauncherProgress& progress);
    virtual void note_native_activity(bool active);

    // Questions about the backend. The defaults: no context support, every lifecycle phase
    // delivered, no share sheet, and a request answered 0 at once (so no waiter is left waiting).
    virtual bool native_context_supported();
    virtual bool delivers_lifecycle_phase(LifecyclePhase phase);
    virtual std::optional<uint8_t> native_share_sheet_state();
    virtual void run_native_request(std::string_view request, std::function<void(uint64_t)> done);

    // Native controls and the share sheet. Replaces the marks of a slider's widget by `count`
    // evenly spaced marks (placement 0 below the track, 1 above, any other both) and answers
    // whether the widget is a slider; the default has no sliders. The share sheet shows the
    // request pointing at the anchor's widget (none: no anchor) and answers a code whose 0 means
    // not shown; the default shows none.
    virtual bool set_native_slider_marks(const NativeView& widget, uint32_t count, uint8_t placement);
    // Gives a scrolled list widget (the node's own widget, holding the list directly) the
    // desktop's sidebar look and answers whether it was one; the default has no such lists.
    virtual bool set_native_sidebar_list_style(const NativeView& widget);
    virtual uint32_t present_native_share(const NativeView& anchor, const ShareSheetRequest& request);
};

// While one lives, the default bodies of the hooks above record on this thread that they answered
// (by hook name): a backend's conformance test sees which hooks still fall through to a default.
class DefaultHookLog {
public:
    DefaultHookLog();
    ~DefaultHookLog();
    DefaultHookLog(const DefaultHookLog&) = delete;
    DefaultHookLog& operator=(const DefaultHookLog&) = delete;
    const std::vector<std::string_view>& reached() const { return m_reached; }
    bool reached(std::string_view hook) const;
    void clear() { m_reached.clear(); }
    void note(std::string_view hook) { m_reached.push_back(hook); }

private:
    std::vector<std::string_view> m_reached;
    DefaultHookLog* m_outer { nullptr };
};

// The names of every hook that has a default body, in declaration order.
const std::vector<std::string_view>& default_hook_names();

}
