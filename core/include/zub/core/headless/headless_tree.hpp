#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <set>

#include <zub/core/lists/list_callbacks.hpp>
#include <zub/core/lists/list_nodes.hpp>
#include <zub/core/lists/tree_driver.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/core/tree/toolkit.hpp>
#include <zub/core/tree/tree_queries.hpp>
#include <zub/core/tree/widget_settings.hpp>

// The headless toolkit (the toolkit "mock"): every native hook is recorded and acted out on plain
// widget records, so that every layer above the tree runs and is tested without a display.
namespace zub::core {

struct HeadlessWidget {
    std::string kind;
    NodeKind kind_id { NodeKind::Custom };
    uint64_t node_key { 0 };
    HeadlessWidget* parent { nullptr };
    std::vector<std::shared_ptr<HeadlessWidget>> children;
    std::optional<Rect> frame;
    std::optional<Animation> last_transition;
    std::optional<Size> size_request;
    std::optional<Size> content_size;
    Size natural; // what native_measure answers
    std::optional<double> baseline;
    uint64_t update_count { 0 };
    const PropsType* last_props { nullptr };
    std::optional<Animation> last_animation;
    std::string tooltip;
    double opacity { 1.0 };
    uint64_t redraw_count { 0 };
    DrawList last_drawing; // what the last canvas redraw handed over
    bool released { false };
    bool removed { false };
    // Input settings as the toolkit keeps them.
    bool sensitive { true };
    std::vector<GestureKind> gestures; // installed recognisers, once per kind
    bool focusable { false };
    bool wants_focus { false };
    Insets hit_slop;
    DragAxis drag_axis { DragAxis::Free };
    AccessibilityProps accessibility;
    HeadlessWidget* popover_anchor { nullptr };
    bool selectable { false };
    uint32_t rebuilds { 0 }; // how many replacements stand between this widget and the first one
    std::optional<Cursor> cursor; // none: the enclosing widget's cursor shows
    std::optional<TextStyle> text_style; // the node's text style as last handed to the label
    // Attachments: menus, drag and drop.
    MenuBuilder context_menu;
    std::optional<MenuBuilder> button_menu;
    bool has_popup { false };
    bool drag_source { false };
    std::optional<DropTargetRecord> drop_target;
    // A native list or outline: its binding, the updates it received and, for an outline, the
    // keys of its expanded rows.
    std::shared_ptr<ListCallbacks> list_binding;
    std::shared_ptr<TreeCallbacks> tree_binding;
    std::vector<ListUpdate> list_updates;
    std::vector<TreeUpdate> tree_updates;
    std::set<uint64_t> expanded;
    // What queries read back: the state and appearance a test gives the widget, and a split
    // view's sidebar (toggled by toggle_native_sidebar when the widget is a split view).
    std::optional<double> number;
    std::optional<std::string> text;
    uint8_t checked { 2 };
    std::optional<std::pair<double, double>> translation;
    std::optional<Color> background;
    bool split_view { false };
    bool sidebar_shown { true };
    // Direction and drag region as the toolkit set them.
    std::optional<bool> right_to_left;
    bool drag_region { false };
    bool visible { true };

    HeadlessWidget() = default;
    HeadlessWidget(const HeadlessWidget&) = delete;
    HeadlessWidget& operator=(const HeadlessWidget&) = delete;
    // A widget that goes away unparents its children, as a native container does.
    ~HeadlessWidget()
    {
        for (auto& child : children)
            if (child && child->parent == this)
                child->parent = nullptr;
    }
};

// A call that reached the toolkit, in order: the hook's name and the node key of the widget it
// concerned (0 where it has none).
struct ToolkitCall {
    std::string hook;
    uint64_t node_key { 0 };
    bool operator==(const ToolkitCall&) const = default;
};

class HeadlessToolkit final : public ToolkitHooks {
public:
    std::vector<ToolkitCall> calls;
    // Set to refuse new windows, as a toolkit without a running application does.
    bool windows_unavailable { false };
    // The chrome of every window opened, by the window's node key, in order.
    std::vector<std::pair<uint64_t, WindowChromeOptions>> opened_window_chromes;
    double scale { 1.0 };
    // Called by create_widget, so tests can give new widgets their natural size.
    std::function<void(HeadlessWidget&)> on_create;
    // Called by create_widget after on_create, with the props the widget is created from.
    std::function<void(HeadlessWidget&, const PropsValue&)> on_create_props;
    // Called by native_update with the props as the widget receives them.
    std::function<void(HeadlessWidget&, const PropsValue&)> on_update;

