#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <zub/core/dialogs/present_spec.hpp>
#include <zub/core/images/image_types.hpp>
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

// A node's own layout direction; Inherit takes the nearest ancestor's (else the locale's).
enum class LayoutDirection : uint8_t { LeftToRight = 0, RightToLeft = 1, Inherit = 2 };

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

// The per-window node tree and the one operation table through which every component drives it: a
// generational store of nodes, the root list and the side maps keyed by NodeId, kept consistent with
// the native widget hierarchy through the toolkit hooks (the one seam to a backend). A node without a
// widget of its own is transparent: the widgets of its nearest widget-bearing descendants go straight
// into the widget of its nearest widget-bearing ancestor, at the position the node order gives.
//
// Components reach the thread's installed tree only through the tree accessors (tree_access.hpp),
// which borrow it for the call.
//
// Operations that take a NodeId accept stale ids: as a rule a stale id gives an empty answer or no
// effect; only broken structure (attaching to a stale parent, a missing native ancestor) panics.
class NativeTree final {
public:
    // The tree of one main window: `content` is the window's content widget, laid out in a
    // viewport of width × height. The main root ("zub.container") has index 1 and version 1.
    NativeTree(std::unique_ptr<ToolkitHooks> toolkit, NativeView content, double width, double height);
    ~NativeTree();
    NativeTree(const NativeTree&) = delete;
    NativeTree& operator=(const NativeTree&) = delete;

    ToolkitHooks& toolkit() { return *m_toolkit; }

    // Structure.
    NodeId create_node(NewNode node);
    void append_child(NodeId parent, NodeId child);
    bool reparent(NodeId node, NodeId new_parent);
    void release_native_views(const std::vector<NodeId>& nodes);
    void insert_child(NodeId parent, NodeId child, uint64_t position);
    void set_children(NodeId node, std::vector<NodeId> children);
    void remove_node(NodeId node);
    bool contains_node(NodeId node) { return live(node); }

    // Handlers and focus bookkeeping.
    void add_event_handler(NodeId node, NodeHandlerRef handler);
    std::vector<NodeHandlerRef> event_handlers(NodeId node);
    // The view-less single-child containers directly above the node, nearest first, at most 16.
    std::vector<NodeId> wrapper_chain(NodeId node);
    // Native focus moved onto (true) or away from (false) the node; keeps the core state's
    // focused node: a loss clears it only when it still names this node.
    void record_focus(NodeId node, bool focused);
    bool is_disabled(NodeId node);
    // Whether the primary input is a pointer (a mouse) rather than touch.
    bool pointer_is_primary() { return true; }

    // Input routing. The node whose native view stands for the node (itself or a single-child
    // descendant, at most 16 nodes examined), or none.
    std::optional<NodeId> native_view_node(NodeId node);
    // The node that owns gestures of the kind for input at the node: itself when registered, else
    // the ancestors up to its forward target (chains of forwards extend the range), else its
    // wrapper chain.
    std::optional<NodeId> gesture_target(NodeId node, GestureKind kind);
    void forward_events(NodeId from, NodeId to);
    // Ties an outer node to the inner node that carries the widget: events at the inner node
    // reach the outer one, and resolve_link(outer) answers the inner node while it lives.
    void link_nodes(NodeId outer, NodeId inner);
    NodeId resolve_link(NodeId node);
    // The focused flag of the node, its wrappers and its single-child descent to the first widget;
    // keeps the core state's focused node (a loss clears it only when it still names this node).
    void set_focused(NodeId node, bool focused);
    // The nearest proper ancestor registered for the class: Tap stands for any of Tap, LongPress,
    // DoubleTap, Press; Drag for any of LongPress, Press, Touches, Drag; another kind for itself.
    std::optional<NodeId> nearest_gesture_owner(NodeId node, GestureKind gesture_class);
    // The node's origin in the ancestor's coordinate space; none when the ancestor is not one.
    std::optional<std::pair<double, double>> offset_in_ancestor(NodeId node, NodeId ancestor);

