#include <zub/script/test_action.hpp>

#include <algorithm>
#include <cmath>

namespace zub::script {

namespace {

    Json number(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }
    Json number(const std::optional<double>& value) { return value ? number(*value) : Json(nullptr); }
    Json point(const Point& p) { return Json::array({ number(p.x), number(p.y) }); }
    template <class T> Json optional(const std::optional<T>& value)
    {
        return value ? Json(*value) : Json(nullptr);
    }

}

// Each builder: the object of "op" and the verb's fields, and the description.
#define ZUB_ACTION(KIND, OP, DESCRIBED, ...)                                                                 \
    [&] {                                                                                                    \
        Json json = Json::object({ __VA_ARGS__ });                                                           \
        json["op"] = OP;                                                                                     \
        return TestAction(ActionKind::KIND, DESCRIBED, std::move(json));                                     \
    }()

TestAction TestAction::tap(std::string id)
{
    TestAction a = ZUB_ACTION(Tap, "tap", "tap " + id, { "id", id });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::input(std::string id, std::string text)
{
    TestAction a = ZUB_ACTION(Input, "input", "input " + id, { "id", id }, { "text", text });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::toggle(std::string id, bool value)
{
    TestAction a = ZUB_ACTION(Toggle, "toggle", "toggle " + id, { "id", id }, { "value", value });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::set_value(std::string id, double value)
{
    TestAction a
        = ZUB_ACTION(SetValue, "set_value", "set_value " + id, { "id", id }, { "value", number(value) });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::select(std::string id, uint64_t index)
{
    TestAction a = ZUB_ACTION(Select, "select", "select " + id, { "id", id }, { "index", index });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::focus(std::string id)
{
    TestAction a = ZUB_ACTION(Focus, "focus", "focus " + id, { "id", id });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::submit(std::string id)
{
    TestAction a = ZUB_ACTION(Submit, "submit", "submit " + id, { "id", id });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::navigate(std::string route)
{
    return ZUB_ACTION(Navigate, "navigate", "navigate " + route, { "route", route });
}
TestAction TestAction::wait_idle()
{
    return TestAction(ActionKind::WaitIdle, "wait_idle", Json { { "op", "wait_idle" } });
}
TestAction TestAction::pause(double secs)
{
    TestAction a = ZUB_ACTION(Pause, "pause", "pause", { "secs", number(secs) });
    a.m_secs = secs;
    return a;
}
TestAction TestAction::shot(std::string name)
{
    TestAction a = ZUB_ACTION(Shot, "screenshot", "shot " + name, { "name", name }, { "in_process", true });
    a.m_name = std::move(name);
    return a;
}
TestAction TestAction::assert_text(std::string id, std::string text)
{
    TestAction a = ZUB_ACTION(AssertText, "assert_text", "assert_text " + id, { "id", id }, { "text", text });
    a.m_id = std::move(id);
    a.m_text = std::move(text);
    return a;
}
TestAction TestAction::assert_visible(std::string id)
{
    TestAction a = ZUB_ACTION(AssertVisible, "assert_visible", "assert_visible " + id, { "id", id });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::assert_missing(std::string id)
{
    TestAction a = ZUB_ACTION(AssertMissing, "assert_missing", "assert_missing " + id, { "id", id });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::assert_hidden(std::string id)
{
    TestAction a = ZUB_ACTION(AssertHidden, "assert_hidden", "assert_hidden " + id, { "id", id });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::hover_at(std::string id, std::optional<Point> at)
{
    TestAction a = ZUB_ACTION(
        HoverAt, "hover", "hover " + id, { "id", id }, { "at", at ? point(*at) : Json(nullptr) });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::hover_leave(std::string id)
{
    TestAction a = ZUB_ACTION(HoverLeave, "hover", "hover " + id, { "id", id }, { "leave", true });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::pan(std::string id, Point by)
{
    TestAction a = ZUB_ACTION(Pan, "pan", "pan " + id, { "id", id }, { "by", point(by) });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::pinch(std::string id, double scale)
{
    TestAction a = ZUB_ACTION(Pinch, "pinch", "pinch " + id, { "id", id }, { "scale", number(scale) });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::rotate(std::string id, double rotation)
{
    TestAction a
        = ZUB_ACTION(Rotate, "rotate", "rotate " + id, { "id", id }, { "rotation", number(rotation) });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::drag(std::string id, Point from, Point to)
{
    TestAction a
        = ZUB_ACTION(Drag, "drag", "drag " + id, { "id", id }, { "from", point(from) }, { "to", point(to) });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::tap_at(std::string id, Point at)
{
    TestAction a = ZUB_ACTION(TapAt, "tap", "tap " + id, { "id", id }, { "at", point(at) });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::key(std::string key, std::optional<std::string> id)
{
    TestAction a = ZUB_ACTION(Key, "key", "key " + key, { "id", optional(id) }, { "key", key });
    a.m_id = id.value_or("");
    return a;
}
TestAction TestAction::key_phase(std::string key, std::string phase, std::optional<std::string> id)
{
    TestAction a = ZUB_ACTION(
        KeyPhase, "key", "key " + key, { "id", optional(id) }, { "key", key }, { "phase", phase });
    a.m_id = id.value_or("");
    return a;
}
TestAction TestAction::press(std::string id, bool held)
{
    TestAction a = ZUB_ACTION(Press, "press", "press " + id, { "id", id }, { "release", !held });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::long_press(std::string id)
{
    TestAction a = ZUB_ACTION(LongPress, "long_press", "long_press " + id, { "id", id });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::double_tap(std::string id)
{
    TestAction a = ZUB_ACTION(DoubleTap, "double_tap", "double_tap " + id, { "id", id });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::touches(std::string id, std::vector<Point> points, std::string phase)
{
    Json list = Json::array();
    for (const Point& p : points)
        list.push_back(point(p));
    TestAction a = ZUB_ACTION(
        Touches, "touches", "touches " + id, { "id", id }, { "points", list }, { "phase", phase });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::fling(std::string id, Point from, Point to, Point velocity)
{
    TestAction a = ZUB_ACTION(Fling, "drag", "drag " + id, { "id", id }, { "from", point(from) },
        { "to", point(to) }, { "velocity", point(velocity) });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::pointer(std::string kind)
{
    return ZUB_ACTION(Pointer, "pointer", "pointer " + kind, { "kind", kind });
}
TestAction TestAction::drop_text(std::string id, std::string text, std::string phase)
{
    TestAction a
        = ZUB_ACTION(DropText, "drop", "drop " + id, { "id", id }, { "text", text }, { "phase", phase });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::drop_files(std::string id, std::vector<std::string> files)
{
    TestAction a = ZUB_ACTION(DropFiles, "drop", "drop " + id, { "id", id }, { "files", files });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::assert_announced(std::string text)
{
    return ZUB_ACTION(AssertAnnounced, "assert_announced", "assert_announced " + text, { "text", text });
}
TestAction TestAction::assert_number(std::string id, double value)
{
    TestAction a = ZUB_ACTION(
        AssertNumber, "assert_value", "assert_value " + id, { "id", id }, { "value", number(value) });
    a.m_id = std::move(id);
    a.m_number = value;
    return a;
}
TestAction TestAction::assert_checked(std::string id, bool value)
{
    TestAction a
        = ZUB_ACTION(AssertChecked, "assert_value", "assert_value " + id, { "id", id }, { "value", value });
    a.m_id = std::move(id);
    a.m_flag = value;
    return a;
}
TestAction TestAction::assert_focused(std::string id, bool focused)
{
    TestAction a = ZUB_ACTION(
        AssertFocused, "assert_focused", "assert_focused " + id, { "id", id }, { "focused", focused });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::assert_route(std::string route)
{
    return ZUB_ACTION(AssertRoute, "assert_route", "assert_route " + route, { "route", route });
}
TestAction TestAction::a11y_audit(std::optional<std::string> id)
{
    TestAction a = ZUB_ACTION(A11yAudit, "a11y_audit", "a11y_audit", { "id", optional(id) });
    a.m_id = id.value_or("");
    return a;
}
TestAction TestAction::assert_native(std::string id, NativeExpectation e)
{
    TestAction a = ZUB_ACTION(AssertNative, "assert_native", "assert_native " + id, { "id", id },
        { "text", optional(e.text) }, { "number", number(e.number) }, { "checked", optional(e.checked) },
        { "enabled", optional(e.enabled) }, { "visible", optional(e.visible) });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::assert_frame(std::string id, FrameExpectation e)
{
    TestAction a = ZUB_ACTION(AssertFrame, "assert_frame", "assert_frame " + id, { "id", id },
        { "width", number(e.width) }, { "height", number(e.height) }, { "x", number(e.x) },
        { "y", number(e.y) }, { "relative_to", optional(e.relative_to) },
        { "tolerance", number(e.tolerance) });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::assert_displayed(std::string id, DisplayedExpectation e)
{
    Json tx = e.translation ? number(e.translation->first) : Json(nullptr);
    Json ty = e.translation ? number(e.translation->second) : Json(nullptr);
    TestAction a = ZUB_ACTION(AssertDisplayed, "assert_displayed", "assert_displayed " + id, { "id", id },
        { "opacity", number(e.opacity) }, { "tx", tx }, { "ty", ty }, { "width", number(e.width) },
        { "height", number(e.height) },
        { "background", e.background ? Json(color_hex(*e.background)) : Json(nullptr) },
        { "tolerance", number(e.tolerance) });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::sample_pixel(std::string id, std::string color, double x, double y)
{
    TestAction a = ZUB_ACTION(SamplePixel, "sample_pixel", "sample_pixel " + id, { "id", id },
        { "x", number(x) }, { "y", number(y) }, { "color", color });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::assert_opened_url(std::string url)
{
    return ZUB_ACTION(AssertOpenedUrl, "assert_opened_url", "assert_opened_url " + url, { "url", url });
}
TestAction TestAction::activate(std::string id, uint64_t index)
{
    TestAction a = ZUB_ACTION(Activate, "activate", "activate " + id, { "id", id }, { "index", index });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::reorder(std::string id, uint64_t from, uint64_t to)
{
    TestAction a
        = ZUB_ACTION(Reorder, "reorder", "reorder " + id, { "id", id }, { "from", from }, { "to", to });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::delete_row(std::string id, uint64_t row)
{
    TestAction a = ZUB_ACTION(DeleteRow, "delete_row", "delete_row " + id, { "id", id }, { "row", row });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::swipe_row(std::string id, uint64_t row, uint64_t action, bool leading)
{
    TestAction a = ZUB_ACTION(SwipeRow, "swipe_row", "swipe_row " + id, { "id", id }, { "row", row },
        { "action", action }, { "edge", leading ? "leading" : "trailing" });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::scroll_to(std::string id, std::string edge)
{
    TestAction a = ZUB_ACTION(ScrollTo, "scroll_to", "scroll_to " + id, { "id", id });
    if (!edge.empty())
        a.m_json["edge"] = edge;
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::expand(std::string id, std::string row, bool expanded)
{
    TestAction a = ZUB_ACTION(
        Expand, "expand", "expand " + id + " " + row, { "id", id }, { "row", row }, { "expanded", expanded });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::nav_back()
{
    return TestAction(ActionKind::NavBack, "nav_back", Json { { "op", "nav_back" } });
}
TestAction TestAction::tree_move(
    std::string id, std::string row, std::optional<std::string> parent, std::optional<uint64_t> index)
{
    TestAction a = ZUB_ACTION(TreeMove, "tree_move", "tree_move " + id + " " + row, { "id", id },
        { "row", row }, { "parent", optional(parent) }, { "index", optional(index) });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::context_menu(std::string id, std::string item)
{
    TestAction a = ZUB_ACTION(
        ContextMenu, "context_menu", "context_menu " + id + " " + item, { "id", id }, { "item", item });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::menu(std::string id)
{
    TestAction a = ZUB_ACTION(Menu, "menu", "menu " + id, { "id", id });
    a.m_id = std::move(id);
    return a;
}
TestAction TestAction::toolbar(std::string item)
{
    return ZUB_ACTION(Toolbar, "toolbar", "toolbar " + item, { "item", item });
}
TestAction TestAction::toolbar_toggle(std::string item, bool on)
{
    return ZUB_ACTION(ToolbarToggle, "toolbar", "toolbar " + item, { "item", item }, { "on", on });
}
TestAction TestAction::dialog_mode(bool scripted)
{
    return ZUB_ACTION(DialogMode, "dialog_mode", "dialog_mode", { "mode", scripted ? "scripted" : "native" });
}
TestAction TestAction::assert_presented(std::optional<std::string> title)
{
    return ZUB_ACTION(AssertPresented, "assert_presented", "assert_presented", { "title", optional(title) });
}
TestAction TestAction::respond(std::optional<uint64_t> button)
{
    if (button)
        return ZUB_ACTION(Respond, "respond", "respond", { "button", *button });
    return ZUB_ACTION(Respond, "respond", "respond", { "dismiss", true });
}
TestAction TestAction::respond_text(std::string text)
{
    return ZUB_ACTION(RespondText, "respond", "respond", { "text", text });
}

#undef ZUB_ACTION

zub::Result<Step, std::string> action_to_step(const TestAction& action)
{
    auto decoded = decode_step_from_value(action.step_json());
    if (decoded.is_err())
        return zub::Err { action.description() + ": " + decoded.error() };
    return std::move(decoded.value());
}

std::string describe_action(const TestAction& action) { return action.description(); }

std::string color_hex(const ActionColor& color)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out = "#";
    for (double channel : { color.r, color.g, color.b }) {
        int byte = 0;
        if (!std::isnan(channel))
            byte = int(std::clamp(std::round(std::clamp(channel, 0.0, 1.0) * 255.0), 0.0, 255.0));
        out += DIGITS[byte >> 4];
        out += DIGITS[byte & 15];
    }
    return out;
}

}
