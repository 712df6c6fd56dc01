// Every optional hook of the backend seam, walked on the GTK toolkit: a hook that still falls
// through to the seam's default answer fails the test unless the exception table below names it
// with the reason GTK 4.8 on X11 cannot do it here.

#include <algorithm>
#include <functional>
#include <map>
#include <string_view>

#include <zub/core/headless/bare_toolkit.hpp>
#include <zub/core/lists/list_callbacks.hpp>
#include <zub/core/tree/tree_queries.hpp>
#include <zub/core/tree/widget_settings.hpp>
#include <zub/spec/drawing.hpp>

#include "gtk_tree_fixture.hpp"

namespace zub::gtk::test {
namespace {

    using namespace zub::core;

    // How one hook is reached. Widget hooks get no widget (a null view): a backend that carries
    // the hook out still answers on its own, while the seam's default records that it answered.
    struct HookCall {
        std::string_view hook;
        std::function<void(ToolkitHooks&)> call;
    };

    const std::vector<HookCall>& hook_calls()
    {
        static const NativeView none;
        static const std::vector<HookCall> calls {
            { "publish_nav_state", [](ToolkitHooks& t) { t.publish_nav_state("{}"); } },
            { "install_gesture", [](ToolkitHooks& t) { t.install_gesture(none, 1, GestureKind::Tap); } },
            { "focus_widget", [](ToolkitHooks& t) { t.focus_widget(none, true); } },
            { "set_widget_focusable", [](ToolkitHooks& t) { t.set_widget_focusable(none, 1, true); } },
            { "set_widget_sensitive", [](ToolkitHooks& t) { t.set_widget_sensitive(none, true); } },
            { "set_widget_hit_slop", [](ToolkitHooks& t) { t.set_widget_hit_slop(none, Insets {}); } },
            { "set_widget_drag_axis",
                [](ToolkitHooks& t) { t.set_widget_drag_axis(none, DragAxis::Vertical); } },
            { "set_node_key_marks", [](ToolkitHooks& t) { t.set_node_key_marks(1, true, true); } },
            { "apply_accessibility",
                [](ToolkitHooks& t) { t.apply_accessibility(none, AccessibilityProps {}); } },
            { "present_native_popover",
                [](ToolkitHooks& t) { t.present_native_popover(none, none, 1, 10, 10); } },
            { "set_label_selectable", [](ToolkitHooks& t) { t.set_label_selectable(none, true); } },
            { "set_widget_cursor", [](ToolkitHooks& t) { t.set_widget_cursor(none, Cursor {}); } },
            { "attach_context_menu",
                [](ToolkitHooks& t) { t.attach_context_menu(none, 1, MenuBuilder {}); } },
            { "apply_text_style",
                [](ToolkitHooks& t) { t.apply_text_style(none, NodeKindKey {}, zub::core::TextStyle {}); } },
            { "close_native_window", [](ToolkitHooks& t) { t.close_native_window(none, 1); } },
            { "quit_application", [](ToolkitHooks& t) { t.quit_application(); } },
            { "present_native_window", [](ToolkitHooks& t) { t.present_native_window(none); } },
            { "set_native_window_state",
                [](ToolkitHooks& t) {
                    t.set_native_window_state(none, WindowCommand::set_state(WindowState::Normal));
                } },
            { "native_window_frame", [](ToolkitHooks& t) { t.native_window_frame(none); } },
            { "native_monitors", [](ToolkitHooks& t) { t.native_monitors(); } },
            { "present_native_dialog", [](ToolkitHooks& t) { t.present_native_dialog(1, PresentSpec {}); } },
            { "close_native_dialog", [](ToolkitHooks& t) { t.close_native_dialog(1); } },
            { "set_back_capture", [](ToolkitHooks& t) { t.set_back_capture(false); } },
            { "open_native_url", [](ToolkitHooks& t) { t.open_native_url("zub-refused:nothing"); } },
            { "announce_message", [](ToolkitHooks& t) { t.announce_message("", Politeness::Polite); } },
            { "set_window_shielded", [](ToolkitHooks& t) { t.set_window_shielded(false); } },
            { "hold_native_application", [](ToolkitHooks& t) { t.hold_native_application(false); } },
            { "platform_reduce_motion", [](ToolkitHooks& t) { t.platform_reduce_motion(); } },
            { "current_modifier_keys", [](ToolkitHooks& t) { t.current_modifier_keys(); } },
            { "set_launcher_badge", [](ToolkitHooks& t) { t.set_launcher_badge(LauncherBadge::hidden()); } },
            { "resolve_role_color", [](ToolkitHooks& t) { t.resolve_role_color(ColorRole {}); } },
            { "show_native_toast", [](ToolkitHooks& t) { t.show_native_toast(none, ""); } },
            { "set_native_button_menu",
                [](ToolkitHooks& t) { t.set_native_button_menu(none, 1, MenuBuilder {}); } },
            { "set_native_drag_source",
                [](ToolkitHooks& t) { t.set_native_drag_source(none, DragProvider {}); } },
            { "set_native_drop_target",
                [](ToolkitHooks& t) { t.set_native_drop_target(none, DropTargetRecord {}); } },
            { "install_list_binding", [](ToolkitHooks& t) { t.install_list_binding(none, nullptr); } },
            { "scroll_list", [](ToolkitHooks& t) { t.scroll_list(none, ListScrollRequest {}); } },
            { "install_tree_binding", [](ToolkitHooks& t) { t.install_tree_binding(none, nullptr); } },
            { "read_native_state", [](ToolkitHooks& t) { t.read_native_state(none); } },
            { "widget_appearance", [](ToolkitHooks& t) { t.widget_appearance(none); } },
            { "toggle_native_sidebar", [](ToolkitHooks& t) { t.toggle_native_sidebar(none); } },
            { "native_transitions_settled", [](ToolkitHooks& t) { t.native_transitions_settled(); } },
            { "set_widget_direction",
                [](ToolkitHooks& t) { t.set_widget_direction(none, NodeKindKey::of("zub.label"), true); } },
            { "set_entry_options", [](ToolkitHooks& t) { t.set_entry_options(none, TextEntryOptions {}); } },
            { "set_window_drag_region", [](ToolkitHooks& t) { t.set_window_drag_region(none, false); } },
            { "is_dark_appearance", [](ToolkitHooks& t) { t.is_dark_appearance(); } },
            { "set_native_color_scheme",
                [](ToolkitHooks& t) { t.set_native_color_scheme(ColorScheme::System); } },
            { "text_scale_factor", [](ToolkitHooks& t) { t.text_scale_factor(0); } },
            { "measure_native_text",
                [](ToolkitHooks& t) { t.measure_native_text("Hg", TextFontKey {}, 13); } },
            { "native_font_families", [](ToolkitHooks& t) { t.native_font_families(); } },
            { "set_native_undo_state", [](ToolkitHooks& t) { t.set_native_undo_state(UndoState {}); } },
            // Every code a caller may pass, so that a feature the backend leaves to the default shows.
            { "native_support",
                [](ToolkitHooks& t) {
                    for (unsigned code = 0; code < 256; ++code)
                        t.native_support(Cap(code));
                } },
            { "encodable_formats", [](ToolkitHooks& t) { t.encodable_formats(); } },
            { "release_native_image", [](ToolkitHooks& t) { t.release_native_image(0); } },
            { "start_decode",
                [](ToolkitHooks& t) { t.start_decode(1, 0, std::make_shared<const Bytes>()); } },
            { "start_encode", [](ToolkitHooks& t) { t.start_encode(1, 0, EncodeOptions {}); } },
            { "start_render",
                [](ToolkitHooks& t) {
                    t.start_render(1, 0, std::make_shared<const spec::DrawList>(), 1, 1, 1);
                } },
            { "start_pdf", [](ToolkitHooks& t) { t.start_pdf(1, {}, PdfMetadata {}); } },
            { "set_native_menu_bar", [](ToolkitHooks& t) { t.set_native_menu_bar(MenuBarUpdate {}); } },
            { "set_native_dock_menu", [](ToolkitHooks& t) { t.set_native_dock_menu({}); } },
            { "set_native_toolbar_items", [](ToolkitHooks& t) { t.set_native_toolbar_items(none, {}); } },
            { "update_native_toolbar_item",
                [](ToolkitHooks& t) { t.update_native_toolbar_item(none, BarItemUpdate {}); } },
            { "set_native_text",
                [](ToolkitHooks& t) { t.set_native_text(none, NodeKindKey::of("zub.text_field"), ""); } },
            { "native_snapshot_png", [](ToolkitHooks& t) { (void)t.native_snapshot_png(none); } },
            { "arm_render_checkpoint", [](ToolkitHooks& t) { t.arm_render_checkpoint(none, 1); } },
            { "native_capture_window", [](ToolkitHooks& t) { (void)t.native_capture_window(none); } },
            { "native_capture_insets", [](ToolkitHooks& t) { t.native_capture_insets(); } },
            { "native_image_info", [](ToolkitHooks& t) { t.native_image_info(0); } },
            { "set_native_window_size", [](ToolkitHooks& t) { t.set_native_window_size(none, 10, 10); } },
            { "set_native_window_title", [](ToolkitHooks& t) { t.set_native_window_title(none, ""); } },
            { "set_widget_visible", [](ToolkitHooks& t) { t.set_widget_visible(none, true); } },
            { "watch_edge_overshoot", [](ToolkitHooks& t) { t.watch_edge_overshoot(none, 1); } },
            { "set_native_launcher_shortcuts", [](ToolkitHooks& t) { t.set_native_launcher_shortcuts({}); } },
            { "set_native_status_items", [](ToolkitHooks& t) { t.set_native_status_items({}); } },
            { "set_native_launcher_progress", [](ToolkitHooks& t) { t.set_native_launcher_progress({}); } },
            { "note_native_activity", [](ToolkitHooks& t) { t.note_native_activity(false); } },
            { "native_context_supported", [](ToolkitHooks& t) { t.native_context_supported(); } },
            { "delivers_lifecycle_phase",
                [](ToolkitHooks& t) {
                    for (LifecyclePhase phase : all_lifecycle_phases)
                        t.delivers_lifecycle_phase(phase);
                } },
            { "native_share_sheet_state", [](ToolkitHooks& t) { t.native_share_sheet_state(); } },
            { "run_native_request", [](ToolkitHooks& t) { t.run_native_request("", nullptr); } },
            { "set_native_slider_marks", [](ToolkitHooks& t) { t.set_native_slider_marks(none, 3, 0); } },
            { "set_native_sidebar_list_style",
                [](ToolkitHooks& t) { t.set_native_sidebar_list_style(none); } },
            { "present_native_share",
                [](ToolkitHooks& t) { t.present_native_share(none, zub::core::ShareSheetRequest {}); } },
        };
        return calls;
    }

