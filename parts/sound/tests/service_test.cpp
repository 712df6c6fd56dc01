#include <zub/sound/engine.hpp>
#include <zub/sound/sound.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace zub::sound;

namespace {

// Every engine call the service makes, as text.
struct Calls {
    std::vector<std::string> log;
    bool available { true };
};

class RecordingPort final : public EnginePort {
public:
    explicit RecordingPort(Calls& calls)
        : m_calls(calls)
    {
    }
    void play(std::string_view name, int32_t priority, float gain, float pan) override
    {
        add("play " + std::string(name) + " " + std::to_string(priority) + " " + num(gain) + " " + num(pan));
    }
    void start_loop_voice(LoopId id, std::string_view name, float gain, float pan) override
    {
        add("start " + std::to_string(id) + " " + std::string(name) + " " + num(gain) + " " + num(pan));
    }
    void update_loop_voice(LoopId id, float gain, float pan) override
    {
        add("update " + std::to_string(id) + " " + num(gain) + " " + num(pan));
    }
    void stop_loop_voice(LoopId id) override { add("stop " + std::to_string(id)); }
    void preload(std::string_view name) override { add("preload " + std::string(name)); }
    bool available() override { return m_calls.available; }

private:
    static std::string num(float v)
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", double(v));
        return buf;
    }
    void add(std::string text) { m_calls.log.push_back(std::move(text)); }
    Calls& m_calls;
};

struct Fixture {
    Fixture()
        : service(std::make_unique<RecordingPort>(calls), [this] { return now; })
    {
    }
    std::vector<std::string> take() { return std::exchange(calls.log, {}); }
    Calls calls;
    uint64_t now { 1000 };
    SoundService service;
};

using Log = std::vector<std::string>;

TEST(SoundService, RepeatsWithinFortyMillisecondsPlayOnce)
{
    Fixture f;
    f.service.play("sounds/click.wav", {});
    f.now += 39;
    f.service.play("sounds/click.wav", {});
    EXPECT_EQ(f.service.recent(), std::vector<std::string> { "sounds/click.wav" });
    f.now += 1; // 40 ms after the first accepted play
    f.service.play("sounds/click.wav", {});
    f.service.play("sounds/tick.wav", {}); // another name is not held back
    EXPECT_EQ(f.service.recent(),
        (std::vector<std::string> { "sounds/click.wav", "sounds/click.wav", "sounds/tick.wav" }));
    EXPECT_EQ(f.take(),
        (Log { "play sounds/click.wav 0 1 0", "play sounds/click.wav 0 1 0", "play sounds/tick.wav 0 1 0" }));
    // A clock that went back counts as no time passed.
    f.now -= 500;
    f.service.play("sounds/tick.wav", {});
    EXPECT_TRUE(f.take().empty());
}

TEST(SoundService, GainsAndPansOfPlays)
{
    struct Case {
        const char* name;
        float volume;
        PlayOptions options;
        Log calls;
        bool recorded;
    } cases[] = {
        { "gain 0", 1.0f, { 0.0f, 0.0f, 0 }, {}, false },
        { "volume 0", 0.0f, { 0.7f, 0.0f, 0 }, {}, false },
        { "negative gain", 1.0f, { -0.5f, 0.0f, 0 }, {}, false },
        { "NaN gain plays at 1", 0.5f, { NAN, 0.0f, 0 }, { "play s 0 1 0" }, true },
        { "gain times volume", 0.5f, { 0.5f, 0.25f, 3 }, { "play s 3 0.25 0.25" }, true },
        { "capped at 1", 1.0f, { 4.0f, 0.0f, -2 }, { "play s -2 1 0" }, true },
        { "infinite gain", 1.0f, { INFINITY, 0.0f, 0 }, { "play s 0 1 0" }, true },
        { "pan clamped", 1.0f, { 1.0f, -7.0f, 0 }, { "play s 0 1 -1" }, true },
        { "NaN pan is centre", 1.0f, { 1.0f, NAN, 0 }, { "play s 0 1 0" }, true },
    };
    for (const Case& c : cases) {
        Fixture f;
        f.service.set_volume(c.volume);
        f.take();
        f.service.play("s", c.options);
        EXPECT_EQ(f.take(), c.calls) << c.name;
        EXPECT_EQ(f.service.recent().size(), c.recorded ? 1u : 0u) << c.name;
    }
}

TEST(SoundService, RecentKeepsTheLastSixtyFour)
{
    Fixture f;
    for (int i = 0; i < 65; ++i)
        f.service.play("s" + std::to_string(i), {});
    auto recent = f.service.recent();
    ASSERT_EQ(recent.size(), 64u);
    EXPECT_EQ(recent.front(), "s1");
    EXPECT_EQ(recent.back(), "s64");
}

