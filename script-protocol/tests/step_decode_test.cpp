#include "step_support.hpp"

#include <zub/script_protocol/step.hpp>

using namespace zub::script;
using namespace zub::script::testing;

namespace {

std::string unknown_verb(std::string_view name)
{
    std::string message = "unknown variant `" + std::string(name) + "`, expected one of ";
    bool first = true;
    for (auto verb : VERBS) {
        message += first ? "`" : ", `";
        message += verb;
        message += '`';
        first = false;
    }
    return message;
}

struct Refusal {
    const char* name;
    const char* json;
    std::string message;
    // Repeated members and broken syntax exist only in text; a parsed value cannot hold them.
    bool text_only = false;
};

// Refused steps, with the message both roads give (the text road adds the reader's position).
const Refusal REFUSALS[] = {
    // The frame: shape, tag and verb.
    { "fieldless_array_extra", R"(["undo",1])", "invalid length 1, expected 0 elements in sequence" },
    { "tests_array_extra", R"(["tests",1])", "invalid length 1, expected 0 elements in sequence" },
    { "verb_case_counts", R"({"op":"Undo"})", unknown_verb("Undo") },
    { "verb_leading_blank", R"({"op":" undo"})", unknown_verb(" undo") },
    { "verb_trailing_blank", R"({"op":"undo "})", unknown_verb("undo ") },
    { "verb_capital_tap", R"({"op":"Tap"})", unknown_verb("Tap") },
    { "empty_object", "{}", "missing field `op`" },
    { "empty_array", "[]", "missing field `op`" },
    { "no_op_member", R"({"id":"focus_next_button"})", "missing field `op`" },
    { "op_twice", R"({"op":"undo","op":"undo"})", "duplicate field `op`", true },
    { "op_twice_both_valid", R"({"op":"tap","op":"undo"})", "duplicate field `op`", true },
    { "op_twice_before_fields", R"({"op":"tap","op":"press","id":"focus_next_button"})",
        "duplicate field `op`", true },
    { "op_number", R"({"op":7})", "invalid type: integer `7`, expected variant identifier" },
    { "op_null", R"({"op":null})", "invalid type: null, expected variant identifier" },
    { "op_array", R"({"op":["tap"]})", "invalid type: sequence, expected variant identifier" },
    { "array_verb_number", "[5]", "invalid type: integer `5`, expected variant identifier" },
    { "step_string", R"("undo")", "invalid type: string \"undo\", expected internally tagged enum Step" },
    { "step_null", "null", "invalid type: null, expected internally tagged enum Step" },
    { "step_true", "true", "invalid type: boolean `true`, expected internally tagged enum Step" },
    { "step_integer", "7", "invalid type: integer `7`, expected internally tagged enum Step" },
    { "verb_checked_before_syntax", R"({"op":"nope","id":})", unknown_verb("nope"), true },
    { "field_twice", R"({"op":"submit","id":"a","id":"b"})", "duplicate field `id`", true },
    { "field_case_counts", R"({"op":"submit","ID":"a"})", "missing field `id`" },
    { "array_too_short_one", R"(["submit"])",
        "invalid length 0, expected struct variant Step::Submit with 1 element" },
    { "array_too_long_one", R"(["submit","a","b"])", "invalid length 2, expected 1 element in sequence" },
    { "whole_number_written_as_float", R"({"op":"tap","id":"x","repeat":3.0})",
        "invalid type: floating point `3.0`, expected u32" },

    // Field forms.
    { "u32_above_range", R"({"op":"tap","id":"x","repeat":4294967296})",
        "invalid value: integer `4294967296`, expected u32" },
    { "u32_negative", R"({"op":"tap","id":"x","repeat":-1})", "invalid value: integer `-1`, expected u32" },
    { "u32_fraction", R"({"op":"tap","id":"x","repeat":1.5})",
        "invalid type: floating point `1.5`, expected u32" },
    { "u8_above_range", R"({"op":"sample_pixel","id":"p","x":0,"y":0,"color":"#000000","tolerance":256})",
        "invalid value: integer `256`, expected u8" },
    { "u8_far_above_range", R"({"op":"sample_pixel","id":"p","x":0,"y":0,"color":"#000000","tolerance":300})",
        "invalid value: integer `300`, expected u8" },
    { "u8_negative", R"({"op":"sample_pixel","id":"p","x":0,"y":0,"color":"#000000","tolerance":-1})",
        "invalid value: integer `-1`, expected u8" },
    { "u8_float", R"({"op":"sample_pixel","id":"p","x":0,"y":0,"color":"#000000","tolerance":12.5})",
        "invalid type: floating point `12.5`, expected u8" },
    { "usize_float", R"({"op":"activate","id":"list","index":1.0})",
        "invalid type: floating point `1.0`, expected usize" },
    { "usize_negative", R"({"op":"activate","id":"list","index":-1})",
        "invalid value: integer `-1`, expected usize" },
    { "usize_beyond_64_bits", R"({"op":"activate","id":"list","index":18446744073709551616})",
        "invalid type: floating point `1.8446744073709552e+19`, expected usize" },
    { "i64_above_range", R"({"op":"select","id":"size","index":9223372036854775808})",
        "invalid value: integer `9223372036854775808`, expected i64" },
    { "i64_float", R"({"op":"respond","button":1.0})", "invalid type: floating point `1.0`, expected i64" },
    { "i64_below_range_is_float", R"({"op":"respond","button":-9223372036854775809})",
        "invalid type: floating point `-9.223372036854776e+18`, expected i64" },
    { "number_as_text", R"({"op":"set_value","id":"volume","value":"3"})",
        "invalid type: string \"3\", expected f64" },
    { "number_null", R"({"op":"pinch","id":"g","scale":null})", "invalid type: null, expected f64" },
    { "text_as_number", R"({"op":"navigate","route":5})", "invalid type: integer `5`, expected a string" },
    { "text_escaped_in_message", R"({"op":"set_value","id":"v","value":"a\"b\\c\n"})",
        R"(invalid type: string "a\"b\\c\n", expected f64)" },
    { "flag_null", R"({"op":"press","id":"g","release":null})", "invalid type: null, expected a boolean" },
    { "flag_integer", R"({"op":"context_menu","id":"row","if_present":1})",
        "invalid type: integer `1`, expected a boolean" },
    { "flag_text", R"({"op":"nav_back","native":"true"})",
        "invalid type: string \"true\", expected a boolean" },
    { "optional_flag_text", R"({"op":"assert_focused","id":"f","focused":"yes"})",
        "invalid type: string \"yes\", expected a boolean" },
    { "point_one_element", R"({"op":"tap","id":"x","at":[5]})",
        "invalid length 1, expected an array of length 2" },
    { "point_empty", R"({"op":"tap","id":"x","at":[]})", "invalid length 0, expected an array of length 2" },
    { "point_three_elements", R"({"op":"tap","id":"x","at":[1,2,3]})",
        "invalid length 3, expected 2 elements in sequence" },
    { "point_element_text", R"({"op":"tap","id":"x","at":[1,"a"]})",
        "invalid type: string \"a\", expected f64" },
    { "point_elements_before_length", R"({"op":"tap","id":"x","at":[1,"a",3]})",
        "invalid type: string \"a\", expected f64" },
    { "point_object", R"({"op":"tap","id":"x","at":{"x":1,"y":2}})",
        "invalid type: map, expected an array of length 2" },
    { "drag_point_too_long", R"({"op":"drag","id":"f","from":[0,0,0],"to":[1,1]})",
        "invalid length 3, expected 2 elements in sequence" },
    { "points_inner_short", R"({"op":"touches","id":"g","points":[[1,2],[3]]})",
        "invalid length 1, expected an array of length 2" },
    { "texts_single_string", R"({"op":"tap","id":"x","modifiers":"a"})",
        "invalid type: string \"a\", expected a sequence" },
    { "texts_null", R"({"op":"drop","id":"dnd_slot","files":null})",
        "invalid type: null, expected a sequence" },
    { "texts_element_number", R"({"op":"tap","id":"x","modifiers":["shift",1]})",
        "invalid type: integer `1`, expected a string" },
    { "optional_texts_string", R"({"op":"context_menu","id":"row","path":"File"})",
        "invalid type: string \"File\", expected a sequence" },
    { "args_array", R"({"op":"input","id":"f","key":"k","args":[1,2]})",
        "invalid type: sequence, expected a map" },
    { "toolbar_args_array", R"({"op":"toolbar","item":"x","args":[1]})",
        "invalid type: sequence, expected a map" },
    { "choice_case_counts", R"({"op":"run_tests","shots":"On-Failure"})",
        "unknown variant `On-Failure`, expected one of `never`, `on-failure`, `always`" },
    { "choice_unknown_text", R"({"op":"run_tests","filter":["smoke*"],"shots":"sometimes"})",
        "unknown variant `sometimes`, expected one of `never`, `on-failure`, `always`" },
    { "choice_non_unit_value", R"({"op":"run_tests","shots":{"always":1}})",
        "invalid type: integer `1`, expected unit" },
    { "choice_two_keys", R"({"op":"run_tests","shots":{"never":null,"always":null}})",
        "invalid value: map, expected map with a single key" },
    { "choice_empty_map", R"({"op":"dialog_mode","mode":{}})",
        "invalid value: map, expected map with a single key" },
    { "choice_null", R"({"op":"run_tests","shots":null})", "invalid type: null, expected string or map" },
    { "choice_number", R"({"op":"dialog_mode","mode":5})",
        "invalid type: integer `5`, expected string or map" },
    { "choice_capital", R"({"op":"dialog_mode","mode":"Native"})",
        "unknown variant `Native`, expected `native` or `scripted`" },
    { "choice_unknown_mode", R"({"op":"dialog_mode","mode":"modal"})",
        "unknown variant `modal`, expected `native` or `scripted`" },
    { "choice_unknown_key", R"({"op":"dialog_mode","mode":{"modal":1}})",
        "unknown variant `modal`, expected `native` or `scripted`" },
    { "choice_key_non_unit", R"({"op":"dialog_mode","mode":{"native":true}})",
        "invalid type: boolean `true`, expected unit" },
    { "u64_float", R"({"op":"memory_watch","interval_ms":250.0})",
        "invalid type: floating point `250.0`, expected u64" },
    { "u64_negative", R"({"op":"memory_watch","interval_ms":-1})",
        "invalid value: integer `-1`, expected u64" },

    // Required fields, in declaration order, after every present member has decoded.
    { "missing_id", R"({"op":"tap"})", "missing field `id`" },
    { "missing_key", R"({"op":"key","id":"f"})", "missing field `key`" },
    { "missing_points", R"({"op":"touches","id":"g"})", "missing field `points`" },
    { "missing_kind", R"({"op":"pointer"})", "missing field `kind`" },
    { "missing_first_of_three", R"({"op":"drag"})", "missing field `id`" },
    { "missing_to", R"({"op":"drag","id":"g","from":[0,0]})", "missing field `to`" },
    { "missing_from", R"({"op":"drag","id":"g","to":[100,0]})", "missing field `from`" },
    { "missing_by", R"({"op":"pan","id":"g"})", "missing field `by`" },
    { "missing_rotation", R"({"op":"rotate","id":"g"})", "missing field `rotation`" },
    { "missing_value", R"({"op":"set_value","id":"volume"})", "missing field `value`" },
    { "missing_reorder_from", R"({"op":"reorder","id":"demo_list"})", "missing field `from`" },
    { "missing_reorder_to", R"({"op":"reorder","id":"list","from":3})", "missing field `to`" },
    { "missing_url", R"({"op":"deep_link"})", "missing field `url`" },
    { "missing_mode", R"({"op":"dialog_mode"})", "missing field `mode`" },
    { "missing_script", R"({"op":"web_eval","id":"w"})", "missing field `script`" },
    { "missing_web_id", R"({"op":"web_eval","script":"1"})", "missing field `id`" },
    { "missing_item", R"({"op":"toolbar"})", "missing field `item`" },
    { "missing_width", R"({"op":"size_class","height":"compact"})", "missing field `width`" },
    { "missing_y", R"({"op":"sample_pixel","id":"p","x":1,"color":"#000000"})", "missing field `y`" },
    { "missing_assert_value", R"({"op":"assert_value","id":"x"})", "missing field `value`" },
    { "missing_interval", R"({"op":"memory_watch"})", "missing field `interval_ms`" },
    { "missing_secs", R"({"op":"pause"})", "missing field `secs`" },
    { "missing_name", R"({"op":"screenshot"})", "missing field `name`" },
    { "value_error_before_missing", R"({"op":"tap","repeat":-1})",
        "invalid value: integer `-1`, expected u32" },
    { "duplicate_before_missing", R"({"op":"drag","id":"g","from":[0,0],"from":[1,1]})",
        "duplicate field `from`", true },
    { "duplicate_after_null", R"({"op":"close_window","window":null,"window":"main"})",
        "duplicate field `window`", true },
    { "duplicate_tolerance", R"({"op":"assert_displayed","id":"a","tolerance":null,"tolerance":2})",
        "duplicate field `tolerance`", true },
    { "duplicate_flag", R"({"op":"hover","id":"g","leave":true,"leave":false})", "duplicate field `leave`",
        true },
    { "duplicate_route", R"({"op":"navigate","route":"menus","route":"menus"})", "duplicate field `route`",
        true },

    // The positional form.
    { "array_tap_empty", R"(["tap"])",
        "invalid length 0, expected struct variant Step::Tap with 5 elements" },
    { "array_drag_id_only", R"(["drag","g"])",
        "invalid length 1, expected struct variant Step::Drag with 6 elements" },
    { "array_drag_short", R"(["drag","gestures_pointer_stage",[0,0]])",
        "invalid length 2, expected struct variant Step::Drag with 6 elements" },
    { "array_touches_short", R"(["touches","gestures_pointer_stage"])",
        "invalid length 1, expected struct variant Step::Touches with 3 elements" },
    { "array_tap_too_long", R"(["tap","gestures_press_pad",false,2,[5,5],["shift"],1])",
        "invalid length 6, expected 5 elements in sequence" },
    { "array_long_press_too_long", R"(["long_press","g",null,1])",
        "invalid length 3, expected 2 elements in sequence" },
    { "array_pointer_too_long", R"(["pointer","mouse","pen"])",
        "invalid length 2, expected 1 element in sequence" },
    { "array_null_flag", R"(["press","gestures_press_pad",null,null])",
        "invalid type: null, expected a boolean" },
    { "array_select_short", R"(["select","size"])",
        "invalid length 1, expected struct variant Step::Select with 3 elements" },
    { "array_reorder_short", R"(["reorder","demo_list",0])",
        "invalid length 2, expected struct variant Step::Reorder with 3 elements" },
    { "array_swipe_too_long", R"(["swipe_row","inbox",0,"leading",1,"Archive",null,7])",
        "invalid length 7, expected 6 elements in sequence" },
    { "array_close_window_too_long", R"(["close_window","main","x"])",
        "invalid length 2, expected 1 element in sequence" },
    { "array_deep_link_empty", R"(["deep_link"])",
        "invalid length 0, expected struct variant Step::DeepLink with 1 element" },
    { "array_size_class_empty", R"(["size_class"])",
        "invalid length 0, expected struct variant Step::SizeClass with 2 elements" },
    { "array_web_eval_short", R"(["web_eval","w"])",
        "invalid length 1, expected struct variant Step::WebEval with 5 elements" },
    { "array_toolbar_too_long", R"(["toolbar","x",null,null,null,null,null,false,1])",
        "invalid length 8, expected 7 elements in sequence" },
    { "array_toolbar_null_submit", R"(["toolbar","x",null,null,null,null,null,null])",
        "invalid type: null, expected a boolean" },
    { "array_assert_visible_empty", R"(["assert_visible"])",
        "invalid length 0, expected struct variant Step::AssertVisible with 1 element" },
    { "array_assert_visible_too_long", R"(["assert_visible","a","b"])",
        "invalid length 2, expected 1 element in sequence" },
    { "array_sample_pixel_short", R"(["sample_pixel","focus_next_button",0.5,0.5])",
        "invalid length 3, expected struct variant Step::SamplePixel with 5 elements" },
    { "array_assert_value_short", R"(["assert_value","x"])",
        "invalid length 1, expected struct variant Step::AssertValue with 2 elements" },
    { "array_screenshot_empty", R"(["screenshot"])",
        "invalid length 0, expected struct variant Step::Screenshot with 4 elements" },
    { "array_screenshot_too_long", R"(["screenshot","a",1,"w",true,5])",
        "invalid length 5, expected 4 elements in sequence" },
    { "array_pause_empty", R"(["pause"])",
        "invalid length 0, expected struct variant Step::Pause with 1 element" },
    { "array_pause_too_long", R"(["pause",1,2])", "invalid length 2, expected 1 element in sequence" },
    { "array_wait_for_empty", R"(["wait_for"])",
        "invalid length 0, expected struct variant Step::WaitFor with 2 elements" },
    { "array_menu_too_long", R"(["menu",null,null,null,null,null])",
        "invalid length 5, expected 4 elements in sequence" },
    { "array_element_error_before_length", R"(["pointer",5,"pen"])",
        "invalid type: integer `5`, expected a string" },

    // Memory sizes.
    { "memory_size_text", R"({"op":"memory_usage","fail_if_above":"huge"})",
        "memory size must be a non-negative whole byte count within u64, e.g. 500MB, 1G, or 512MiB" },
    { "memory_size_fraction_of_byte", R"({"op":"memory_usage","fail_if_above":"0.1KiB"})",
        "memory size must be a non-negative whole byte count within u64, e.g. 500MB, 1G, or 512MiB" },
    { "memory_size_float", R"({"op":"memory_usage","fail_if_above":1024.0})",
        "data did not match any variant of untagged enum Input" },
    { "memory_size_negative", R"({"op":"memory_usage","fail_if_above":-1})",
        "data did not match any variant of untagged enum Input" },
    { "memory_size_boolean", R"({"op":"memory_usage","fail_if_above":true})",
        "data did not match any variant of untagged enum Input" },
    { "memory_size_array", R"({"op":"memory_usage","fail_if_above":[]})",
        "data did not match any variant of untagged enum Input" },
};