    // Input configuration of the node's widget (found by the native view lookup).
    void enable_gesture(NodeId node, GestureKind kind);
    // The kinds registered for the node, in registration order.
    std::vector<GestureKind> gesture_registrations(NodeId node) const;
    void focus(NodeId node, bool focused);
    void set_focusable(NodeId node, bool focusable);
    // Input capture marks, forgotten with the node: a node registered for key input receives the
    // keys of its focused widget; one also registered for text input gets typed text as well.
    void register_key_input(NodeId node);
    void register_text_input(NodeId node);
    bool has_key_handler(NodeId node);
    // Only a node registered for both.
    bool takes_text_input(NodeId node);
    // Disables (adds to the disabled set) or re-enables the node's subtree; a node disabled
    // through an ancestor stays disabled.
    void set_enabled(NodeId node, bool enabled);
    void hit_slop(NodeId node, Insets insets);
    Insets hit_slop_insets(NodeId node);
    void set_drag_axis(NodeId node, DragAxis axis);
    // Whether the window captures the platform's back requests (delivering them as SystemBack)
    // or lets them through to the platform.
    void set_back_capture(bool capture) { m_toolkit->set_back_capture(capture); }
    // Hands the URL to the desktop's default handler; false when no handler took it.
    bool open_url(std::string_view url) { return m_toolkit->open_native_url(url); }

    // Element ids, accessibility, text style and tooltips.
    // Stores the node's element id (and accessibility identifier) and adds its base to the catalogue.
    void set_element_id(NodeId node, std::string id);
    // The catalogue of base element ids in ascending byte order; it never shrinks.
    std::vector<std::string> element_ids();
    void set_accessibility(NodeId node, AccessibilityProps update);
    // Merges the update into the node's text style: a line limit other than 0 and each style code
    // other than 255 replace the node's, a set flag sets it (never clears it). When the merge
    // changed the line limit or the first style code, the node's text style is handed to the
    // label it shows (the node itself or the first label down its chain of only children) and
    // that label's layout is invalidated. A stale node ignores the call.
    void set_text_style(NodeId node, const TextStyle& update);
    // The text style set on the node; none for a stale node and for one on which nothing is set.
    std::optional<TextStyle> text_style_of(NodeId node) const;
    void inherit_text_style(NodeId node, NodeId source);
    void set_tooltip(NodeId node, std::string_view text);

    // Widget tweaks. Text selectability of the node's own widget; a backend that rebuilds the widget
    // as another native class warns when the node was tweaked and keeps its tooltip.
    void set_selectable(NodeId node, bool selectable);
    // Remembers that user code changed the node's widget directly (never cleared).
    void mark_tweaked(NodeId node);
    // Replaces the marks of the node's own slider widget (see ToolkitHooks); false, changing
    // nothing, when the node has no widget or its widget is no slider.
    bool set_slider_marks(NodeId node, uint32_t count, uint8_t placement);
    // The sidebar look on the node's own scrolled list widget (see ToolkitHooks); false, changing
    // nothing, for any other widget or none.
    bool set_sidebar_list_style(NodeId node);
    // The cursor of the node's native view (the native view lookup); without one it is dropped.
    void set_cursor(NodeId node, Cursor cursor);
    // Attaches a context menu built on demand to the node's widget, or to the first topmost widget
    // of its subtree (recorded under both nodes); warns and drops it when the subtree has none.
    void context_menu_fn(NodeId node, MenuBuilder builder);
    // The context-menu builder recorded under the node, if any.
    std::optional<MenuBuilder> context_menu_of(NodeId node) const;

    // Popovers: shown anchored below the anchor's widget, sized to the anchor's window.
    bool present_popover(NodeId anchor, NodeId popover);
    void dismiss_popover(NodeId anchor, NodeId popover);
    // The size a popover root is shown at: its measured size within min(320, W − 24) × (H − 24) of
    // the window that holds the anchor.
    Size popover_size(NodeId anchor, NodeId popover);

