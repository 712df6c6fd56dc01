#include "camera_fixture.hpp"

#include <cmath>
#include <limits>

#include <zub/reactive/signal.hpp>
#include <zub/reactive/trigger.hpp>

namespace {

using zub::camera::CameraInputs;
using zub::camera::CameraPieceCommand;
using zub::camera::CameraState;
using zub::camera::Photo;
using zub::pieces::ValueSource;
using zub::reactive::Signal;
using Tag = zub::camera::CameraPieceCommand::Tag;

// A binding that counts its writes.
struct StateProbe {
    Signal<CameraState> value = Signal<CameraState>::create(CameraState {});
    std::shared_ptr<int> writes = std::make_shared<int>(0);
    zub::pieces::Binding<CameraState> binding()
    {
        return { [v = value] { return v.get_untracked(); },
            [v = value, w = writes](CameraState s) {
                ++*w;
                v.set(std::move(s));
            } };
    }
};

TEST_F(CameraTest, ConstantInputsBuildTheNodeAndNeverSendAnUpdate)
{
    StateProbe probe;
    CameraInputs inputs;
    inputs.active = true;
    inputs.facing = true;
    inputs.state = probe.binding();
    const auto node = zub::camera::build_camera(tree->root(), std::move(inputs));
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0], (zub::camera::CameraProps { 1, 1 }));
    EXPECT_EQ(tree->node(node)->kind, zub::camera::CAMERA_KIND);
    zub::reactive::drain_effects();
    EXPECT_TRUE(commands.empty());
    // The handler is installed: a state event reaches the binding.
    event(node, 2);
    EXPECT_EQ(probe.value.get_untracked().kind, CameraState::Kind::Running);
    EXPECT_TRUE(commands.empty());
}

TEST_F(CameraTest, ADynamicActiveFlagSendsStartOnceAndStopOnFalse)
{
    auto active = Signal<bool>::create(false);
    auto unrelated = Signal<int>::create(0);
    CameraInputs inputs;
    inputs.active = ValueSource<bool>::dynamic([active, unrelated] {
        unrelated.get();
        return active.get();
    });
    inputs.options = { 3, { 1.5 } };
    const auto node = zub::camera::build_camera(tree->root(), std::move(inputs));
    zub::reactive::drain_effects();
    EXPECT_TRUE(commands.empty()); // the first run only records
    active.set(true);
    zub::reactive::drain_effects();
    unrelated.set(1); // a rerun with the same value sends nothing
    zub::reactive::drain_effects();
    active.set(false);
    zub::reactive::drain_effects();
    EXPECT_EQ(tags(), (std::vector<Tag> { Tag::Start, Tag::Stop }));
    EXPECT_EQ(commands[0].options, (zub::camera::ViewfinderOptions { 3, { 1.5 } }));
    EXPECT_EQ(command_keys, (std::vector<uint64_t> { node.key(), node.key() }));
}

TEST_F(CameraTest, AFlagThatStartsTrueSendsNothingOnItsFirstRun)
{
    auto active = Signal<bool>::create(true);
    auto facing = Signal<bool>::create(true);
    CameraInputs inputs;
    inputs.active = ValueSource<bool>::from_signal(active);
    inputs.facing = ValueSource<bool>::from_signal(facing);
    zub::camera::build_camera(tree->root(), std::move(inputs));
    zub::reactive::drain_effects();
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(created.at(0), (zub::camera::CameraProps { 1, 1 }));
    facing.set(false);
    zub::reactive::drain_effects();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].tag, Tag::SetFlag);
    EXPECT_FALSE(commands[0].flag);
}

TEST_F(CameraTest, ACaptureTriggerNotifiedTwiceSendsTwoCaptures)
{
    auto trigger = zub::reactive::Trigger::create();
    CameraInputs inputs;
    inputs.capture = trigger;
    zub::camera::build_camera(tree->root(), std::move(inputs));
    zub::reactive::drain_effects();
    EXPECT_TRUE(commands.empty());
    trigger.notify();
    zub::reactive::drain_effects();
    trigger.notify();
    zub::reactive::drain_effects();
    EXPECT_EQ(tags(), (std::vector<Tag> { Tag::Capture, Tag::Capture }));
}

TEST_F(CameraTest, EventCodesBecomeStates)
{
    struct Case {
        const char* name;
        double code;
        std::optional<CameraState::Kind> state; // none: nothing written
    };
    const Case cases[] = {
        { "idle", 0, CameraState::Kind::Idle },
        { "starting", 1, CameraState::Kind::Starting },
        { "fraction_cut", 2.7, CameraState::Kind::Running },
        { "unavailable", 3, CameraState::Kind::Unavailable },
        { "denied", 4.99, CameraState::Kind::Denied },
        { "negative", -1, std::nullopt },
        { "beyond", 8, std::nullopt },
        { "huge", 1e300, std::nullopt },
        { "nan_is_idle", std::numeric_limits<double>::quiet_NaN(), CameraState::Kind::Idle },
    };
    for (const auto& c : cases) {
        StateProbe probe;
        // Start from a state no event gives, so that every write shows.
        probe.value.set(CameraState::error("before"));
        CameraInputs inputs;
        inputs.state = probe.binding();
        const auto node = zub::camera::build_camera(tree->root(), std::move(inputs));
        event(node, c.code);
        if (c.state) {
            EXPECT_EQ(*probe.writes, 1) << c.name;
            EXPECT_EQ(probe.value.get_untracked().kind, *c.state) << c.name;
        } else {
            EXPECT_EQ(*probe.writes, 0) << c.name;
        }
    }
}

