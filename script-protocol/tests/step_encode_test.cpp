#include "step_samples.hpp"
#include "step_support.hpp"

#include <cmath>
#include <limits>

#include <zub/script_protocol/step.hpp>

using namespace zub::script;
using namespace zub::script::testing;

namespace {

TEST(StepVerbs, TableOrderAndLookup)
{
    ASSERT_EQ(Step::VERB_COUNT, std::size(VERBS));
    for (size_t i = 0; i < Step::VERB_COUNT; ++i) {
        EXPECT_EQ(Step::verb_name(i), VERBS[i]) << i;
        auto found = Step::variant_from_name(VERBS[i]);
        ASSERT_TRUE(found) << VERBS[i];
        EXPECT_EQ(*found, i);
    }
    EXPECT_EQ(Step::verb_name(7), "tap");
    EXPECT_EQ(Step::verb_name(68), "resize");
    for (const char* refused : { "Tap", "tap ", " tap", "TAP", "7", "", "tap\n" }) {
        auto found = Step::variant_from_name(refused);
        ASSERT_FALSE(found) << refused;
        EXPECT_EQ(found.error().substr(0, found.error().find(',')),
            "unknown variant `" + std::string(refused) + "`");
    }
    auto message = Step::variant_from_name("Tap").error();
    EXPECT_TRUE(message.starts_with(
        "unknown variant `Tap`, expected one of `id_catalog`, `id_mounted`, `wait_for`, "))
        << message;
    EXPECT_TRUE(message.ends_with(", `expect_exit`, `size_class`, `resize`")) << message;
}

TEST(StepEncoding, EveryVerbRoundTrips)
{
    ASSERT_EQ(std::size(FULL_STEPS), Step::VERB_COUNT);
    for (size_t i = 0; i < Step::VERB_COUNT; ++i) {
        auto step = decode_step(FULL_STEPS[i]);
        ASSERT_TRUE(step) << FULL_STEPS[i] << ": " << step.error();
        EXPECT_EQ(step->index(), i);
        EXPECT_EQ(step->verb_name(), VERBS[i]);

        // Every field is written, none of them left at null, so the sample exercises them all.
        Json object = step->serialize();
        ASSERT_TRUE(object.is_object());
        EXPECT_EQ(object.size(), Json::parse(FULL_STEPS[i]).size()) << FULL_STEPS[i];
        for (const auto& [key, value] : object.items())
            EXPECT_FALSE(value.is_null()) << VERBS[i] << "." << key;
        EXPECT_EQ(object["op"], VERBS[i]);

        auto from_value = decode_step_from_value(object);
        ASSERT_TRUE(from_value) << from_value.error();
        EXPECT_EQ(*from_value, *step) << VERBS[i];
        auto from_text = decode_step(compact(object));
        ASSERT_TRUE(from_text) << from_text.error();
        EXPECT_EQ(*from_text, *step) << VERBS[i];
        auto from_script = decode_step_from_value(Json::parse(FULL_STEPS[i]), StepDialect::Script);
        ASSERT_TRUE(from_script) << from_script.error();
        EXPECT_EQ(*from_script, *step) << VERBS[i];
    }
}

TEST(StepEncoding, PositionalStepsRoundTrip)
{
    for (const char* sample : POSITIONAL_STEPS) {
        auto step = decode_step(sample);
        ASSERT_TRUE(step) << sample << ": " << step.error();
        auto again = decode_step_from_value(step->serialize());
        ASSERT_TRUE(again) << again.error();
        EXPECT_EQ(*again, *step) << sample;
        EXPECT_EQ(*decode_step_from_value(Json::parse(sample)), *step) << sample;
    }
}

// A step of alternative V with the fields `fill` sets and the others at their defaults.
template <class V, class Fill> Step make(Fill fill)
{
    V alternative;
    fill(alternative);
    return Step { std::move(alternative) };
}

TEST(StepEncoding, ExamplesInProducedOrder)
{
    using S = Step;
    struct Case {
        Step step;
        const char* json;
    } cases[] = {
        { Step { S::Undo {} }, R"({"op":"undo"})" },
        { make<S::Tap>([](auto& s) { s.id = "focus_next_button"; }),
            R"({"at":null,"id":"focus_next_button","if_present":false,"modifiers":[],"op":"tap","repeat":null})" },
        { Step { S::NavBack {} }, R"({"op":"nav_back"})" },
        { Step { S::NavBack { .native = true } }, R"({"native":true,"op":"nav_back"})" },
        { make<S::Screenshot>([](auto& s) {
             s.name = "home";
             s.in_process = false;
         }),
            R"({"in_process":false,"name":"home","op":"screenshot","window":null})" },
        { Step { S::DialogMode { .mode = PresentationMode::Scripted } },
            R"({"mode":"scripted","op":"dialog_mode"})" },
        { Step { S::Select { .id = "feeds_picker", .index = -1, .if_present = false } },
            R"({"id":"feeds_picker","index":-1,"op":"select"})" },
        { Step { S::MemoryWatch { .interval_ms = std::numeric_limits<uint64_t>::max() } },
            R"({"interval_ms":18446744073709551615,"op":"memory_watch"})" },
        { Step { S::MemoryUsage { .fail_if_above = 500'000'000 } },
            R"({"fail_if_above":500000000,"op":"memory_usage"})" },
        { Step { S::RunTests {} },
            R"({"case_timeout_secs":null,"filter":[],"op":"run_tests","shots":"on-failure","timeout_secs":null})" },
        { make<S::SamplePixel>([](auto& s) {
             s.id = "focus_next_button";
             s.x = 0.5;
             s.y = 0.5;
             s.color = "#3584e4";
         }),
            R"({"color":"#3584e4","id":"focus_next_button","op":"sample_pixel","tolerance":null,"x":0.5,"y":0.5})" },
        { make<S::Input>([](auto& s) {
             s.id = "f";
             s.args = StepArgs { { "z", Json::object({ { "b", 1 }, { "a", 2 } }) },
                 { "m", Json::array({ 1.5, "x" }) } };
         }),
            R"({"args":{"m":[1.5,"x"],"z":{"a":2,"b":1}},"id":"f","key":null,"op":"input","text":null})" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(compact(c.step.serialize()), c.json);
}

TEST(StepEncoding, NonFiniteNumbersBecomeNull)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Step set_value { Step::SetValue { .id = "v", .value = inf } };
    EXPECT_EQ(compact(set_value.serialize()), R"({"id":"v","op":"set_value","value":null})");
    // A required number written as null no longer decodes.
    auto again = decode_step_from_value(set_value.serialize());
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "invalid type: null, expected f64");

    Step tap = make<Step::Tap>([&](auto& s) {
        s.id = "t";
        s.at = Point { nan, 1 };
    });
    EXPECT_EQ(compact(tap.serialize()),
        R"({"at":[null,1.0],"id":"t","if_present":false,"modifiers":[],"op":"tap","repeat":null})");
    Step frame = make<Step::AssertFrame>([&](auto& s) {
        s.id = "a";
        s.width = -inf;
    });
    auto decoded = decode_step_from_value(frame.serialize());
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->get_if<Step::AssertFrame>()->width)
        << "an optional number written as null is absent";
}

TEST(StepElementIds, TakenFromTheEncodedFields)
{
    struct Case {
        const char* json;
        std::vector<std::string> ids;
    } cases[] = {
        { R"({"op":"tap","id":"x"})", { "x" } },
        { R"({"op":"assert_frame","id":"a","relative_to":"b"})", { "a", "b" } },
        { R"({"op":"assert_frame","id":"a"})", { "a" } },
        { R"({"op":"context_menu","id":"m","item_id":"i","item":"Copy"})", { "m", "i" } },
        { R"({"op":"toolbar","item":"tb_new"})", { "tb_new" } },
        { R"({"op":"key","key":"Enter"})", {} },
        { R"({"op":"key","key":"Enter","id":"f"})", { "f" } },
        { R"({"op":"menu","id":"m","item":"Open"})", { "m" } },
        { R"({"op":"a11y_audit"})", {} },
        { R"({"op":"wait_idle"})", {} },
        { R"({"op":"navigate","route":"menus"})", {} },
        { R"({"op":"pause","secs":1})", {} },
        { R"({"op":"undo"})", {} },
    };
    for (const auto& c : cases) {
        auto step = decode_step(c.json);
        ASSERT_TRUE(step) << step.error();
        EXPECT_EQ(step->element_ids(), c.ids) << c.json;
    }
}

TEST(JsonWriting, NumbersAndTextsInTheirShortestForms)
{
    struct Case {
        Json value;
        const char* text;
    } cases[] = {
        { 2.0, "2.0" },
        { 0.1, "0.1" },
        { -0.0, "-0.0" },
        { 1e15, "1000000000000000.0" },
        { 1e16, "1e+16" },
        { 0.0001, "0.0001" },
        { 0.00001, "1e-05" },
        { 1.5e-7, "1.5e-07" },
        { 5e-324, "5e-324" },
        { 1.7976931348623157e308, "1.7976931348623157e+308" },
        { 123456.789, "123456.789" },
        { std::numeric_limits<double>::quiet_NaN(), "null" },
        { uint64_t(18446744073709551615u), "18446744073709551615" },
        { int64_t(-9223372036854775807 - 1), "-9223372036854775808" },
        { "q\"b\\ \x01\x1f\x7f é\b\t\n\f\r", "\"q\\\"b\\\\ \\u0001\\u001f\x7f é\\b\\t\\n\\f\\r\"" },
        { Json::object({ { "b", Json::array({ nullptr, true }) }, { "a", Json::object() } }),
            R"({"a":{},"b":[null,true]})" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(compact(c.value), c.text);

    std::string out;
    EXPECT_FALSE(write_json(Json::binary({ 1, 2 }), out));
    std::string plain;
    write_plain_number(1e16, plain);
    EXPECT_EQ(plain, "10000000000000000.0");
}

}
