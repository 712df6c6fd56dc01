#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zub/core/dialogs/present_spec.hpp>
#include <zub/core/images/image_requests.hpp>
#include <zub/core/input/cursor.hpp>
#include <zub/core/input/gesture.hpp>
#include <zub/core/layout/layout_protocol.hpp>
#include <zub/core/layout/modifier_layouts.hpp>
#include <zub/core/lists/list_nodes.hpp>
#include <zub/core/menus/menu.hpp>
#include <zub/core/menus/menu_bar.hpp>
#include <zub/core/menus/toolbar.hpp>
#include <zub/core/motion/animation.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/node.hpp>
#include <zub/core/tree/node_attachments.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/core/tree/props.hpp>
#include <zub/core/tree/scroll_target.hpp>
#include <zub/core/tree/toolkit.hpp>
#include <zub/core/tree/tree_queries.hpp>
#include <zub/core/tree/widget_settings.hpp>
#include <zub/core/windows/window_types.hpp>

namespace zub::core {

// A closure registered on a node; the pump calls it with every event delivered to the node.
class NodeHandler {
public:
    virtual ~NodeHandler() = default;
    virtual void call(const NativeEvent& event) = 0;
};
using NodeHandlerRef = std::shared_ptr<NodeHandler>;

// What create_node needs for one node. `kind` must be static text ("zub.label").
struct NewNode {
    std::string_view kind;
    const PropsValue* props { nullptr };
    LayoutRef layout;
    TextStyle text_style;
    LayoutTraits traits;
    bool create_native { false };
    bool layout_boundary { false };
};

// The operation table through which every component drives the thread's installed tree. Reached
// only through the tree accessors (tree_access.hpp), which borrow the tree for the call.
//
// Operations that take a NodeId accept stale ids: as a rule a stale id gives an empty answer or no
// effect; only broken structure (attaching to a stale parent, a missing native ancestor) panics.
class NativeTree {
public:
    virtual ~NativeTree() = default;

    // Structure.
    virtual NodeId create_node(NewNode node) = 0;
    virtual void append_child(NodeId parent, NodeId child) = 0;
    virtual bool reparent(NodeId node, NodeId new_parent) = 0;
    virtual uint64_t default_none_3() { return 0; }
    virtual bool default_true_4() { return true; }
    virtual void release_native_views(const std::vector<NodeId>& nodes) = 0;
    virtual std::vector<NodeId> default_empty_list_6() { return {}; }
    virtual void insert_child(NodeId parent, NodeId child, uint64_t position) = 0;
    virtual void set_children(NodeId node, std::vector<NodeId> children) = 0;
    virtual void remove_node(NodeId node) = 0;
    virtual bool contains_node(NodeId node) = 0;

    // Handlers and focus bookkeeping.
    virtual void add_event_handler(NodeId node, NodeHandlerRef handler) = 0;
    virtual std::vector<NodeHandlerRef> event_handlers(NodeId node) = 0;
    // The view-less single-child containers directly above the node, nearest first, at most 16.
    virtual std::vector<NodeId> wrapper_chain(NodeId node) = 0;
    // Native focus moved onto (true) or away from (false) the node; keeps the core state's
    // focused node: a loss clears it only when it still names this node.
    virtual void record_focus(NodeId node, bool focused) = 0;
    virtual bool is_disabled(NodeId node) = 0;
    // Whether the primary input is a pointer (a mouse) rather than touch.
    virtual bool pointer_is_primary() { return true; }

    // Input routing. The node whose native view stands for the node (itself or a single-child
    // descendant, at most 16 nodes examined), or none.
    virtual std::optional<NodeId> native_view_node(NodeId node) = 0;
    // The node that owns gestures of the kind for input at the node: itself when registered, else
    // the ancestors up to its forward target (chains of forwards extend the range), else its
    // wrapper chain.
    virtual std::optional<NodeId> gesture_target(NodeId node, GestureKind kind) = 0;
    virtual void forward_events(NodeId from, NodeId to) = 0;
    // Ties an outer node to the inner node that carries the widget: events at the inner node
    // reach the outer one, and resolve_link(outer) answers the inner node while it lives.
    virtual void link_nodes(NodeId outer, NodeId inner) = 0;
    virtual NodeId resolve_link(NodeId node) = 0;
    // The focused flag of the node, its wrappers and its single-child descent to the first widget;
    // keeps the core state's focused node (a loss clears it only when it still names this node).
    virtual void set_focused(NodeId node, bool focused) = 0;
    // The nearest proper ancestor registered for the class: 0 any of Tap, LongPress, DoubleTap,
    // Press; 5 any of LongPress, Press, Touches, Drag; another value exactly that kind.
    virtual std::optional<NodeId> nearest_gesture_owner(NodeId node, uint8_t gesture_class) = 0;
    // The node's origin in the ancestor's coordinate space; none when the ancestor is not one.
    virtual std::optional<std::pair<double, double>> offset_in_ancestor(NodeId node, NodeId ancestor) = 0;

