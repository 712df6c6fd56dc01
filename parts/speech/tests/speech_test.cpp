#include <zub/speech/speech.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zub::speech;

namespace {

// A stand-in for speech-dispatcher's client: every call in order, as text.
struct FakeDispatcher {
    static inline std::vector<std::string> calls;
    static inline bool open_fails = false;
    static inline bool say_fails = false;
    static inline int connection = 0;
    // When set, say reports this end for request `reporting` before it returns.
    static inline std::optional<std::pair<bool, int32_t>> report;
    static inline uint64_t reporting = 0;

    static void* open(const char* client, const char* name, const char* user, int mode)
    {
        calls.push_back(std::string("open ") + client + " " + name + " " + (user ? user : "(none)") + " "
            + std::to_string(mode));
        return open_fails ? nullptr : &connection;
    }
    static int say(void* c, int priority, const char* text)
    {
        EXPECT_EQ(c, &connection);
        calls.push_back("say " + std::to_string(priority) + " \"" + text + "\"");
        if (report)
            on_speech_end(reporting, report->first, report->second);
        return say_fails ? -1 : 7;
    }
    static int stop(void* c)
    {
        EXPECT_EQ(c, &connection);
        calls.push_back("stop");
        return 0;
    }
    static SpeechDispatcherApi api() { return { &open, &say, &stop }; }
    static void reset()
    {
        calls.clear();
        open_fails = say_fails = false;
        set_speech_binding(api());
    }
};

std::string outcome_text(SpeechRequest& request)
{
    auto ready = request.poll(zub::Waker());
    if (!ready)
        return "(pending)";
    if (!*ready)
        return "error: " + ready->error().text();
    switch (**ready) {
    case SpeechEnd::Finished:
        return "finished";
    case SpeechEnd::Stopped:
        return "stopped";
    case SpeechEnd::Queued:
        return "queued";
    }
    return "?";
}

TEST(Speech, SpeaksThroughTheDispatcherInterruptingWhatWentBefore)
{
    FakeDispatcher::reset();
    EXPECT_EQ(availability(), SupportLevel::Native);
    SpeechRequest first = speak("hello");
    SpeechRequest second = speak("world");
    SpeechRequest empty = speak("");
    EXPECT_EQ(outcome_text(first), "queued");
    EXPECT_EQ(outcome_text(second), "queued");
    EXPECT_EQ(outcome_text(empty), "queued");
    EXPECT_EQ(FakeDispatcher::calls,
        (std::vector<std::string> { "open zub speech (none) 0", "stop", "say 3 \"hello\"", "stop",
            "say 3 \"world\"", "stop", "say 3 \"\"" }));
    EXPECT_EQ(second.number(), first.number() + 1);
    EXPECT_EQ(empty.number(), first.number() + 2);
    FakeDispatcher::calls.clear();
    stop();
    EXPECT_EQ(FakeDispatcher::calls, std::vector<std::string> { "stop" });
}

TEST(Speech, FailuresCompleteAtOnceAndStillTakeANumber)
{
    FakeDispatcher::reset();
    SpeechRequest ok = speak("a");
    SpeechRequest nul = speak(std::string_view("a\0b", 3));
    EXPECT_EQ(outcome_text(nul), "error: invalid UTF-8 across the bridge");
    FakeDispatcher::say_fails = true;
    SpeechRequest refused = speak("b");
    EXPECT_EQ(outcome_text(refused), "error: speak_native failed");
    // A connection that cannot be opened is tried again by the next speak.
    FakeDispatcher::reset();
    FakeDispatcher::open_fails = true;
    SpeechRequest unopened = speak("c");
    EXPECT_EQ(outcome_text(unopened), "error: speak_native failed");
    FakeDispatcher::open_fails = false;
    SpeechRequest reopened = speak("d");
    EXPECT_EQ(outcome_text(reopened), "queued");
    EXPECT_EQ(FakeDispatcher::calls,
        (std::vector<std::string> {
            "open zub speech (none) 0", "open zub speech (none) 0", "stop", "say 3 \"d\"" }));
    EXPECT_EQ(
        (std::vector<uint64_t> { nul.number(), refused.number(), unopened.number(), reopened.number() }),
        (std::vector<uint64_t> { ok.number() + 1, ok.number() + 2, ok.number() + 3, ok.number() + 4 }));
}

TEST(Speech, EndCodesReportedByTheNativeSide)
{
    // The fake reports an end for the request itself while spd_say runs; the queued report that
    // follows finds the request already complete and is dropped.
    FakeDispatcher::reset();
    struct Case {
        bool failed;
        int32_t code;
        const char* outcome;
    } cases[] = {
        { false, 0, "stopped" },
        { false, 1, "finished" },
        { false, 2, "queued" },
        { false, 9, "error: unknown speech end code 9" },
        { false, -1, "error: unknown speech end code -1" },
        { true, 1, "error: speak_native failed" },
    };
    for (const Case& c : cases) {
        FakeDispatcher::report = { c.failed, c.code };
        FakeDispatcher::reporting = speak("probe").number() + 1;
        SpeechRequest request = speak("x");
        FakeDispatcher::report.reset();
        EXPECT_EQ(request.number(), FakeDispatcher::reporting);
        EXPECT_EQ(outcome_text(request), c.outcome) << c.code;
    }
    complete_request(9999999, 1); // a number never handed out: dropped
}

TEST(Speech, WithoutTheLibrary)
{
    set_speech_binding(SpeechDispatcherApi {});
    EXPECT_EQ(availability(), SupportLevel::Unsupported);
    SpeechRequest request = speak("hello");
    EXPECT_EQ(outcome_text(request), "error: unsupported on this platform");
    stop(); // nothing to stop, no crash
    EXPECT_EQ(BridgeError::runtime_unavailable().text(), "platform runtime unavailable");
}

}
