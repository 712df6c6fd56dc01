#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <zub/core/tree/native_tree.hpp>

namespace zub::core {

// The per-window node tree: a generational store of nodes, the root list and the side maps keyed by
// NodeId, kept consistent with the native widget hierarchy through the toolkit hooks. A node without
// a widget of its own is transparent: the widgets of its nearest widget-bearing descendants go
// straight into the widget of its nearest widget-bearing ancestor, at the position the node order
// gives.
class Tree final : public NativeTree {
public:
    // The tree of one main window: `content` is the window's content widget, laid out in a
    // viewport of width × height. The main root ("zub.container") has index 1 and version 1.
    Tree(std::unique_ptr<ToolkitHooks> toolkit, NativeView content, double width, double height);
    ~Tree() override;
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    ToolkitHooks& toolkit() { return *m_toolkit; }

    // Structure.
    NodeId create_node(NewNode node) override;
    void append_child(NodeId parent, NodeId child) override;
    bool reparent(NodeId node, NodeId new_parent) override;
    void release_native_views(const std::vector<NodeId>& nodes) override;
    void insert_child(NodeId parent, NodeId child, uint64_t position) override;
    void set_children(NodeId node, std::vector<NodeId> children) override;
    void remove_node(NodeId node) override;
    bool contains_node(NodeId node) override { return live(node); }

    void add_event_handler(NodeId node, NodeHandlerRef handler) override;
    std::vector<NodeHandlerRef> event_handlers(NodeId node) override;
    std::vector<NodeId> wrapper_chain(NodeId node) override;
    void record_focus(NodeId node, bool focused) override;
    bool is_disabled(NodeId node) override;

    std::optional<NodeId> native_view_node(NodeId node) override;
    std::optional<NodeId> gesture_target(NodeId node, GestureKind kind) override;
    void forward_events(NodeId from, NodeId to) override;
    void link_nodes(NodeId outer, NodeId inner) override;
    NodeId resolve_link(NodeId node) override;
    void set_focused(NodeId node, bool focused) override;
    std::optional<NodeId> nearest_gesture_owner(NodeId node, uint8_t gesture_class) override;
    std::optional<std::pair<double, double>> offset_in_ancestor(NodeId node, NodeId ancestor) override;

    void enable_gesture(NodeId node, GestureKind kind) override;
    void focus(NodeId node, bool focused) override;
    void set_focusable(NodeId node, bool focusable) override;
    void register_key_input(NodeId node) override;
    void register_text_input(NodeId node) override;
    bool has_key_handler(NodeId node) override;
    bool takes_text_input(NodeId node) override;
    void set_enabled(NodeId node, bool enabled) override;
    void hit_slop(NodeId node, Insets insets) override;
    Insets hit_slop_insets(NodeId node) override;
    void set_drag_axis(NodeId node, uint8_t axis) override;
    // The kinds registered for the node, in registration order.
    std::vector<GestureKind> gesture_registrations(NodeId node) const;

    void set_element_id(NodeId node, std::string id) override;
    std::vector<std::string> element_ids() override;
    void set_accessibility(NodeId node, AccessibilityProps update) override;
    void set_text_style(NodeId node, const TextStyle& update) override;
    void inherit_text_style(NodeId node, NodeId source) override;
    void set_tooltip(NodeId node, std::string_view text) override;
    void set_selectable(NodeId node, bool selectable) override;
    void mark_tweaked(NodeId node) override;
    void set_cursor(NodeId node, Cursor cursor) override;
    void context_menu_fn(NodeId node, MenuBuilder builder) override;
    // The context-menu builder recorded under the node, if any.
    std::optional<MenuBuilder> context_menu_of(NodeId node) const;
    bool present_popover(NodeId anchor, NodeId popover) override;
    void dismiss_popover(NodeId anchor, NodeId popover) override;
    // The size a popover root is shown at: its measured size within min(320, W − 24) × (H − 24) of
    // the window that holds the anchor.
    Size popover_size(NodeId anchor, NodeId popover);

    void show_toast(NodeId node, std::string_view message) override;
    void context_menu(NodeId node, std::vector<MenuItem> items) override;
    void set_button_menu(NodeId node, MenuBuilder builder) override;
    std::optional<MenuBuilder> menu_provider(NodeId node) override;
    void set_drag_source(NodeId node, DragProvider provider) override;
    void set_drop_target(NodeId node, DropTargetRecord target) override;
    std::optional<DropTargetRecord> drop_target(NodeId node) override;
    void set_index_value(NodeId node, bool has_value, int64_t value) override;
    void publish_nav_state(std::string_view text) override;