class StepRefusal : public ::testing::TestWithParam<Refusal> { };

TEST_P(StepRefusal, SameMessageOnBothRoads)
{
    const Refusal& c = GetParam();
    EXPECT_EQ(text_message(c.json), c.message);
    if (!c.text_only) {
        EXPECT_EQ(value_message(c.json), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StepRefusal, ::testing::ValuesIn(REFUSALS),
    [](const auto& info) { return std::string(info.param.name); });

struct Decoding {
    const char* name;
    const char* json;
    // The step's encoding: every field with its value, absent ones as null, members sorted.
    const char* encoded;
    bool text_only = false;
};

const Decoding DECODINGS[] = {
    { "fieldless_ignores_members", R"({"op":"undo","id":"a","x":[1,2]})", R"({"op":"undo"})" },
    { "fieldless_array", R"(["undo"])", R"({"op":"undo"})" },
    { "fieldless_ignores_any_member", R"({"op":"wait_idle","secs":1})", R"({"op":"wait_idle"})" },
    { "members_before_op", R"({"id":"row-1","op":"submit"})", R"({"id":"row-1","op":"submit"})" },
    { "array_submit", R"(["submit","a"])", R"({"id":"a","op":"submit"})" },
    { "unknown_members_skipped", R"({"op":"submit","id":"clipboard_field","extra":[1,{}]})",
        R"({"id":"clipboard_field","op":"submit"})" },
    { "other_verbs_fields_skipped", R"({"op":"pan","id":"g","by":[40,0],"velocity":[1,1]})",
        R"({"by":[40.0,0.0],"id":"g","op":"pan","steps":null})" },
    { "tap_defaults", R"({"op":"tap","id":"focus_next_button"})",
        R"({"at":null,"id":"focus_next_button","if_present":false,"modifiers":[],"op":"tap","repeat":null})" },
    { "tap_repeat_zero_kept", R"({"op":"tap","id":"x","repeat":0})",
        R"({"at":null,"id":"x","if_present":false,"modifiers":[],"op":"tap","repeat":0})" },
    { "tap_repeat_largest", R"({"op":"tap","id":"x","repeat":4294967295,"at":[3,4.5]})",
        R"({"at":[3.0,4.5],"id":"x","if_present":false,"modifiers":[],"op":"tap","repeat":4294967295})" },
    { "tap_nulls_are_absent", R"({"op":"tap","id":"x","repeat":null,"at":null})",
        R"({"at":null,"id":"x","if_present":false,"modifiers":[],"op":"tap","repeat":null})" },
    { "array_tap_flag", R"(["tap","gestures_press_pad",true])",
        R"({"at":null,"id":"gestures_press_pad","if_present":true,"modifiers":[],"op":"tap","repeat":null})" },
    { "pointer_any_kind", R"({"op":"pointer","kind":"pen"})", R"({"kind":"pen","op":"pointer"})" },
    { "array_pointer", R"(["pointer","mouse"])", R"({"kind":"mouse","op":"pointer"})" },
    { "scroll_to_edge", R"({"op":"scroll_to","id":"layout_scroll","edge":"bottom"})",
        R"({"edge":"bottom","id":"layout_scroll","op":"scroll_to","x":null,"y":null})" },
    { "hover_defaults", R"({"op":"hover","id":"gestures_pointer_stage"})",
        R"({"at":null,"id":"gestures_pointer_stage","leave":false,"op":"hover"})" },
    { "array_hover", R"(["hover","gestures_pointer_stage",null,true])",
        R"({"at":null,"id":"gestures_pointer_stage","leave":true,"op":"hover"})" },
    { "drop_text", R"({"op":"drop","id":"dnd_slot","text":"hello"})",
        R"({"at":null,"files":[],"id":"dnd_slot","op":"drop","phase":null,"text":"hello"})" },
    { "drag_defaults", R"({"op":"drag","id":"g","to":[100,0],"from":[0,0]})",
        R"({"from":[0.0,0.0],"id":"g","modifiers":[],"op":"drag","steps":null,"to":[100.0,0.0],"velocity":null})" },
    { "array_drag_required_only", R"(["drag","g",[0,0],[1,1]])",
        R"({"from":[0.0,0.0],"id":"g","modifiers":[],"op":"drag","steps":null,"to":[1.0,1.0],"velocity":null})" },
    { "touches_empty_points", R"({"op":"touches","id":"g","points":[]})",
        R"({"id":"g","op":"touches","phase":null,"points":[]})" },
    { "array_pinch", R"(["pinch","gestures_transform_stage",1.5])",
        R"({"id":"gestures_transform_stage","op":"pinch","scale":1.5,"steps":null})" },
    { "pinch_integer_scale", R"({"op":"pinch","id":"g","scale":2})",
        R"({"id":"g","op":"pinch","scale":2.0,"steps":null})" },
    { "rotate_values_unchanged", R"({"op":"rotate","id":"g","rotation":-3.5,"steps":0})",
        R"({"id":"g","op":"rotate","rotation":-3.5,"steps":0})" },
    { "key_defaults", R"({"op":"key","key":"Enter"})",
        R"({"id":null,"key":"Enter","modifiers":[],"op":"key","phase":null})" },
    { "array_key", R"(["key","Enter"])",
        R"({"id":null,"key":"Enter","modifiers":[],"op":"key","phase":null})" },
    { "key_modifiers_unchanged", R"({"op":"key","key":"a","modifiers":["Shift","CMD"]})",
        R"({"id":null,"key":"a","modifiers":["Shift","CMD"],"op":"key","phase":null})" },
    { "input_text_null", R"({"op":"input","id":"name","text":null})",
        R"({"args":null,"id":"name","key":null,"op":"input","text":null})" },
    { "input_args_kinds",
        R"({"op":"input","id":"f","key":"greeting","args":{"count":3,"name":"world","flag":true}})",
        R"({"args":{"count":3,"flag":true,"name":"world"},"id":"f","key":"greeting","op":"input","text":null})" },
    { "input_args_empty", R"({"op":"input","id":"f","args":{}})",
        R"({"args":{},"id":"f","key":null,"op":"input","text":null})" },
    { "input_args_later_wins", R"({"op":"input","id":"f","args":{"b":1,"a":2,"b":3}})",
        R"({"args":{"a":2,"b":3},"id":"f","key":null,"op":"input","text":null})", true },
    { "set_value_integer", R"({"op":"set_value","id":"volume","value":5})",
        R"({"id":"volume","op":"set_value","value":5.0})" },
    { "set_value_negative", R"({"op":"set_value","id":"volume","value":-0.25})",
        R"({"id":"volume","op":"set_value","value":-0.25})" },
    { "toggle_flips", R"({"op":"toggle","id":"wifi","value":null,"index":1})",
        R"({"id":"wifi","op":"toggle","value":null})" },
    { "activate_largest", R"({"op":"activate","id":"list","index":18446744073709551615})",
        R"({"id":"list","index":18446744073709551615,"op":"activate"})" },
    { "select_negative", R"({"op":"select","id":"feeds_picker","index":-1})",
        R"({"id":"feeds_picker","index":-1,"op":"select"})" },
    { "select_if_present", R"({"op":"select","id":"feeds_picker","index":2,"if_present":true})",
        R"({"id":"feeds_picker","if_present":true,"index":2,"op":"select"})" },
    { "array_expand", R"(["expand","tree","node-7"])",
        R"({"expanded":true,"id":"tree","op":"expand","row":"node-7"})" },
    { "expand_collapse", R"({"op":"expand","id":"tree","row":"docs","expanded":false})",
        R"({"expanded":false,"id":"tree","op":"expand","row":"docs"})" },
    { "tree_move_defaults", R"({"op":"tree_move","id":"tree","row":"a","index":null})",
        R"({"id":"tree","index":null,"op":"tree_move","parent":null,"row":"a"})" },
    { "array_swipe_row", R"(["swipe_row","list",2])",
        R"({"action":0,"edge":null,"id":"list","key":null,"label":null,"op":"swipe_row","row":2})" },
    { "swipe_row_any_edge", R"({"op":"swipe_row","id":"inbox","row":0,"edge":"top"})",
        R"({"action":0,"edge":"top","id":"inbox","key":null,"label":null,"op":"swipe_row","row":0})" },
    { "menu_empty", R"({"op":"menu"})", R"({"id":null,"item":null,"key":null,"op":"menu","path":null})" },
    { "array_menu", R"(["menu"])", R"({"id":null,"item":null,"key":null,"op":"menu","path":null})" },
    { "context_menu_empty_path", R"({"op":"context_menu","id":"row","path":[]})",
        R"({"id":"row","if_present":false,"item":null,"item_id":null,"key":null,"op":"context_menu","path":[]})" },
    { "toolbar_defaults", R"({"op":"toolbar","item":"tb_new","on":null})",
        R"({"args":null,"index":null,"item":"tb_new","key":null,"on":null,"op":"toolbar","submit":false,"text":null})" },
    { "array_toolbar_on", R"(["toolbar","x",null,null,null,true])",
        R"({"args":null,"index":null,"item":"x","key":null,"on":true,"op":"toolbar","submit":false,"text":null})" },
    { "toolbar_args_sorted", R"({"op":"toolbar","item":"x","args":{"n":1,"a":"b"}})",
        R"({"args":{"a":"b","n":1},"index":null,"item":"x","key":null,"on":null,"op":"toolbar","submit":false,"text":null})" },
    { "web_eval_zero_timeout", R"({"op":"web_eval","id":"w","script":"1","timeout_secs":0})",
        R"({"contains":null,"id":"w","op":"web_eval","script":"1","text":null,"timeout_secs":0.0})" },
    { "wait_for_defaults", R"({"op":"wait_for","id":"focus_next_button","timeout_secs":null})",
        R"({"id":"focus_next_button","op":"wait_for","timeout_secs":null})" },
    { "array_wait_for", R"(["wait_for","focus_next_button"])",
        R"({"id":"focus_next_button","op":"wait_for","timeout_secs":null})" },
    { "nav_back_default_omitted", R"({"op":"nav_back"})", R"({"op":"nav_back"})" },
    { "nav_back_native", R"(["nav_back",true])", R"({"native":true,"op":"nav_back"})" },
    { "navigate_path_ignored", R"({"op":"navigate","route":"/a","path":"/b"})",
        R"({"op":"navigate","route":"/a"})" },
    { "close_window_defaults", R"(["close_window",null])", R"({"op":"close_window","window":null})" },
    { "respond_button", R"({"op":"respond","button":1})",
        R"({"button":1,"dismiss":false,"op":"respond","path":null,"text":null})" },
    { "respond_negative_button", R"({"op":"respond","button":-1})",
        R"({"button":-1,"dismiss":false,"op":"respond","path":null,"text":null})" },
    { "array_respond_text", R"(["respond",null,"yes"])",
        R"({"button":null,"dismiss":false,"op":"respond","path":null,"text":"yes"})" },
    { "run_tests_defaults", R"(["run_tests"])",
        R"({"case_timeout_secs":null,"filter":[],"op":"run_tests","shots":"on-failure","timeout_secs":null})" },
    { "array_run_tests", R"(["run_tests",["a"],"always"])",
        R"({"case_timeout_secs":null,"filter":["a"],"op":"run_tests","shots":"always","timeout_secs":null})" },
    { "choice_as_map", R"({"op":"run_tests","shots":{"always":null}})",
        R"({"case_timeout_secs":null,"filter":[],"op":"run_tests","shots":"always","timeout_secs":null})" },
    { "choice_as_map_empty_value", R"({"op":"dialog_mode","mode":{"scripted":{}}})",
        R"({"mode":"scripted","op":"dialog_mode"})" },
    { "size_class_any_width", R"(["size_class","compact"])",
        R"({"height":null,"op":"size_class","width":"compact"})" },
    { "resize_restore", R"({"op":"resize","restore":true})",
        R"({"height":null,"op":"resize","restore":true,"width":null})" },
    { "a11y_audit_whole_window", R"({"op":"a11y_audit","id":null})", R"({"id":null,"op":"a11y_audit"})" },
    { "expect_exit_integer", R"({"op":"expect_exit","within":3})", R"({"op":"expect_exit","within":3.0})" },
    { "sample_pixel_integers", R"({"op":"sample_pixel","id":"focus_next_button","x":1,"y":0,"color":"red"})",
        R"({"color":"red","id":"focus_next_button","op":"sample_pixel","tolerance":null,"x":1.0,"y":0.0})" },
    { "sample_pixel_tolerance_largest", R"(["sample_pixel","p",0.5,0.5,"#3584e4",255])",
        R"({"color":"#3584e4","id":"p","op":"sample_pixel","tolerance":255,"x":0.5,"y":0.5})" },
    { "memory_usage_text", R"({"op":"memory_usage","fail_if_above":"500MB"})",
        R"({"fail_if_above":500000000,"op":"memory_usage"})" },
    { "memory_usage_decimal_unit", R"({"op":"memory_usage","fail_if_above":"1.5GB"})",
        R"({"fail_if_above":1500000000,"op":"memory_usage"})" },
    { "memory_usage_bytes", R"({"op":"memory_usage","fail_if_above":1024})",
        R"({"fail_if_above":1024,"op":"memory_usage"})" },
    { "memory_usage_no_limit", R"({"op":"memory_usage","fail_if_above":null})",
        R"({"fail_if_above":null,"op":"memory_usage"})" },
    { "memory_watch_largest", R"({"op":"memory_watch","interval_ms":18446744073709551615})",
        R"({"interval_ms":18446744073709551615,"op":"memory_watch"})" },
    { "memory_watch_any_interval", R"({"op":"memory_watch","interval_ms":50})",
        R"({"interval_ms":50,"op":"memory_watch"})" },
    { "screenshot_defaults", R"({"op":"screenshot","name":"home"})",
        R"({"in_process":true,"name":"home","op":"screenshot","window":null})" },
    { "array_screenshot_in_process", R"(["screenshot","a",null,null,false])",
        R"({"in_process":false,"name":"a","op":"screenshot","window":null})" },
    { "screenshot_timeout_written", R"({"op":"screenshot","name":"a","timeout_secs":2})",
        R"({"in_process":true,"name":"a","op":"screenshot","timeout_secs":2.0,"window":null})" },
    { "assert_value_null", R"({"op":"assert_value","id":"x","value":null})",
        R"({"id":"x","op":"assert_value","value":null})" },
    { "assert_value_kinds_kept", R"({"op":"assert_value","id":"x","value":[1,-1,1.0,{"b":null,"a":"t"}]})",
        R"({"id":"x","op":"assert_value","value":[1,-1,1.0,{"a":"t","b":null}]})" },
    { "array_assert_frame", R"(["assert_frame","a"])",
        R"({"height":null,"id":"a","op":"assert_frame","relative_to":null,"tolerance":null,"width":null,"x":null,"y":null})" },
    { "assert_no_placeholders_defaults", R"(["assert_no_placeholders"])",
        R"({"allow":[],"op":"assert_no_placeholders"})" },
    { "array_assert_presented_null", R"(["assert_presented",null])",
        R"({"op":"assert_presented","title":null})" },
    { "assert_native_number", R"({"op":"assert_native","id":"n","number":3})",
        R"({"checked":null,"enabled":null,"id":"n","number":3.0,"op":"assert_native","text":null,"visible":null})" },
    { "pause_negative", R"({"op":"pause","secs":-1})", R"({"op":"pause","secs":-1.0})" },
};

class StepDecoding : public ::testing::TestWithParam<Decoding> { };

TEST_P(StepDecoding, DecodesWithItsDefaults)
{
    const Decoding& c = GetParam();
    EXPECT_EQ(encoded(c.json), c.encoded);
    if (c.text_only) {
        return;
    }
    auto from_value = decode_step_from_value(Json::parse(c.json));
    ASSERT_TRUE(from_value) << from_value.error();
    EXPECT_EQ(compact(from_value->serialize()), c.encoded);
    EXPECT_EQ(*from_value, *decode_step(c.json)) << "the two roads disagree";
}

INSTANTIATE_TEST_SUITE_P(Cases, StepDecoding, ::testing::ValuesIn(DECODINGS),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StepDecodingText, MessagesCarryTheReadersPosition)
{
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        { R"({"op":"tap"})", "missing field `id` at line 1 column 12" },
        { "", "EOF while parsing a value at line 1 column 0" },
        { R"({"op":"nope","id":})", "unknown variant `nope`, expected one of `id_catalog`" },
        { "{\"op\":\"tap\",\n\"repeat\":1.5,\"id\":\"x\"}",
            "invalid type: floating point `1.5`, expected u32 at line 2 column 22" },
        { R"({"op":"undo"} x)", "trailing characters at line 1 column 15" },
        { R"({"op":"undo",})", "trailing comma at line 1 column 14" },
        { R"({"op":"undo")", "EOF while parsing an object at line 1 column 12" },
        { R"({"op":"undo" "id":1})", "expected `,` or `}` at line 1 column 14" },
        { R"({"op" "undo"})", "expected `:` at line 1 column 7" },
        { R"({"op":"tap","id":tru})", "expected ident at line 1 column 21" },
        { R"({"op":"tap","id":01})", "invalid number at line 1 column 19" },
        { R"({"op":"tap","id":"\q"})", "invalid escape at line 1 column 20" },
        { R"({"op":"tap","at":[1,2)", "EOF while parsing a list at line 1 column 21" },
        { R"({"op":"tap","at":[1,]})", "trailing comma at line 1 column 21" },
        { R"({1:2})", "key must be a string at line 1 column 2" },
        { R"({"op":"tap","x":1e400})", "number out of range at line 1 column 21" },
        { "{\"op\":\"tap\",\"id\":\"a\tb\"}",
            "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 20" },
        { "{\"op\":\"tap\",\"id\":\"\xff\"}", "invalid unicode code point at line 1 column 19" },
        { R"({"op":"tap","id":"\ud800"})", "unexpected end of hex escape at line 1 column 24" },
        { R"({"op":"tap","id":"\ud800\u0041"})", "lone leading surrogate in hex escape at line 1 column 30" },
    };
    for (const auto& c : cases) {
        auto step = decode_step(c.json);
        ASSERT_FALSE(step) << c.json;
        EXPECT_EQ(step.error().substr(0, std::string_view(c.message).size()), c.message) << c.json;
    }
}

TEST(StepDecodingText, ReaderKeepsNumberKindsAndEscapes)
{
    // "-0" and numbers beyond 64 bits are floating point; 5 and 5.0 are different kinds.
    EXPECT_EQ(
        encoded(R"({"op":"assert_value","id":"x","value":[-0,5,5.0,-5,18446744073709551616,1E2,2e-400]})"),
        R"({"id":"x","op":"assert_value","value":[-0.0,5,5.0,-5,1.8446744073709552e+19,100.0,0.0]})");
    EXPECT_EQ(encoded(R"({"op":"submit","id":"caf\u00e9 \ud83d\ude00 \/ \"q\" \\ \b\f\n\r\t"})"),
        "{\"id\":\"café 😀 / \\\"q\\\" \\\\ \\b\\f\\n\\r\\t\",\"op\":\"submit\"}");
    EXPECT_EQ(encoded(" \r\n\t{ \"op\" : \"undo\" } \r\n"), R"({"op":"undo"})");
}

TEST(StepDecodingText, NestingIsLimited)
{
    auto nested = [](int depth) {
        std::string value(static_cast<size_t>(depth), '[');
        value += std::string(static_cast<size_t>(depth), ']');
        return R"({"op":"assert_value","id":"x","value":)" + value + "}";
    };
    // The step object is one level; its value may hold 127 more.
    EXPECT_TRUE(decode_step(nested(127)));
    auto refused = decode_step(nested(128));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().substr(0, 24), "recursion limit exceeded");
}