    // Toasts, fixed context menus, button menus, drag and drop and index values. Menu ids add their
    // bases to the element-id catalogue. A fixed context menu goes where context_menu_fn's builder
    // would, handed to the widget as a builder over a copy of the items.
    void show_toast(NodeId node, std::string_view message);
    void context_menu(NodeId node, std::vector<MenuItem> items);
    void set_button_menu(NodeId node, MenuBuilder builder);
    // The menu that applies at the node: its own button or context menu, else the nearest
    // ancestor's (a fixed list comes back as a builder over a copy of it).
    std::optional<MenuBuilder> menu_provider(NodeId node);
    void set_drag_source(NodeId node, DragProvider provider);
    void set_drop_target(NodeId node, DropTargetRecord target);
    std::optional<DropTargetRecord> drop_target(NodeId node);
    // The node's selected index (−1 without one) and its number (the same index).
    void set_index_value(NodeId node, bool has_value, int64_t value);
    // The navigation-state text, handed over whenever it changed; a backend may show or keep it.
    void publish_nav_state(std::string_view text);
    // Releases a callable handed over to the tree without calling it: its captured state is
    // destroyed here.
    void release_boxed(std::function<void()> boxed) { boxed = nullptr; }

    // Lists ("zub.list"): one "zub.list_cell" node per native cell widget, reused while the
    // cell shows content of the same kind. Cell operations name the cell by its handle. A node
    // without a mounted list answers nothing and ignores the calls.
    void mount_list(NodeId node, ListSpec spec);
    // The cell's existing content (same kind), or a new cell node with its scope; none without a
    // mounted list.
    std::optional<CellBinding> create_list_cell(
        NodeId node, const NativeView& cell, CellKind kind, uint64_t row_key);
    void list_register_cell(
        NodeId node, uint64_t handle, NodeId cell, RowContent content, CellKind kind, uint64_t row_key);
    void list_relayout_cell(NodeId node, uint64_t handle);
    // Records the row a cell's content now shows.
    void list_set_cell_index(NodeId node, uint64_t handle, uint64_t index);
    void list_layout_cell(NodeId node, uint64_t handle, double width);
    double list_cell_height(NodeId node, uint64_t handle);
    std::vector<uint64_t> list_bound_cells(NodeId node);
    void list_unbind_cell(NodeId node, uint64_t handle);
    void list_release_cell(NodeId node, uint64_t handle);
    void list_hide_cell(NodeId node, uint64_t handle);
    void list_reload(NodeId node);
    // Changes in data-row numbering (shifted to display positions) or in display positions.
    void list_apply_data_changes(NodeId node, std::vector<ListOp> changes);
    void list_apply_changes(NodeId node, std::vector<ListOp> changes);
    std::vector<BoundRow> list_bound_rows(NodeId node);
    // Scrolls to a data row (to_row) or to the end.
    void list_scroll_to(NodeId node, bool to_row, uint64_t row, ScrollAnchor anchor, bool animated);
    void list_select(NodeId node, std::vector<uint64_t> rows);
    void list_set_mode(NodeId node, uint8_t mode);
    std::shared_ptr<const ListSpec> list_info(NodeId node);

    // Outlines ("zub.tree"): cells as for lists, without kinds, keys or special rows; expansion,
    // selection and scrolling are forwarded to the native outline by row key.
    void mount_tree(NodeId node, TreeSource spec);
    std::optional<CellBinding> create_tree_cell(NodeId node, const NativeView& cell);
    void tree_register_cell(NodeId node, uint64_t handle, NodeId cell, RowContent content);
    void tree_relayout_cell(NodeId node, uint64_t handle);
    void tree_layout_cell(NodeId node, uint64_t handle, double width);
    void tree_set_cell_size(NodeId node, uint64_t handle, double width, double height);
    double tree_cell_height(NodeId node, uint64_t handle);
    void tree_unbind_cell(NodeId node, uint64_t handle);
    void tree_reload(NodeId node);
    void tree_set_expanded(NodeId node, uint64_t key, bool expanded);
    void tree_select(NodeId node, std::vector<uint64_t> keys);
    void tree_scroll_to(NodeId node, uint64_t key);
    std::shared_ptr<const TreeSource> tree_info(NodeId node);
    // The list or outline whose cell table holds the parentless cell node (lists first).
    std::optional<NodeId> cell_owner(NodeId cell) const;
    const ListState* list_state(NodeId node) const;
    const TreeState* tree_state(NodeId node) const;

