// Each verb of the step executor against a headless tree: the events it posts, in order and with
// their payloads, and the failures it answers before posting anything.

#include <string>
#include <vector>

#include <zub/core/environment/ambient.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/script/executor.hpp>
#include <zub/spec/transfer.hpp>

#include "ui_thread_fixture.hpp"

namespace zub::script::test {
namespace {

    using zub::core::EventKind;
    namespace payload = zub::core::payload;

    std::vector<EventKind> kinds(const EventRecord& record)
    {
        std::vector<EventKind> out;
        for (const auto& event : record.events)
            out.push_back(event.kind);
        return out;
    }

    class ExecutorTest : public UiThreadTest {
    protected:
        std::shared_ptr<EventRecord> target(
            const std::string& id = "target", zub::core::Rect frame = { 0, 0, 100, 40 })
        {
            std::shared_ptr<EventRecord> record;
            node = element(id, frame, &record);
            return record;
        }
        NodeId node {};
    };

    TEST_F(ExecutorTest, TapPostsClickedThenTapAtOncePerRepeat)
    {
        struct Case {
            const char* name;
            std::string fields;
            size_t taps;
        } cases[] = {
            { "no repeat", "", 1 },
            { "repeat 0", R"(,"repeat":0)", 1 },
            { "repeat 1", R"(,"repeat":1)", 1 },
            { "repeat 3", R"(,"repeat":3)", 3 },
        };
        for (const Case& c : cases) {
            auto record = target("tap_" + std::to_string(c.taps) + c.name);
            Reply reply
                = run(R"({"op":"tap","id":"tap_)" + std::to_string(c.taps) + c.name + "\"" + c.fields + "}");
            EXPECT_TRUE(reply.ok) << c.name << ": " << reply.error.value_or("");
            std::vector<EventKind> expected;
            for (size_t i = 0; i < c.taps; ++i) {
                expected.push_back(EventKind::Tap);
                expected.push_back(EventKind::TapAt);
            }
            EXPECT_EQ(kinds(*record), expected) << c.name;
            // At the centre of the 100 × 40 frame.
            const auto* at = record->events.back().as<payload::Point>();
            ASSERT_TRUE(at) << c.name;
            EXPECT_EQ(at->x, 50);
            EXPECT_EQ(at->y, 20);
        }
    }

