// The conformance runner against a headless tree: actions and their steps, the report, the name
// filter, the run steps and the run of tests registered on this thread.

#include <chrono>
#include <cmath>
#include <deque>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <zub/core/automation/conformance.hpp>
#include <zub/core/headless/headless_tree.hpp>
#include <zub/script/conformance.hpp>
#include <zub/spec/placeholder.hpp>

#include "ui_thread_fixture.hpp"

namespace zub::script::test {
namespace {

    using zub::core::ConformanceTest;
    using zub::core::TestDescriptor;
    using zub::core::with_tree;
    using zub::testing::run_until;

    TEST(ConformanceFilter, Patterns)
    {
        struct Case {
            std::vector<std::string> patterns;
            const char* name;
            bool selected;
        } cases[] = {
            { {}, "anything", true },
            { { "nav_*" }, "nav_back", true },
            { { "nav_*" }, "nav_tabs", true },
            { { "nav_*" }, "tabs_nav", false },
            { { "*_back" }, "nav_back", true },
            { { "*_back" }, "nav_backs", false },
            { { "a*b*c" }, "axbyc", true },
            { { "a*b*c" }, "axcyb", false },
            { { "*" }, "", true },
            { { "*" }, "x", true },
            { { "ab*b" }, "ab", false },
            { { "ab*b" }, "abb", true },
            { { "a**c" }, "abc", true },
            { { "exact" }, "exact", true },
            { { "exact" }, "exactly", false },
            { { "zzz", "nav_*" }, "nav_back", true },
            { { "a*" }, "b", false },
        };
        for (const Case& c : cases)
            EXPECT_EQ(matches_filter(c.patterns, c.name), c.selected)
                << (c.patterns.empty() ? "" : c.patterns[0]) << " on " << c.name;
    }

    TEST(ConformanceActions, ColorHex)
    {
        EXPECT_EQ(color_hex({ 1.0, 0.5, 0.0 }), "#ff8000");
        EXPECT_EQ(color_hex({ 1.2, -0.3, 0.0 }), "#ff0000");
        EXPECT_EQ(color_hex({ std::nan(""), 0.2, 1.0 }), "#0033ff");
    }