    static HeadlessWidget& widget(const NativeView& view)
    {
        return *static_cast<HeadlessWidget*>(view.get());
    }
    // Every navigation-state text the tree published, in order.
    std::vector<std::string> published_nav_states;

    // The widget hook calls counted by name.
    size_t count(std::string_view hook) const;
    void clear_calls() { calls.clear(); }

    void publish_nav_state(std::string_view text) override { published_nav_states.emplace_back(text); }
    NativeView create_widget(NodeKindKey kind, const PropsValue& props, uint64_t node_key) override;
    NativeView open_native_window(uint64_t node_key, const WindowDescription& window, bool flag) override;
    void insert_native_child(const NativeView& parent, const NativeView& child, uint64_t position) override;
    void remove_native_child(const NativeView& parent, const NativeView& child) override;
    void set_size_request(const NativeView& widget, double width, double height) override;
    void release_by_kind(NodeKindKey kind, const NativeView& widget) override;
    void remove_widget(NativeView widget) override;
    Size native_measure(const NativeView& widget, NodeKindKey kind, const SizeProposal& proposal) override;
    std::optional<double> native_baseline(
        const NativeView& widget, NodeKindKey kind, double width, double height) override;
    void set_scrolled_content_size(const NativeView& widget, double width, double height) override;
    struct Reveal {
        uint64_t key { 0 };
        Rect rect;
        bool animated { false };
    };
    std::vector<Reveal> reveals; // every reveal_rect, in order
    void reveal_rect(const NativeView& widget, const Rect& rect, bool animated) override;
    void set_native_frame(
        const NativeView& widget, const Rect& rect, const std::optional<Animation>& transition) override;
    void dismiss_popover(const NativeView& content) override;
    void native_update(const NativeView& widget, NodeKindKey kind, const PropsValue& props,
        const std::optional<Animation>& animation) override;
    void set_widget_tooltip(const NativeView& widget, std::string_view text) override;
    void set_widget_opacity(
        const NativeView& widget, const std::optional<Animation>& animation, double opacity) override;
    void set_widget_transform(const NativeView& widget, const TransformValue& transform,
        const std::optional<Animation>& animation, double width, double height) override;
    void redraw_canvas_widget(
        const NativeView& widget, const DrawList& draw, double width, double height) override;
    std::unique_ptr<FrameCallbackHandle> add_tick_callback(
        const NativeView& widget, FrameCallback callback) override;
    double display_scale() override { return scale; }
    void install_gesture(const NativeView& widget, uint64_t node_key, GestureKind kind) override;
    void focus_widget(const NativeView& widget, bool focused) override;
    void set_widget_focusable(const NativeView& widget, uint64_t node_key, bool focusable) override;
    void set_widget_sensitive(const NativeView& widget, bool sensitive) override;
    void set_widget_hit_slop(const NativeView& widget, const Insets& insets) override;
    void set_widget_drag_axis(const NativeView& widget, DragAxis axis) override;
    // Recorded as the call "set_node_key_marks"; the marks in force are kept by node key.
    struct KeyMarks {
        bool key_handler { false };
        bool text_input { false };
        bool operator==(const KeyMarks&) const = default;
    };
    std::map<uint64_t, KeyMarks> key_marks;
    void set_node_key_marks(uint64_t node_key, bool has_key_handler, bool takes_text_input) override;
    void apply_accessibility(const NativeView& widget, const AccessibilityProps& props) override;
    // Set to answer set_label_selectable with a replacement widget (its `rebuilds` one higher), as
    // a toolkit whose labels cannot change selectability in place would.
    bool rebuild_on_selectable { false };
    NativeView set_label_selectable(const NativeView& widget, bool selectable) override;
    void set_widget_cursor(const NativeView& widget, const Cursor& cursor) override;
    void apply_text_style(const NativeView& widget, NodeKindKey kind, const TextStyle& style) override;
    void attach_context_menu(
        const NativeView& widget, uint64_t node_key, const MenuBuilder& builder) override;
    // Set to refuse popovers, as a toolkit without a window does.
    bool popovers_unavailable { false };
    bool present_native_popover(const NativeView& anchor, const NativeView& content, uint64_t node_key,
        double width, double height) override;
    // Recorded as the call "set_back_capture" with node key 1 (capture) or 0 (release).
    void set_back_capture(bool capture) override;
    // Recorded as the call "open_native_url"; the URLs are kept in opened_urls.
    bool open_native_url(std::string_view url) override;
    std::vector<std::string> opened_urls;

