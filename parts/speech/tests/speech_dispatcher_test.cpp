#include "pulse_server.hpp"

#include <zub/speech/speech.hpp>
#include <zub/testing/own_process.hpp>

#include <gtest/gtest.h>

using namespace zub::speech;
using namespace zub::sound::test;
using namespace std::chrono_literals;

namespace {

// speech-dispatcher (with espeak-ng) started for the test on the private sound server, found by
// the client library through XDG_RUNTIME_DIR. The library's connection is the process's, so the
// test has a process of its own.
TEST(SpeechDispatcher, HelloReachesTheSinkAndReportsQueued)
{
    zub::testing::run_in_own_process([&] {
        PulseServer server;
        if (!server.ok())
            GTEST_SKIP() << server.reason();
        std::filesystem::create_directories(server.dir() / "log");
        pid_t dispatcher = spawn_quiet(
            { "speech-dispatcher", "-s", "-t", "0", "-L", server.path("log") }, server.path("speechd.out"));
        if (dispatcher < 0)
            GTEST_SKIP() << "speech-dispatcher is not installed";
        struct Stop {
            pid_t& pid;
            ~Stop() { stop_child(pid); }
        } stop_dispatcher { dispatcher };
        const auto socket = server.dir() / "speech-dispatcher" / "speechd.sock";
        for (int i = 0; i < 300 && !std::filesystem::exists(socket); ++i)
            std::this_thread::sleep_for(100ms);
        if (!std::filesystem::exists(socket))
            GTEST_SKIP() << "speech-dispatcher did not start: "
                         << PulseServer::read(server.path("speechd.out.err"));

        SpeechDispatcherApi api = load_speech_dispatcher();
        ASSERT_TRUE(api.usable()) << "libspeechd.so.2 did not load";
        set_speech_binding(api);
        EXPECT_EQ(availability(), SupportLevel::Native);
        ASSERT_TRUE(server.start_recording());
        std::this_thread::sleep_for(200ms);

        SpeechRequest request = speak("hello");
        auto outcome = request.poll(zub::Waker());
        ASSERT_TRUE(outcome);
        ASSERT_TRUE(*outcome) << outcome->error().text();
        EXPECT_EQ(**outcome, SpeechEnd::Queued);

        int loudest = 0;
        for (int i = 0; i < 150 && loudest < 2000; ++i) {
            std::this_thread::sleep_for(100ms);
            loudest = peak(PulseServer::samples_of(PulseServer::read(server.path("recording.raw"))));
        }
        server.stop_recording();
        EXPECT_GE(loudest, 2000) << "no speech reached the sink";
        stop(); // on the open connection: nothing left to stop
    });
}

}
