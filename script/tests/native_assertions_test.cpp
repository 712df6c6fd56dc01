// The assertions that compare the framework's view of an element with its native widget, against a
// headless tree whose widgets the tests give their native state.

#include <optional>
#include <string>

#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/tree/native_tree.hpp>

#include "steps.hpp"
#include "ui_thread_fixture.hpp"

namespace zub::script::test {
namespace {

    using zub::core::HeadlessToolkit;
    using zub::core::HeadlessWidget;
    using zub::core::with_tree;

    class NativeAssertionTest : public UiThreadTest {
    protected:
        HeadlessWidget& widget_of(NodeId node)
        {
            return with_tree([&](NativeTree& tree) -> HeadlessWidget& {
                return HeadlessToolkit::widget(*tree.native_handle(node));
            });
        }
        NodeId bare(const std::string& id, zub::core::Rect frame)
        {
            return with_tree([&](NativeTree& tree) {
                zub::core::NewNode spec;
                spec.kind = "zub.test_bare";
                NodeId node = tree.create_node(std::move(spec));
                tree.append_child(tree.root(), node);
                tree.set_element_id(node, id);
                tree.place_node(node, frame, false, 0, 0);
                return node;
            });
        }
    };

    struct Expect {
        const char* name;
        std::string step;
        bool ok;
        std::string error; // the whole message; empty for a success
        bool retryable;
        std::optional<Json> data;
    };

    void check(const Expect& c)
    {
        Reply reply = run(c.step);
        EXPECT_EQ(reply.ok, c.ok) << c.name << ": " << reply.error.value_or("");
        EXPECT_EQ(reply.error.value_or(""), c.error) << c.name;
        EXPECT_EQ(reply.retryable, c.retryable) << c.name;
        EXPECT_EQ(reply.data, c.data) << c.name;
    }

    Json unread(std::vector<std::string> names) { return Json { { "unread", names } }; }

    TEST_F(NativeAssertionTest, AssertNativeComparesWhatTheWidgetShows)
    {
        NodeId slider = element("volume", { 0, 0, 100, 20 });
        widget_of(slider).number = 999;
        NodeId half = element("half", { 0, 30, 100, 20 });
        widget_of(half).number = 0.499;
        NodeId label = element("title", { 0, 60, 100, 20 });
        widget_of(label).text = "\u2068Inbox\u2069 (3)";
        widget_of(label).checked = 1;
        element("plain", { 0, 90, 100, 20 });
        bare("bare", { 0, 120, 10, 10 });
        const Expect cases[] = {
            { "number within a thousandth", R"({"op":"assert_native","id":"volume","number":1000})", true, "",
                false, std::nullopt },
            { "number 0.5 takes 0.499", R"({"op":"assert_native","id":"half","number":0.5})", true, "", false,
                std::nullopt },
            { "number 0.5 refuses 0.498", R"({"op":"assert_native","id":"volume","number":998})", false,
                "\"volume\": native number 999 ≠ expected 998", true, std::nullopt },
            { "text without isolates", R"j({"op":"assert_native","id":"title","text":"Inbox (3)"})j", true,
                "", false, std::nullopt },
            { "text and checked mismatches in one message",
                R"({"op":"assert_native","id":"title","text":"Sent","checked":false})", false,
                "\"title\": native text \"\u2068Inbox\u2069 (3)\" ≠ expected \"Sent\"; native checked true ≠ "
                "expected false",
                true, std::nullopt },
            { "a widget without text is unread",
                R"({"op":"assert_native","id":"plain","text":"x","checked":true})", true, "", false,
                unread({ "text", "checked" }) },
            { "headless windows are shown", R"({"op":"assert_native","id":"plain","visible":true})", true, "",
                false, std::nullopt },
            { "no widget: everything unread",
                R"({"op":"assert_native","id":"bare","number":1,"visible":true,"text":"a"})", true, "", false,
                unread({ "text", "number", "visible" }) },
            { "missing element", R"({"op":"assert_native","id":"nowhere","text":"a"})", false,
                "no element \"nowhere\"", true, std::nullopt },
        };
        for (const Expect& c : cases)
            check(c);
        widget_of(half).number = 0.498;
        Reply refused = run(R"({"op":"assert_native","id":"half","number":0.5})");
        EXPECT_FALSE(refused.ok);
    }