    // Toasts (node key of the widget, message), in order.
    std::vector<std::pair<uint64_t, std::string>> toasts;
    void show_native_toast(const NativeView& widget, std::string_view message) override;
    // Only a "zub.button" widget takes a menu.
    void set_native_button_menu(
        const NativeView& widget, uint64_t node_key, const MenuBuilder& builder) override;
    void set_native_drag_source(const NativeView& widget, const DragProvider& provider) override;
    void set_native_drop_target(const NativeView& widget, const DropTargetRecord& target) override;

    // A native cell widget, as a native list or outline makes them for its rows.
    static NativeView make_cell_widget();
    // Whether scroll_list carries scrolls out itself; every request is kept.
    bool accept_list_scrolls { false };
    std::vector<ListScrollRequest> list_scrolls;
    void install_list_binding(const NativeView& widget, std::shared_ptr<ListCallbacks> binding) override;
    bool scroll_list(const NativeView& widget, const ListScrollRequest& request) override;
    void install_tree_binding(const NativeView& widget, std::shared_ptr<TreeCallbacks> binding) override;

    // Queries: the widget's own records; displayed is 1 while the widget hangs in a window.
    bool settled { true };
    NativeState read_native_state(const NativeView& widget) override;
    WidgetAppearance widget_appearance(const NativeView& widget) override;
    bool toggle_native_sidebar(const NativeView& widget) override;
    bool native_transitions_settled() override { return settled; }

    // Set to answer set_entry_options with a replacement widget (of kind "replacement").
    bool rebuild_widgets { false };
    // The text entry configuration set_entry_options received last.
    std::optional<TextEntryOptions> last_entry_options;
    bool dark { false };
    std::vector<ColorScheme> color_schemes;
    void set_widget_direction(const NativeView& widget, NodeKindKey kind, bool rtl) override;
    NativeView set_entry_options(const NativeView& widget, const TextEntryOptions& options) override;
    void set_window_drag_region(const NativeView& widget, bool enabled) override;
    bool is_dark_appearance() override { return dark; }
    // A forced scheme (light or dark) changes the appearance; System keeps the one in force.
    void set_native_color_scheme(ColorScheme scheme) override
    {
        color_schemes.push_back(scheme);
        if (scheme != ColorScheme::System)
            dark = scheme == ColorScheme::Dark;
    }

    // Text, fonts and undo state. Text is measured deterministically (the estimate) unless
    // `measures_text` is off; every text asked to be measured is recorded.
    double text_scale { 1.0 };
    bool measures_text { true };
    std::vector<std::string> measured_texts;
    std::vector<FontFamily> font_family_list;
    std::vector<UndoState> undo_states;
    double text_scale_factor(uint8_t) override { return text_scale; }
    std::optional<TextMetrics> measure_native_text(
        std::string_view text, const TextFontKey& font, double size) override;
    std::vector<FontFamily> native_font_families() override { return font_family_list; }
    void set_native_undo_state(const UndoState& state) override { undo_states.push_back(state); }

    // Windows and dialogs: recorded; frames and monitors are what the test sets.
    std::vector<std::pair<uint64_t, WindowCommand>> window_commands;
    std::vector<std::pair<uint64_t, Rect>> native_frames; // by node key
    std::vector<Monitor> monitor_list;
    std::vector<std::pair<uint64_t, PresentSpec>> dialogs; // shown, by presentation id
    std::vector<uint64_t> closed_dialogs;
    void close_native_window(const NativeView& window, uint64_t node_key) override;
    void quit_application() override;
    void present_native_window(const NativeView& window) override;
    void set_native_window_state(const NativeView& window, const WindowCommand& command) override;
    std::optional<Rect> native_window_frame(const NativeView& window) override;
    std::vector<Monitor> native_monitors() override { return monitor_list; }
    void present_native_dialog(uint64_t presentation, const PresentSpec& spec) override;
    void close_native_dialog(uint64_t presentation) override;