TEST_F(CameraTest, EqualErrorsWriteTheBindingOnce)
{
    StateProbe probe;
    CameraInputs inputs;
    inputs.state = probe.binding();
    const auto node = zub::camera::build_camera(tree->root(), std::move(inputs));
    event(node, 5, "lens cap");
    event(node, 5, "lens cap");
    EXPECT_EQ(*probe.writes, 1);
    event(node, 5, "no light");
    EXPECT_EQ(*probe.writes, 2);
    EXPECT_EQ(probe.value.get_untracked(), CameraState::error("no light"));
    EXPECT_EQ(zub::camera::state_label(probe.value.get_untracked()), "error");
}

TEST_F(CameraTest, APhotoEventReachesTheCallbackOnce)
{
    std::vector<Photo> photos;
    CameraInputs inputs;
    inputs.on_photo = [&](const Photo& photo) { photos.push_back(photo); };
    const auto node = zub::camera::build_camera(tree->root(), std::move(inputs));
    event(node, 6,
        "loc\x1f"
        "640\x1f"
        "480");
    event(node, 6,
        "\x1f"
        "640\x1f"
        "480"); // empty location: nothing
    EXPECT_EQ(photos, (std::vector<Photo> { { "loc", 640, 480 } }));
}

TEST_F(CameraTest, APhotoEventWithoutCallbackDoesNothing)
{
    StateProbe probe;
    CameraInputs inputs;
    inputs.state = probe.binding();
    const auto node = zub::camera::build_camera(tree->root(), std::move(inputs));
    event(node, 6,
        "loc\x1f"
        "1\x1f"
        "2");
    EXPECT_EQ(*probe.writes, 0);
    EXPECT_TRUE(commands.empty());
}

TEST_F(CameraTest, CodeSevenSendsTheTextBack)
{
    CameraInputs inputs;
    const auto node = zub::camera::build_camera(tree->root(), std::move(inputs));
    event(node, 7, "focus");
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].tag, Tag::Text);
    EXPECT_EQ(commands[0].text, "focus");
}

TEST_F(CameraTest, OtherEventsAreIgnored)
{
    StateProbe probe;
    CameraInputs inputs;
    inputs.state = probe.binding();
    const auto node = zub::camera::build_camera(tree->root(), std::move(inputs));
    zub::core::post_event(node.key(), zub::core::NativeEvent::tap());
    zub::core::pump_events();
    EXPECT_EQ(*probe.writes, 0);
}

TEST_F(CameraTest, AfterTheOwnerScopeIsDisposedEventsChangeNothing)
{
    StateProbe probe; // outlives the piece's scope
    std::vector<Photo> photos;
    auto piece_scope = zub::reactive::Scope::new_child();
    const auto node = zub::reactive::with_scope(piece_scope, [&] {
        CameraInputs inputs;
        inputs.state = probe.binding();
        inputs.on_photo = [&](const Photo& photo) { photos.push_back(photo); };
        return zub::camera::build_camera(tree->root(), std::move(inputs));
    });
    event(node, 1);
    EXPECT_EQ(*probe.writes, 1);
    zub::reactive::Scope::dispose(piece_scope);
    event(node, 2);
    event(node, 6,
        "loc\x1f"
        "1\x1f"
        "1");
    event(node, 7, "x");
    EXPECT_EQ(*probe.writes, 1);
    EXPECT_EQ(probe.value.get_untracked().kind, CameraState::Kind::Starting);
    EXPECT_TRUE(photos.empty());
    EXPECT_TRUE(commands.empty());
}

TEST(CameraPhoto, DecodesLocationAndSizes)
{
    struct Case {
        const char* name;
        std::string text;
        std::optional<Photo> photo;
    };
    const Case cases[] = {
        { "three_parts",
            "loc\x1f"
            "640\x1f"
            "480",
            Photo { "loc", 640, 480 } },
        { "empty_location",
            "\x1f"
            "640\x1f"
            "480",
            std::nullopt },
        { "empty_text", "", std::nullopt },
        { "no_separator", "only/location", Photo { "only/location", 0, 0 } },
        { "letter_height",
            "loc\x1f"
            "640\x1f"
            "h",
            Photo { "loc", 640, 0 } },
        { "width_only",
            "loc\x1f"
            "640",
            Photo { "loc", 640, 0 } },
        { "further_separator",
            "loc\x1f"
            "1\x1f"
            "2\x1f"
            "3",
            Photo { "loc", 1, 2 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(zub::camera::decode_photo(c.text), c.photo) << c.name;
}

TEST(CameraPhoto, SizeParts)
{
    struct Case {
        const char* name;
        const char* part;
        uint32_t size;
    };
    const Case cases[] = {
        { "plus", "+7", 7 },
        { "spaces", " 7 ", 7 },
        { "above_u32", "4294967296", 0 },
        { "u32_max", "4294967295", 4294967295u },
        { "letter", "x", 0 },
        { "empty", "", 0 },
        { "plus_only", "+", 0 },
        { "two_plus", "++7", 0 },
        { "minus", "-7", 0 },
        { "inner_space", "7 7", 0 },
        { "leading_zeros", "007", 7 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(zub::camera::parse_size(c.part), c.size) << c.name;
}

TEST(CameraEvent, CodesSaturate)
{
    EXPECT_EQ(zub::camera::event_code(2.7), 2);
    EXPECT_EQ(zub::camera::event_code(-2.7), -2);
    EXPECT_EQ(zub::camera::event_code(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(zub::camera::event_code(1e12), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(zub::camera::event_code(-1e12), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(zub::camera::event_code(std::numeric_limits<double>::infinity()),
        std::numeric_limits<int32_t>::max());
}

}