    TEST_F(ExecutorTest, TapFailsBeforePostingAnything)
    {
        auto hidden = target("flat", { 0, 0, 0, 40 });
        auto disabled = target("off");
        NodeId off = node;
        zub::core::with_tree([&](NativeTree& tree) { tree.set_enabled(off, false); });
        struct Case {
            const char* step;
            const char* error;
        } cases[] = {
            { R"({"op":"tap","id":"flat"})", "\"flat\" has no visible frame" },
            { R"({"op":"tap","id":"off"})", "\"off\" is disabled" },
            { R"({"op":"tap","id":"gone"})", "no element \"gone\"" },
            { R"({"op":"tap","id":"a\"b\nc"})", "no element \"a\\\"b\\nc\"" },
        };
        for (const Case& c : cases) {
            Reply reply = run(c.step);
            EXPECT_FALSE(reply.ok) << c.step;
            EXPECT_TRUE(reply.retryable) << c.step;
            EXPECT_EQ(reply.error, c.error) << c.step;
        }
        EXPECT_TRUE(hidden->events.empty());
        EXPECT_TRUE(disabled->events.empty());
        // A press is posted to the disabled element all the same: the core's own enabled check
        // drops it, so its handler hears nothing, while an enabled element's hears it.
        EXPECT_TRUE(run(R"({"op":"press","id":"off"})").ok);
        EXPECT_TRUE(disabled->events.empty());
        zub::core::with_tree([&](NativeTree& tree) { tree.set_enabled(off, true); });
        EXPECT_TRUE(run(R"({"op":"press","id":"off","release":true})").ok);
        ASSERT_EQ(kinds(*disabled), std::vector<EventKind> { EventKind::Press });
        EXPECT_EQ(disabled->events[0].byte(), 0) << "a release is a press going up";
        // With if_present an absent element is a success that posts nothing.
        EXPECT_TRUE(run(R"({"op":"tap","id":"gone","if_present":true})").ok);
    }

    TEST_F(ExecutorTest, DragSendsBeganChangedStepsAndEnded)
    {
        struct Case {
            const char* fields;
            std::vector<double> changed_x;
        } cases[] = {
            { "", { 25, 50, 75, 100 } },
            { R"(,"steps":0)", { 100 } },
            { R"(,"steps":2)", { 50, 100 } },
        };
        int i = 0;
        for (const Case& c : cases) {
            std::string id = "drag" + std::to_string(i++);
            auto record = target(id);
            ASSERT_TRUE(
                run(R"({"op":"drag","id":")" + id + R"(","from":[0,10],"to":[100,10])" + c.fields + "}").ok);
            std::vector<double> changed;
            std::vector<uint8_t> phases;
            for (const auto& event : record->events) {
                const auto* drag = event.as<payload::Drag>();
                ASSERT_TRUE(drag);
                phases.push_back(drag->phase);
                if (drag->phase == 1) {
                    changed.push_back(drag->x);
                    EXPECT_EQ(drag->dx, drag->x);
                }
            }
            EXPECT_EQ(changed, c.changed_x) << c.fields;
            EXPECT_EQ(phases.front(), 0);
            EXPECT_EQ(phases.back(), 2);
            EXPECT_EQ(record->events.back().as<payload::Drag>()->dx, 100);
        }
    }

    TEST_F(ExecutorTest, PanSendsIncrementsAndPinchAndRotateSendAbsoluteValues)
    {
        auto record = target("gesture");
        ASSERT_TRUE(run(R"({"op":"pan","id":"gesture","by":[40,0],"steps":4})").ok);
        std::vector<double> deltas;
        for (const auto& event : record->events) {
            ASSERT_EQ(event.kind, EventKind::Scroll);
            const auto* pan = event.as<payload::Scroll>();
            deltas.push_back(pan->dx);
            EXPECT_EQ(pan->third, 50);
            EXPECT_EQ(pan->fourth, 20);
        }
        EXPECT_EQ(deltas, (std::vector<double> { 0, 10, 10, 10, 10, 0 }));

        struct Case {
            std::string step;
            EventKind kind;
            std::vector<double> amounts;
        } cases[] = {
            { R"({"op":"pinch","id":"gesture","scale":2.0,"steps":4})", EventKind::Magnify,
                { 1.0, 1.25, 1.5, 1.75, 2.0, 2.0 } },
            { R"({"op":"rotate","id":"gesture","rotation":90})", EventKind::Rotate,
                { 0, 22.5, 45, 67.5, 90, 90 } },
        };
        for (const Case& c : cases) {
            record->events.clear();
            ASSERT_TRUE(run(c.step).ok);
            std::vector<double> amounts;
            std::vector<uint8_t> phases;
            for (const auto& event : record->events) {
                EXPECT_EQ(event.kind, c.kind);
                amounts.push_back(event.as<payload::Transform>()->amount);
                phases.push_back(event.as<payload::Transform>()->phase);
            }
            EXPECT_EQ(amounts, c.amounts) << c.step;
            EXPECT_EQ(phases, (std::vector<uint8_t> { 0, 1, 1, 1, 1, 2 })) << c.step;
        }
    }

    TEST_F(ExecutorTest, TouchesShareThePhaseAndCountIdsFromZero)
    {
        auto record = target("touch");
        ASSERT_TRUE(run(R"({"op":"touches","id":"touch","points":[[1,2],[3,4],[5,6]],"phase":"ended"})").ok);
        ASSERT_EQ(record->events.size(), 1u);
        const auto* touches = record->events[0].as<payload::Touches>();
        ASSERT_EQ(touches->points.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(touches->points[i].id, i);
            EXPECT_EQ(touches->points[i].phase, 3);
            EXPECT_EQ(touches->points[i].x, double(1 + 2 * i));
            EXPECT_EQ(touches->points[i].pressure, 1.0);
        }
        Reply bad = run(R"({"op":"touches","id":"touch","points":[],"phase":"lifted"})");
        EXPECT_EQ(bad.error, "unknown touch phase \"lifted\" (began, moved, ended or cancelled)");
        EXPECT_FALSE(bad.retryable);
        EXPECT_EQ(record->events.size(), 1u);
    }

    TEST_F(ExecutorTest, HoverWithoutAFrameHoversAtTheOrigin)
    {
        std::shared_ptr<EventRecord> record;
        zub::core::with_tree([&](NativeTree& tree) {
            zub::core::NewNode spec;
            spec.kind = "zub.test_element";
            spec.create_native = true;
            NodeId n = tree.create_node(std::move(spec));
            tree.append_child(tree.root(), n);
            tree.set_element_id(n, "frameless");
            record = std::make_shared<EventRecord>();
            tree.add_event_handler(n, record);
        });
        ASSERT_TRUE(run(R"({"op":"hover","id":"frameless","leave":true})").ok);
        const auto* hover = record->events.at(0).as<payload::PointByte>();
        EXPECT_EQ(hover->x, 0);
        EXPECT_EQ(hover->y, 0);
        EXPECT_EQ(hover->value, 2);
    }

    TEST_F(ExecutorTest, KeysTypeTextUnlessAModifierOrANamedKeyAsksForTheCode)
    {
        auto record = target("entry");
        NodeId entry = node;
        zub::core::with_tree([&](NativeTree& tree) {
            tree.register_key_input(entry);
            tree.register_text_input(entry);
        });
        struct Case {
            std::string fields;
            std::optional<std::string> text;
            uint32_t code;
            uint8_t modifiers;
            uint8_t phase;
        } cases[] = {
            { R"("key":"a")", "a", 'a', 0, 0 },
            { R"("key":"a","modifiers":["cmd"])", std::nullopt, 'a', 2, 0 },
            { R"("key":"a","modifiers":["Shift"])", "a", 'a', 1, 0 },
            { R"("key":"a","modifiers":["control"])", std::nullopt, 'a', 8, 0 },
            { R"("key":"a","modifiers":["alt","shift","ctrl"])", std::nullopt, 'a', 7, 0 },
            { R"("key":"a","phase":"up")", std::nullopt, 'a', 0, 2 },
            { R"("key":"Enter")", std::nullopt, 5, 0, 0 },
        };
        for (const Case& c : cases) {
            record->events.clear();
            Reply reply = run(R"({"op":"key","id":"entry",)" + c.fields + "}");
            ASSERT_TRUE(reply.ok) << c.fields << ": " << reply.error.value_or("");
            ASSERT_EQ(record->events.size(), 1u);
            const auto* key = record->events[0].as<payload::Key>();
            EXPECT_EQ(key->text, c.text) << c.fields;
            EXPECT_EQ(key->code, c.code) << c.fields;
            EXPECT_EQ(key->modifiers, c.modifiers) << c.fields;
            EXPECT_EQ(key->phase, c.phase) << c.fields;
        }
        zub::core::core_state().focused_node.reset();
        Reply unfocused = run(R"({"op":"key","key":"a"})");
        EXPECT_EQ(unfocused.error, "nothing has focus — name an `id`, or `focus:` a piece first");
        EXPECT_TRUE(unfocused.retryable);
        Reply bad_phase = run(R"({"op":"key","id":"entry","key":"a","phase":"held"})");
        EXPECT_EQ(bad_phase.error, "unknown key phase \"held\" (down, repeat or up)");
    }

    TEST_F(ExecutorTest, SizeClassesAreForcedByNameAndResizeChecksTheReportedWidthClass)
    {
        // The window measured 400 wide: compact.
        NodeId window = zub::core::with_tree([](NativeTree& tree) { return tree.root(); });
        zub::core::ambient_size_class(
            window, zub::core::WindowSizeClass::Compact, zub::core::WindowSizeClass::Compact);
        Reply wide = run(R"({"op":"size_class","width":"wide"})");
        EXPECT_EQ(wide.error,
            "size_class: unknown width \"wide\" (auto|compact|medium|expanded|large|extra-large)");
        EXPECT_FALSE(wide.retryable);
        Reply tall = run(R"({"op":"size_class","width":"medium","height":"tall"})");
        EXPECT_EQ(tall.error, "size_class: unknown height \"tall\" (compact|medium|expanded)");
        ASSERT_TRUE(run(R"({"op":"size_class","width":"medium"})").ok);
        auto forced = zub::core::ambient_value();
        ASSERT_TRUE(forced);
        EXPECT_EQ(forced->width, zub::core::WindowSizeClass::Medium);
        EXPECT_EQ(forced->height, zub::core::WindowSizeClass::Expanded);
        // resize only checks: the compact test window is not what 839.5 (medium) asks for.
        Reply resize = run(R"({"op":"resize","width":839.5,"height":600})");
        EXPECT_TRUE(resize.retryable);
        EXPECT_EQ(resize.error->substr(0, 48), "resize to 839.5x600 wants width Medium, window r");
        EXPECT_TRUE(run(R"({"op":"resize","width":839.5})").ok)
            << "with one side it only clears the override";
    }

    TEST_F(ExecutorTest, StepsThatNeedNoElementAnswerAtOnce)
    {
        for (const char* text : { R"({"op":"pause","secs":3})", R"({"op":"expect_exit","within":2})" }) {
            Reply reply = run(text);
            EXPECT_TRUE(reply.ok) << text;
            EXPECT_FALSE(reply.error);
            EXPECT_FALSE(reply.data);
        }
        Reply watch = run(R"({"op":"memory_watch","interval_ms":100})");
        EXPECT_EQ(watch.error, "memory_watch requires a transport connection");
        EXPECT_FALSE(watch.retryable);
        Reply mounted = run(R"({"op":"id_mounted"})");
        EXPECT_EQ(mounted.data, Json::array());
        Reply pointer = run(R"({"op":"pointer","kind":"Mouse"})");
        EXPECT_EQ(pointer.error, "unknown pointer kind \"Mouse\" (touch, mouse or stylus)");
    }

    TEST_F(ExecutorTest, ADropReachesTheNearestTargetWithOneTransferOfFilesAndText)
    {
        std::vector<zub::spec::DropEvent> dropped;
        int left = 0;
        auto held = std::make_shared<zub::spec::DropTarget>();
        held->accepted_types = { "text/uri-list" };
        held->on_drop = [&](zub::spec::DropEvent event) {
            dropped.push_back(std::move(event));
            return true;
        };
        held->on_leave = [&] { ++left; };
        NodeId parent = element("drop_zone", { 0, 0, 200, 100 });
        NodeId child = element("drop_child", { 10, 10, 40, 20 });
        zub::core::with_tree([&](NativeTree& tree) {
            tree.reparent(child, parent);
            tree.set_drop_target(parent,
                { held->accepted_types, zub::core::PieceValue { held, &typeid(zub::spec::DropTarget) } });
        });
        ASSERT_TRUE(
            run(R"({"op":"drop","id":"drop_child","files":["/tmp/a b.txt","/srv/c"],"text":"hi"})").ok);
        ASSERT_EQ(dropped.size(), 1u);
        ASSERT_EQ(dropped[0].items.items.size(), 1u);
        const auto& item = dropped[0].items.items[0];
        auto text_of = [&](std::string_view type) {
            auto data = item.data_for(type);
            return data ? std::string(data->begin(), data->end()) : std::string("(none)");
        };
        EXPECT_EQ(text_of("text/uri-list"), "file:///tmp/a b.txt\r\nfile:///srv/c\r\n");
        EXPECT_EQ(text_of("text/plain"), "hi");
        // The location is in the element's own coordinates, also when an ancestor takes the drop.
        EXPECT_EQ(dropped[0].x, 20);
        EXPECT_EQ(dropped[0].y, 10);
        EXPECT_TRUE(run(R"({"op":"drop","id":"drop_child","phase":"leave"})").ok);
        Reply refused = run(R"({"op":"drop","id":"drop_child","text":"only text"})");
        EXPECT_EQ(refused.error, "\"drop_child\" refused the drop");
        EXPECT_FALSE(refused.retryable);
        Reply entered = run(R"({"op":"drop","id":"drop_child","text":"only text","phase":"enter"})");
        EXPECT_EQ(entered.error, "\"drop_child\" refuses this drag");
        EXPECT_EQ(run(R"({"op":"drop","id":"drop_child","phase":"hover"})").error,
            "unknown drop phase \"hover\" (enter, leave or drop)");
        element("no_zone", { 0, 0, 10, 10 });
        Reply none = run(R"({"op":"drop","id":"no_zone","files":["/x"]})");
        EXPECT_EQ(none.error, "\"no_zone\" has no drop target");
        EXPECT_TRUE(none.retryable);
        EXPECT_EQ(dropped.size(), 1u);
    }

    TEST_F(ExecutorTest, AFocusTheToolkitNeverConfirmsIsAcceptedOnTheEleventhAttempt)
    {
        target("focus_me");
        // The headless toolkit never reports focus changes back.
        for (int attempt = 1; attempt <= 10; ++attempt) {
            Reply reply = run(R"({"op":"focus","id":"focus_me"})");
            EXPECT_FALSE(reply.ok) << attempt;
            EXPECT_TRUE(reply.retryable) << attempt;
            EXPECT_EQ(reply.error, "\"focus_me\": waiting for the toolkit to report focused=true") << attempt;
        }
        EXPECT_TRUE(run(R"({"op":"focus","id":"focus_me"})").ok);
        // The count starts again after a success; a confirmed state resets it too.
        EXPECT_FALSE(run(R"({"op":"focus","id":"focus_me"})").ok);
        EXPECT_TRUE(run(R"({"op":"focus","id":"focus_me","focused":false})").ok)
            << "it does not have the focus";
        EXPECT_FALSE(run(R"({"op":"focus","id":"focus_me"})").ok);
    }

    TEST_F(ExecutorTest, ToggleWithoutAValueSendsTheOppositeOfTheCurrentFlag)
    {
        auto record = target("switch");
        ASSERT_TRUE(run(R"({"op":"toggle","id":"switch"})").ok);
        ASSERT_TRUE(run(R"({"op":"toggle","id":"switch","value":false})").ok);
        ASSERT_EQ(record->events.size(), 2u);
        EXPECT_EQ(record->events[0].byte(), 1) << "an unset flag toggles on";
        EXPECT_EQ(record->events[1].byte(), 0);
        ASSERT_TRUE(run(R"({"op":"set_value","id":"switch","value":0.5})").ok);
        ASSERT_EQ(record->events.size(), 4u);
        EXPECT_EQ(record->events[2].kind, EventKind::ValueChanged);
        EXPECT_EQ(record->events[3].kind, EventKind::ValueCommitted);
        EXPECT_EQ(record->events[3].as<payload::Real>()->value, 0.5);
    }

    // This binary declares no element ids.
    TEST_F(ExecutorTest, TheCatalogOfAProgramWithoutDeclarationsIsEmpty)
    {
        Reply reply = run(R"({"op":"id_catalog"})");
        ASSERT_TRUE(reply.ok);
        std::string text;
        ASSERT_TRUE(write_json(*reply.data, text).is_ok());
        EXPECT_EQ(text, R"({"declarations":[],"schema_version":1})");
    }

}
}
