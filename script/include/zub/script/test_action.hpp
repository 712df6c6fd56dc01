#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <zub/reactive/result.hpp>
#include <zub/script_protocol/json.hpp>
#include <zub/script_protocol/step.hpp>

// What a conformance test asks its context to do: one action per automation verb it may use. Each
// action becomes the step an automation client would send, decoded by the same step decoder, so it
// meets the same defaults and checks.
namespace zub::script {

enum class ActionKind : uint8_t {
    Tap,
    Input,
    Toggle,
    SetValue,
    Select,
    Focus,
    Submit,
    Navigate,
    WaitIdle,
    Pause,
    Shot,
    AssertText,
    AssertVisible,
    AssertMissing,
    AssertHidden,
    HoverAt,
    HoverLeave,
    Pan,
    Pinch,
    Rotate,
    Drag,
    TapAt,
    Key,
    KeyPhase,
    Press,
    LongPress,
    DoubleTap,
    Touches,
    Fling,
    Pointer,
    DropText,
    DropFiles,
    AssertAnnounced,
    AssertNumber,
    AssertChecked,
    AssertFocused,
    AssertRoute,
    A11yAudit,
    AssertNative,
    AssertFrame,
    AssertDisplayed,
    SamplePixel,
    AssertOpenedUrl,
    Activate,
    Reorder,
    DeleteRow,
    SwipeRow,
    ScrollTo,
    Expand,
    NavBack,
    TreeMove,
    ContextMenu,
    Menu,
    Toolbar,
    ToolbarToggle,
    DialogMode,
    AssertPresented,
    Respond,
    RespondText,
};

struct ActionColor {
    double r { 0 }, g { 0 }, b { 0 };
};

// The expectations of an assert_native action; each is checked only when given.
struct NativeExpectation {
    std::optional<std::string> text {};
    std::optional<double> number {};
    std::optional<bool> checked {};
    std::optional<bool> enabled {};
    std::optional<bool> visible {};
};

struct FrameExpectation {
    std::optional<double> width {}, height {}, x {}, y {};
    std::optional<std::string> relative_to {};
    std::optional<double> tolerance {};
};

struct DisplayedExpectation {
    std::optional<double> opacity {};
    std::optional<std::pair<double, double>> translation {};
    std::optional<double> width {}, height {};
    std::optional<ActionColor> background {};
    std::optional<double> tolerance {};
};

class TestAction {
public:
    static TestAction tap(std::string id);
    static TestAction input(std::string id, std::string text);
    static TestAction toggle(std::string id, bool value);
    static TestAction set_value(std::string id, double value);
    static TestAction select(std::string id, uint64_t index);
    static TestAction focus(std::string id);
    static TestAction submit(std::string id);
    static TestAction navigate(std::string route);
    static TestAction wait_idle();
    static TestAction pause(double secs);
    static TestAction shot(std::string name);
    static TestAction assert_text(std::string id, std::string text);
    static TestAction assert_visible(std::string id);
    static TestAction assert_missing(std::string id);
    static TestAction assert_hidden(std::string id);
    static TestAction hover_at(std::string id, std::optional<Point> at);
    static TestAction hover_leave(std::string id);
    static TestAction pan(std::string id, Point by);
    static TestAction pinch(std::string id, double scale);
    static TestAction rotate(std::string id, double rotation);
    static TestAction drag(std::string id, Point from, Point to);
    static TestAction tap_at(std::string id, Point at);
    static TestAction key(std::string key, std::optional<std::string> id = std::nullopt);
    static TestAction key_phase(
        std::string key, std::string phase, std::optional<std::string> id = std::nullopt);
    static TestAction press(std::string id, bool held);
    static TestAction long_press(std::string id);
    static TestAction double_tap(std::string id);
    static TestAction touches(std::string id, std::vector<Point> points, std::string phase);
    static TestAction fling(std::string id, Point from, Point to, Point velocity);
    static TestAction pointer(std::string kind);
    static TestAction drop_text(std::string id, std::string text, std::string phase);
    static TestAction drop_files(std::string id, std::vector<std::string> files);
    static TestAction assert_announced(std::string text);
    static TestAction assert_number(std::string id, double value);
    static TestAction assert_checked(std::string id, bool value);
    static TestAction assert_focused(std::string id, bool focused);
    static TestAction assert_route(std::string route);
    static TestAction a11y_audit(std::optional<std::string> id = std::nullopt);
    static TestAction assert_native(std::string id, NativeExpectation expected);
    static TestAction assert_frame(std::string id, FrameExpectation expected);
    static TestAction assert_displayed(std::string id, DisplayedExpectation expected);
    static TestAction sample_pixel(std::string id, std::string color, double x, double y);
    static TestAction assert_opened_url(std::string url);
    static TestAction activate(std::string id, uint64_t index);
    static TestAction reorder(std::string id, uint64_t from, uint64_t to);
    static TestAction delete_row(std::string id, uint64_t row);
    static TestAction swipe_row(std::string id, uint64_t row, uint64_t action, bool leading);
    static TestAction scroll_to(std::string id, std::string edge);
    static TestAction expand(std::string id, std::string row, bool expanded);
    static TestAction nav_back();
    static TestAction tree_move(
        std::string id, std::string row, std::optional<std::string> parent, std::optional<uint64_t> index);
    static TestAction context_menu(std::string id, std::string item);
    static TestAction menu(std::string id);
    static TestAction toolbar(std::string item);
    static TestAction toolbar_toggle(std::string item, bool on);
    static TestAction dialog_mode(bool scripted);
    static TestAction assert_presented(std::optional<std::string> title);
    static TestAction respond(std::optional<uint64_t> button);
    static TestAction respond_text(std::string text);

    ActionKind kind() const { return m_kind; }
    // The element id the action names; empty for actions that name none.
    const std::string& element_id() const { return m_id; }
    // The verb and the named fields, as failure texts begin ("tap ok_button").
    const std::string& description() const { return m_description; }
    // The step's JSON object: "op" and the verb's fields.
    const Json& step_json() const { return m_json; }
    // The seconds of a pause; the name of a shot; the value a passing text, number or checked
    // assertion asserted.
    double pause_secs() const { return m_secs; }
    const std::optional<std::string>& asserted_text() const { return m_text; }
    const std::optional<double>& asserted_number() const { return m_number; }
    const std::optional<bool>& asserted_flag() const { return m_flag; }
    const std::string& shot_name() const { return m_name; }

private:
    TestAction(ActionKind kind, std::string description, Json json)
        : m_kind(kind)
        , m_description(std::move(description))
        , m_json(std::move(json))
    {
    }

    ActionKind m_kind;
    std::string m_description;
    Json m_json;
    std::string m_id;
    std::string m_name;
    double m_secs { 0 };
    std::optional<std::string> m_text;
    std::optional<double> m_number;
    std::optional<bool> m_flag;
};

// The step the action stands for, or "{description}: {decode error}".
zub::Result<Step, std::string> action_to_step(const TestAction& action);
std::string describe_action(const TestAction& action);
// "#rrggbb" of channels meant in 0..1: clamped, scaled to 255 and rounded half away from zero; a
// NaN channel gives 00.
std::string color_hex(const ActionColor& color);

}
