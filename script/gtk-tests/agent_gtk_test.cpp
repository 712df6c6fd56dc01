// The agent driving real GTK widgets: an outside client (python3 over a loopback socket) sends
// steps, the bridge runs them on the UI thread, and the window's widgets change.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <zub/core/automation/element_ids.hpp>
#include <zub/core/layout/node_layouts.hpp>
#include <zub/core/navigation/navigation.hpp>
#include <zub/core/tree/native_tree.hpp>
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

    const zub::core::ElementDeclarationRegistration ok_button_declared { { "agent_ok_button",
        "zub-script-tests", "1" } };
    const zub::core::ElementDeclarationRegistration name_field_declared { { "agent_name_field",
        "zub-script-tests", "1" } };

    const zub::core::ElementDeclarationRegistration row_declared { { "agent_row", "zub-script-tests", "1", {},
        0, true } };

    // A node handler from a closure.
    struct Handler final : zub::core::NodeHandler {
        std::function<void(const zub::core::NativeEvent&)> body;
        void call(const zub::core::NativeEvent& event) override { body(event); }
    };

    class AgentGtkTest : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            column_node = append(root(), "zub.container", zub::spec::ContainerProps {},
                std::make_shared<zub::core::StackLayout>(zub::core::StackLayout::Config { 8.0 }));
            auto leaf = [] { return std::make_shared<zub::core::NativeSizeLayout>(); };
            NodeId column = column_node;
            button = append(column, "zub.button", zub::spec::ButtonProps { "OK" }, leaf());
            taps_label = append(column, "zub.label", zub::spec::LabelProps { "no taps" }, leaf());
            page_label = append(column, "zub.label", zub::spec::LabelProps { "no page" }, leaf());
            field = append(column, "zub.text_field", zub::spec::TextFieldProps { "old" }, leaf());
            with_tree([&](NativeTree& tree) {
                tree.set_element_id(button, "agent_ok_button");
                tree.set_element_id(field, "agent_name_field");
                tree.set_element_id(taps_label, "agent_taps_label");
                auto handler = std::make_shared<Handler>();
                handler->body = [this](const zub::core::NativeEvent& event) {
                    if (event.kind != zub::core::EventKind::Tap)
                        return;
                    ++taps;
                    zub::core::with_tree_update_node(
                        taps_label, zub::spec::LabelUpdate::text("tapped " + std::to_string(taps)));
                };
                tree.add_event_handler(button, handler);
                tree.request_layout();
                tree.flush_layout();
            });
            // One navigation stack: its route is the page the label shows.
            zub::core::NavStackEntry stack;
            stack.show = [this](std::string_view segment) {
                page = std::string(segment);
                zub::core::with_tree_update_node(page_label, zub::spec::LabelUpdate::text("page " + page));
                return segment == "inbox" || segment == "outbox" || segment.empty();
            };
            stack.current = [this] { return page; };
            stack.path = [this] {
                return page.empty() ? std::vector<std::string> {} : std::vector<std::string> { page };
            };
            stack.is_active = [] { return true; };
            stack.activation = [] { return uint64_t(1); };
            zub::core::register_nav_stack(std::move(stack));
            ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(widget_for(button)); }));
        }

        std::vector<json> drive(const std::vector<std::string>& steps) { return drive_agent(steps); }

        std::string label_text(NodeId label) { return gtk_label_get_text(GTK_LABEL(widget_for(label))); }

        NodeId column_node {}, button {}, taps_label {}, page_label {}, field {};
        int taps { 0 };
        std::string page;
    };

    TEST_F(AgentGtkTest, AnOutsideClientDrivesTheWidgetsStepByStep)
    {
        auto replies = drive({
            R"({"op":"wait_for","id":"agent_ok_button"})",
            R"({"op":"tap","id":"agent_ok_button","repeat":3})",
            R"({"op":"input","id":"agent_name_field","text":"Grüße"})",
            R"({"op":"navigate","route":"inbox"})",
            R"({"op":"assert_route","route":"inbox"})",
            R"({"op":"assert_route","route":"outbox"})",
            R"({"op":"wait_for","id":"agent_nowhere","timeout_secs":0.3})",
            R"({"op":"tap","id":"agent_nowhere","if_present":true})",
        });
        ASSERT_EQ(replies.size(), 8u);
        for (int i : { 0, 1, 2, 3, 4, 7 })
            EXPECT_EQ(replies[size_t(i)]["ok"], true) << i << ": " << replies[size_t(i)];
        // Evidence for the declared ids the steps exercised, and the animation mode on every reply.
        EXPECT_EQ(
            replies[0]["id_evidence"], json::parse(R"([{"class":"observed","family":"agent_ok_button"}])"));
        EXPECT_EQ(replies[1]["id_evidence"],
            json::parse(R"([{"class":"interaction","family":"agent_ok_button"}])"));
        EXPECT_EQ(replies[2]["id_evidence"],
            json::parse(R"([{"class":"interaction","family":"agent_name_field"}])"));
        EXPECT_FALSE(replies[7].contains("id_evidence")) << "a tap on an absent element is no evidence";
        for (const json& reply : replies)
            EXPECT_TRUE(reply["fast_animations"].is_boolean()) << reply;
        EXPECT_EQ(replies[5]["error"], "expected route \"outbox\", current Some(\"inbox\")");
        EXPECT_EQ(replies[5]["retryable"], true);
        EXPECT_EQ(replies[6]["error"], "no element \"agent_nowhere\"");

        // What the window shows now.
        EXPECT_EQ(taps, 3);
        EXPECT_EQ(label_text(taps_label), "tapped 3");
        EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(widget_for(field))), "Grüße");
        EXPECT_EQ(label_text(page_label), "page inbox");
    }

    TEST_F(AgentGtkTest, IdStepsAndMemoryAnswerWithTheirData)
    {
        auto replies = drive({
            R"({"op":"id_mounted"})",
            R"({"op":"id_catalog"})",
            R"({"op":"memory_usage"})",
            R"({"op":"memory_usage","fail_if_above":1})",
            R"({"op":"memory_watch","interval_ms":100})",
        });
        ASSERT_EQ(replies.size(), 5u);
        std::vector<std::string> mounted = replies[0]["data"];
        for (const char* id : { "agent_ok_button", "agent_name_field", "agent_taps_label" })
            EXPECT_NE(std::find(mounted.begin(), mounted.end(), id), mounted.end()) << id;
        const json& catalog = replies[1]["data"];
        EXPECT_EQ(catalog["schema_version"], 1);
        bool listed = false;
        for (const json& entry : catalog["declarations"])
            if (entry["family"] == "agent_ok_button") {
                listed = true;
                EXPECT_EQ(entry,
                    json::parse(R"({"family":"agent_ok_button","keyed":false,"locations":[],)"
                                R"("package":"zub-script-tests","version":"1"})"));
            }
        EXPECT_TRUE(listed);
        EXPECT_EQ(replies[2]["ok"], true);
        EXPECT_GT(replies[2]["data"]["bytes"].get<uint64_t>(), 0u);
        EXPECT_EQ(replies[3]["ok"], false);
        EXPECT_NE(replies[3]["error"].get<std::string>().find("; exceeds limit"), std::string::npos);
        // A watch runs on the connection: the first line after its request is a sample.
        EXPECT_TRUE(replies[4].contains("memory_sample")) << replies[4];
    }

    TEST_F(AgentGtkTest, ADisabledButtonIsNotTappedButPressReachesIt)
    {
        with_tree([&](NativeTree& tree) { tree.set_enabled(button, false); });
        auto replies = drive({
            R"({"op":"tap","id":"agent_ok_button"})",
            R"({"op":"press","id":"agent_ok_button"})",
        });
        ASSERT_EQ(replies.size(), 2u);
        // The tap is retried until its budget of 5 s is spent.
        EXPECT_EQ(replies[0]["error"], "\"agent_ok_button\" is disabled");
        EXPECT_EQ(replies[0]["retryable"], true);
        EXPECT_EQ(replies[1]["ok"], true);
        EXPECT_EQ(taps, 0);
        EXPECT_EQ(label_text(taps_label), "no taps");
    }

}
}