    // Desktop shell and platform settings: recorded; the answers are what the test sets.
    std::vector<std::pair<std::string, Politeness>> announcements; // message, politeness
    std::vector<bool> shielded; // every set_window_shielded, in order
    std::vector<bool> holds; // every hold_native_application, in order
    std::vector<LauncherBadge> badges;
    bool reduce_motion_answer { false };
    uint8_t modifier_keys { 0 };
    std::vector<std::pair<ColorRole, Color>> role_colors; // unset roles answer transparent black
    void announce_message(std::string_view message, Politeness politeness) override;
    void set_window_shielded(bool active) override;
    void hold_native_application(bool hold) override;
    bool platform_reduce_motion() override;
    uint8_t current_modifier_keys() override;
    void set_launcher_badge(const LauncherBadge& badge) override;
    Color resolve_role_color(ColorRole role) override;

    // Feature answers (missing unless set) and encodable formats; released images are recorded as
    // "release_image" calls carrying the image handle.
    std::vector<std::pair<Cap, Support>> support;
    std::vector<uint8_t> formats;
    Support native_support(Cap feature) override;
    std::vector<uint8_t> encodable_formats() override;
    void release_native_image(uint64_t handle) override { calls.push_back({ "release_image", handle }); }

    // Menus, the window bar, synthesized text and snapshots: recorded by window or widget node key.
    std::vector<MenuBarUpdate> menu_bars;
    std::vector<std::vector<MenuItem>> dock_menus;
    std::vector<std::pair<uint64_t, std::vector<BarOp>>> bar_ops;
    std::vector<std::pair<uint64_t, BarItemUpdate>> bar_updates;
    bool bars_accept { true }; // what set_native_toolbar_items and update_native_toolbar_item answer
    std::vector<std::pair<uint64_t, std::string>> synthesized_texts;
    // What a snapshot answers; without one it fails with "no snapshot in the headless toolkit".
    std::optional<std::vector<uint8_t>> snapshot;
    void set_native_menu_bar(const MenuBarUpdate& update) override { menu_bars.push_back(update); }
    void set_native_dock_menu(const std::vector<MenuItem>& items) override { dock_menus.push_back(items); }
    bool set_native_toolbar_items(const NativeView& window, const std::vector<BarOp>& ops) override;
    bool update_native_toolbar_item(const NativeView& window, const BarItemUpdate& update) override;
    void set_native_text(const NativeView& widget, NodeKindKey kind, std::string_view text) override;
    zub::Result<std::vector<uint8_t>, std::string> native_snapshot_png(const NativeView& window) override;

    // Captures: checkpoints recorded (widget node key, revision) and answered with the state set
    // here; the whole-window capture answers `snapshot` as well; images described by handle.
    std::vector<std::pair<uint64_t, uint32_t>> checkpoints;
    CaptureStatus checkpoint_state { CaptureStatus::pending() };
    // Answered first, one per checkpoint, before checkpoint_state.
    std::deque<CaptureStatus> checkpoint_answers;
    std::optional<CaptureInsets> capture_insets;
    std::vector<std::pair<uint64_t, ImageInfo>> image_infos;
    CaptureStatus arm_render_checkpoint(const NativeView& widget, uint32_t revision) override;
    zub::Result<std::vector<uint8_t>, std::string> native_capture_window(const NativeView& content) override;
    std::optional<CaptureInsets> native_capture_insets() override { return capture_insets; }
    std::optional<ImageInfo> native_image_info(uint64_t handle) override;