    // The node's own layout direction (Inherit drops it), applied to the subtree's widgets, list
    // and outline cells included.
    void set_layout_direction(NodeId node, LayoutDirection direction);
    // Whether the node lays out right to left: its own setting or the nearest ancestor's (a cell
    // asks its list), else the locale's.
    bool layout_direction(NodeId node);
    // Nodes whose widget was given a direction other than the locale's (test hook).
    size_t applied_direction_count() const { return m_applied_directions.size(); }
    // Entry options; a rebuild of a tweaked widget warns.
    void set_secure(NodeId node, const TextEntryOptions& options);
    void window_drag_region(NodeId node, bool enabled);
    bool is_dark() { return m_toolkit->is_dark_appearance(); }
    void set_color_scheme(ColorScheme scheme) { m_toolkit->set_native_color_scheme(scheme); }
    // Text and fonts: the platform's text scale for a text style, a measurement of a text in a
    // font (none when the platform cannot measure) and the platform's font families.
    double text_scale_factor(uint8_t style) { return m_toolkit->text_scale_factor(style); }
    std::optional<TextMetrics> measure_text(std::string_view text, const TextFontKey& font, double size)
    {
        return m_toolkit->measure_native_text(text, font, size);
    }
    std::vector<FontFamily> font_families() { return m_toolkit->native_font_families(); }
    // Mirrors the undo state (labels, enabled commands) to the platform.
    void set_undo_state(const UndoState& state) { m_toolkit->set_native_undo_state(state); }

    // Scrolling; both answer whether a scroll was started. scroll_to moves a scroll container to
    // an edge or offset; scroll_reveal brings the node into view in its enclosing scroll container.
    bool scroll_to(NodeId node, const ScrollTarget& target, bool animated);
    bool scroll_reveal(NodeId node, bool animated);

    // Piece state.
    void set_piece_props(NodeId node, std::string text, double number);

    // Updates and animation.
    void update_node(NodeId node, PropsValue props, bool relayout);
    void redraw_canvas(NodeId node, DrawList draw);
    std::unique_ptr<FrameCallbackHandle> add_frame_callback(NodeId node, FrameCallback callback);
    void set_animation(NodeId node, Animation animation);
    void set_opacity(NodeId node, double opacity);
    void set_transform(NodeId node, const TransformValue& transform);
    double scale_factor();

    // Layout.
    void invalidate_layout(NodeId node);
    void request_layout() { m_needs_layout = true; }
    void invalidate_all_layout();
    void flush_layout();
    void set_viewport_size(double width, double height);

    // Queries.
    uint64_t child_count(NodeId node);
    std::optional<NodeId> first_child(NodeId node);
    std::optional<NodeId> parent(NodeId node);
    std::optional<std::string_view> kind(NodeId node);
    std::optional<std::string> element_id(NodeId node);
    std::optional<Rect> frame(NodeId node);
    std::optional<PieceState> piece_props(NodeId node);
    // A new reference to the node's own widget.
    std::optional<NativeView> native_handle(NodeId node);
    std::optional<AccessibilityProps> a11y_info(NodeId node);
    std::optional<NativeState> native_state(NodeId node);
    std::optional<VisualState> visual_state(NodeId node);
    // Every node with both an element id and a widget, in slot order.
    std::vector<ElementSnapshot> element_snapshots();
    // The node with the element id, preferring one under the shown presentation, else under the
    // main window; else the first in slot order.
    std::optional<NodeId> find_by_id(std::string_view id);
    bool toggle_sidebar(NodeId node);
    // This tree never navigates back natively: back navigation is the navigation stack's.
    bool navigate_back() { return false; }
    bool transitions_settled() { return m_toolkit->native_transitions_settled(); }
    uint64_t touch_native(NodeId node);

    // Images and backend features: how the backend supports a capability; format codes belong to
    // the image encoding (0 is PNG).
    Support native_support(Cap feature) { return m_toolkit->native_support(feature); }
    std::vector<uint8_t> encodable_formats() { return m_toolkit->encodable_formats(); }
    // Releases the native image registered under the handle by a decode or render.
    void release_image(uint64_t handle) { m_toolkit->release_native_image(handle); }
    // Image work. Every start is answered by exactly one completion event for the request, posted
    // to the window root (possibly before the call returns); decode and render register the new
    // image under the given image id.
    void decode_image(uint64_t request, uint64_t image, const SharedBytes& bytes);
    void encode_image(uint64_t request, uint64_t image, const EncodeOptions& options);
    void render_drawing(
        uint64_t request, uint64_t image, const DrawList& drawing, double width, double height, double scale);
    void render_pdf(uint64_t request, const std::vector<PdfPage>& pages, const PdfMetadata& metadata);