namespace zub::script::test {
namespace {

    // Evidence names the declared family of the element a successful step exercised.
    TEST_F(AgentGtkTest, EvidenceNamesTheDeclaredFamilyOfTheElementASuccessfulStepExercised)
    {
        NodeId rows[4];
        const char* ids[] = { "agent_row:caf%C3%A9", "agent_row", "agent_row:caf%c3%a9", "agent_undeclared" };
        for (int i = 0; i < 4; ++i) {
            rows[i] = append(column_node, "zub.button", zub::spec::ButtonProps { ids[i] },
                std::make_shared<zub::core::NativeSizeLayout>());
            with_tree([&](NativeTree& tree) { tree.set_element_id(rows[i], ids[i]); });
        }
        with_tree([](NativeTree& tree) {
            tree.request_layout();
            tree.flush_layout();
        });
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(widget_for(rows[3])); }));
        auto evidence = [](const std::string& text) {
            Reply reply = run_step_with_evidence(decode_step(text).value(), 1);
            if (text.find("agent_row:caf%C3") != std::string::npos) {
                EXPECT_TRUE(reply.ok) << text << ": " << reply.error.value_or("");
            }
            std::string line;
            EXPECT_TRUE(write_reply(reply, line).is_ok());
            json written = json::parse(line);
            EXPECT_TRUE(written["fast_animations"].is_boolean()) << text;
            return written.contains("id_evidence") ? written["id_evidence"] : json();
        };
        struct Case {
            std::string step;
            json expected;
        } cases[] = {
            { R"({"op":"tap","id":"agent_row:caf%C3%A9"})",
                json::parse(R"([{"class":"interaction","family":"agent_row"}])") },
            { R"({"op":"assert_visible","id":"agent_row:caf%C3%A9"})",
                json::parse(R"([{"class":"assertion","family":"agent_row"}])") },
            { R"({"op":"tap","id":"agent_row"})", json() },
            { R"({"op":"tap","id":"agent_row:caf%c3%a9"})", json() },
            { R"({"op":"tap","id":"agent_undeclared"})", json() },
            { R"({"op":"press","id":"agent_ok_button"})", json() },
            { R"({"op":"tap","id":"agent_ok_button","if_present":true})",
                json::parse(R"([{"class":"interaction","family":"agent_ok_button"}])") },
            { R"({"op":"wait_for","id":"agent_ok_button:extra","timeout_secs":0.1})", json() },
        };
        for (const Case& c : cases)
            EXPECT_EQ(evidence(c.step), c.expected) << c.step;
    }

}
}
