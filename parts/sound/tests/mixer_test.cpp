#include "fake_pulse.hpp"

#include <zub/reactive/log.hpp>
#include <zub/sound/engine.hpp>
#include <zub/sound/mixer.hpp>
#include <zub/testing/support.hpp>

#include <gtest/gtest.h>

#include <thread>

using namespace zub::sound;
using namespace zub::sound::test;
using namespace std::chrono_literals;

namespace {

SharedSamples constant(size_t n, float value) { return std::make_shared<const Samples>(n, value); }

Voice voice(SharedSamples samples, std::array<float, 2> current, std::array<float, 2> target)
{
    Voice v;
    v.samples = std::move(samples);
    v.current = current;
    v.target = target;
    return v;
}

int16_t expected(float v) { return int16_t(std::clamp(v, -1.0f, 1.0f) * 32767.0f); }

TEST(MixBlock, GainsRampsFadesAndEnds)
{
    Block out;
    {
        // Same current and target: full gain from the first frame, no fade-in.
        std::vector<Voice> voices { voice(constant(1000, 0.8f), { 0.5f, 0.5f }, { 0.5f, 0.5f }) };
        mix_block(voices, out);
        EXPECT_EQ(out[0], expected(0.4f));
        EXPECT_EQ(out[1], expected(0.4f));
        EXPECT_EQ(out[880], expected(0.4f));
        ASSERT_EQ(voices.size(), 1u);
        EXPECT_EQ(voices[0].pos, 441u);
    }
    {
        // A gain change ramps over the block: frame 0 the old gain, frame 440 old + (new − old)·440/441.
        std::vector<Voice> voices { voice(constant(1000, 1.0f), { 0.2f, 0.0f }, { 0.8f, 0.6f }) };
        mix_block(voices, out);
        EXPECT_EQ(out[0], expected(0.2f));
        EXPECT_EQ(out[1], 0);
        EXPECT_EQ(out[880], expected(0.2f + 0.6f * float(440.0 / 441.0)));
        EXPECT_EQ(out[881], expected(0.6f * float(440.0 / 441.0)));
        EXPECT_EQ(voices[0].current, (std::array<float, 2> { 0.8f, 0.6f }));
    }
    {
        // A stopping voice fades from its gain to nothing across one block and is gone after it.
        std::vector<Voice> voices { voice(constant(1000, 1.0f), { 1.0f, 1.0f }, { 1.0f, 1.0f }) };
        voices[0].stopping = true;
        mix_block(voices, out);
        EXPECT_EQ(out[0], 32767);
        EXPECT_EQ(out[2 * 220], expected(1.0f - float(220.0 / 441.0)));
        EXPECT_EQ(out[880], expected(1.0f - float(440.0 / 441.0)));
        EXPECT_TRUE(voices.empty());
    }
    {
        // A one-shot of 100 samples fills frames 0–99 and is removed after the block.
        std::vector<Voice> voices { voice(constant(100, 0.5f), { 1, 1 }, { 1, 1 }) };
        mix_block(voices, out);
        EXPECT_EQ(out[2 * 99], expected(0.5f));
        EXPECT_EQ(out[2 * 100], 0);
        EXPECT_TRUE(voices.empty());
    }
    {
        // A loop of 300 samples wraps to its first sample at frame 300 and stays.
        auto ramp = std::make_shared<Samples>(300);
        for (size_t i = 0; i < 300; ++i)
            (*ramp)[i] = float(i) / 1000.0f;
        std::vector<Voice> voices { voice(ramp, { 1, 1 }, { 1, 1 }) };
        voices[0].looping = true;
        mix_block(voices, out);
        EXPECT_EQ(out[2 * 299], expected(0.299f));
        EXPECT_EQ(out[2 * 300], 0);
        EXPECT_EQ(out[2 * 301], expected(0.001f));
        ASSERT_EQ(voices.size(), 1u);
        EXPECT_EQ(voices[0].pos, 141u);
    }
    {
        // Two full-scale voices add up to 1.6 and are clipped.
        std::vector<Voice> voices { voice(constant(1000, 0.8f), { 1, 1 }, { 1, 1 }),
            voice(constant(1000, 0.8f), { 1, 1 }, { 1, 1 }) };
        mix_block(voices, out);
        EXPECT_EQ(out[0], 32767);
        std::vector<Voice> negative { voice(constant(1000, -1.0f), { 1, 1 }, { 1, 1 }),
            voice(constant(1000, -1.0f), { 1, 1 }, { 1, 1 }) };
        mix_block(negative, out);
        EXPECT_EQ(out[0], -32767);
    }
}

MixerShared& shared_of(SoundEngine& e) { return *e.shared(); }

// Adds a voice the way the engine does, through the shared record, and wakes the mixer.
void add(MixerShared& m, Voice v)
{
    {
        std::lock_guard guard(m.lock);
        v.serial = ++m.serial;
        m.voices.push_back(std::move(v));
    }
    m.voices_changed.notify_one();
}

TEST(MixerThread, OpensTheStreamWritesBlocksAndLetsGoAfterTwoHundredSilentOnes)
{
    const std::string client = FakePulse::get().fresh_client("mixer-idle");
    auto engine = SoundEngine::with_api(FakePulse::get().api(), client);
    ASSERT_TRUE(engine);
    add(shared_of(*engine), voice(constant(441 * 3, 0.5f), { 1, 1 }, { 1, 1 }));
    ASSERT_TRUE(FakePulse::get().wait_for(
        client, [](FakeServer& s) { return s.frees == 1; }, 10s));
    FakePulse::get().with(client, [](FakeServer& s) {
        EXPECT_EQ(s.opens, 1);
        EXPECT_EQ(s.stream_name, "sound effects");
        EXPECT_EQ(s.spec.format, 3);
        EXPECT_EQ(s.spec.rate, 44100u);
        EXPECT_EQ(s.spec.channels, 2);
        EXPECT_EQ(s.attr.tlength, 8820u);
        EXPECT_EQ(s.attr.maxlength, 0xFFFFFFFFu);
        EXPECT_EQ(s.attr.prebuf, 0xFFFFFFFFu);
        // Three blocks of sound, then exactly 200 silent blocks before the stream is freed.
        ASSERT_EQ(s.writes_at_free, 3u + IDLE_BLOCKS);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(s.writes[i][0], expected(0.5f)) << i;
        for (size_t i = 3; i < s.writes.size(); ++i)
            EXPECT_TRUE(std::all_of(s.writes[i].begin(), s.writes[i].end(), [](int16_t v) { return v == 0; }))
                << i;
    });
    // Idle now: a new voice opens a new stream.
    add(shared_of(*engine), voice(constant(10, 0.5f), { 1, 1 }, { 1, 1 }));
    EXPECT_TRUE(FakePulse::get().wait_for(
        client, [](FakeServer& s) { return s.opens == 2; }, 10s));
}

TEST(MixerThread, WithoutAServerOneShotsAreDroppedAndLoopsRetriedAfterThreeSeconds)
{
    const std::string client = FakePulse::get().fresh_client("mixer-no-server");
    FakePulse::get().with(client, [](FakeServer& s) { s.refuse = true; });
    zub::log::init_logging();
    zub::log::set_max_level(zub::log::Level::Debug);
    zub::testing::StderrCapture capture;
    auto engine = SoundEngine::with_api(FakePulse::get().api(), client);
    ASSERT_TRUE(engine);
    MixerShared& m = shared_of(*engine);
    add(m, voice(constant(44100, 0.5f), { 1, 1 }, { 1, 1 }));
    ASSERT_TRUE(FakePulse::get().wait_for(
        client, [](FakeServer& s) { return s.opens == 1; }, 10s));
    for (int i = 0; i < 100 && capture.count("no sound server answered") == 0; ++i)
        std::this_thread::sleep_for(10ms);
    capture.restore();
    EXPECT_EQ(capture.count("DEBUG zub_part_sound: no sound server answered (libpulse error 6)"), 1u);
    // After the one failed open the one-shot is given up and the mixer sleeps again.
    for (int i = 0; i < 200; ++i) {
        std::this_thread::sleep_for(5ms);
        std::lock_guard guard(m.lock);
        if (m.voices.empty())
            break;
    }
    {
        std::lock_guard guard(m.lock);
        EXPECT_TRUE(m.voices.empty());
    }
    std::this_thread::sleep_for(100ms);
    FakePulse::get().with(client, [](FakeServer& s) { EXPECT_EQ(s.opens, 1); });

    Voice loop = voice(constant(441, 0.5f), { 1, 1 }, { 1, 1 });
    loop.looping = true;
    loop.loop_id = 7;
    add(m, loop);
    ASSERT_TRUE(FakePulse::get().wait_for(
        client, [](FakeServer& s) { return s.opens == 3; }, 10s));
    FakePulse::get().with(client, [](FakeServer& s) {
        auto gap = s.open_times[2] - s.open_times[1];
        EXPECT_GE(gap, 2900ms);
        EXPECT_LT(gap, 6000ms);
    });
    std::lock_guard guard(m.lock);
    ASSERT_EQ(m.voices.size(), 1u);
    EXPECT_EQ(m.voices[0].loop_id, 7);
}

TEST(MixerThread, AFailedWriteFreesTheStreamAndTheNextPassOpensAnother)
{
    const std::string client = FakePulse::get().fresh_client("mixer-reopen");
    FakePulse::get().with(client, [](FakeServer& s) { s.fail_write_at = 2; });
    auto engine = SoundEngine::with_api(FakePulse::get().api(), client);
    ASSERT_TRUE(engine);
    add(shared_of(*engine), voice(constant(441 * 5, 0.5f), { 1, 1 }, { 1, 1 }));
    ASSERT_TRUE(FakePulse::get().wait_for(
        client, [](FakeServer& s) { return s.opens == 2 && s.frees >= 1; }, 10s));
    ASSERT_TRUE(FakePulse::get().wait_for(
        client, [](FakeServer& s) { return s.frees == 2; }, 10s));
    FakePulse::get().with(client, [](FakeServer& s) {
        EXPECT_EQ(s.writes_at_free, 4u + IDLE_BLOCKS); // the block of the failed write is lost
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(s.writes[i][0], expected(0.5f)) << i;
    });
}

}
