#include "fake_pulse.hpp"
#include "test_assets.hpp"
#include "wav_builder.hpp"

#include <zub/reactive/log.hpp>
#include <zub/sound/engine.hpp>
#include <zub/testing/support.hpp>

#include <gtest/gtest.h>

#include <thread>

using namespace zub::sound;
using namespace zub::sound::test;
using namespace std::chrono_literals;

namespace {

// A second of a quiet tone at 44100 Hz: long enough to still play while a test looks.
Bytes long_effect()
{
    Bytes data;
    for (int i = 0; i < 44100; ++i)
        put16(data, uint16_t(int16_t(1000)));
    return wav({}, data);
}

// An engine whose mixer is held at its first open, so the voices stay as the engine left them.
struct HeldEngine {
    explicit HeldEngine(const std::string& base)
        : client(FakePulse::get().fresh_client(base))
    {
        TestAssets::get().put("sounds/long.wav", long_effect());
        FakePulse::get().with(client, [](FakeServer& s) { s.hold_open = true; });
        engine = SoundEngine::with_api(FakePulse::get().api(), client);
        // A voice that is already stopping wakes the mixer, is mixed away in its first block, and
        // leaves the mixer waiting in its first open before the test adds anything.
        MixerShared& m = *engine->shared();
        {
            std::lock_guard guard(m.lock);
            Voice primer;
            primer.samples = std::make_shared<const Samples>(441, 0.0f);
            primer.stopping = true;
            m.voices.push_back(primer);
        }
        m.voices_changed.notify_one();
        held = FakePulse::get().wait_for(
            client, [](FakeServer& s) { return s.held_in_open == 1; }, 10s);
        std::lock_guard guard(m.lock);
        held = held && m.voices.empty();
    }
    ~HeldEngine() { FakePulse::get().release(client); }

    std::vector<Voice> voices()
    {
        std::lock_guard guard(engine->shared()->lock);
        return engine->shared()->voices;
    }
    size_t active_one_shots()
    {
        auto v = voices();
        return size_t(
            std::count_if(v.begin(), v.end(), [](const Voice& x) { return !x.looping && !x.stopping; }));
    }

