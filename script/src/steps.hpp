#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <zub/core/menus/menu.hpp>
#include <zub/script_protocol/reply.hpp>
#include <zub/script_protocol/step.hpp>

// The verbs of the step executor, one function each, grouped by the files that hold them.
namespace zub::script::steps {

// Pointer, touch and gesture verbs.
Reply tap(const Step::Tap& step);
Reply press(const Step::Press& step);
Reply long_press(const Step::LongPress& step);
Reply double_tap(const Step::DoubleTap& step);
Reply hover(const Step::Hover& step);
Reply touches(const Step::Touches& step);
Reply pointer(const Step::Pointer& step);
Reply drag(const Step::Drag& step);
Reply pan(const Step::Pan& step);
Reply pinch(const Step::Pinch& step);
Reply rotate(const Step::Rotate& step);
Reply scroll_to(const Step::ScrollTo& step);

// Keyboard, text, value and focus verbs.
Reply key(const Step::Key& step);
Reply input(const Step::Input& step);
Reply submit(const Step::Submit& step);
Reply set_value(const Step::SetValue& step);
Reply toggle(const Step::Toggle& step);
Reply activate(const Step::Activate& step);
Reply select(const Step::Select& step);
Reply focus(const Step::Focus& step);

// Navigation and size classes.
Reply deep_link(const Step::DeepLink& step);
Reply open_url(const Step::OpenUrl& step);
Reply navigate(const Step::Navigate& step);
Reply nav_back(const Step::NavBack& step);
Reply assert_route(const Step::AssertRoute& step);
Reply dialog_mode(const Step::DialogMode& step);
Reply size_class(const Step::SizeClass& step);
Reply resize(const Step::Resize& step);

// Drag and drop.
Reply drop(const Step::Drop& step);

// Assertions on elements and on what the application did.
Reply assert_missing(const Step::AssertMissing& step);
Reply assert_hidden(const Step::AssertHidden& step);
Reply assert_text(const Step::AssertText& step);
Reply assert_value(const Step::AssertValue& step);
Reply assert_focused(const Step::AssertFocused& step);
Reply assert_announced(const Step::AssertAnnounced& step);
Reply assert_opened_url(const Step::AssertOpenedUrl& step);
Reply assert_no_placeholders(const Step::AssertNoPlaceholders& step);

// Captures; `sequence` is the request's, the revision of its render checkpoint.
Reply screenshot(const Step::Screenshot& step, uint32_t sequence);
Reply sample_pixel(const Step::SamplePixel& step, uint32_t sequence);

// List and tree rows and the undo history.
Reply reorder(const Step::Reorder& step);
Reply delete_row(const Step::DeleteRow& step);
Reply swipe_row(const Step::SwipeRow& step);
Reply expand(const Step::Expand& step);
Reply tree_move(const Step::TreeMove& step);
Reply undo_or_redo(bool redo);

// Menus.
struct MenuMatch {
    // The labels of the submenus that lead to the item, outermost first.
    std::vector<std::string> path;
    // The framework action; 0 for an item that runs a native command.
    uint64_t action { 0 };
    bool enabled { true };
};
// The items of the menu that match, depth first: by id when one is wanted, else by a non-empty
// label or by the name of their standard action; the last labels of the path must match the
// path's texts (or the messages they name).
std::vector<MenuMatch> find_menu_items(const std::vector<core::MenuItem>& items,
    const std::optional<std::string>& id, const std::optional<std::string>& label,
    const std::optional<std::string>& standard_name, const std::optional<std::vector<std::string>>& path);
Reply menu(const Step::Menu& step);
Reply context_menu(const Step::ContextMenu& step);
Reply toolbar(const Step::Toolbar& step);

// Presentations and windows.
Reply assert_not_presented();
Reply assert_presented(const Step::AssertPresented& step);
Reply respond(const Step::Respond& step);
Reply close_window(const Step::CloseWindow& step);

// Web view evaluation.
Reply web_eval(const Step::WebEval& step);

// Native, frame, display and accessibility assertions (their unread reports: unread_data).
Reply assert_native(const Step::AssertNative& step);
Reply assert_frame(const Step::AssertFrame& step);
Reply assert_displayed(const Step::AssertDisplayed& step);
Reply a11y_audit(const Step::A11yAudit& step);
// One element as the accessibility audit sees it: the framework's role (AccessibilityRole codes,
// the level beside it), label and value, and what the backend publishes to assistive technology.
struct AuditRecord {
    std::string id {};
    uint8_t role { 0 };
    uint8_t role_level { 0 };
    std::optional<std::string> label {};
    std::optional<std::string> value {};
    bool exposed { false };
    std::optional<bool> visible {};
    std::optional<std::string> native_identifier {};
    uint8_t native_role { 0 };
    uint8_t native_role_level { 0 };
    std::optional<std::string> native_label {};
    std::optional<std::string> native_value {};
};
// The problems of the exposed, not hidden records, in order.
std::vector<std::string> audit_problems(const std::vector<AuditRecord>& records);

// The element-id catalog of this program, as the id_catalog step answers it.
Reply id_catalog();

}
