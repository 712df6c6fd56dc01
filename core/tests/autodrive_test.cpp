#include <zub/core/automation/autodrive.hpp>

#include <fstream>

#include <gtest/gtest.h>

#include "test_support.hpp"
#include "ui_loop.hpp"
#include <zub/testing/support.hpp>

using namespace zub::core;
using namespace zub::core::testing;

namespace {

// What reached the node, as readable text.
std::string describe(const NativeEvent& e)
{
    switch (e.kind) {
    case EventKind::Tap:
        return "tap";
    case EventKind::TapAt:
        return zub::format("tap_at {} {}", e.as<payload::Point>()->x, e.as<payload::Point>()->y);
    case EventKind::Drag: {
        const auto* d = e.as<payload::Drag>();
        return zub::format("drag{} {} {} {} {}", int(d->phase), d->x, d->y, d->dx, d->dy);
    }
    case EventKind::TextChanged:
        return "text '" + e.as<payload::Text>()->text + "'";
    case EventKind::ValueChanged:
        return zub::format("value {}", e.as<payload::Real>()->value);
    case EventKind::Toggled:
        return zub::format("toggle {}", int(e.byte()));
    case EventKind::Selected:
        return zub::format("select {}", e.as<payload::Signed>()->value);
    case EventKind::Named:
        return "named " + e.as<payload::Named>()->name + " '" + e.as<payload::Named>()->detail + "'";
    default:
        return zub::format("event {}", e.tag());
    }
}

class AutodriveTest : public TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        node = make("zub.button", true);
        tree->append_child(tree->root(), node);
        tree->set_element_id(node, "card");
        tree->node_mut(node)->frame = Rect { 10, 20, 100, 40 };
        tree->add_event_handler(node, std::make_shared<Collect>(&seen));
        unframed = make("zub.button", true);
        tree->append_child(tree->root(), unframed);
        tree->set_element_id(unframed, "hidden");
        field = make("zub.text_field", true);
        tree->append_child(tree->root(), field);
        tree->set_element_id(field, "field");
        tree->add_event_handler(field, std::make_shared<Collect>(&seen));
    }

    struct Collect final : NodeHandler {
        explicit Collect(std::vector<std::string>* out)
            : out(out)
        {
        }
        void call(const NativeEvent& e) override { out->push_back(describe(e)); }
        std::vector<std::string>* out;
    };

    NodeId node, unframed, field;
    std::vector<std::string> seen;
};

TEST_F(AutodriveTest, CommandTable)
{
    struct Case {
        const char* name;
        const char* commands;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        { "tap at the centre", "card:tap", { "tap_at 50 20" } },
        { "empty commands skipped", "card:tap;;card:press;", { "tap_at 50 20", "tap" } },
        { "drag by a translation", "card:drag:10:-20",
            { "drag0 50 20 0 0", "drag1 60 0 10 -20", "drag2 60 0 10 -20" } },
        { "drag without dy", "card:drag:10", { "drag0 50 20 0 0", "drag1 50 20 0 0", "drag2 50 20 0 0" } },
        { "drag with a bad number", "card:drag:x:1",
            { "drag0 50 20 0 0", "drag1 50 20 0 0", "drag2 50 20 0 0" } },
        { "value", "card:value:2.5", { "value 2.5" } },
        { "value that does not parse", "card:value:abc", { "value 0" } },
        { "value nan is not a number here", "card:value:nan", { "value 0" } },
        { "toggle true", "card:toggle:true", { "toggle 1" } },
        { "toggle anything else", "card:toggle:True", { "toggle 0" } },
        { "select negative", "card:select:-3", { "select -3" } },
        { "select with plus", "card:select:+7", { "select 7" } },
        { "select not a number", "card:select:x", { "select -1" } },
        { "select overflow", "card:select:9223372036854775808", { "select -1" } },
        { "select minimum", "card:select:-9223372036854775808", { "select -9223372036854775808" } },
        { "text keeps colons", "field:text:a:b", { "text 'a:b'" } },
        { "empty text", "field:text:", { "text ''" } },
        { "text on a node that takes none", "card:text:a", { "named zub:synthesized-text 'a'" } },
        { "missing argument", "field:text;card:value;card:toggle;card:select", {} },
        { "no action", "card", {} },
        { "unknown action", "card:wiggle:1", {} },
        { "unframed element ignores tap and drag", "hidden:tap;hidden:drag:1:1", {} },
        { "whitespace is not trimmed", " card:tap", {} },
    };
    for (const Case& c : cases) {
        seen.clear();
        autodrive(c.commands);
        pump_events();
        EXPECT_EQ(seen, c.events) << c.name;
    }
}

TEST_F(AutodriveTest, TextIsSetAsSynthesizedInputBeforeTheEvent)
{
    autodrive("field:text:hello");
    ASSERT_EQ(toolkit->synthesized_texts.size(), 1u);
    EXPECT_EQ(toolkit->synthesized_texts[0], std::make_pair(field.key(), std::string("hello")));
    pump_events();
    EXPECT_EQ(seen, (std::vector<std::string> { "text 'hello'" }));
}