    // ---- Exceptions: hooks GTK answers with the seam's default, each with its reason. ----
    // An entry whose hook the backend carries out fails the test too, so the table never outlives
    // its reasons.
    const std::map<std::string_view, std::string_view>& default_exceptions()
    {
        static const std::map<std::string_view, std::string_view> exceptions {
            { "set_native_dock_menu",
                "the desktop's launcher entry shows no menu of the application's; the shortcuts' actions "
                "stay registered" },
            // Not possible or without meaning on GTK 4.8 under X11.
            { "native_window_frame", "GTK 4 tells no window position on X11 or Wayland" },
            { "set_back_capture", "a desktop window receives no platform back requests" },
            { "set_window_shielded",
                "shields are drawn by the core over the content; the window needs no change" },
            { "set_native_undo_state", "the desktop shows no system undo state" },
            { "publish_nav_state", "nothing on the desktop keeps the navigation state" },
        };
        return exceptions;
    }

    using BackendConformanceTest = GtkTreeFixture;

    // The walk covers exactly the hooks that have defaults, and each call reaches its own hook.
    TEST_F(BackendConformanceTest, TheWalkReachesEveryDefaultOfTheSeam)
    {
        std::vector<std::string_view> walked;
        for (const HookCall& c : hook_calls())
            walked.push_back(c.hook);
        EXPECT_EQ(walked, default_hook_names());

        BareToolkit bare;
        for (const HookCall& c : hook_calls()) {
            DefaultHookLog log;
            c.call(bare);
            ASSERT_FALSE(log.reached().empty()) << c.hook;
            for (std::string_view reached : log.reached())
                EXPECT_EQ(reached, c.hook);
        }
        for (const auto& [hook, reason] : default_exceptions())
            EXPECT_NE(std::find(walked.begin(), walked.end(), hook), walked.end()) << hook << ": " << reason;
    }

    TEST_F(BackendConformanceTest, GtkAnswersEveryHookItselfOrSaysWhyNot)
    {
        // Events the calls emit (image failures and the like) are not this test's concern.
        install_event_sink(nullptr);
        for (const HookCall& c : hook_calls()) {
            DefaultHookLog log;
            with_tree([&](NativeTree& tree) { c.call(tree.toolkit()); });
            bool excepted = default_exceptions().count(c.hook) > 0;
            if (excepted)
                EXPECT_TRUE(log.reached(c.hook))
                    << c.hook << " is carried out on GTK now: remove it from the exception table";
            else
                EXPECT_FALSE(log.reached(c.hook)) << c.hook << " falls through to the default answer on GTK";
        }
        run_pending();
    }

}
}