    // Roots and windows.
    NodeId root();
    // The new window's root, or none when the backend cannot open a window. `styled`: the window
    // has a style other than a plain top-level window (its description's mode is not 0).
    std::optional<NodeId> open_window(const WindowDescription& window, bool styled);
    bool set_native_view(NodeId node, NativeView widget, double width, double height);
    void remove_subtree(NodeId node);

    // Windows of the window registry. A node without a native window ignores them (no answer).
    // Asks the native window to close; the toolkit then reports a close request for the root.
    void close_window(NodeId root);
    // Ends the toolkit's application run.
    void quit();
    // Raises and focuses the native window.
    void present_window(NodeId root);
    void set_window_state(NodeId root, const WindowCommand& command);
    // The native window's position and size, when the backend can tell.
    std::optional<Rect> window_frame(NodeId root);
    std::vector<Monitor> monitors();
    // Adds a layout root laid out at its own content size (a cover inside the main window), drops
    // it again, or changes that size.
    void add_root(NodeId node, double width, double height);
    void remove_root(NodeId node);
    void set_content_size(NodeId node, double width, double height);
    // The content size a root is laid out at (a window's or a cover's); none for another node.
    std::optional<Size> content_size(NodeId node);

    // Desktop shell, assistive technology and platform settings.
    // Speaks the message to assistive technology.
    void announce(std::string_view message, Politeness politeness)
    {
        m_toolkit->announce_message(message, politeness);
    }
    // Whether any input shield is active.
    void set_shielded(bool active) { m_toolkit->set_window_shielded(active); }
    // Keeps the application running without windows (true) or lets it go (false); idempotent.
    void hold_application(bool hold) { m_toolkit->hold_native_application(hold); }
    // Whether the platform asks for reduced motion (its animations are switched off).
    bool platform_reduce_motion() { return m_toolkit->platform_reduce_motion(); }
    // The modifier keys held now (bit 0 Shift).
    uint8_t current_modifier_keys() { return m_toolkit->current_modifier_keys(); }
    void set_launcher_badge(const LauncherBadge& badge) { m_toolkit->set_launcher_badge(badge); }
    // The colour of a theme role in the current appearance, each channel in 0..1.
    Color role_color(ColorRole role);

    // Dialogs: shows the dialog description natively and later queues one presentation answer for
    // the id; close_dialog takes down the native dialog of an id (nothing for an unknown id).
    void present_alert(uint64_t presentation, const PresentSpec& spec);
    void close_dialog(uint64_t presentation);

    // Menus and the window bar. Command ids of the menus join the element-id catalogue.
    // set_toolbar_items applies the operations in order and answers false (applying nothing) when
    // the node has no native bar; update_toolbar_item answers whether the bar took the update.
    void set_menu_bar(const MenuBarUpdate& update)
    {
        catalogue_menu_ids(update.items);
        m_toolkit->set_native_menu_bar(update);
    }
    void set_dock_menu(const std::vector<MenuItem>& items) { m_toolkit->set_native_dock_menu(items); }
    bool set_toolbar_items(NodeId window, const std::vector<BarOp>& ops);
    bool update_toolbar_item(NodeId window, const BarItemUpdate& update);

    // Driving nodes as a user would (find_by_id is with the queries above). set_synthesized_text
    // sets a widget's text without the widget reporting it as a user change.
    void set_synthesized_text(NodeId node, std::string_view text);