    TEST(ConformanceActions, EveryActionDecodesIntoItsVerb)
    {
        using A = TestAction;
        struct Case {
            TestAction action;
            const char* verb;
            const char* description;
        } cases[] = {
            { A::tap("ok"), "tap", "tap ok" },
            { A::input("name", "Ada"), "input", "input name" },
            { A::toggle("wifi", true), "toggle", "toggle wifi" },
            { A::set_value("volume", 3), "set_value", "set_value volume" },
            { A::select("size", 2), "select", "select size" },
            { A::focus("name"), "focus", "focus name" },
            { A::submit("name"), "submit", "submit name" },
            { A::navigate("settings"), "navigate", "navigate settings" },
            { A::wait_idle(), "wait_idle", "wait_idle" },
            { A::pause(0.25), "pause", "pause" },
            { A::shot("home"), "screenshot", "shot home" },
            { A::assert_text("title", "Inbox"), "assert_text", "assert_text title" },
            { A::assert_visible("title"), "assert_visible", "assert_visible title" },
            { A::assert_missing("popup"), "assert_missing", "assert_missing popup" },
            { A::assert_hidden("popup"), "assert_hidden", "assert_hidden popup" },
            { A::hover_at("card", std::nullopt), "hover", "hover card" },
            { A::hover_leave("card"), "hover", "hover card" },
            { A::pan("map", { 10, 0 }), "pan", "pan map" },
            { A::pinch("map", 2), "pinch", "pinch map" },
            { A::rotate("map", 1.5), "rotate", "rotate map" },
            { A::drag("slider", { 0, 0 }, { 50, 0 }), "drag", "drag slider" },
            { A::tap_at("map", { 3, 4 }), "tap", "tap map" },
            { A::key("Enter"), "key", "key Enter" },
            { A::key_phase("a", "up", "name"), "key", "key a" },
            { A::press("ok", true), "press", "press ok" },
            { A::long_press("ok"), "long_press", "long_press ok" },
            { A::double_tap("ok"), "double_tap", "double_tap ok" },
            { A::touches("canvas", { { 1, 2 }, { 3, 4 } }, "began"), "touches", "touches canvas" },
            { A::fling("list", { 0, 0 }, { 0, 90 }, { 0, 800 }), "drag", "drag list" },
            { A::pointer("touch"), "pointer", "pointer touch" },
            { A::drop_text("field", "hello", "drop"), "drop", "drop field" },
            { A::drop_files("field", { "/tmp/a.txt" }), "drop", "drop field" },
            { A::assert_announced("Saved"), "assert_announced", "assert_announced Saved" },
            { A::assert_number("volume", 3), "assert_value", "assert_value volume" },
            { A::assert_checked("wifi", true), "assert_value", "assert_value wifi" },
            { A::assert_focused("name", true), "assert_focused", "assert_focused name" },
            { A::assert_route("settings"), "assert_route", "assert_route settings" },
            { A::a11y_audit(), "a11y_audit", "a11y_audit" },
            { A::assert_native("volume", { .number = 3 }), "assert_native", "assert_native volume" },
            { A::assert_frame("box", { .width = 10 }), "assert_frame", "assert_frame box" },
            { A::assert_displayed("box", { .background = ActionColor { 1, 0, 0 } }), "assert_displayed",
                "assert_displayed box" },
            { A::sample_pixel("box", "#ff0000", 0.5, 0.5), "sample_pixel", "sample_pixel box" },
            { A::assert_opened_url("https://example.org/"), "assert_opened_url",
                "assert_opened_url https://example.org/" },
            { A::activate("list", 1), "activate", "activate list" },
            { A::reorder("list", 0, 2), "reorder", "reorder list" },
            { A::delete_row("list", 1), "delete_row", "delete_row list" },
            { A::swipe_row("list", 1, 0, true), "swipe_row", "swipe_row list" },
            { A::scroll_to("list", "bottom"), "scroll_to", "scroll_to list" },
            { A::expand("outline", "a/b", true), "expand", "expand outline a/b" },
            { A::nav_back(), "nav_back", "nav_back" },
            { A::tree_move("outline", "a/b", std::nullopt, 0), "tree_move", "tree_move outline a/b" },
            { A::context_menu("row", "Delete"), "context_menu", "context_menu row Delete" },
            { A::menu("file_open"), "menu", "menu file_open" },
            { A::toolbar("tb_new"), "toolbar", "toolbar tb_new" },
            { A::toolbar_toggle("tb_bold", true), "toolbar", "toolbar tb_bold" },
            { A::dialog_mode(true), "dialog_mode", "dialog_mode" },
            { A::assert_presented("Delete?"), "assert_presented", "assert_presented" },
            { A::respond(1), "respond", "respond" },
            { A::respond_text("Ada"), "respond", "respond" },
        };
        ASSERT_EQ(std::size(cases), 59u);
        for (const Case& c : cases) {
            auto step = action_to_step(c.action);
            ASSERT_TRUE(step.is_ok()) << c.description << ": " << step.error();
            EXPECT_EQ(step.value().verb_name(), c.verb) << c.description;
            EXPECT_EQ(describe_action(c.action), c.description);
        }
    }

    TEST(ConformanceActions, MembersWritten)
    {
        auto step = [](const TestAction& action) { return action_to_step(action).value(); };
        EXPECT_EQ(
            action_to_step(TestAction::assert_displayed("box", { .background = ActionColor { 1, 0.5, 0 } }))
                .value()
                .get_if<Step::AssertDisplayed>()
                ->background,
            "#ff8000");
        auto nan = action_to_step(TestAction::set_value("volume", std::nan("")));
        ASSERT_TRUE(nan.is_err());
        EXPECT_EQ(nan.error().rfind("set_value volume: ", 0), 0u) << nan.error();
        EXPECT_FALSE(TestAction::scroll_to("list", "").step_json().contains("edge"));
        EXPECT_EQ(step(TestAction::scroll_to("list", "bottom")).get_if<Step::ScrollTo>()->edge, "bottom");
        EXPECT_EQ(
            TestAction::respond(std::nullopt).step_json(), Json::parse(R"({"op":"respond","dismiss":true})"));
        EXPECT_TRUE(step(TestAction::respond(std::nullopt)).get_if<Step::Respond>()->dismiss);
        EXPECT_EQ(step(TestAction::respond(2)).get_if<Step::Respond>()->button, 2);
        EXPECT_FALSE(step(TestAction::press("ok", true)).get_if<Step::Press>()->release);
        EXPECT_TRUE(step(TestAction::press("ok", false)).get_if<Step::Press>()->release);
        const Step::Screenshot* shot = step(TestAction::shot("home")).get_if<Step::Screenshot>();
        ASSERT_TRUE(shot);
        EXPECT_EQ(shot->name, "home");
        EXPECT_TRUE(shot->in_process);
        EXPECT_EQ(
            step(TestAction::swipe_row("list", 1, 0, false)).get_if<Step::SwipeRow>()->edge, "trailing");
        EXPECT_EQ(
            step(TestAction::dialog_mode(false)).get_if<Step::DialogMode>()->mode, PresentationMode::Native);
        EXPECT_EQ(
            step(TestAction::hover_at("card", Point { 1, 2 })).get_if<Step::Hover>()->at, (Point { 1, 2 }));
        EXPECT_TRUE(step(TestAction::hover_leave("card")).get_if<Step::Hover>()->leave);
    }