    void mount_list(NodeId node, ListSpec spec) override;
    std::optional<CellBinding> create_list_cell(
        NodeId node, const NativeView& cell, CellKind kind, uint64_t row_key) override;
    void list_register_cell(NodeId node, uint64_t handle, NodeId cell, RowContent content, CellKind kind,
        uint64_t row_key) override;
    void list_relayout_cell(NodeId node, uint64_t handle) override;
    void list_layout_cell(NodeId node, uint64_t handle, double width) override;
    double list_cell_height(NodeId node, uint64_t handle) override;
    std::vector<uint64_t> list_bound_cells(NodeId node) override;
    void list_unbind_cell(NodeId node, uint64_t handle) override;
    void list_release_cell(NodeId node, uint64_t handle) override;
    void list_hide_cell(NodeId node, uint64_t handle) override;
    void list_reload(NodeId node) override;
    void list_apply_data_changes(NodeId node, std::vector<ListOp> changes) override;
    void list_apply_changes(NodeId node, std::vector<ListOp> changes) override;
    std::vector<BoundRow> list_bound_rows(NodeId node) override;
    void list_scroll_to(NodeId node, bool to_row, uint64_t row, uint8_t anchor, bool animated) override;
    void list_select(NodeId node, std::vector<uint64_t> rows) override;
    void list_set_mode(NodeId node, uint8_t mode) override;
    std::shared_ptr<const ListSpec> list_info(NodeId node) override;

    void mount_tree(NodeId node, TreeSource spec) override;
    std::optional<CellBinding> create_tree_cell(NodeId node, const NativeView& cell) override;
    void tree_register_cell(NodeId node, uint64_t handle, NodeId cell, RowContent content) override;
    void tree_relayout_cell(NodeId node, uint64_t handle) override;
    void tree_layout_cell(NodeId node, uint64_t handle, double width) override;
    void tree_set_cell_size(NodeId node, uint64_t handle, double width, double height) override;
    double tree_cell_height(NodeId node, uint64_t handle) override;
    void tree_unbind_cell(NodeId node, uint64_t handle) override;
    void tree_reload(NodeId node) override;
    void tree_set_expanded(NodeId node, uint64_t key, bool expanded) override;
    void tree_select(NodeId node, std::vector<uint64_t> keys) override;
    void tree_scroll_to(NodeId node, uint64_t key) override;
    std::shared_ptr<const TreeSource> tree_info(NodeId node) override;
    // The list or outline whose cell table holds the parentless cell node (lists first).
    std::optional<NodeId> cell_owner(NodeId cell) const;
    const ListState* list_state(NodeId node) const;
    const TreeState* tree_state(NodeId node) const;

    void set_layout_direction(NodeId node, uint8_t direction) override;
    bool layout_direction(NodeId node) override;
    void set_secure(NodeId node, const TextEntryOptions& options) override;
    void window_drag_region(NodeId node, bool enabled) override;
    bool is_dark() override { return m_toolkit->is_dark_appearance(); }
    void set_color_scheme(uint8_t scheme) override { m_toolkit->set_native_color_scheme(scheme); }
    double text_scale_factor(uint8_t style) override { return m_toolkit->text_scale_factor(style); }
    std::optional<TextMetrics> measure_text(
        std::string_view text, const TextFontKey& font, double size) override
    {
        return m_toolkit->measure_native_text(text, font, size);
    }
    std::vector<FontFamily> font_families() override { return m_toolkit->native_font_families(); }
    void set_undo_state(const UndoState& state) override { m_toolkit->set_native_undo_state(state); }
    // Nodes whose widget was given a direction other than the locale's (test hook).
    size_t applied_direction_count() const { return m_applied_directions.size(); }

    bool scroll_to(NodeId node, const ScrollTarget& target, bool animated) override;
    bool scroll_reveal(NodeId node, bool animated) override;
    void set_piece_props(NodeId node, std::string text, double number) override;
    void update_node(NodeId node, PropsValue props, bool relayout) override;
    void redraw_canvas(NodeId node, DrawList draw) override;
    std::unique_ptr<FrameCallbackHandle> add_frame_callback(NodeId node, FrameCallback callback) override;
    void set_animation(NodeId node, Animation animation) override;
    void set_opacity(NodeId node, double opacity) override;
    void set_transform(NodeId node, const TransformValue& transform) override;
    double scale_factor() override;
    void set_back_capture(bool capture) override { m_toolkit->set_back_capture(capture); }
    void open_url(std::string_view url) override { m_toolkit->open_native_url(url); }

