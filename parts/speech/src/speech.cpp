#include <zub/speech/speech.hpp>

#include <atomic>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <vector>

#if __has_include(<libspeechd.h>)
#include <libspeechd.h>
static_assert(SPD_MODE_SINGLE == 0 && SPD_TEXT == 3);
#endif

namespace zub::speech {

namespace {

    constexpr int MODE_SINGLE = 0;
    constexpr int PRIORITY_TEXT = 3;

    std::mutex g_table_lock;
    std::map<uint64_t, ReplySender<NativeResult>> g_table;
    std::atomic<uint64_t> g_counter { 1 };

    struct Binding {
        bool attempted { false };
        SpeechDispatcherApi api;
        void* connection { nullptr };
    };
    Binding g_binding;

    Binding& binding()
    {
        if (!g_binding.attempted) {
            g_binding.attempted = true;
            g_binding.api = load_speech_dispatcher();
        }
        return g_binding;
    }

}

std::string BridgeError::text() const
{
    switch (m_kind) {
    case Kind::Unsupported:
        return "unsupported on this platform";
    case Kind::Native:
        return m_message;
    case Kind::InvalidUtf8:
        return "invalid UTF-8 across the bridge";
    case Kind::RuntimeUnavailable:
        return "platform runtime unavailable";
    }
    return {};
}

SpeechDispatcherApi load_speech_dispatcher()
{
    SpeechDispatcherApi api;
    void* library = ::dlopen("libspeechd.so.2", RTLD_LAZY);
    if (!library)
        library = ::dlopen("libspeechd.so", RTLD_LAZY);
    if (!library)
        return api;
    api.spd_open = reinterpret_cast<decltype(api.spd_open)>(::dlsym(library, "spd_open"));
    api.spd_say = reinterpret_cast<decltype(api.spd_say)>(::dlsym(library, "spd_say"));
    api.spd_stop = reinterpret_cast<decltype(api.spd_stop)>(::dlsym(library, "spd_stop"));
    if (!api.usable())
        return SpeechDispatcherApi {};
    return api;
}

void set_speech_binding(const SpeechDispatcherApi& api)
{
    // Connections stay open until the process ends, also one of a binding replaced here.
    static std::vector<void*> kept_open;
    if (g_binding.connection)
        kept_open.push_back(g_binding.connection);
    g_binding.attempted = true;
    g_binding.api = api;
    g_binding.connection = nullptr;
}

SupportLevel availability()
{
    return binding().api.usable() ? SupportLevel::Native : SupportLevel::Unsupported;
}

int speak_native(const char* text, uint64_t request)
{
    Binding& b = binding();
    if (!b.api.usable())
        return 1;
    if (!b.connection) {
        b.connection = b.api.spd_open("zub", "speech", nullptr, MODE_SINGLE);
        if (!b.connection)
            return 1;
    }
    b.api.spd_stop(b.connection);
    if (b.api.spd_say(b.connection, PRIORITY_TEXT, text) < 0)
        return 1;
    on_speech_end(request, false, 2);
    return 0;
}

void on_speech_end(uint64_t request, bool failed, int32_t code)
{
    if (failed)
        complete_request(request, Err { BridgeError::native("speak_native failed") });
    else
        complete_request(request, code);
}

void complete_request(uint64_t request, NativeResult result)
{
    std::optional<ReplySender<NativeResult>> sender;
    {
        std::lock_guard guard(g_table_lock);
        auto found = g_table.find(request);
        if (found == g_table.end())
            return;
        sender.emplace(std::move(found->second));
        g_table.erase(found);
    }
    std::move(*sender).complete(std::move(result));
}

SpeechRequest speak(std::string_view text)
{
    SpeechRequest request;
    if (!binding().api.usable())
        return request;
    auto slot = ReplySlot<NativeResult>::create();
    const uint64_t number = g_counter.fetch_add(1);
    request.m_number = number;
    request.m_receiver.emplace(std::move(slot.receiver));
    {
        std::optional<ReplySender<NativeResult>> replaced; // dropped outside the lock
        std::lock_guard guard(g_table_lock);
        auto [at, inserted] = g_table.try_emplace(number, std::move(slot.sender));
        if (!inserted) {
            replaced.emplace(std::move(at->second));
            at->second = std::move(slot.sender);
        }
    }
    std::optional<NativeResult> failure;
    if (text.find('\0') != std::string_view::npos) {
        failure.emplace(Err { BridgeError::invalid_utf8() });
    } else {
        std::string terminated(text);
        if (speak_native(terminated.c_str(), number) != 0)
            failure.emplace(Err { BridgeError::native("speak_native failed") });
    }
    if (failure)
        complete_request(number, std::move(*failure));
    return request;
}

void stop()
{
    Binding& b = binding();
    if (b.api.usable() && b.connection)
        b.api.spd_stop(b.connection);
}

SpeechOutcome SpeechRequest::outcome(ReplyReceiver<NativeResult>::Output reply)
{
    if (!reply)
        return Err { BridgeError::runtime_unavailable() };
    NativeResult& result = *reply;
    if (!result)
        return Err { result.error() };
    switch (*result) {
    case 0:
        return SpeechEnd::Stopped;
    case 1:
        return SpeechEnd::Finished;
    case 2:
        return SpeechEnd::Queued;
    default:
        return Err { BridgeError::native("unknown speech end code " + std::to_string(*result)) };
    }
}

std::optional<SpeechOutcome> SpeechRequest::poll(const Waker& waker)
{
    if (m_ready)
        return std::exchange(m_ready, std::nullopt);
    if (!m_receiver)
        return SpeechOutcome(Err { BridgeError::unsupported() });
    auto reply = m_receiver->poll(waker);
    if (!reply)
        return std::nullopt;
    return outcome(std::move(*reply));
}

bool SpeechRequest::await_suspend(std::coroutine_handle<>)
{
    const Waker& waker = current_waker();
    m_ready = poll(waker);
    return !m_ready;
}

SpeechOutcome SpeechRequest::await_resume()
{
    if (!m_ready)
        m_ready = poll(current_waker());
    if (!m_ready)
        return Err { BridgeError::runtime_unavailable() };
    return std::exchange(m_ready, std::nullopt).value();
}

}