    TEST_F(NativeAssertionTest, AssertNativeEnabledAsksTheFrameworkFirst)
    {
        NodeId button = element("save", { 0, 0, 80, 30 });
        with_tree([&](NativeTree& tree) { tree.set_enabled(button, false); });
        check({ "framework disabled", R"({"op":"assert_native","id":"save","enabled":true})", false,
            "\"save\": Zub has enabled=false, expected true", true, std::nullopt });
        check({ "both disabled", R"({"op":"assert_native","id":"save","enabled":false})", true, "", false,
            std::nullopt });
        // The framework says enabled while the widget stays insensitive.
        with_tree([&](NativeTree& tree) { tree.disabled_set().clear(); });
        widget_of(button).sensitive = false;
        check({ "native disagrees", R"({"op":"assert_native","id":"save","enabled":true})", false,
            "\"save\": native enabled false ≠ expected true", true, std::nullopt });
    }

    TEST_F(NativeAssertionTest, AssertFrameChecksBothFramesWithinTolerance)
    {
        element("narrow", { 10, 20, 101.4, 50 });
        element("wide", { 10, 20, 101.5, 50 });
        NodeId drawn = element("drawn", { 0, 0, 40, 40 });
        widget_of(drawn).frame.reset();
        element("panel", { 100, 200, 300, 300 });
        element("inside", { 130, 250, 20, 20 });
        bare("bare", { 0, 0, 5, 5 });
        const Expect cases[] = {
            { "101.4 passes 100", R"({"op":"assert_frame","id":"narrow","width":100})", true, "", false,
                std::nullopt },
            { "101.5 fails naming Zub's width and the native one",
                R"({"op":"assert_frame","id":"wide","width":100})", false,
                "\"wide\": Zub width 101.5 ≠ 100; native width 101.5 ≠ 100", true, std::nullopt },
            { "a wider tolerance", R"({"op":"assert_frame","id":"wide","width":100,"tolerance":2})", true, "",
                false, std::nullopt },
            { "every field in order", R"({"op":"assert_frame","id":"narrow","y":0,"x":0,"height":1})", false,
                "\"narrow\": Zub height 50.0 ≠ 1; Zub x 10.0 ≠ 0; Zub y 20.0 ≠ 0; native height 50.0 ≠ 1; "
                "native x 10.0 ≠ 0; native y 20.0 ≠ 0",
                true, std::nullopt },
            { "no native frame", R"({"op":"assert_frame","id":"drawn","width":40,"height":40})", true, "",
                false, unread({ "frame" }) },
            { "offsets from another element, sizes not",
                R"({"op":"assert_frame","id":"inside","relative_to":"panel","x":30,"y":50,"width":20})", true,
                "", false, std::nullopt },
            { "relative to an element without a native frame skips the native checks",
                R"({"op":"assert_frame","id":"inside","relative_to":"drawn","x":130})", true, "", false,
                unread({ "frame" }) },
            { "relative to a missing element", R"({"op":"assert_frame","id":"inside","relative_to":"gone"})",
                false, "no element \"gone\"", true, std::nullopt },
            { "no framework frame", R"({"op":"assert_frame","id":"unplaced"})", false,
                "no element \"unplaced\"", true, std::nullopt },
        };
        for (const Expect& c : cases)
            check(c);
        // A node the layout never placed has no frame.
        with_tree([&](NativeTree& tree) {
            zub::core::NewNode spec;
            spec.kind = "zub.test_element";
            spec.create_native = true;
            NodeId node = tree.create_node(std::move(spec));
            tree.append_child(tree.root(), node);
            tree.set_element_id(node, "floating");
        });
        check({ "unplaced", R"({"op":"assert_frame","id":"floating","width":1})", false,
            "\"floating\" has no frame", true, std::nullopt });
        check({ "relative to unplaced", R"({"op":"assert_frame","id":"narrow","relative_to":"floating"})",
            false, "\"floating\" has no frame", true, std::nullopt });
    }

