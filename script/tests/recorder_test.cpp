// The recorder: steps from posted events, coalescing, the tap and navigation rules, the ignored
// prefix, echo lines, the labelled script and its file, secure entries, the state signals.

#include <fstream>
#include <sstream>

#include <zub/core/automation/node_lookups.hpp>
#include <zub/core/navigation/navigation.hpp>
#include <zub/core/tree/widget_settings.hpp>
#include <zub/script/recorder.hpp>
#include <zub/script_protocol/script_document.hpp>
#include <zub/testing/support.hpp>

#include "ui_thread_fixture.hpp"

namespace zub::script::test {
namespace {

    using zub::core::EventKind;
    using zub::core::NativeEvent;

    Step step_of(const char* json)
    {
        auto step = decode_step(json);
        EXPECT_TRUE(step.is_ok()) << json;
        return step.value();
    }

    std::string read_file(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    // What PyYAML reads from the file, as compact sorted JSON; "error" when it cannot read it.
    std::string pyyaml(const std::string& path)
    {
        auto result = zub::testing::run_command("python3 -c 'import json, sys, yaml; "
                                                "print(json.dumps(yaml.safe_load(open(sys.argv[1], "
                                                "encoding=\"utf-8\")), sort_keys=True, separators=(\",\", "
                                                "\":\")))' "
            + path + " 2>/dev/null");
        if (result.status != 0)
            return "error";
        if (!result.output.empty() && result.output.back() == '\n')
            result.output.pop_back();
        return result.output;
    }

    class RecorderTest : public UiThreadTest {
    protected:
        void SetUp() override
        {
            UiThreadTest::SetUp();
            reset();
        }
        void TearDown() override
        {
            reset();
            UiThreadTest::TearDown();
        }
        // A fresh recording drops what an earlier test left: steps and output targets.
        static void reset()
        {
            Recorder::stop_recording();
            Recorder::set_action_logging(false);
            Recorder::start_recording(std::nullopt);
            Recorder::stop_recording();
            Recorder::clear();
            Recorder::ignore_prefix("");
        }

        // A node with an element id and a shown text (its label).
        NodeId labelled(const std::string& id, const std::string& text)
        {
            NodeId node = element(id, { 0, 0, 80, 30 });
            zub::core::with_tree([&](NativeTree& tree) { tree.set_piece_props(node, text, 0.0); });
            return node;
        }

        static void post(NodeId node, NativeEvent event)
        {
            zub::core::post_event(node.key(), std::move(event));
        }

        // Runs the event pump until `passes` more passes have started.
        static void advance_passes(uint64_t passes)
        {
            uint64_t target = zub::core::pump_pass_count() + passes;
            while (zub::core::pump_pass_count() < target)
                zub::core::pump_events();
        }

        // A navigation view showing `shown`, so that the route the pump publishes after a change
        // is the one a piece reported.
        void register_route_view()
        {
            zub::core::NavStackEntry stack;
            stack.show = [this](std::string_view segment) {
                shown = std::string(segment);
                return true;
            };
            stack.current = [this] { return shown; };
            stack.path = [this] {
                return shown.empty() ? std::vector<std::string> {} : std::vector<std::string> { shown };
            };
            stack.is_active = [] { return true; };
            stack.activation = [] { return uint64_t(1); };
            zub::core::register_nav_stack(std::move(stack));
        }
        void navigate_to(const std::string& route, std::optional<std::string> label)
        {
            shown = route;
            zub::core::notify_nav_change(route, std::move(label));
        }
        std::string shown;

        static std::vector<std::string> verbs()
        {
            std::vector<std::string> out;
            for (const Step& step : Recorder::steps())
                out.emplace_back(step.verb_name());
            return out;
        }
    };

    TEST_F(RecorderTest, EchoLinesByVerb)
    {
        struct Case {
            const char* step;
            std::optional<std::string> label;
            bool recording;
            std::optional<std::string> line;
        };
        const Case cases[] = {
            { R"({"op":"tap","id":"ok"})", "OK", true, "zub record ▸ tap ok  \"OK\"\n" },
            { R"({"op":"tap","id":"ok"})", std::nullopt, false, "zubscript ▸ tap ok\n" },
            { R"({"op":"input","id":"name","text":"abc"})", std::nullopt, false,
                "zubscript ▸ input name = abc\n" },
            { R"({"op":"input","id":"name"})", std::nullopt, false, "zubscript ▸ input name = \n" },
            { R"({"op":"set_value","id":"v","value":2})", std::nullopt, false,
                "zubscript ▸ set_value v = 2\n" },
            { R"({"op":"set_value","id":"v","value":0.1})", std::nullopt, false,
                "zubscript ▸ set_value v = 0.1\n" },
            { R"({"op":"set_value","id":"v","value":1e20})", std::nullopt, false,
                "zubscript ▸ set_value v = 100000000000000000000\n" },
            { R"({"op":"set_value","id":"v","value":-0.00001})", std::nullopt, false,
                "zubscript ▸ set_value v = -0.00001\n" },
            { R"({"op":"activate","id":"list","index":4})", std::nullopt, false,
                "zubscript ▸ activate list = 4\n" },
            { R"({"op":"select","id":"list","index":-1})", std::nullopt, false,
                "zubscript ▸ select list = -1\n" },
            { R"({"op":"navigate","route":""})", "Home", true, "zub record ▸ navigate → /  \"Home\"\n" },
            { R"({"op":"navigate","route":"a/b"})", std::nullopt, true, "zub record ▸ navigate → a/b\n" },
            { R"({"op":"nav_back"})", std::nullopt, false, "zubscript ▸ nav_back\n" },
            { R"({"op":"nav_back","native":true})", std::nullopt, false,
                "zubscript ▸ nav_back: { native: true }\n" },
            { R"({"op":"tap","id":"q"})", "  Say \t \"hi\"\n  now ", true,
                "zub record ▸ tap q  \"Say \"hi\" now\"\n" },
            { R"({"op":"tap","id":"q"})", "a\u00a0\u2003b", true, "zub record ▸ tap q  \"a b\"\n" },
            { R"({"op":"toggle","id":"wifi","value":true})", "Wi-Fi", true, std::nullopt },
            { R"({"op":"undo"})", std::nullopt, true, std::nullopt },
        };
        for (const Case& c : cases)
            EXPECT_EQ(Recorder::echo_line(step_of(c.step), c.label, c.recording), c.line) << c.step;
    }

    TEST_F(RecorderTest, LabelsBecomeCommentsOnTheIdOrRouteLine)
    {
        std::vector<Step> steps = { step_of(R"({"op":"tap","id":"ok"})"),
            step_of(R"({"op":"input","id":"name","text":"x"})"),
            step_of(R"({"op":"navigate","route":"inbox"})"),
            step_of(R"({"op":"toggle","id":"wifi","value":true})"),
            step_of(R"({"op":"select","id":"list","index":2})"), step_of(R"({"op":"tap","id":"blank"})") };
        std::vector<std::optional<std::string>> labels
            = { "Say \"OK\"", std::nullopt, "In box", "Wi-Fi", "Rows", " \t " };
        std::string text = Recorder::labelled_text(steps, labels);
        EXPECT_EQ(text,
            "flow:\n"
            "- tap:\n    id: ok # \"Say OK\"\n    if_present: false\n    modifiers: []\n"
            "- input:\n    id: name\n    text: x\n"
            "- navigate:\n    route: inbox # \"In box\"\n"
            "- toggle:\n    id: wifi\n    value: true\n"
            "- select:\n    id: list # \"Rows\"\n    index: 2\n"
            "- tap:\n    id: blank # \"\"\n    if_present: false\n    modifiers: []\n")
            << text;
        auto again = parse_script(text);
        ASSERT_TRUE(again.is_ok()) << again.error();
        EXPECT_EQ(again.value(), steps);
        EXPECT_EQ(Recorder::labelled_text({}, {}), "flow: []\n");
    }

    TEST_F(RecorderTest, CoalescingOfRecordedActions)
    {
        NodeId a = labelled("field_a", "");
        NodeId b = labelled("field_b", "");
        NodeId list = labelled("list", "Rows");
        NodeId ok = labelled("ok", "OK");
        NodeId wifi = labelled("wifi", "Wi-Fi");
        zub::testing::StderrCapture echo;
        Recorder::start_recording(std::nullopt);

        post(a, NativeEvent::text_changed("a"));
        post(a, NativeEvent::text_changed("ab"));
        post(a, NativeEvent::text_changed("abc"));
        ASSERT_EQ(Recorder::steps().size(), 1u) << "one input for a run of typing";
        EXPECT_EQ(Recorder::steps()[0], step_of(R"({"op":"input","id":"field_a","text":"abc"})"));

        post(b, NativeEvent::text_changed("x"));
        post(a, NativeEvent::text_changed("abcd"));
        EXPECT_EQ(verbs(), (std::vector<std::string> { "input", "input", "input" })) << "A, B, A";

        Recorder::clear();
        post(list, NativeEvent::selected(1));
        post(list, NativeEvent::selected(3));
        ASSERT_EQ(Recorder::steps().size(), 1u);
        EXPECT_EQ(Recorder::steps()[0], step_of(R"({"op":"select","id":"list","index":3})"));

        Recorder::clear();
        post(ok, NativeEvent::tap());
        post(ok, NativeEvent::tap_at(4, 5));
        post(ok, NativeEvent::tap());
        EXPECT_EQ(verbs(), (std::vector<std::string> { "tap", "tap" }))
            << "the pointer tap of a click is dropped, taps are never merged";

        Recorder::clear();
        post(wifi, NativeEvent::toggled(true));
        post(wifi, NativeEvent::toggled(false));
        ASSERT_EQ(Recorder::steps().size(), 2u);
        EXPECT_EQ(Recorder::steps()[0], step_of(R"({"op":"toggle","id":"wifi","value":true})"));
        EXPECT_EQ(Recorder::steps()[1], step_of(R"({"op":"toggle","id":"wifi","value":false})"));
        EXPECT_EQ(echo.count("toggle"), 0u) << "toggles are not echoed";
        EXPECT_EQ(echo.count("zub record ▸ input field_a = abc\n"), 1u);
        EXPECT_EQ(echo.count("zub record ▸ tap ok  \"OK\"\n"), 2u);
    }

    TEST_F(RecorderTest, ANavigationReplacesTheTapThatCausedItInTheSameOrNextPass)
    {
        NodeId row = labelled("sidebar_row", "Inbox row");
        register_route_view();
        Recorder::start_recording(std::nullopt);
        // The tap is recorded in the pass before the one that handles it, as the observer sees an
        // event before it is queued.
        auto tap = [] {
            Recorder::record_input(step_of(R"({"op":"tap","id":"sidebar_row"})"), std::string("Inbox row"),
                std::string("sidebar_row"), EventKind::Tap);
        };
        struct Case {
            const char* name;
            uint64_t passes;
            std::vector<std::string> verbs;
        };
        const Case cases[] = {
            { "same pass", 0, { "navigate" } },
            { "next pass", 1, { "navigate" } },
            { "three passes later", 3, { "tap", "navigate" } },
        };
        for (const Case& c : cases) {
            Recorder::clear();
            tap();
            advance_passes(c.passes);
            navigate_to(std::string("inbox-") + c.name, "Inbox");
            EXPECT_EQ(verbs(), c.verbs) << c.name;
            std::vector<std::optional<std::string>> labels = Recorder::labels();
            EXPECT_EQ(labels.size(), c.verbs.size()) << c.name;
            EXPECT_EQ(labels.back(), "Inbox") << c.name << ": the destination's title";
            if (c.verbs.size() == 2) {
                EXPECT_EQ(labels.front(), "Inbox row");
            }
        }
        // A navigation without a tap before it is appended; consecutive navigations keep the last.
        Recorder::clear();
        post(row, NativeEvent::text_changed("t"));
        navigate_to("one", std::nullopt);
        navigate_to("two", "Two");
        ASSERT_EQ(verbs(), (std::vector<std::string> { "input", "navigate" }));
        EXPECT_EQ(Recorder::steps()[1], step_of(R"({"op":"navigate","route":"two"})"));
    }

    TEST_F(RecorderTest, TheIgnoredPrefixAndNodesWithoutIds)
    {
        NodeId play = labelled("scripting_play", "Play");
        NodeId plain = labelled("scripting", "Scripting");
        NodeId anonymous = zub::core::with_tree([&](NativeTree& tree) {
            zub::core::NewNode spec;
            spec.kind = "zub.test_element";
            spec.create_native = true;
            NodeId node = tree.create_node(std::move(spec));
            tree.append_child(tree.root(), node);
            return node;
        });
        zub::testing::StderrCapture echo;
        Recorder::ignore_prefix("scripting_");
        Recorder::start_recording(std::nullopt);
        post(play, NativeEvent::tap());
        post(anonymous, NativeEvent::tap());
        post(plain, NativeEvent::tap());
        ASSERT_EQ(Recorder::steps().size(), 1u);
        EXPECT_EQ(Recorder::steps()[0], step_of(R"({"op":"tap","id":"scripting"})"));
        EXPECT_EQ(echo.count("scripting_play"), 0u);
        Recorder::ignore_prefix("");
        post(play, NativeEvent::tap());
        EXPECT_EQ(Recorder::steps().size(), 2u) << "an empty prefix ignores nothing";
    }

    TEST_F(RecorderTest, ASecureEntrysTextIsRecordedEchoedAndPublishedRedacted)
    {
        NodeId pin = labelled("pin_field", "");
        zub::core::with_tree([&](NativeTree& tree) {
            zub::core::TextEntryOptions secure;
            secure.secure = true;
            tree.set_secure(pin, secure);
        });
        auto published = zub::reactive::Signal<std::string>::create(std::string());
        zub::testing::StderrCapture echo;
        Recorder::start_recording(published);
        post(pin, NativeEvent::text_changed("hunter2"));
        zub::core::with_tree([&](NativeTree& tree) { tree.set_piece_props(pin, "hunter2", 0.0); });
        post(pin, NativeEvent::text_changed("hunter22"));
        ASSERT_EQ(Recorder::steps().size(), 1u);
        EXPECT_EQ(Recorder::steps()[0], step_of(R"({"op":"input","id":"pin_field","text":"<redacted>"})"));
        EXPECT_EQ(Recorder::labels()[0], "<redacted>") << "the field's own text is no label";
        std::string text = published.get_untracked();
        EXPECT_NE(text.find("text: \"<redacted>\""), std::string::npos) << text;
        EXPECT_EQ(text.find("hunter"), std::string::npos) << text;
        EXPECT_EQ(echo.count("hunter"), 0u) << echo.text();
        EXPECT_EQ(echo.count("input pin_field = <redacted>"), 2u) << echo.text();
    }

    TEST_F(RecorderTest, TheRecordFileFollowsEveryChangeAndAFailedWriteIsLogged)
    {
        NodeId ok = labelled("ok", "Say \"OK\"");
        zub::testing::TempDir dir;
        std::string path = dir.file("r.yaml");
        Recorder::install(path);
        EXPECT_EQ(read_file(path), "flow: []\n") << "the empty flow right after the start";
        EXPECT_EQ(pyyaml(path), R"({"flow":[]})");
        post(ok, NativeEvent::tap());
        std::string text = read_file(path);
        EXPECT_NE(text.find("    id: ok # \"Say OK\"\n"), std::string::npos) << text;
        EXPECT_EQ(pyyaml(path), R"({"flow":[{"tap":{"id":"ok","if_present":false,"modifiers":[]}}]})");
        size_t entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            entries += entry.is_regular_file();
        EXPECT_EQ(entries, 1u) << "no temporary file is left behind";

        // A second start while recording keeps the steps and writes the new file at once.
        std::string second = dir.file("again.yaml");
        Recorder::install(second);
        EXPECT_EQ(read_file(second), text);

        // Clearing while recording: the empty script, recording goes on.
        Recorder::clear();
        EXPECT_EQ(read_file(second), "flow: []\n");
        EXPECT_TRUE(Recorder::is_recording());

        zub::testing::StderrCapture log;
        zub::log::init_logging();
        zub::log::set_max_level(zub::log::Level::Warn);
        Recorder::install(dir.file("missing/r.yaml"));
        post(ok, NativeEvent::tap());
        EXPECT_EQ(Recorder::steps().size(), 1u) << "the steps stay recorded";
        EXPECT_GE(log.count("could not write the recording to"), 1u) << log.text();
    }

    TEST_F(RecorderTest, LoggingWithoutRecordingEchoesAndKeepsNothing)
    {
        NodeId ok = labelled("ok", "OK");
        auto published = zub::reactive::Signal<std::string>::create(std::string("untouched"));
        zub::testing::StderrCapture echo;
        Recorder::set_action_logging(true);
        post(ok, NativeEvent::tap());
        zub::core::notify_nav_change("inbox", "Inbox");
        EXPECT_TRUE(Recorder::steps().empty());
        EXPECT_EQ(echo.count("zubscript ▸ tap ok  \"OK\"\n"), 1u) << echo.text();
        EXPECT_EQ(echo.count("zubscript ▸ navigate → inbox  \"Inbox\"\n"), 1u) << echo.text();

        Recorder::start_recording(published);
        post(ok, NativeEvent::tap());
        Recorder::stop_recording();
        post(ok, NativeEvent::tap());
        EXPECT_EQ(Recorder::steps().size(), 1u) << "the steps survive the stop";
        EXPECT_EQ(echo.count("zub record ▸ tap ok"), 1u);
        EXPECT_EQ(echo.count("zubscript ▸ tap ok"), 2u) << "still echoed after the stop";

        Recorder::set_action_logging(false);
        post(ok, NativeEvent::tap());
        EXPECT_EQ(echo.count("tap ok"), 3u) << "off: nothing";
    }

    TEST_F(RecorderTest, StateSignals)
    {
        auto recording = Recorder::recording_signal();
        EXPECT_EQ(recording, Recorder::recording_signal()) << "one signal";
        EXPECT_FALSE(recording.get_untracked());
        EXPECT_FALSE(Recorder::playing_signal().get_untracked());
        EXPECT_FALSE(Recorder::paused_signal().get_untracked());
        EXPECT_EQ(Recorder::playing_signal(), Recorder::playing_signal());

        uint64_t before = Recorder::revision_signal().get_untracked();
        Recorder::start_recording(std::nullopt);
        Recorder::start_recording(std::nullopt);
        EXPECT_TRUE(recording.get_untracked());
        EXPECT_EQ(Recorder::revision_signal().get_untracked(), before + 2) << "each start counts";
        Recorder::stop_recording();
        Recorder::stop_recording();
        EXPECT_FALSE(recording.get_untracked());
        EXPECT_FALSE(Recorder::is_recording());
    }

}
}
