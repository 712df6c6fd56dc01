// Native checks and the conformance runner against real GTK widgets: the assertions read what GTK
// shows, and a conformance test of this binary's TESTS runs through the agent, asked for by an
// outside client (python3 over loopback).

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <zub/core/automation/conformance.hpp>
#include <zub/core/layout/node_layouts.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/script/conformance.hpp>
#include <zub/script/executor.hpp>
#include <zub/spec/node_updates.hpp>

#include "gtk_tree_fixture.hpp"
#include "outside_client.hpp"

namespace zub::script::test {
namespace {

    using nlohmann::json;
    using zub::core::NativeTree;
    using zub::core::NodeId;
    using zub::core::with_tree;
    using zub::gtk::test::GtkTreeFixture;
    using zub::testing::run_until;

    Reply run_step(const std::string& text)
    {
        auto decoded = decode_step(text);
        EXPECT_TRUE(decoded.is_ok()) << text;
        return decoded.is_ok() ? run_step_with_evidence(decoded.value(), 1) : Reply::failure("undecodable");
    }

    // The one test this binary declares: it checks the window's real widgets natively.
    core::TestDescriptor describe_native_label(const core::ConformanceTest&)
    {
        core::TestDescriptor test;
        test.headless = true;
        test.proves = { "native label text", "native opacity" };
        test.body = conformance_body([](TestContext& context) -> zub::Task<TestOutcome> {
            // Each action is made before it is awaited.
            std::vector<TestAction> actions;
            actions.push_back(TestAction::assert_native("conf_title", { .text = "Inbox", .visible = true }));
            actions.push_back(TestAction::assert_displayed("conf_badge", { .opacity = 0.5 }));
            // A switch shows no text: read back as unread for the report.
            actions.push_back(TestAction::assert_native("conf_switch", { .text = "On", .checked = true }));
            actions.push_back(TestAction::a11y_audit());
            for (TestAction& action : actions)
                if (TestOutcome failed = co_await context.perform(std::move(action)))
                    co_return failed;
            co_return std::nullopt;
        });
        return test;
    }
    const core::ConformanceTestRegistration native_label_test { { "zub_script::gtk_tests::native_label",
        describe_native_label } };

    class ConformanceGtkTest : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            column = append(root(), "zub.container", zub::spec::ContainerProps {},
                std::make_shared<zub::core::StackLayout>(zub::core::StackLayout::Config { 8.0 }));
            auto leaf = [] { return std::make_shared<zub::core::NativeSizeLayout>(); };
            title = append(column, "zub.label", zub::spec::LabelProps { "Inbox" }, leaf());
            badge = append(column, "zub.button", zub::spec::ButtonProps { "3 new" }, leaf());
            toggle = append(column, "zub.toggle", zub::spec::ToggleProps { true }, leaf());
            with_tree([&](NativeTree& tree) {
                tree.set_element_id(title, "conf_title");
                tree.set_element_id(badge, "conf_badge");
                tree.set_element_id(toggle, "conf_switch");
                tree.request_layout();
                tree.flush_layout();
            });
            ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(widget_for(badge)); }));
            gtk_widget_set_opacity(widget_for(badge), 0.5);
            // GTK allocates on its next frame.
            ASSERT_TRUE(run_until([&] { return gtk_widget_get_width(widget_for(title)) > 0; }));
        }
        NodeId column {}, title {}, badge {}, toggle {};
    };

    TEST_F(ConformanceGtkTest, NativeAssertionsReadTheWidgets)
    {
        // The width the framework placed the label at; GTK shows it at that width.
        std::string width
            = std::to_string(with_tree([&](NativeTree& tree) { return tree.frame(title)->width; }));
        struct Case {
            const char* name;
            std::string step;
            bool ok;
            std::string error_part;
            json data;
        } cases[] = {
            { "label text", R"({"op":"assert_native","id":"conf_title","text":"Inbox","visible":true})", true,
                "", nullptr },
            { "label text differs", R"({"op":"assert_native","id":"conf_title","text":"Sent"})", false,
                "\"conf_title\": native text \"Inbox\" ≠ expected \"Sent\"", nullptr },
            { "switch state", R"({"op":"assert_native","id":"conf_switch","checked":true,"text":"x"})", true,
                "", json::parse(R"({"unread":["text"]})") },
            { "frame of the label", R"({"op":"assert_frame","id":"conf_title","width":)" + width + "}", true,
                "", nullptr },
            { "frame off", R"({"op":"assert_frame","id":"conf_title","width":1,"tolerance":0.5})", false,
                "native width", nullptr },
            { "opacity shown", R"({"op":"assert_displayed","id":"conf_badge","opacity":0.5})", true, "",
                nullptr },
            { "opacity off", R"({"op":"assert_displayed","id":"conf_badge","opacity":0.9})", false,
                "≠ expected 0.900 ±0.05", nullptr },
            { "size shown",
                R"({"op":"assert_displayed","id":"conf_badge","width":)"
                    + std::to_string(gtk_widget_get_width(widget_for(badge))) + "}",
                true, "", nullptr },
            { "GTK publishes nothing the audit compares", R"({"op":"a11y_audit"})", true, "", nullptr },
            { "audit of one element", R"({"op":"a11y_audit","id":"conf_title"})", true, "", nullptr },
            { "audit of an unknown element", R"({"op":"a11y_audit","id":"conf_nobody"})", false,
                "a11y_audit: no element \"conf_nobody\"", nullptr },
        };
        for (const Case& c : cases) {
            Reply reply = run_step(c.step);
            EXPECT_EQ(reply.ok, c.ok) << c.name << ": " << reply.error.value_or("");
            if (!c.error_part.empty()) {
                EXPECT_NE(reply.error.value_or("").find(c.error_part), std::string::npos)
                    << c.name << ": " << reply.error.value_or("");
            }
            if (!c.data.is_null()) {
                EXPECT_EQ(reply.data.value_or(json()), c.data) << c.name;
            }
        }
        // Hidden by GTK: the native visibility says so.
        gtk_widget_set_visible(widget_for(title), false);
        Reply hidden = run_step(R"({"op":"assert_native","id":"conf_title","visible":true})");
        EXPECT_EQ(hidden.error, "\"conf_title\": native visible false ≠ expected true");
    }

    TEST_F(ConformanceGtkTest, AnOutsideClientRunsTheTestsOfThisBinary)
    {
        auto replies = drive_agent({
            R"({"op":"tests"})",
            R"({"op":"run_tests","timeout_secs":20})",
            R"({"op":"run_tests","filter":["nothing-*"],"timeout_secs":20})",
        });
        ASSERT_EQ(replies.size(), 3u);
        EXPECT_EQ(replies[0]["data"],
            json::parse(R"([{"kind":"headless","name":"native-label","proves":["native label text",)"
                        R"("native opacity"],"requires":[]}])"));
        const json& report = replies[1]["data"];
        ASSERT_EQ(replies[1]["ok"], true) << replies[1];
        EXPECT_EQ(report["caps"].size(), 104u);
        ASSERT_EQ(report["tests"].size(), 1u);
        const json& record = report["tests"][0];
        EXPECT_EQ(record["name"], "native-label");
        EXPECT_EQ(record["verdict"], "pass") << record;
        EXPECT_EQ(record["native_unread"], json::array({ "conf_switch text" }));
        EXPECT_EQ(record["shots"], json::array());
        EXPECT_EQ(report["shots"], json::array());
        // A second run, of nothing, started once the report was collected.
        EXPECT_EQ(replies[2]["ok"], true) << replies[2];
        EXPECT_EQ(replies[2]["data"]["tests"], json::array());
    }

}
}
