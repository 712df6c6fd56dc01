#pragma once

#include <zub/core/environment/native_support.hpp>
#include <zub/reactive/reply_slot.hpp>
#include <zub/reactive/result.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Reading text aloud through the platform's speech service (speech-dispatcher here), behind the
// native bridge: numbered requests completed by the native side's callback.
namespace zub::speech {

using SupportLevel = zub::core::Support;

enum class SpeechEnd : uint8_t { Finished, Stopped, Queued };

// The error of a native bridge call.
class BridgeError {
public:
    enum class Kind : uint8_t { Unsupported, Native, InvalidUtf8, RuntimeUnavailable };

    static BridgeError unsupported() { return BridgeError(Kind::Unsupported, {}); }
    static BridgeError native(std::string message) { return BridgeError(Kind::Native, std::move(message)); }
    static BridgeError invalid_utf8() { return BridgeError(Kind::InvalidUtf8, {}); }
    static BridgeError runtime_unavailable() { return BridgeError(Kind::RuntimeUnavailable, {}); }

    Kind kind() const { return m_kind; }
    // "unsupported on this platform", the native message unchanged, "invalid UTF-8 across the
    // bridge" or "platform runtime unavailable".
    std::string text() const;
    bool operator==(const BridgeError&) const = default;

private:
    BridgeError(Kind kind, std::string message)
        : m_kind(kind)
        , m_message(std::move(message))
    {
    }
    Kind m_kind;
    std::string m_message;
};

// What the native side hands back: an end code (0 stopped, 1 finished, 2 queued) or an error.
using NativeResult = Result<int32_t, BridgeError>;
using SpeechOutcome = Result<SpeechEnd, BridgeError>;

// One utterance's outcome, to poll or co_await.
class SpeechRequest {
public:
    std::optional<SpeechOutcome> poll(const Waker& waker);
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> handle);
    SpeechOutcome await_resume();

    uint64_t number() const { return m_number; }

private:
    friend SpeechRequest speak(std::string_view text);
    static SpeechOutcome outcome(ReplyReceiver<NativeResult>::Output reply);

    std::optional<ReplyReceiver<NativeResult>> m_receiver; // none when speech is unavailable
    std::optional<SpeechOutcome> m_ready;
    uint64_t m_number { 0 };
};

SupportLevel availability();
// Hands the text to the speech service, interrupting what it was saying; the request is complete
// (Queued, or an error) when this returns.
SpeechRequest speak(std::string_view text);
// Stops the current utterance when a connection exists.
void stop();

// The bridge's entry points.
int speak_native(const char* text, uint64_t request);
void on_speech_end(uint64_t request, bool failed, int32_t code);
void complete_request(uint64_t request, NativeResult result);

// The three functions of speech-dispatcher's client library used here.
struct SpeechDispatcherApi {
    void* (*spd_open)(
        const char* client_name, const char* connection_name, const char* user_name, int mode) { nullptr };
    int (*spd_say)(void* connection, int priority, const char* text) { nullptr };
    int (*spd_stop)(void* connection) { nullptr };
    bool usable() const { return spd_open && spd_say && spd_stop; }
};

// libspeechd.so.2 (else libspeechd.so) opened and its functions looked up; unusable when missing.
SpeechDispatcherApi load_speech_dispatcher();
// Replaces the process's binding (loaded on first use otherwise) and forgets its connection.
void set_speech_binding(const SpeechDispatcherApi& api);

}