    // Input configuration of the node's widget (found by the native view lookup).
    virtual void enable_gesture(NodeId node, GestureKind kind) = 0;
    virtual void focus(NodeId node, bool focused) = 0;
    virtual void set_focusable(NodeId node, bool focusable) = 0;
    // Input capture marks, forgotten with the node: a node registered for key input receives the
    // keys of its focused widget; one also registered for text input gets typed text as well.
    virtual void register_key_input(NodeId) { }
    virtual void register_text_input(NodeId) { }
    virtual bool has_key_handler(NodeId) { return false; }
    // Only a node registered for both.
    virtual bool takes_text_input(NodeId) { return false; }
    // Disables (adds to the disabled set) or re-enables the node's subtree; a node disabled
    // through an ancestor stays disabled.
    virtual void set_enabled(NodeId node, bool enabled) = 0;
    virtual void hit_slop(NodeId node, Insets insets) = 0;
    virtual Insets hit_slop_insets(NodeId node) = 0;
    // 0 horizontal, 1 vertical.
    virtual void set_drag_axis(NodeId node, uint8_t axis) = 0;
    // Whether the window captures the platform's back requests (delivering them as SystemBack)
    // or lets them through to the platform.
    virtual void set_back_capture(bool) { }
    // Hands the URL to the desktop's default handler.
    virtual void open_url(std::string_view) { }

    // Element ids, accessibility, text style and tooltips.
    // Stores the node's element id (and accessibility identifier) and adds its base to the catalogue.
    virtual void set_element_id(NodeId node, std::string id) = 0;
    // The catalogue of base element ids in ascending byte order; it never shrinks.
    virtual std::vector<std::string> element_ids() = 0;
    virtual void set_accessibility(NodeId node, AccessibilityProps update) = 0;
    virtual void set_text_style(NodeId node, const TextStyle& update) = 0;
    virtual void inherit_text_style(NodeId node, NodeId source) = 0;
    virtual void set_tooltip(NodeId node, std::string_view text) = 0;

    // Widget tweaks. Text selectability of the node's own widget; a backend that rebuilds the widget
    // as another native class warns when the node was tweaked and keeps its tooltip.
    virtual void set_selectable(NodeId, bool) { }
    // Remembers that user code changed the node's widget directly (never cleared).
    virtual void mark_tweaked(NodeId) { }
    // The cursor of the node's native view (the native view lookup); without one it is dropped.
    virtual void set_cursor(NodeId, Cursor) { }
    // Attaches a context menu built on demand to the node's widget, or to the first topmost widget
    // of its subtree (recorded under both nodes); warns and drops it when the subtree has none.
    virtual void context_menu_fn(NodeId, MenuBuilder) { }

    // Popovers: shown anchored below the anchor's widget, sized to the anchor's window.
    virtual bool present_popover(NodeId anchor, NodeId popover) = 0;
    virtual void dismiss_popover(NodeId anchor, NodeId popover) = 0;

    // Toasts, fixed context menus, button menus, drag and drop and index values. Menu ids add their
    // bases to the element-id catalogue. A fixed context menu goes where context_menu_fn's builder
    // would, handed to the widget as a builder over a copy of the items.
    virtual void show_toast(NodeId, std::string_view) { }
    virtual void context_menu(NodeId, std::vector<MenuItem>) { }
    virtual void set_button_menu(NodeId, MenuBuilder) { }
    // The menu that applies at the node: its own button or context menu, else the nearest
    // ancestor's (a fixed list comes back as a builder over a copy of it).
    virtual std::optional<MenuBuilder> menu_provider(NodeId) { return std::nullopt; }
    virtual void set_drag_source(NodeId, DragProvider) { }
    virtual void set_drop_target(NodeId, DropTargetRecord) { }
    virtual std::optional<DropTargetRecord> drop_target(NodeId) { return std::nullopt; }
    // The node's selected index (−1 without one) and its number (the same index).
    virtual void set_index_value(NodeId, bool, int64_t) { }
    // The navigation-state text, handed over whenever it changed; a backend may show or keep it.
    virtual void publish_nav_state(std::string_view) { }
    // Releases a callable handed over to the tree without calling it: its captured state is
    // destroyed here.
    virtual void release_boxed(std::function<void()> boxed) { boxed = nullptr; }