    std::string client;
    std::optional<SoundEngine> engine;
    bool held { false };
};

TEST(SoundEngine, PanGains)
{
    EXPECT_EQ(pan_gains(0.8f, -1.0f), (std::array<float, 2> { 0.8f, 0.0f }));
    EXPECT_EQ(pan_gains(0.8f, 0.5f), (std::array<float, 2> { 0.4f, 0.8f }));
    EXPECT_EQ(pan_gains(0.8f, 0.0f), (std::array<float, 2> { 0.8f, 0.8f }));
    EXPECT_EQ(pan_gains(0.8f, 1.0f), (std::array<float, 2> { 0.0f, 0.8f }));
}

TEST(SoundEngine, AtMostEightOneShotsAndTheOldestGivesWay)
{
    HeldEngine h("engine-nine");
    ASSERT_TRUE(h.engine && h.held);
    for (int i = 0; i < 9; ++i)
        h.engine->play("sounds/long.wav", 0, 1.0f, 0.0f);
    auto voices = h.voices();
    ASSERT_EQ(voices.size(), 9u);
    EXPECT_TRUE(voices[0].stopping);
    EXPECT_EQ(h.active_one_shots(), 8u);
    for (size_t i = 1; i < 9; ++i)
        EXPECT_FALSE(voices[i].stopping) << i;
}

TEST(SoundEngine, PrioritiesDecideWhoGivesWayAndLoopsNeverDo)
{
    HeldEngine h("engine-priority");
    ASSERT_TRUE(h.engine && h.held);
    h.engine->start_loop_voice(3, "sounds/long.wav", 1.0f, 0.0f);
    for (int i = 0; i < 8; ++i)
        h.engine->play("sounds/long.wav", i < 4 ? 1 : 0, 1.0f, 0.0f);
    // Full: a lower priority is dropped.
    h.engine->play("sounds/long.wav", -1, 1.0f, 0.0f);
    EXPECT_EQ(h.voices().size(), 9u);
    // Equal priority: the oldest of the lowest (the fifth one-shot, priority 0) stops.
    h.engine->play("sounds/long.wav", 0, 1.0f, 0.0f);
    auto voices = h.voices();
    ASSERT_EQ(voices.size(), 10u);
    EXPECT_TRUE(voices[5].stopping);
    // Higher priority: the next oldest priority-0 voice stops; the loop is never chosen.
    h.engine->play("sounds/long.wav", 1, 1.0f, 0.0f);
    voices = h.voices();
    EXPECT_TRUE(voices[6].stopping);
    EXPECT_FALSE(voices[0].stopping);
    EXPECT_TRUE(voices[0].looping);
    EXPECT_EQ(voices[0].priority, INT32_MAX);
    EXPECT_EQ(h.active_one_shots(), 8u);
    // Stopping voices and loops do not count: with the 8 active ones a priority 0 sound still
    // displaces the last priority-0 one-shot instead of being refused.
    h.engine->play("sounds/long.wav", 0, 1.0f, 0.0f);
    voices = h.voices();
    EXPECT_TRUE(voices[7].stopping);
    EXPECT_EQ(h.active_one_shots(), 8u);
}

TEST(SoundEngine, LoopVoicesAreAddressedByTheirId)
{
    HeldEngine h("engine-loops");
    ASSERT_TRUE(h.engine && h.held);
    h.engine->start_loop_voice(4, "sounds/long.wav", 0.5f, 0.0f);
    h.engine->start_loop_voice(5, "sounds/long.wav", 0.5f, 0.0f);
    h.engine->update_loop_voice(5, 1.0f, -1.0f);
    h.engine->update_loop_voice(9, 1.0f, 1.0f); // no such voice: nothing
    h.engine->stop_loop_voice(4);
    auto voices = h.voices();
    ASSERT_EQ(voices.size(), 2u);
    EXPECT_TRUE(voices[0].stopping);
    EXPECT_EQ(voices[1].target, (std::array<float, 2> { 1.0f, 0.0f }));
    EXPECT_EQ(voices[1].current, (std::array<float, 2> { 0.5f, 0.5f }));
    // Loop id 0 is a voice that plays once.
    h.engine->start_loop_voice(0, "sounds/long.wav", 0.5f, 0.0f);
    EXPECT_FALSE(h.voices().back().looping);
}

TEST(SoundEngine, ASoundIsDecodedOncePerEngineAndFailuresAreNotCached)
{
    TestAssets::get().put("sounds/once.wav", wav({}, s16({ 1, 2, 3 })));
    // The assets are the process's: loads are counted from what earlier runs left.
    const int once_before = TestAssets::get().loads("sounds/once.wav");
    HeldEngine h("engine-cache");
    ASSERT_TRUE(h.engine && h.held);
    for (int i = 0; i < 5; ++i)
        h.engine->play("sounds/once.wav", 0, 1.0f, 0.0f);
    EXPECT_EQ(TestAssets::get().loads("sounds/once.wav"), once_before + 1);
    auto first = h.engine->effect("sounds/once.wav");
    EXPECT_EQ(first, h.engine->effect("sounds/once.wav"));
    EXPECT_EQ(TestAssets::get().loads("sounds/once.wav"), once_before + 1);

    // A missing sound is looked for again on each request; the warning comes once (once per
    // process: each run asks for a name of its own).
    static int run_number = 0;
    const std::string missing = "sounds/missing-" + std::to_string(++run_number) + ".wav";
    zub::log::init_logging();
    zub::log::set_max_level(zub::log::Level::Debug);
    zub::testing::StderrCapture capture;
    EXPECT_EQ(h.engine->effect(missing), nullptr);
    h.engine->play(missing, 0, 1.0f, 0.0f);
    capture.restore();
    EXPECT_EQ(TestAssets::get().loads(missing), 2);
    EXPECT_EQ(capture.count(missing + ": no such bundled asset"), 1u);

    // An empty sound is not played.
    TestAssets::get().put("sounds/empty.wav", wav({}, {}));
    size_t before = h.voices().size();
    h.engine->play("sounds/empty.wav", 0, 1.0f, 0.0f);
    EXPECT_EQ(h.voices().size(), before);
}

std::optional<SoundEngine> no_library() { return std::nullopt; }

TEST(SoundEngine, WithoutTheLibraryATreadTriesOnceAndSaysSoOnce)
{
    zub::log::init_logging();
    zub::log::set_max_level(zub::log::Level::Info);
    set_engine_factory(&no_library);
    zub::testing::StderrCapture capture;
    std::vector<bool> answers;
    for (int thread = 0; thread < 2; ++thread) {
        std::thread([&] {
            int ran = 0;
            for (int i = 0; i < 3; ++i)
                answers.push_back(with_engine([&](SoundEngine&) { ++ran; }));
            stop_loop_voice_if_engine(1);
            EXPECT_EQ(ran, 0);
        }).join();
    }
    capture.restore();
    set_engine_factory(nullptr);
    EXPECT_EQ(answers, std::vector<bool>(6, false));
    EXPECT_EQ(capture.count("no libpulse; sound is off"), 2u); // once per thread
    EXPECT_EQ(capture.count("INFO  zub_part_sound: no libpulse; sound is off"), 2u);
}

TEST(SoundEngine, ClientNameIsTheProgramsStem) { EXPECT_EQ(sound_client_name(), "zub_part_sound_tests"); }

}