    // Windows, visibility and the shell: recorded by node key; a hidden widget keeps `visible` off.
    std::vector<std::pair<uint64_t, Size>> window_sizes;
    std::vector<std::pair<uint64_t, std::string>> window_titles;
    std::vector<uint64_t> overshoot_watches; // the node keys events are posted to
    std::vector<std::vector<LauncherShortcutEntry>> launcher_shortcut_lists;
    std::vector<std::vector<StatusItemSpec>> status_item_lists;
    std::vector<LauncherProgress> launcher_progress;
    std::vector<bool> activity;
    void set_native_window_size(const NativeView& window, double width, double height) override;
    void set_native_window_title(const NativeView& window, std::string_view title) override;
    void set_widget_visible(const NativeView& widget, bool visible) override;
    void watch_edge_overshoot(const NativeView& widget, uint64_t node_key) override;
    void set_native_launcher_shortcuts(const std::vector<LauncherShortcutEntry>& shortcuts) override
    {
        launcher_shortcut_lists.push_back(shortcuts);
    }
    void set_native_status_items(const std::vector<StatusItemSpec>& items) override
    {
        status_item_lists.push_back(items);
    }
    void set_native_launcher_progress(const LauncherProgress& progress) override
    {
        launcher_progress.push_back(progress);
    }
    void note_native_activity(bool active) override { activity.push_back(active); }

    // Backend questions: the answers are what the test sets; requests are recorded and answered
    // with `request_answer` at once.
    bool context_answer { false };
    std::vector<LifecyclePhase> undelivered_phases;
    std::optional<uint8_t> share_sheet;
    std::vector<std::string> requests;
    uint64_t request_answer { 0 };
    bool native_context_supported() override { return context_answer; }
    bool delivers_lifecycle_phase(LifecyclePhase phase) override;
    std::optional<uint8_t> native_share_sheet_state() override { return share_sheet; }
    void run_native_request(std::string_view request, std::function<void(uint64_t)> done) override;

    // Slider marks, recorded by widget node key; only a "zub.slider" widget takes them. Share
    // sheets, recorded with the anchor widget's node key (0 without one) and answered
    // `share_answer`.
    struct SliderMarks {
        uint64_t node_key { 0 };
        uint32_t count { 0 };
        uint8_t placement { 0 };
        bool operator==(const SliderMarks&) const = default;
    };
    std::vector<SliderMarks> slider_marks;
    // Node keys of the list widgets given the sidebar look; only "zub.list" and "zub.tree"
    // widgets take it.
    std::vector<uint64_t> sidebar_lists;
    bool set_native_sidebar_list_style(const NativeView& widget) override;
    std::vector<std::pair<uint64_t, ShareSheetRequest>> share_requests;
    uint32_t share_answer { 0 };
    bool set_native_slider_marks(const NativeView& widget, uint32_t count, uint8_t placement) override;
    uint32_t present_native_share(const NativeView& anchor, const ShareSheetRequest& request) override;

    // Image work: every start is recorded; on_image_job, when set, runs inside the start (it may
    // post the completion at once, as a synchronous backend does).
    struct ImageJob {
        char kind { 'd' }; // 'd' decode, 'e' encode, 'r' render, 'p' PDF
        uint64_t request { 0 };
        uint64_t image { 0 };
        double width { 0 }, height { 0 }, scale { 0 };
        size_t pages { 0 };
    };
    std::vector<ImageJob> image_jobs;
    std::function<void(const ImageJob&)> on_image_job;
    bool start_decode(uint64_t request, uint64_t image, const SharedBytes& bytes) override;
    bool start_encode(uint64_t request, uint64_t image, const EncodeOptions& options) override;
    bool start_render(uint64_t request, uint64_t image, const DrawList& drawing, double width, double height,
        double scale) override;
    bool start_pdf(uint64_t request, const std::vector<PdfPage>& pages, const PdfMetadata& metadata) override;

    // Runs every registered frame callback once, as one frame of the display would.
    void tick();

private:
    void record(std::string_view hook, const NativeView& widget);
    std::vector<std::pair<uint64_t, std::shared_ptr<FrameCallback>>> m_ticks;
    uint64_t m_next_tick { 1 };
};

// A tree over the headless toolkit whose main content widget is a "window" of width × height.
std::unique_ptr<NativeTree> make_headless_tree(double width, double height);
// The headless toolkit behind a tree made by make_headless_tree.
HeadlessToolkit& headless_toolkit(NativeTree& tree);

}