TEST_F(AutodriveTest, WarningsDoNotStopTheRemainingCommands)
{
    zub::testing::StderrCapture err;
    zub::log::init_logging();
    zub::log::set_max_level(zub::log::Level::Warn);
    autodrive("nowhere\"\n:tap;card:select;card:press");
    pump_events();
    err.restore();
    EXPECT_EQ(seen, (std::vector<std::string> { "tap" }));
    EXPECT_EQ(err.count("zub autodrive: id \"nowhere\\\"\\n\" not found"), 1u) << err.text();
    EXPECT_EQ(err.count("zub autodrive: \"card\":select needs an argument; the command is skipped"), 1u)
        << err.text();
}

TEST_F(AutodriveTest, SnapshotGoesToThePathAfterShot)
{
    zub::testing::TempDir dir;
    std::string path = (dir.path() / "a:b.png").string();
    toolkit->snapshot = std::vector<uint8_t> { 0x89, 'P', 'N', 'G' };
    autodrive("shot:" + path);
    std::ifstream in(path, std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, std::string("\x89PNG"));

    toolkit->snapshot.reset();
    zub::testing::StderrCapture err;
    zub::log::init_logging();
    zub::log::set_max_level(zub::log::Level::Warn);
    autodrive("shot:" + path + ";card:press");
    pump_events();
    err.restore();
    EXPECT_EQ(err.count("zub autodrive: snapshot failed: no snapshot in the headless toolkit"), 1u)
        << err.text();
    EXPECT_EQ(seen, (std::vector<std::string> { "tap" }));
}

TEST_F(AutodriveTest, ScheduledOnceWhenTheVariableIsSet)
{
    UiLoop::install();
    UiLoop::clear();
    {
        zub::testing::ScopedEnv unset("ZUB_AUTODRIVE", std::nullopt);
        EXPECT_FALSE(schedule_autodrive());
        EXPECT_EQ(UiLoop::pending_delayed(), 0u);
    }
    {
        zub::testing::ScopedEnv empty("ZUB_AUTODRIVE", "");
        EXPECT_TRUE(schedule_autodrive()) << "the empty text is valid text";
        UiLoop::clear();
    }
    zub::testing::ScopedEnv set("ZUB_AUTODRIVE", "card:press");
    EXPECT_TRUE(schedule_autodrive());
    EXPECT_EQ(UiLoop::pending(), 0u) << "nothing runs at once";
    EXPECT_EQ(UiLoop::run_delayed(), 1u);
    pump_events();
    EXPECT_EQ(seen, (std::vector<std::string> { "tap" }));
}

// A list with a shot waits for the main window's first paint, poll by poll; a window that never
// paints gets the commands after the last poll, one that cannot be captured at once; a list without
// a shot does not wait. (The test loop lets every delay pass, so the polls run in one turn.)
TEST_F(AutodriveTest, AShotWaitsForTheWindowsFirstPaint)
{
    UiLoop::install();
    zub::testing::TempDir dir;
    std::string shot = "shot:" + dir.file("w.png") + ";card:press";
    toolkit->snapshot = std::vector<uint8_t> { 0x89, 'P', 'N', 'G' };
    struct Case {
        const char* name;
        std::string commands;
        uint32_t pending_polls; // polls answered pending before the window paints
        CaptureStatus then;
        size_t checkpoints;
    };
    const Case cases[] = {
        { "painted at once", shot, 0, CaptureStatus::painted(), 1 },
        { "painted after three polls", shot, 3, CaptureStatus::painted(), 4 },
        { "never painted", shot, AUTODRIVE_PAINT_POLLS + 5, CaptureStatus::painted(),
            AUTODRIVE_PAINT_POLLS + 1 },
        { "cannot be captured", shot, 0, CaptureStatus::failed("window is gone"), 1 },
        { "no shot, no wait", "card:press", AUTODRIVE_PAINT_POLLS + 5, CaptureStatus::painted(), 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiLoop::clear();
        seen.clear();
        toolkit->checkpoints.clear();
        toolkit->checkpoint_answers.assign(c.pending_polls, CaptureStatus::pending());
        toolkit->checkpoint_state = c.then;
        zub::testing::ScopedEnv set("ZUB_AUTODRIVE", c.commands);
        ASSERT_TRUE(schedule_autodrive());
        EXPECT_EQ(UiLoop::run_delayed(), 1u);
        pump_events();
        EXPECT_EQ(seen, (std::vector<std::string> { "tap" }));
        EXPECT_EQ(toolkit->checkpoints.size(), c.checkpoints);
        for (const auto& [key, revision] : toolkit->checkpoints) {
            EXPECT_EQ(key, tree->root().key()) << "the main window's paint";
            EXPECT_EQ(revision, toolkit->checkpoints.front().second) << "armed once, then polled";
        }
        while (UiLoop::pending_delayed() > 0)
            UiLoop::run_delayed();
    }
}

}