    TEST(ConformanceReport, JsonForm)
    {
        TestRecord pass { .name = "slider-moves", .kind = "gui" };
        EXPECT_EQ(pass.to_json().dump(),
            R"({"kind":"gui","ms":0,"name":"slider-moves","proves":[],"shots":[],"verdict":"pass"})");
        TestRecord fail { .name = "a",
            .kind = "headless",
            .verdict = "fail",
            .message = "boom",
            .ms = 12,
            .proves = { "kind:zub.slider" },
            .shots = { "failed" },
            .native_unread = { "slider value" } };
        EXPECT_EQ(fail.to_json().dump(),
            R"({"kind":"headless","message":"boom","ms":12,"name":"a","native_unread":["slider value"],)"
            R"("proves":["kind:zub.slider"],"shots":["failed"],"verdict":"fail"})");
        TestRecord skip { .name = "b",
            .kind = "gui",
            .verdict = "skip",
            .reason = "Cap::Tree is Unsupported on this toolkit" };
        EXPECT_TRUE(skip.to_json().contains("reason"));
        EXPECT_FALSE(skip.to_json().contains("message"));
        ConformanceReport report;
        report.shots.push_back({ "a", "failed", "iVBO" });
        EXPECT_EQ(report.to_json().value().dump(),
            R"({"caps":{},"shots":[{"name":"failed","png_base64":"iVBO","test":"a"}],"tests":[]})");
    }

    TEST(ConformanceRunControl, TimeLimits)
    {
        TestDescriptor own { .name = "own" };
        own.timeout_secs = 2;
        TestDescriptor plain { .name = "plain" };
        EXPECT_EQ(test_time_limit(own, 0.0), std::nullopt);
        EXPECT_EQ(test_time_limit(own, -1.0), std::nullopt);
        EXPECT_EQ(test_time_limit(own, 5.0), 2.0);
        EXPECT_EQ(test_time_limit(plain, 5.0), 5.0);
        EXPECT_EQ(test_time_limit(plain, std::nullopt), 30.0);
        EXPECT_EQ(test_time_limit(own, std::nullopt), 2.0);
    }

    // Tests registered on this thread: each needs a describe operation of its own.
    std::vector<TestDescriptor>& described()
    {
        static std::vector<TestDescriptor> descriptors(8);
        return descriptors;
    }
    template <size_t N> TestDescriptor describe(const ConformanceTest&) { return described()[N]; }
    using Describe = TestDescriptor (*)(const ConformanceTest&);
    constexpr Describe DESCRIBE[] = { describe<0>, describe<1>, describe<2>, describe<3>, describe<4>,
        describe<5>, describe<6>, describe<7> };

    zub::core::HeadlessToolkit& toolkit_of()
    {
        return with_tree([](NativeTree& tree) -> zub::core::HeadlessToolkit& {
            return zub::core::headless_toolkit(tree);
        });
    }

