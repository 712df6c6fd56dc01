#include "pulse_server.hpp"
#include "test_assets.hpp"
#include "wav_builder.hpp"

#include <zub/sound/engine.hpp>
#include <zub/testing/polling.hpp>

#include <gtest/gtest.h>

#include <cmath>

using namespace zub::sound;
using namespace zub::sound::test;
using namespace std::chrono_literals;

namespace {

// 80 ms of a 1 kHz tone at half scale.
Bytes click()
{
    Bytes data;
    for (int i = 0; i < 3528; ++i)
        put16(data, uint16_t(int16_t(16000 * std::sin(2 * M_PI * 1000 * i / 44100.0))));
    return wav({}, data);
}

using zub::testing::poll_until;

TEST(RealSoundServer, AClickIsRecordedFromTheNullSinkAndTheStreamClosesAfterTwoSeconds)
{
    PulseServer server;
    if (!server.ok())
        GTEST_SKIP() << server.reason();
    ASSERT_TRUE(server.start_recording());
    TestAssets::get().put("sounds/real-click.wav", click());

    auto engine = SoundEngine::create();
    ASSERT_TRUE(engine) << "libpulse-simple.so.0 did not load";
    engine->play("sounds/real-click.wav", 0, 1.0f, 0.0f);
    ASSERT_TRUE(poll_until([&] { return server.streams() == 1; }, 10s)) << "the mixer opened no stream";
    auto opened = std::chrono::steady_clock::now();
    ASSERT_TRUE(poll_until([&] { return server.streams() == 0; }, 15s)) << "the stream stayed open";
    auto open_for = std::chrono::steady_clock::now() - opened;
    // 80 ms of sound, then 200 silent blocks of 10 ms written at the audio rate.
    EXPECT_GE(open_for, 1500ms);
    EXPECT_LE(open_for, 8000ms);

    std::vector<int16_t> recorded = server.stop_recording();
    EXPECT_GT(recorded.size(), 2u * 44100 / 10) << "parec recorded less than 0.1 s";
    EXPECT_GT(peak(recorded), 8000) << "the click did not reach the sink";
}

}
