#include "step_support.hpp"

#include <zub/script_protocol/request.hpp>

using namespace zub::script;
using namespace zub::script::testing;

namespace {

struct Accepted {
    const char* name;
    const char* line;
    const char* token;
    const char* step;
};

const Accepted ACCEPTED[] = {
    { "object", R"({"token":"t","step":{"op":"undo"}})", "t", R"({"op":"undo"})" },
    { "step_before_token", R"({"step":{"op":"tap","id":"x"},"token":"s3cret"})", "s3cret",
        R"({"at":null,"id":"x","if_present":false,"modifiers":[],"op":"tap","repeat":null})" },
    { "other_members_skipped", R"({"n":5,"token":"t","x":[{"a":null}],"step":["navigate","menus"],"z":{}})",
        "t", R"({"op":"navigate","route":"menus"})" },
    { "array_form", R"(["t",{"op":"undo"}])", "t", R"({"op":"undo"})" },
    { "array_form_positional_step", R"(["t",["pause",2]])", "t", R"({"op":"pause","secs":2.0})" },
    { "crlf_line_end", "{\"token\":\"t\",\"step\":{\"op\":\"undo\"}}\r\n", "t", R"({"op":"undo"})" },
    { "white_space_around", " \t[ \"t\" , { \"op\" : \"undo\" } ] \n", "t", R"({"op":"undo"})" },
    { "empty_token", R"({"token":"","step":{"op":"undo"}})", "", R"({"op":"undo"})" },
    { "escaped_member_names", R"({"to\u006ben":"t","st\u0065p":{"op":"undo"}})", "t", R"({"op":"undo"})" },
};

class RequestAccepted : public ::testing::TestWithParam<Accepted> { };

TEST_P(RequestAccepted, TokenAndStep)
{
    const Accepted& c = GetParam();
    auto request = parse_request(c.line);
    ASSERT_TRUE(request) << request.error();
    EXPECT_EQ(request->token, c.token);
    EXPECT_EQ(compact(request->step.serialize()), c.step);
}

INSTANTIATE_TEST_SUITE_P(Cases, RequestAccepted, ::testing::ValuesIn(ACCEPTED),
    [](const auto& info) { return std::string(info.param.name); });

struct Refused {
    const char* name;
    const char* line;
    // The message, then the reader's position.
    const char* message;
};

const Refused REFUSED[] = {
    { "empty_object", "{}", "missing field `token` at line 1 column 2" },
    { "token_only", R"({"token":"t"})", "missing field `step` at line 1 column 13" },
    { "step_only", R"({"step":{"op":"undo"}})", "missing field `token` at line 1 column 22" },
    { "token_twice_equal", R"({"token":"t","token":"t","step":{"op":"undo"}})",
        "duplicate field `token` at line 1 column 20" },
    { "step_twice", R"({"token":"t","step":{"op":"undo"},"step":{"op":"undo"}})",
        "duplicate field `step` at line 1 column 40" },
    { "token_number", R"({"token":5,"step":{"op":"undo"}})",
        "invalid type: integer `5`, expected a string at line 1 column 10" },
    { "token_object", R"({"token":{"a":1},"step":{"op":"undo"}})",
        "invalid type: map, expected a string at line 1 column 9" },
    { "array_empty", "[]", "invalid length 0, expected struct Request with 2 elements at line 1 column 1" },
    { "array_token_only", R"(["t"])",
        "invalid length 1, expected struct Request with 2 elements at line 1 column 5" },
    { "array_third_element", R"(["t",{"op":"undo"},3])", "trailing characters at line 1 column 20" },
    { "array_trailing_comma", R"(["t",{"op":"undo"},])", "trailing comma at line 1 column 20" },
    { "array_unclosed", R"(["t",{"op":"undo"})", "EOF while parsing a list at line 1 column 18" },
    { "string", R"("t")", "invalid type: string \"t\", expected struct Request at line 1 column 3" },
    { "null", "null", "invalid type: null, expected struct Request at line 1 column 4" },
    { "number", "-1.5", "invalid type: floating point `-1.5`, expected struct Request at line 1 column 4" },
    { "second_value", R"({"token":"t","step":{"op":"undo"}} {})", "trailing characters at line 1 column 36" },
    { "empty_line", "", "EOF while parsing a value at line 1 column 0" },
    { "blank_line", "  \r\n", "EOF while parsing a value at line 2 column 0" },
    { "broken_syntax", R"({"token":"t","step":{"op":"undo"})",
        "EOF while parsing an object at line 1 column 33" },
    { "step_message_passed_on", R"({"token":"t","step":{"op":"tap"}})",
        "missing field `id` at line 1 column 32" },
    { "step_shape_passed_on", R"({"token":"t","step":"undo"})",
        "invalid type: string \"undo\", expected internally tagged enum Step at line 1 column 26" },
};

class RequestRefused : public ::testing::TestWithParam<Refused> { };

TEST_P(RequestRefused, WithTheReadersMessage)
{
    const Refused& c = GetParam();
    auto request = parse_request(c.line);
    ASSERT_FALSE(request);
    EXPECT_EQ(request.error(), c.message);
}

INSTANTIATE_TEST_SUITE_P(Cases, RequestRefused, ::testing::ValuesIn(REFUSED),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RequestNesting, LimitedTo128LevelsOverTheWholeLine)
{
    auto line = [](int levels) {
        // The request object and the step object are two levels; the value holds the rest.
        std::string value(static_cast<size_t>(levels - 2), '[');
        value += std::string(static_cast<size_t>(levels - 2), ']');
        return R"({"token":"t","step":{"op":"assert_value","id":"x","value":)" + value + "}}";
    };
    EXPECT_TRUE(parse_request(line(128)));
    auto refused = parse_request(line(129));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().substr(0, 30), "recursion limit exceeded at li");

    // Skipped members count too.
    std::string skipped = R"({"token":"t","step":{"op":"undo"},"x":)" + std::string(200, '[');
    auto deep = parse_request(skipped);
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error().substr(0, 24), "recursion limit exceeded");
}

}