    class ConformanceRunTest : public UiThreadTest {
    protected:
        void SetUp() override
        {
            UiThreadTest::SetUp();
            zub::core::clear_runtime_tests();
        }
        void TearDown() override
        {
            zub::core::clear_runtime_tests();
            UiThreadTest::TearDown();
        }
        void add(std::string path, TestDescriptor test)
        {
            size_t n = registered++;
            described()[n] = std::move(test);
            zub::core::register_runtime_test({ paths.emplace_back(std::move(path)), DESCRIBE[n] });
        }
        // run_tests until the report comes, turning the main loop in between.
        Json report(const std::string& step = R"({"op":"run_tests"})",
            std::chrono::milliseconds within = std::chrono::seconds(10))
        {
            Reply reply = run(step);
            EXPECT_FALSE(reply.ok);
            EXPECT_EQ(reply.error, "tests running");
            EXPECT_TRUE(reply.retryable);
            EXPECT_TRUE(run_until(
                [&] {
                    reply = run(step);
                    return reply.ok || reply.error != "tests running";
                },
                within));
            EXPECT_TRUE(reply.ok) << reply.error.value_or("");
            return reply.data.value_or(Json());
        }
        size_t registered { 0 };
        std::deque<std::string> paths;
    };

    TEST_F(ConformanceRunTest, AnEmptyTableGivesAReportWithEveryCapability)
    {
        auto& toolkit = toolkit_of();
        toolkit.support = { { zub::core::Cap::Tree, zub::core::Support::Native },
            { zub::core::Cap::Lottie, zub::core::Support::Emulated } };
        Reply listing = run(R"({"op":"tests"})");
        EXPECT_TRUE(listing.ok);
        EXPECT_EQ(listing.data, Json::array());
        // The run is over within its first poll, but the first answer is still "tests running".
        Reply first = run(R"({"op":"run_tests"})");
        EXPECT_EQ(first.error, "tests running");
        EXPECT_TRUE(first.retryable);
        Reply second = run(R"({"op":"run_tests"})");
        ASSERT_TRUE(second.ok) << second.error.value_or("");
        const Json& data = *second.data;
        EXPECT_EQ(data["tests"], Json::array());
        EXPECT_EQ(data["shots"], Json::array());
        std::vector<std::string> keys;
        for (const auto& [key, value] : data.items())
            keys.push_back(key);
        EXPECT_EQ(keys, (std::vector<std::string> { "caps", "shots", "tests" }));
        const Json& caps = data["caps"];
        ASSERT_EQ(caps.size(), 104u);
        std::vector<std::string> names;
        for (const auto& [name, mark] : caps.items()) {
            names.push_back(name);
            EXPECT_TRUE(mark == "N" || mark == "E" || mark == "-") << name;
        }
        EXPECT_EQ(names.front(), "Animation");
        EXPECT_EQ(names.back(), "WindowTabbing");
        auto at
            = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
        EXPECT_LT(at("AppProgress"), at("Appearance"));
        EXPECT_EQ(caps["Tree"], "N");
        EXPECT_EQ(caps["Lottie"], "E");
        EXPECT_EQ(caps["DragDrop"], "-");
        std::string written;
        ASSERT_TRUE(write_reply(second, written).is_ok());
        EXPECT_NE(written.find(R"("data":{"caps":{"Animation":"-","Announce":"-","AppBadgeCount":"-")"),
            std::string::npos);
        // The report was handed over: the next run_tests starts a new run.
        EXPECT_EQ(run(R"({"op":"run_tests"})").error, "tests running");
        EXPECT_TRUE(run(R"({"op":"run_tests"})").ok);
    }

    TEST_F(ConformanceRunTest, ARunInProgressIsNotDisturbed)
    {
        TestDescriptor slow { .headless = true };
        slow.body = conformance_body([](TestContext& context) -> zub::Task<TestOutcome> {
            TestAction pause = TestAction::pause(0.3);
            co_return co_await context.perform(std::move(pause));
        });
        add("pkg::slow", slow);
        EXPECT_EQ(run(R"({"op":"run_tests"})").error, "tests running");
        Reply again = run(R"({"op":"run_tests","filter":["other"]})");
        EXPECT_EQ(again.error, "tests running");
        EXPECT_TRUE(again.retryable);
        Reply done;
        ASSERT_TRUE(run_until([&] { return (done = run(R"({"op":"run_tests"})")).ok; }));
        const Json& tests = (*done.data)["tests"];
        ASSERT_EQ(tests.size(), 1u) << "the second step started nothing";
        EXPECT_EQ(tests[0]["verdict"], "pass");
        EXPECT_GE(tests[0]["ms"].get<uint64_t>(), 300u);
    }