    // Lists ("zub.list"): one "zub.list_cell" node per native cell widget, reused while the
    // cell shows content of the same kind. Cell operations name the cell by its handle. A node
    // without a mounted list answers nothing and ignores the calls.
    virtual void mount_list(NodeId, ListSpec) { }
    // The cell's existing content (same kind), or a new cell node with its scope; none without a
    // mounted list.
    virtual std::optional<CellBinding> create_list_cell(NodeId, const NativeView&, CellKind, uint64_t)
    {
        return std::nullopt;
    }
    virtual void list_register_cell(NodeId, uint64_t, NodeId, RowContent, CellKind, uint64_t) { }
    virtual void list_relayout_cell(NodeId, uint64_t) { }
    virtual void list_layout_cell(NodeId, uint64_t, double) { }
    virtual double list_cell_height(NodeId, uint64_t) { return 0.0; }
    virtual std::vector<uint64_t> list_bound_cells(NodeId) { return {}; }
    virtual void list_unbind_cell(NodeId, uint64_t) { }
    virtual void list_release_cell(NodeId, uint64_t) { }
    virtual void list_hide_cell(NodeId, uint64_t) { }
    virtual void list_reload(NodeId) { }
    // Changes in data-row numbering (shifted to display positions) or in display positions.
    virtual void list_apply_data_changes(NodeId, std::vector<ListOp>) { }
    virtual void list_apply_changes(NodeId, std::vector<ListOp>) { }
    virtual std::vector<BoundRow> list_bound_rows(NodeId) { return {}; }
    // Scrolls to a data row (to_row) or to the end.
    virtual void list_scroll_to(NodeId, bool, uint64_t, uint8_t, bool) { }
    virtual void list_select(NodeId, std::vector<uint64_t>) { }
    virtual void list_set_mode(NodeId, uint8_t) { }
    virtual std::shared_ptr<const ListSpec> list_info(NodeId) { return nullptr; }

    // Outlines ("zub.tree"): cells as for lists, without kinds, keys or special rows; expansion,
    // selection and scrolling are forwarded to the native outline by row key.
    virtual void mount_tree(NodeId, TreeSource) { }
    virtual std::optional<CellBinding> create_tree_cell(NodeId, const NativeView&) { return std::nullopt; }
    virtual void tree_register_cell(NodeId, uint64_t, NodeId, RowContent) { }
    virtual void tree_relayout_cell(NodeId, uint64_t) { }
    virtual void tree_layout_cell(NodeId, uint64_t, double) { }
    virtual void tree_set_cell_size(NodeId, uint64_t, double, double) { }
    virtual double tree_cell_height(NodeId, uint64_t) { return 0.0; }
    virtual void tree_unbind_cell(NodeId, uint64_t) { }
    virtual void tree_reload(NodeId) { }
    virtual void tree_set_expanded(NodeId, uint64_t, bool) { }
    virtual void tree_select(NodeId, std::vector<uint64_t>) { }
    virtual void tree_scroll_to(NodeId, uint64_t) { }
    virtual std::shared_ptr<const TreeSource> tree_info(NodeId) { return nullptr; }