TEST(SoundService, LoopsAndTheirIdentifiers)
{
    Fixture f;
    LoopId a = f.service.start_loop("a", { 0.5f, 0.0f });
    LoopId b = f.service.start_loop("b", { 2.0f, -3.0f }); // clamped
    LoopId c = f.service.start_loop("c", { NAN, 0.0f }); // NaN gain: silent, not playing
    LoopId d = f.service.start_loop("d", { 1.0f, NAN });
    EXPECT_EQ((std::vector<LoopId> { a, b, c, d }), (std::vector<LoopId> { 1, 2, 3, 4 }));
    EXPECT_EQ(f.take(), (Log { "start 1 a 0.5 0", "start 2 b 1 -1", "start 4 d 1 0" }));
    // A fifth loop removes the oldest and stops its voice.
    LoopId e = f.service.start_loop("e", { 1.0f, 0.5f });
    EXPECT_EQ(e, 5);
    EXPECT_EQ(f.service.loops(), (std::vector<std::string> { "b", "c", "d", "e" }));
    EXPECT_EQ(f.take(), (Log { "stop 1", "start 5 e 1 0.5" }));
    // The same gain again sends nothing; a new one an update; gain 0 a stop.
    f.service.set_loop_gain(e, 1.0f);
    EXPECT_TRUE(f.take().empty());
    f.service.set_loop_gain(e, 0.25f);
    f.service.set_loop_gain(e, NAN);
    f.service.set_loop_gain(c, 0.5f);
    f.service.set_loop_gain(b, 0.0f);
    EXPECT_EQ(f.take(), (Log { "update 5 0.25 0.5", "start 3 c 0.5 0", "stop 2" }));
    f.service.stop_loop(99); // never handed out
    f.service.stop_loop(b); // not playing: removed without an engine call
    f.service.stop_loop(d);
    EXPECT_EQ(f.take(), (Log { "stop 4" }));
    EXPECT_EQ(f.service.loops(), (std::vector<std::string> { "c", "e" }));
}

TEST(SoundService, LoopIdentifiersWrapPastTheLargest)
{
    Calls calls;
    SoundService service(
        std::make_unique<RecordingPort>(calls), [] { return uint64_t(0); }, 2147483646);
    EXPECT_EQ(service.start_loop("x", {}), 2147483647);
    EXPECT_EQ(service.start_loop("y", {}), 1);
    EXPECT_EQ(service.start_loop("z", {}), 2);
    EXPECT_EQ(calls.log, (Log { "start 2147483647 x 1 0", "start 1 y 1 0", "start 2 z 1 0" }));
}

TEST(SoundService, VolumeStopsAndRestartsLoops)
{
    Fixture f;
    f.service.start_loop("a", { 0.5f, 0.0f });
    f.service.start_loop("b", { 1.0f, 1.0f });
    f.take();
    f.service.set_volume(NAN);
    EXPECT_EQ(f.service.volume(), 1.0f);
    EXPECT_TRUE(f.take().empty());
    f.service.set_volume(2.0f);
    EXPECT_EQ(f.service.volume(), 1.0f);
    EXPECT_TRUE(f.take().empty());
    f.service.set_volume(0.0f);
    EXPECT_EQ(f.take(), (Log { "stop 1", "stop 2" }));
    f.service.set_volume(0.5f);
    EXPECT_EQ(f.take(), (Log { "start 1 a 0.25 0", "start 2 b 0.5 1" }));
    f.service.set_volume(-1.0f);
    EXPECT_EQ(f.service.volume(), 0.0f);
    EXPECT_EQ(f.take(), (Log { "stop 1", "stop 2" }));
}

TEST(SoundService, PreloadAndAvailabilityAskTheEngine)
{
    Fixture f;
    f.service.preload({ "sounds/a.wav", "sounds/b.wav" });
    EXPECT_EQ(f.take(), (Log { "preload sounds/a.wav", "preload sounds/b.wav" }));
    EXPECT_TRUE(f.service.is_available());
    f.calls.available = false;
    EXPECT_FALSE(f.service.is_available());
}

std::optional<SoundEngine> no_sound_library() { return std::nullopt; }

TEST(SoundService, WithoutLibpulseEverythingButTheSoundWorks)
{
    set_engine_factory(&no_sound_library);
    std::thread([] {
        uint64_t now = 0;
        SoundService service(thread_engine_port(), [&] { return now; });
        EXPECT_FALSE(service.is_available());
        service.play("sounds/click.wav", {});
        EXPECT_EQ(service.recent(), std::vector<std::string> { "sounds/click.wav" });
        EXPECT_EQ(service.start_loop("sounds/hum.wav", {}), 1);
        EXPECT_EQ(service.start_loop("sounds/hum.wav", {}), 2);
        service.stop_loop(1);
        service.set_volume(0.0f);
        EXPECT_EQ(service.loops(), std::vector<std::string> { "sounds/hum.wav" });
    }).join();
    set_engine_factory(nullptr);
}

TEST(SoundService, SoundEpochCountsMilliseconds)
{
    uint64_t a = sound_now_ms();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    uint64_t b = sound_now_ms();
    EXPECT_GE(b - a, 20u);
    EXPECT_LT(b - a, 2000u);
}

}