    TEST_F(ConformanceRunTest, VerdictsOfTheRun)
    {
        using zub::core::Cap;
        auto& toolkit = toolkit_of();
        toolkit.support = { { Cap::Tree, zub::core::Support::Native } };
        zub::spec::placeholder_renderer("zub.piece.colorpicker", "headless");

        auto failing = conformance_body([](TestContext& context) -> zub::Task<TestOutcome> {
            context.add_native_unread("x");
            context.add_native_unread("x");
            context.add_native_unread("y");
            context.add_native_unread("x");
            context.add_shot({ "mid", "PNG" });
            co_return "expected 3 rows";
        });
        auto passing = conformance_body([](TestContext& context) -> zub::Task<TestOutcome> {
            context.add_shot({ "home", "PNG" });
            co_return std::nullopt;
        });
        add("pkg::a_pass",
            { .body = passing, .headless = true, .proves = { "scrolling" }, .needs = { Cap::Tree } });
        add("pkg::b_fail", { .body = failing, .headless = true });
        add("pkg::c_needs_lottie",
            { .body = failing, .headless = true, .needs = { Cap::Tree, Cap::Lottie } });
        add("pkg::d_feature",
            { .body = failing,
                .headless = true,
                .feature_checks = { { "Native pickers", [] { return zub::core::Support::Unsupported; } } } });
        add("pkg::e_placeholder",
            { .body = failing, .headless = true, .proves = { "kind:zub.piece.colorpicker" } });
        add("pkg::f_gui_without_host", { .body = passing });
        auto panicking = conformance_body([](TestContext&) -> zub::Task<TestOutcome> {
            throw std::runtime_error("row 3 missing");
            co_return std::nullopt;
        });
        add("pkg::g_panics", { .body = panicking, .headless = true });
        auto odd_panic = conformance_body([](TestContext&) -> zub::Task<TestOutcome> {
            throw 42;
            co_return std::nullopt;
        });
        add("pkg::h_odd_panic", { .body = odd_panic, .headless = true });

        // Every shot of a headless run waits out the capture retries before it is given up.
        Json always = report(R"({"op":"run_tests","shots":"always"})", std::chrono::seconds(90));
        const Json& tests = always["tests"];
        ASSERT_EQ(tests.size(), 8u);
        auto record = [&](size_t i) { return tests[i]; };
        EXPECT_EQ(record(0)["name"], "a-pass");
        EXPECT_EQ(record(0)["verdict"], "pass");
        EXPECT_EQ(record(0)["kind"], "headless");
        EXPECT_EQ(record(0)["proves"], Json::array({ "scrolling" }));
        EXPECT_EQ(record(0)["shots"], Json::array({ "home" }));
        EXPECT_EQ(record(1)["verdict"], "fail");
        EXPECT_EQ(record(1)["message"], "expected 3 rows");
        EXPECT_EQ(record(1)["native_unread"], Json::array({ "x", "y", "x" }));
        // The "failed" shot was asked for; this build's screenshot verb could not take it.
        EXPECT_EQ(record(1)["shots"], Json::array({ "mid" }));
        EXPECT_EQ(record(2)["verdict"], "skip");
        EXPECT_EQ(record(2)["reason"], "Cap::Lottie is Unsupported on this toolkit");
        EXPECT_EQ(record(2)["ms"], 0);
        EXPECT_EQ(record(3)["reason"], "Native pickers is Unsupported on this toolkit");
        EXPECT_EQ(record(4)["verdict"], "skip");
        EXPECT_EQ(record(4)["reason"], "no zub.piece.colorpicker renderer on this toolkit");
        EXPECT_EQ(record(4)["shots"], Json::array());
        EXPECT_FALSE(record(4).contains("native_unread"));
        EXPECT_FALSE(record(4).contains("message"));
        EXPECT_EQ(record(5)["kind"], "gui");
        EXPECT_EQ(record(5)["message"],
            "the app shows no test host: root its test build in `zub::test_host(..)` (docs/testing.md)");
        EXPECT_EQ(record(6)["message"], "panicked: row 3 missing");
        EXPECT_EQ(record(7)["message"], "panicked: a panic with no message");
        std::vector<std::string> shot_names;
        for (const Json& shot : always["shots"])
            shot_names.push_back(shot["test"].get<std::string>() + "/" + shot["name"].get<std::string>());
        EXPECT_EQ(shot_names, (std::vector<std::string> { "a-pass/home", "b-fail/mid" }));
        EXPECT_EQ(always["shots"][0]["png_base64"], "UE5H");

        // On failure only: the passing test keeps no screenshot; never: none at all.
        Json on_failure = report(R"({"op":"run_tests","filter":["a-*","b-*"]})");
        ASSERT_EQ(on_failure["tests"].size(), 2u);
        EXPECT_EQ(on_failure["tests"][0]["shots"], Json::array());
        EXPECT_EQ(on_failure["tests"][1]["shots"], Json::array({ "mid" }));
        Json never = report(R"({"op":"run_tests","filter":["b-fail"],"shots":"never"})");
        ASSERT_EQ(never["tests"].size(), 1u);
        EXPECT_EQ(never["tests"][0]["shots"], Json::array());
        EXPECT_EQ(never["shots"], Json::array());

        Reply listing = run(R"({"op":"tests"})");
        ASSERT_TRUE(listing.ok);
        EXPECT_EQ(listing.data->at(0).dump(),
            R"({"kind":"headless","name":"a-pass","proves":["scrolling"],"requires":["Tree"]})");
        EXPECT_EQ(listing.data->at(5).dump(),
            R"({"kind":"gui","name":"f-gui-without-host","proves":[],"requires":[]})");
    }