    // Layout direction: 0 left to right, 1 right to left, 2 inherit (drops the node's own
    // setting); applied to the subtree's widgets, list and outline cells included.
    virtual void set_layout_direction(NodeId, uint8_t) { }
    // Whether the node lays out right to left: its own setting or the nearest ancestor's (a cell
    // asks its list), else the locale's.
    virtual bool layout_direction(NodeId) { return false; }
    // Entry options; a rebuild of a tweaked widget warns.
    virtual void set_secure(NodeId, const TextEntryOptions&) { }
    virtual void window_drag_region(NodeId, bool) { }
    virtual bool is_dark() { return false; }
    virtual void set_color_scheme(uint8_t) { }
    // Text and fonts: the platform's text scale for a text style, a measurement of a text in a
    // font (none when the platform cannot measure) and the platform's font families.
    virtual double text_scale_factor(uint8_t) { return 1.0; }
    virtual std::optional<TextMetrics> measure_text(std::string_view, const TextFontKey&, double)
    {
        return std::nullopt;
    }
    virtual std::vector<FontFamily> font_families() { return {}; }
    // Mirrors the undo state (labels, enabled commands) to the platform.
    virtual void set_undo_state(const UndoState&) { }

    // Scrolling; both answer whether a scroll was started. scroll_to moves a scroll container to
    // an edge or offset; scroll_reveal brings the node into view in its enclosing scroll container.
    virtual bool scroll_to(NodeId node, const ScrollTarget& target, bool animated) = 0;
    virtual bool scroll_reveal(NodeId node, bool animated) = 0;

    // Piece state.
    virtual void set_piece_props(NodeId node, std::string text, double number) = 0;

    // Updates and animation.
    virtual void update_node(NodeId node, PropsValue props, bool relayout) = 0;
    virtual void redraw_canvas(NodeId node, DrawList draw) = 0;
    virtual std::unique_ptr<FrameCallbackHandle> add_frame_callback(NodeId node, FrameCallback callback) = 0;
    virtual void set_animation(NodeId node, Animation animation) = 0;
    virtual void set_opacity(NodeId node, double opacity) = 0;
    virtual void set_transform(NodeId node, const TransformValue& transform) = 0;
    virtual double scale_factor() = 0;

    // Layout.
    virtual void invalidate_layout(NodeId node) = 0;
    virtual void request_layout() = 0;
    virtual void invalidate_all_layout() = 0;
    virtual void flush_layout() = 0;
    virtual void set_viewport_size(double width, double height) = 0;
    virtual void set_navigation_state(std::string_view) { }

    // Queries.
    virtual uint64_t child_count(NodeId node) = 0;
    virtual std::optional<NodeId> first_child(NodeId node) = 0;
    virtual std::optional<NodeId> parent(NodeId node) = 0;
    virtual std::optional<std::string_view> kind(NodeId node) = 0;
    virtual std::optional<std::string> element_id(NodeId node) = 0;
    virtual std::optional<Rect> frame(NodeId node) = 0;
    virtual std::optional<PieceState> piece_props(NodeId node) = 0;
    // A new reference to the node's own widget.
    virtual std::optional<NativeView> native_handle(NodeId) { return std::nullopt; }
    virtual std::optional<AccessibilityProps> a11y_info(NodeId) { return std::nullopt; }
    virtual std::optional<NativeState> native_state(NodeId) { return std::nullopt; }
    virtual std::optional<VisualState> visual_state(NodeId) { return std::nullopt; }
    // Every node with both an element id and a widget, in slot order.
    virtual std::vector<ElementSnapshot> element_snapshots() { return {}; }
    // The node with the element id, preferring one under the shown presentation, else under the
    // main window; else the first in slot order.
    virtual std::optional<NodeId> find_by_id(std::string_view) { return std::nullopt; }
    virtual bool toggle_sidebar(NodeId) { return false; }
    // This backend never navigates back natively.
    virtual bool navigate_back() { return false; }
    virtual bool transitions_settled() { return true; }
    virtual uint64_t touch_native(NodeId) { return 0; }
    virtual void note_driver_state(uint32_t) { }

    // Defaults without behaviour in these backends.
    virtual std::optional<uint64_t> default_none_89() { return std::nullopt; }
    virtual void default_noop_115() { }
    virtual void default_noop_119() { }
    virtual std::optional<uint64_t> default_none_130() { return std::nullopt; }
    virtual void default_noop_132() { }
    virtual void default_149() { }
    virtual uint32_t default_150() { return 0; }
    virtual uint32_t default_151(uint32_t) { return 0; }
    virtual bool default_true_152() { return true; }