TEST(StepDialects, ScriptRulesNameValuesAsScriptDocumentsDo)
{
    struct Case {
        const char* json;
        const char* wire;
        const char* script;
    } cases[] = {
        { R"({"op":"submit","id":null})", "invalid type: null, expected a string",
            "invalid type: unit value, expected a string" },
        { R"({"op":"pause","secs":null})", "invalid type: null, expected f64",
            "invalid type: unit value, expected f64" },
        { "null", "invalid type: null, expected internally tagged enum Step",
            "invalid type: unit value, expected internally tagged enum Step" },
        { R"({"op":"delete_row","id":"l","row":-1})", "invalid value: integer `-1`, expected usize",
            "invalid value: integer `-1`, expected u64" },
        { R"({"op":"swipe_row","id":"l","row":0,"action":1.5})",
            "invalid type: floating point `1.5`, expected usize",
            "invalid type: floating point `1.5`, expected u64" },
        { R"({"op":"toolbar","item":"x","index":-2})", "invalid value: integer `-2`, expected usize",
            "invalid value: integer `-2`, expected u64" },
        { R"({"op":"activate","id":"l","index":-1})", "invalid value: integer `-1`, expected usize",
            "invalid value: integer `-1`, expected usize" },
        { R"({"op":"tap","id":"x","repeat":1e20})", "invalid type: floating point `1e+20`, expected u32",
            "invalid type: floating point `100000000000000000000.0`, expected u32" },
        { R"({"op":"tap","id":"x","repeat":1.5e-7})", "invalid type: floating point `1.5e-07`, expected u32",
            "invalid type: floating point `0.00000015`, expected u32" },
        { R"({"op":"tap","id":"x","repeat":2.0})", "invalid type: floating point `2.0`, expected u32",
            "invalid type: floating point `2.0`, expected u32" },
        { R"({"op":"tap"})", "missing field `id`", "missing field `id`" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(value_message(c.json, StepDialect::Wire), c.wire) << c.json;
        EXPECT_EQ(value_message(c.json, StepDialect::Script), c.script) << c.json;
    }
}

TEST(StepDialects, ScriptRulesAcceptWhatTheWireAccepts)
{
    for (const auto& c : DECODINGS) {
        if (c.text_only)
            continue;
        auto step = decode_step_from_value(Json::parse(c.json), StepDialect::Script);
        ASSERT_TRUE(step) << c.name << ": " << step.error();
        EXPECT_EQ(compact(step->serialize()), c.encoded) << c.name;
    }
}

}