    void invalidate_layout(NodeId node) override;
    void request_layout() override { m_needs_layout = true; }
    void invalidate_all_layout() override;
    void flush_layout() override;
    void set_viewport_size(double width, double height) override;

    uint64_t child_count(NodeId node) override;
    std::optional<NodeId> first_child(NodeId node) override;
    std::optional<NodeId> parent(NodeId node) override;
    std::optional<std::string_view> kind(NodeId node) override;
    std::optional<std::string> element_id(NodeId node) override;
    std::optional<Rect> frame(NodeId node) override;
    std::optional<PieceState> piece_props(NodeId node) override;
    std::optional<NativeView> native_handle(NodeId node) override;
    std::optional<AccessibilityProps> a11y_info(NodeId node) override;
    std::optional<NativeState> native_state(NodeId node) override;
    std::optional<VisualState> visual_state(NodeId node) override;
    std::vector<ElementSnapshot> element_snapshots() override;
    std::optional<NodeId> find_by_id(std::string_view id) override;
    bool toggle_sidebar(NodeId node) override;
    bool transitions_settled() override { return m_toolkit->native_transitions_settled(); }
    uint64_t touch_native(NodeId node) override;

    uint8_t native_support(uint8_t feature) override { return m_toolkit->native_support(feature); }
    std::vector<uint8_t> encodable_formats() override { return m_toolkit->encodable_formats(); }
    void release_image(uint64_t handle) override { m_toolkit->release_native_image(handle); }
    void decode_image(uint64_t request, uint64_t image, const SharedBytes& bytes) override;
    void encode_image(uint64_t request, uint64_t image, const EncodeOptions& options) override;
    void render_drawing(uint64_t request, uint64_t image, const DrawList& drawing, double width,
        double height, double scale) override;
    void render_pdf(
        uint64_t request, const std::vector<PdfPage>& pages, const PdfMetadata& metadata) override;

    NodeId root() override;
    std::optional<NodeId> open_window(const WindowDescription& window, bool flag) override;
    bool set_native_view(NodeId node, NativeView widget, double width, double height) override;
    void remove_subtree(NodeId node) override;

    void close_window(NodeId root) override;
    void quit() override;
    void present_window(NodeId root) override;
    void set_window_state(NodeId root, const WindowCommand& command) override;
    std::optional<Rect> window_frame(NodeId root) override;
    std::vector<Monitor> monitors() override;
    void add_root(NodeId node, double width, double height) override;
    void remove_root(NodeId node) override;
    void set_content_size(NodeId node, double width, double height) override;
    std::optional<Size> content_size(NodeId node) override;
    void announce(std::string_view message, uint8_t politeness) override
    {
        m_toolkit->announce_message(message, politeness);
    }
    void set_shielded(bool active) override { m_toolkit->set_window_shielded(active); }
    void hold_application(bool hold) override { m_toolkit->hold_native_application(hold); }
    bool platform_reduce_motion() override { return m_toolkit->platform_reduce_motion(); }
    uint8_t current_modifier_keys() override { return m_toolkit->current_modifier_keys(); }
    void set_launcher_badge(const LauncherBadge& badge) override { m_toolkit->set_launcher_badge(badge); }
    Color role_color(uint8_t role) override;
    void present_alert(uint64_t presentation, const PresentSpec& spec) override;
    void close_dialog(uint64_t presentation) override;

    // Command ids of the menus join the element-id catalogue.
    void set_menu_bar(const MenuBarUpdate& update) override
    {
        catalogue_menu_ids(update.items);
        m_toolkit->set_native_menu_bar(update);
    }
    void set_dock_menu(const std::vector<MenuItem>& items) override
    {
        m_toolkit->set_native_dock_menu(items);
    }
    bool set_toolbar_items(NodeId window, const std::vector<BarOp>& ops) override;
    bool update_toolbar_item(NodeId window, const BarItemUpdate& update) override;
    void set_synthesized_text(NodeId node, std::string_view text) override;
    zub::Result<std::vector<uint8_t>, std::string> snapshot_png(NodeId window) override;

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
    std::vector<std::pair<std::string_view, NativeView>> m_pending_releases;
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
    std::unordered_map<NodeId, uint8_t, NodeIdHash> m_layout_directions;
    std::unordered_map<NodeId, uint8_t, NodeIdHash> m_applied_directions;
    uint64_t m_animated_count { 0 };
    bool m_needs_layout { false };
};

}
