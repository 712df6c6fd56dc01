#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include <zub/script_protocol/json.hpp>
#include <zub/script_protocol/step.hpp>

namespace zub::script::testing {

// The 69 verbs in declaration order, as the protocol lists them.
inline constexpr std::string_view VERBS[] = { "id_catalog", "id_mounted", "wait_for", "wait_idle",
    "memory_usage", "memory_watch", "scroll_to", "tap", "key", "press", "long_press", "double_tap", "touches",
    "pointer", "drop", "drag", "hover", "pan", "pinch", "rotate", "submit", "input", "set_value", "toggle",
    "activate", "select", "reorder", "undo", "redo", "expand", "tree_move", "delete_row", "swipe_row",
    "web_eval", "context_menu", "menu", "toolbar", "assert_visible", "assert_missing", "assert_hidden",
    "assert_text", "assert_value", "assert_frame", "assert_displayed", "sample_pixel", "assert_opened_url",
    "assert_announced", "assert_native", "assert_no_placeholders", "close_window", "screenshot", "pause",
    "deep_link", "open_url", "navigate", "nav_back", "assert_route", "dialog_mode", "assert_not_presented",
    "assert_presented", "respond", "a11y_audit", "tests", "run_tests", "focus", "assert_focused",
    "expect_exit", "size_class", "resize" };

// The compact JSON text of `value`.
inline std::string compact(const Json& value)
{
    std::string out;
    auto written = write_json(value, out);
    EXPECT_TRUE(written) << (written ? "" : written.error());
    return out;
}

// The compact encoding of the step decoded from `text`, or "error: <message>".
inline std::string encoded(std::string_view text)
{
    auto step = decode_step(text);
    if (!step)
        return "error: " + step.error();
    return compact(step->serialize());
}

// The message of a failed decoding from `text`, without the position the reader adds.
inline std::string text_message(std::string_view text)
{
    auto step = decode_step(text);
    if (step)
        return "decoded: " + compact(step->serialize());
    const std::string& message = step.error();
    auto at = message.rfind(" at line ");
    return at == std::string::npos ? "no position: " + message : message.substr(0, at);
}

// The message of a failed decoding of `text` parsed by nlohmann's own reader into a value.
inline std::string value_message(std::string_view text, StepDialect dialect = StepDialect::Wire)
{
    auto step = decode_step_from_value(Json::parse(text), dialect);
    if (step)
        return "decoded: " + compact(step->serialize());
    return step.error();
}

}