    TEST_F(NativeAssertionTest, AssertDisplayedReadsTheWidgetsAppearance)
    {
        NodeId badge = element("badge", { 0, 0, 60, 30 });
        widget_of(badge).opacity = 0.5;
        widget_of(badge).background = zub::core::Color { 1.0, 0.0, 0.0, 1.0 };
        NodeId moved = element("moved", { 0, 40, 60, 30 });
        widget_of(moved).translation = std::make_pair(12.0, -4.0);
        bare("bare", { 0, 80, 10, 10 });
        const Expect cases[] = {
            { "opacity", R"({"op":"assert_displayed","id":"badge","opacity":0.52})", true, "", false,
                std::nullopt },
            { "opacity off", R"({"op":"assert_displayed","id":"badge","opacity":0.9})", false,
                "\"badge\": displayed opacity 0.500 ≠ expected 0.900 ±0.05", false, std::nullopt },
            { "pure red", R"({"op":"assert_displayed","id":"badge","background":"#ff0000"})", true, "", false,
                std::nullopt },
            { "red is not blue", R"({"op":"assert_displayed","id":"badge","background":"#0000ff"})", false,
                "\"badge\": displayed background 1.000 ≠ expected 0.000 ±0.05; displayed background 0.000 ≠ "
                "expected 1.000 ±0.05",
                false, std::nullopt },
            { "not a colour", R"({"op":"assert_displayed","id":"badge","background":"red"})", false,
                "assert_displayed: \"red\" is not #rrggbb", false, std::nullopt },
            { "translation and size",
                R"({"op":"assert_displayed","id":"moved","tx":12,"ty":-4.5,"width":60})", true, "", false,
                std::nullopt },
            { "one tolerance for all", R"({"op":"assert_displayed","id":"moved","tx":11,"tolerance":0.5})",
                false, "\"moved\": displayed translation 12.000 ≠ expected 11.000 ±0.5", false,
                std::nullopt },
            { "translation unread once",
                R"({"op":"assert_displayed","id":"badge","tx":0,"ty":0,"opacity":0.5})", true, "", false,
                unread({ "translation" }) },
            { "no widget: every group unread",
                R"({"op":"assert_displayed","id":"bare","opacity":1,"height":10,"background":"#000000"})",
                true, "", false, unread({ "opacity", "frame", "background" }) },
            { "missing element", R"({"op":"assert_displayed","id":"gone","opacity":1})", false,
                "no element \"gone\"", true, std::nullopt },
        };
        for (const Expect& c : cases)
            check(c);
    }

    TEST(AccessibilityAudit, ProblemsOfExposedElements)
    {
        using steps::AuditRecord;
        AuditRecord button { .id = "ok_button",
            .role = 1,
            .label = "OK",
            .exposed = true,
            .native_identifier = "ok_button",
            .native_role = 2,
            .native_label = "Okay" };
        AuditRecord heading { .id = "title",
            .role = 5,
            .role_level = 1,
            .value = "Inbox",
            .exposed = true,
            .native_identifier = "title",
            .native_role = 5,
            .native_role_level = 2,
            .native_value = "Inbox" };
        AuditRecord unnamed { .id = "title", .role = 5, .value = "Inbox", .exposed = true };
        AuditRecord hidden = button;
        hidden.visible = false;
        AuditRecord unexposed = button;
        unexposed.exposed = false;
        AuditRecord roleless { .id = "box", .exposed = true, .native_identifier = "box", .native_role = 3 };
        struct Case {
            const char* name;
            std::vector<AuditRecord> records;
            std::vector<std::string> problems;
        } cases[] = {
            { "nothing", {}, {} },
            { "headings match whatever their levels", { heading }, {} },
            { "hidden and unexposed elements are not audited", { hidden, unexposed }, {} },
            { "a role of None on either side is not compared", { roleless }, {} },
            { "every problem in order", { button, unnamed },
                { "ok_button: role Toggle ≠ expected Button",
                    "ok_button: label Some(\"Okay\") ≠ expected \"OK\"",
                    "title: native identifier None ≠ \"title\"", "title: value None ≠ expected \"Inbox\"" } },
        };
        for (const Case& c : cases)
            EXPECT_EQ(steps::audit_problems(c.records), c.problems) << c.name;
    }

    TEST_F(NativeAssertionTest, AccessibilityAuditOfTheTree)
    {
        check({ "no elements", R"({"op":"a11y_audit"})", true, "", false, std::nullopt });
        NodeId ok = element("ok_button", { 0, 0, 60, 30 });
        with_tree([&](NativeTree& tree) {
            zub::core::AccessibilityProps button;
            button.label = "OK";
            button.role = 1;
            tree.set_accessibility(ok, button);
        });
        check({ "the headless backend exposes nothing", R"({"op":"a11y_audit"})", true, "", false,
            std::nullopt });
        check({ "one element", R"({"op":"a11y_audit","id":"ok_button"})", true, "", false, std::nullopt });
        check({ "unknown element", R"({"op":"a11y_audit","id":"nobody"})", false,
            "a11y_audit: no element \"nobody\"", true, std::nullopt });
    }

}
}