    // Images and backend features. Support answers 0 native, 1 emulated, 2 missing; format codes
    // belong to the image encoding (0 is PNG).
    virtual uint8_t native_support(uint8_t feature)
    {
        (void)feature;
        return 2;
    }
    virtual std::vector<uint8_t> encodable_formats() { return {}; }
    // Releases the native image registered under the handle by a decode or render.
    virtual void release_image(uint64_t handle) { (void)handle; }
    // Image work. Every start is answered by exactly one completion event for the request, posted
    // to the window root (possibly before the call returns); decode and render register the new
    // image under the given image id.
    virtual void decode_image(uint64_t, uint64_t, const SharedBytes&) { }
    virtual void encode_image(uint64_t, uint64_t, const EncodeOptions&) { }
    virtual void render_drawing(uint64_t, uint64_t, const DrawList&, double, double, double) { }
    virtual void render_pdf(uint64_t, const std::vector<PdfPage>&, const PdfMetadata&) { }

    // Roots and windows.
    virtual NodeId root() = 0;
    // The new window's root, or none when the backend cannot open a window.
    virtual std::optional<NodeId> open_window(const WindowDescription& window, bool flag) = 0;
    virtual bool set_native_view(NodeId node, NativeView widget, double width, double height) = 0;
    virtual void remove_subtree(NodeId node) = 0;

    // Windows of the window registry. A node without a native window ignores them (no answer).
    // Asks the native window to close; the toolkit then reports a close request for the root.
    virtual void close_window(NodeId) { }
    // Ends the toolkit's application run.
    virtual void quit() { }
    // Raises and focuses the native window.
    virtual void present_window(NodeId) { }
    virtual void set_window_state(NodeId, const WindowCommand&) { }
    // The native window's position and size, when the backend can tell.
    virtual std::optional<Rect> window_frame(NodeId) { return std::nullopt; }
    virtual std::vector<Monitor> monitors() { return {}; }
    // Adds a layout root laid out at its own content size (a cover inside the main window), drops
    // it again, or changes that size.
    virtual void add_root(NodeId, double, double) { }
    virtual void remove_root(NodeId) { }
    virtual void set_content_size(NodeId, double, double) { }

    // The content size a root is laid out at (a window's or a cover's); none for another node.
    virtual std::optional<Size> content_size(NodeId) { return std::nullopt; }

    // Desktop shell, assistive technology and platform settings.
    // Speaks the message to assistive technology (politeness 0 polite, 1 assertive).
    virtual void announce(std::string_view message, uint8_t politeness)
    {
        (void)message;
        (void)politeness;
    }
    // Whether any input shield is active.
    virtual void set_shielded(bool) { }
    // Keeps the application running without windows (true) or lets it go (false); idempotent.
    virtual void hold_application(bool) { }
    // Whether the platform asks for reduced motion (its animations are switched off).
    virtual bool platform_reduce_motion() { return false; }
    // The modifier keys held now (bit 0 Shift).
    virtual uint8_t current_modifier_keys() { return 0; }
    virtual void set_launcher_badge(const LauncherBadge&) { }
    // The colour of a theme role in the current appearance, each channel in 0..1.
    virtual Color role_color(uint8_t) { return Color { 0, 0, 0, 0 }; }

    // Dialogs: shows the dialog description natively and later queues one presentation answer for the id;
    // close_dialog takes down the native dialog of an id (nothing for an unknown id).
    virtual void present_alert(uint64_t, const PresentSpec&) { }
    virtual void close_dialog(uint64_t) { }

    // Menus and the window bar. set_toolbar_items applies the operations in order and answers
    // false (applying nothing) when the node has no native bar; update_toolbar_item answers
    // whether the bar took the update.
    virtual void set_menu_bar(const MenuBarUpdate&) { }
    virtual void set_dock_menu(const std::vector<MenuItem>&) { }
    virtual bool set_toolbar_items(NodeId, const std::vector<BarOp>&) { return false; }
    virtual bool update_toolbar_item(NodeId, const BarItemUpdate&) { return false; }

    // Driving nodes as a user would (find_by_id is with the queries above). set_synthesized_text
    // sets a widget's text without the widget reporting it as a user change; snapshot_png answers
    // the window's content as PNG bytes, or why it cannot.
    virtual void set_synthesized_text(NodeId, std::string_view) { }
    virtual zub::Result<std::vector<uint8_t>, std::string> snapshot_png(NodeId)
    {
        return zub::Err { std::string("this toolkit takes no snapshots") };
    }
};

}