    // Captures, as PNG bytes or why they cannot be taken. snapshot_png: the main window's content;
    // snapshot_window: the window of a root (the main root gives the content, a dialog-hosted
    // window its dialog); capture_root: the whole main window, header and decorations included.
    zub::Result<std::vector<uint8_t>, std::string> snapshot_png();
    zub::Result<std::vector<uint8_t>, std::string> snapshot_window(NodeId root);
    zub::Result<std::vector<uint8_t>, std::string> capture_root();
    // Arms a paint checkpoint for the revision on the window of the root (none: the main window);
    // polling with the same revision does not arm again. Pending until the window painted after
    // the checkpoint was armed.
    CaptureStatus render_checkpoint(std::optional<NodeId> root, uint32_t revision);
    // The margins a capture adds around the content; none when it adds none.
    std::optional<CaptureInsets> capture_insets() { return m_toolkit->native_capture_insets(); }
    Support snapshot_support() { return native_support(Cap::Snapshot); }
    // The description of a registered image; none once released or for an unknown handle.
    std::optional<ImageInfo> image_info(uint64_t handle) { return m_toolkit->native_image_info(handle); }

    // Window size and title of a root's native window, subtree visibility and the top-edge
    // overshoot of a scroll container ("pullrefresh:begin" posted to the node key).
    // set_window_size sizes the native window for the content size, then does what
    // set_content_size does.
    void set_window_size(NodeId root, double width, double height);
    void set_window_title(NodeId root, std::string_view title);
    // Shows or hides the nearest widgets under the node (the node's own, else its children's,
    // never deeper).
    void set_visible(NodeId node, bool visible);
    void on_edge_overshot(NodeId node, uint64_t node_key);

    // The desktop shell: launcher quick jumps, status items, launcher progress, and whether any
    // per-thread activity is going on.
    void set_launcher_shortcuts(const std::vector<LauncherShortcutEntry>& shortcuts)
    {
        m_toolkit->set_native_launcher_shortcuts(shortcuts);
    }
    void set_status_item(const std::vector<StatusItemSpec>& items)
    {
        m_toolkit->set_native_status_items(items);
    }
    void set_launcher_progress(uint8_t kind, double fraction)
    {
        m_toolkit->set_native_launcher_progress(LauncherProgress { kind, fraction });
    }
    void note_activity(bool active) { m_toolkit->note_native_activity(active); }

    // Questions about the backend: the pieces' context module, the lifecycle phases delivered, the
    // share sheet (none: no sheet); run_with_callback hands a request to the backend, which calls
    // `done` exactly once with its answer.
    bool context_supported() { return m_toolkit->native_context_supported(); }
    bool supports_phase(LifecyclePhase phase) { return m_toolkit->delivers_lifecycle_phase(phase); }
    std::optional<uint8_t> share_sheet_state() { return m_toolkit->native_share_sheet_state(); }
    // Asks the backend's share sheet to show the request, pointing at the anchor's own widget (a
    // stale anchor, or one without a widget, points at nothing); 0 when nothing was shown.
    uint32_t share_sheet(std::optional<NodeId> anchor, const ShareSheetRequest& request);
    void run_with_callback(std::string_view request, std::function<void(uint64_t)> done)
    {
        m_toolkit->run_native_request(request, std::move(done));
    }

    // Measuring and placing (used by the layout pass, list cells and popovers).
    Size measure_node(NodeId node, const SizeProposal& proposal);
    void place_node(
        NodeId node, const Rect& rect, bool keep_native_position, double origin_x, double origin_y);
    std::optional<double> baseline_of(NodeId node, double width, double height);
    void stash_element_ids(NodeId node);
    void restore_element_ids(NodeId node);
    void invalidate_measurements(NodeId node);

    // Read access for the layers built on the tree (queries, tests, diagnostics).
    bool live(NodeId id) const
    {
        return id.index < m_slots.size() && m_slots[id.index].version == id.version && (id.version & 1u);
    }
    const Node* node(NodeId id) const { return live(id) ? &*m_slots[id.index].node : nullptr; }
    Node* node_mut(NodeId id) { return live(id) ? &*m_slots[id.index].node : nullptr; }
    const std::vector<RootEntry>& roots() const { return m_roots; }
    bool needs_layout() const { return m_needs_layout; }
    size_t pending_release_count() const { return m_pending_releases.size(); }
    uint64_t animated_count() const { return m_animated_count; }
    size_t live_node_count() const { return m_live_count; }
    // Test and recovery hook: the disabled set (set_enabled fills it).
    std::unordered_set<NodeId, NodeIdHash>& disabled_set() { return m_disabled; }
    // Side-map entries still held for a node (0 after its teardown).
    size_t side_entries(NodeId id) const;

private:
    friend class TreeLayoutHost;
    struct Slot {
        uint32_t version { 0 };
        std::optional<Node> node;
    };

