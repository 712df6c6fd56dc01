// ZUB_RECORD on a real GTK window: the agent's start-up begins the recording, a click on a real
// button adds its tap with the label as a comment, typing into a real password entry is recorded
// as "<redacted>", and PyYAML reads the file after every change.

#include <fstream>
#include <sstream>

#include <zub/core/layout/node_layouts.hpp>
#include <zub/core/navigation/navigation.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/core/tree/widget_settings.hpp>
#include <zub/script/agent.hpp>
#include <zub/script/recorder.hpp>
#include <zub/spec/node_updates.hpp>
#include <zub/testing/support.hpp>

#include "gtk_tree_fixture.hpp"

namespace zub::script::test {
namespace {

    using zub::core::NativeTree;
    using zub::core::NodeId;
    using zub::core::with_tree;
    using zub::gtk::test::GtkTreeFixture;

    std::string recorded_text(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    std::string read_by_pyyaml(const std::string& path)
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

    struct NavigatingHandler final : zub::core::NodeHandler {
        std::function<void(const zub::core::NativeEvent&)> body;
        void call(const zub::core::NativeEvent& event) override { body(event); }
    };

    class RecorderGtkTest : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            NodeId column = append(root(), "zub.container", zub::spec::ContainerProps {},
                std::make_shared<zub::core::StackLayout>(zub::core::StackLayout::Config { 8.0 }));
            auto leaf = [] { return std::make_shared<zub::core::NativeSizeLayout>(); };
            save = append(column, "zub.button", zub::spec::ButtonProps { "Save \"draft\"" }, leaf());
            inbox = append(column, "zub.button", zub::spec::ButtonProps { "Inbox" }, leaf());
            own = append(column, "zub.button", zub::spec::ButtonProps { "Play" }, leaf());
            password = append(column, "zub.text_field", zub::spec::TextFieldProps { "" }, leaf());
            with_tree([&](NativeTree& tree) {
                tree.set_element_id(save, "rec_save");
                tree.set_element_id(inbox, "rec_inbox");
                tree.set_element_id(own, "scripting_play");
                tree.set_element_id(password, "rec_password");
                zub::core::TextEntryOptions secure;
                secure.secure = true;
                tree.set_secure(password, secure);
                // The inbox button navigates, as a sidebar row does, within its own pump pass.
                auto navigates = std::make_shared<NavigatingHandler>();
                navigates->body = [this](const zub::core::NativeEvent& event) {
                    if (event.kind != zub::core::EventKind::Tap)
                        return;
                    page = "inbox";
                    zub::core::notify_nav_change("inbox", "Inbox");
                };
                tree.add_event_handler(inbox, navigates);
                tree.request_layout();
                tree.flush_layout();
            });
            zub::core::NavStackEntry stack;
            stack.show = [this](std::string_view segment) {
                page = std::string(segment);
                return true;
            };
            stack.current = [this] { return page; };
            stack.path = [this] {
                return page.empty() ? std::vector<std::string> {} : std::vector<std::string> { page };
            };
            stack.is_active = [] { return true; };
            stack.activation = [] { return uint64_t(1); };
            zub::core::register_nav_stack(std::move(stack));
            zub::testing::run_pending();
        }
        void TearDown() override
        {
            // A fresh start drops the record file of the test's folder as a target.
            Recorder::stop_recording();
            Recorder::start_recording(std::nullopt);
            Recorder::stop_recording();
            Recorder::clear();
            GtkTreeFixture::TearDown();
        }

        // The click itself: GTK's activation holds a button down for a quarter second first.
        void click(NodeId button)
        {
            g_signal_emit_by_name(widget_for(button), "clicked");
            zub::testing::run_pending();
        }

        NodeId save {}, inbox {}, own {}, password {};
        std::string page;
    };

    TEST_F(RecorderGtkTest, ZubRecordFollowsClicksAndTypingOnRealWidgets)
    {
        zub::testing::TempDir dir;
        std::string path = dir.file("r.yaml");
        zub::testing::StderrCapture echo;
        {
            zub::testing::ScopedEnv record("ZUB_RECORD", path);
            zub::testing::ScopedEnv port("ZUBSCRIPT_PORT", std::nullopt);
            agent::start();
        }
        Recorder::ignore_prefix("scripting_");
        EXPECT_EQ(recorded_text(path), "flow: []\n");
        EXPECT_EQ(read_by_pyyaml(path), R"({"flow":[]})");

        click(save);
        zub::testing::run_pending();
        std::string text = recorded_text(path);
        EXPECT_NE(text.find("    id: rec_save # \"Save draft\"\n"), std::string::npos) << text;
        EXPECT_EQ(read_by_pyyaml(path),
            R"({"flow":[{"tap":{"id":"rec_save","if_present":false,"modifiers":[]}}]})");

        click(own);
        zub::testing::run_pending();
        EXPECT_EQ(recorded_text(path), text) << "the scripting page's own controls are not recorded";

        click(inbox);
        zub::testing::run_pending();
        EXPECT_EQ(read_by_pyyaml(path),
            R"({"flow":[{"tap":{"id":"rec_save","if_present":false,"modifiers":[]}},{"navigate":{"route":"inbox"}}]})")
            << recorded_text(path);
        EXPECT_NE(recorded_text(path).find("route: inbox # \"Inbox\""), std::string::npos)
            << recorded_text(path);

        GtkEditable* entry = GTK_EDITABLE(widget_for(password));
        gtk_editable_set_text(entry, "h");
        gtk_editable_set_text(entry, "hunter2");
        zub::testing::run_pending();
        std::string last = recorded_text(path);
        EXPECT_EQ(read_by_pyyaml(path),
            R"({"flow":[{"tap":{"id":"rec_save","if_present":false,"modifiers":[]}},{"navigate":{"route":"inbox"}},)"
            R"({"input":{"id":"rec_password","text":"<redacted>"}}]})")
            << last;
        EXPECT_EQ(last.find("hunter"), std::string::npos) << last;
        echo.restore();
        std::string lines = echo.text();
        EXPECT_EQ(lines.find("hunter"), std::string::npos) << lines;
        EXPECT_NE(lines.find("zub record ▸ tap rec_save  \"Save \"draft\"\"\n"), std::string::npos) << lines;
        EXPECT_NE(lines.find("zub record ▸ input rec_password = <redacted>"), std::string::npos) << lines;
        EXPECT_EQ(lines.find("scripting_play"), std::string::npos) << lines;
    }

}
}