    TEST_F(ConformanceRunTest, TwoTestsOfOneNameRunNothing)
    {
        TestDescriptor one { .headless = true };
        add("pkg_a::same_name", one);
        add("pkg_b::same-name", one);
        for (const char* step : { R"({"op":"tests"})", R"({"op":"run_tests"})" }) {
            Reply reply = run(step);
            EXPECT_FALSE(reply.ok) << step;
            EXPECT_EQ(reply.error, "duplicate conformance test name same-name; rename one before running")
                << step;
            EXPECT_FALSE(reply.retryable) << step;
        }
    }

    TEST_F(ConformanceRunTest, ALimitThatPassesFailsTheTest)
    {
        auto never_ends = conformance_body([](TestContext& context) -> zub::Task<TestOutcome> {
            TestAction pause = TestAction::pause(60);
            co_return co_await context.perform(std::move(pause));
        });
        add("pkg::stuck", { .body = never_ends, .headless = true, .timeout_secs = 2.5 });
        auto started = std::chrono::steady_clock::now();
        Json data = report(R"({"op":"run_tests"})");
        ASSERT_EQ(data["tests"].size(), 1u);
        EXPECT_EQ(data["tests"][0]["message"], "timed out after 2.5 s") << data.dump();
        EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2500));
    }

    TEST_F(ConformanceRunTest, RetryableStepsAreRetriedForFiveSeconds)
    {
        NodeId volume = element("volume", { 0, 0, 100, 20 });
        with_tree([&](NativeTree& tree) {
            zub::core::HeadlessToolkit::widget(*tree.native_handle(volume)).number = 1;
        });
        NodeId flag = element("flag", { 0, 30, 100, 20 });
        (void)flag;
        auto attempts = [] {
            auto& calls = toolkit_of().calls;
            return std::count_if(calls.begin(), calls.end(),
                [](const auto& call) { return call.hook == "read_native_state"; });
        };
        auto outcome = std::make_shared<std::vector<TestOutcome>>();
        auto shared = std::make_shared<std::vector<std::string>>();
        auto body = conformance_body([outcome, shared](TestContext& context) -> zub::Task<TestOutcome> {
            // Each action is made before it is awaited.
            NativeExpectation two { .number = 2 };
            TestAction volume = TestAction::assert_native("volume", two);
            outcome->push_back(co_await context.perform(std::move(volume)));
            TestAction undecodable = TestAction::set_value("volume", std::nan(""));
            outcome->push_back(co_await context.perform(std::move(undecodable)));
            NativeExpectation text_and_checked { .text = "a", .checked = true };
            TestAction flag = TestAction::assert_native("flag", text_and_checked);
            outcome->push_back(co_await context.perform(std::move(flag)));
            *shared = context.native_unread();
            co_return std::nullopt;
        });
        add("pkg::retries", { .body = body, .headless = true });
        long before = attempts();
        auto started = std::chrono::steady_clock::now();
        report(R"({"op":"run_tests"})", std::chrono::seconds(15));
        auto spent = std::chrono::steady_clock::now() - started;
        ASSERT_EQ(outcome->size(), 3u);
        EXPECT_EQ((*outcome)[0], "assert_native volume: \"volume\": native number 1 ≠ expected 2");
        long tried = attempts() - before - 1; // the unread check at the end reads once
        EXPECT_LE(tried, 51);
        EXPECT_GE(tried, 20) << "about every 100 ms";
        EXPECT_GE(spent, std::chrono::milliseconds(4900));
        ASSERT_TRUE((*outcome)[1]);
        EXPECT_EQ((*outcome)[1]->rfind("set_value volume: ", 0), 0u) << *(*outcome)[1];
        EXPECT_EQ((*outcome)[2], std::nullopt);
        EXPECT_EQ(*shared, (std::vector<std::string> { "flag text", "flag checked" }));
    }

    TEST_F(ConformanceRunTest, ANonRetryableFailureIsTriedOnce)
    {
        element("badge", { 0, 0, 60, 30 });
        auto outcomes = std::make_shared<std::vector<TestOutcome>>();
        add("pkg::displayed",
            { .body = conformance_body([outcomes](TestContext& context) -> zub::Task<TestOutcome> {
                 // Retried, five of these would take 25 s.
                 for (int i = 0; i < 5; ++i) {
                     DisplayedExpectation faint { .opacity = 0.2 };
                     TestAction action = TestAction::assert_displayed("badge", faint);
                     outcomes->push_back(co_await context.perform(std::move(action)));
                 }
                 co_return std::nullopt;
             }),
                .headless = true });
        auto started = std::chrono::steady_clock::now();
        report();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
        ASSERT_EQ(outcomes->size(), 5u);
        EXPECT_EQ(outcomes->front(),
            "assert_displayed badge: \"badge\": displayed opacity 1.000 ≠ expected 0.200 ±0.05");
    }

    TEST_F(ConformanceRunTest, PausesOnlyWait)
    {
        auto waited = std::make_shared<std::vector<std::chrono::milliseconds>>();
        add("pkg::pauses",
            { .body = conformance_body([waited](TestContext& context) -> zub::Task<TestOutcome> {
                 for (double secs : { 0.25, -1.0 }) {
                     auto start = std::chrono::steady_clock::now();
                     TestAction pause = TestAction::pause(secs);
                     if (TestOutcome failed = co_await context.perform(std::move(pause)))
                         co_return failed;
                     waited->push_back(std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - start));
                 }
                 co_return std::nullopt;
             }),
                .headless = true });
        Json data = report();
        EXPECT_EQ(data["tests"][0]["verdict"], "pass");
        ASSERT_EQ(waited->size(), 2u);
        EXPECT_GE((*waited)[0], std::chrono::milliseconds(250));
        EXPECT_LT((*waited)[1], std::chrono::milliseconds(200));
    }

    TEST_F(ConformanceRunTest, APassingAssertionIsCheckedNatively)
    {
        // The framework's value assertion belongs to the element assertions; without it in the build
        // there is nothing to cross-check.
        NodeId volume = element("volume", { 0, 0, 100, 20 });
        Reply probe = run(R"({"op":"assert_value","id":"volume","value":0})");
        if (probe.error && probe.error->find("not available") != std::string::npos)
            GTEST_SKIP() << "assert_value is not in this build";
        with_tree([&](NativeTree& tree) {
            zub::core::HeadlessToolkit::widget(*tree.native_handle(volume)).number = 7;
        });
        auto outcome = std::make_shared<TestOutcome>();
        add("pkg::cross",
            { .body = conformance_body([outcome](TestContext& context) -> zub::Task<TestOutcome> {
                 TestAction zero = TestAction::assert_number("volume", 0);
                 *outcome = co_await context.perform(std::move(zero));
                 co_return std::nullopt;
             }),
                .headless = true });
        report(R"({"op":"run_tests"})", std::chrono::seconds(15));
        ASSERT_TRUE(*outcome);
        EXPECT_EQ((*outcome)->rfind("assert_native volume: ", 0), 0u) << **outcome;
    }

}
}