    NodeId insert_node(Node node);
    Node take_node(NodeId id);
    Node& require(NodeId id);
    void mark_layout_from(NodeId node);
    NodeId native_ancestor(NodeId from);
    void topmost_native_nodes(NodeId subtree, std::vector<NodeId>& out);
    std::vector<NodeId> native_nodes_for(NodeId node);
    uint64_t native_position(NodeId native_node, NodeId ancestor);
    uint64_t native_count(NodeId node);
    void invalidate_native_counts(NodeId from);
    void attach(NodeId parent, NodeId child, uint64_t position);
    void detach_widgets(NodeId old_parent, NodeId node);
    void reapply_enabled_if_disabled(NodeId child);
    bool registered_for(NodeId node, GestureKind kind) const;
    NodeId view_lookup(NodeId node); // the native view lookup; null when none
    void send_key_marks(NodeId node);
    void forget_key_marks(NodeId node);
    void teardown(NodeId node);
    // The node itself when it has a widget, else the first topmost widget node of its subtree.
    std::optional<NodeId> own_or_first_native(NodeId node);
    void catalogue_menu_ids(const std::vector<MenuItem>& items);
    void lay_out_list_cell(NodeId list, uint64_t handle, double width);
    void lay_out_tree_cell(NodeId outline, uint64_t handle, double width);
    double fallback_cell_width(NodeId owner);
    void refresh_empty_state(NodeId list);
    void scroll_list_step(NodeId list, ListScrollRequest request);
    void send_list_update(NodeId list, ListUpdate update);
    void send_tree_update(NodeId outline, TreeUpdate update);
    // For a "zub.list" node being placed: whether its cells must be laid out again.
    bool list_cells_need_relayout(NodeId list, const std::optional<Rect>& old, const Rect& now) const;
    void release_cell_node(NodeId cell, reactive::ScopeKey scope);
    void apply_direction(NodeId node, bool rtl);
    bool directions_in_use() const { return !m_layout_directions.empty() || !m_applied_directions.empty(); }
    void adopt_replacement(NodeId node, NativeView replacement, std::string_view warning);
    std::optional<Animation> animation_in_effect(NodeId node);
    Node make_root_node();

    std::unique_ptr<ToolkitHooks> m_toolkit;
    std::vector<Slot> m_slots;
    std::vector<uint32_t> m_free;
    size_t m_live_count { 0 };
    std::vector<RootEntry> m_roots;
    std::vector<std::pair<NodeKindKey, NativeView>> m_pending_releases;
    std::unordered_map<NodeId, std::vector<NodeHandlerRef>, NodeIdHash> m_handler_lists;
    std::unordered_set<NodeId, NodeIdHash> m_disabled;
    std::unordered_set<NodeId, NodeIdHash> m_key_inputs;
    std::unordered_set<NodeId, NodeIdHash> m_text_inputs;
    std::unordered_map<NodeId, std::vector<GestureKind>, NodeIdHash> m_gestures;
    std::unordered_map<NodeId, NodeId, NodeIdHash> m_forwards;
    std::unordered_map<NodeId, NodeId, NodeIdHash> m_links;
    std::unordered_map<NodeId, Insets, NodeIdHash> m_hit_slops;
    std::set<std::string> m_element_ids;
    std::unordered_map<NodeId, NodeId, NodeIdHash> m_popovers; // anchor → popover root
    std::unordered_map<NodeId, DropTargetRecord, NodeIdHash> m_drop_targets;
    std::unordered_map<NodeId, ContextMenu, NodeIdHash> m_context_menus;
    std::unordered_map<NodeId, MenuBuilder, NodeIdHash> m_button_menus;
    std::unordered_map<NodeId, ListState, NodeIdHash> m_list_states;
    std::unordered_map<NodeId, TreeState, NodeIdHash> m_tree_states;
    std::unordered_map<NodeId, bool, NodeIdHash> m_layout_directions; // the own setting: right to left
    std::unordered_map<NodeId, bool, NodeIdHash> m_applied_directions; // right to left
    uint64_t m_animated_count { 0 };
    bool m_needs_layout { false };
};

}
