#include <zub/sound/engine.hpp>

#include <zub/reactive/log.hpp>
#include <zub/reactive/panic.hpp>

#include <algorithm>
#include <atomic>
#include <climits>
#include <dlfcn.h>
#include <filesystem>
#include <pthread.h>
#include <thread>

namespace zub::sound {

namespace {

    constexpr std::string_view TARGET = "zub_part_sound";

    std::optional<SoundEngine> default_factory() { return SoundEngine::create(); }
    std::atomic<EngineFactory> g_factory { &default_factory };

    struct Holder {
        std::optional<SoundEngine> engine;
        bool attempted { false };
        bool borrowed { false };
    };
    thread_local Holder t_holder;

    struct Borrow {
        explicit Borrow(Holder& h)
            : holder(h)
        {
            if (h.borrowed)
                zub::panic("already borrowed");
            h.borrowed = true;
        }
        ~Borrow() { holder.borrowed = false; }
        Holder& holder;
    };

}

std::array<float, 2> pan_gains(float gain, float pan)
{
    return { gain * std::min(1.0f - pan, 1.0f), gain * std::min(1.0f + pan, 1.0f) };
}

std::string sound_client_name()
{
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return "zub";
    std::string stem = exe.stem().string();
    if (stem.empty() || stem.find('\0') != std::string::npos)
        return "zub";
    // Bytes that are not UTF-8 become U+FFFD.
    std::string out;
    for (size_t i = 0; i < stem.size();) {
        unsigned char c = stem[i];
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = len > 0 && i + len <= stem.size();
        for (size_t k = 1; ok && k < len; ++k)
            ok = (static_cast<unsigned char>(stem[i + k]) & 0xC0) == 0x80;
        if (ok) {
            out.append(stem, i, len);
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

std::optional<SoundEngine> SoundEngine::create()
{
    void* library = ::dlopen("libpulse-simple.so.0", RTLD_LAZY);
    if (!library)
        return std::nullopt;
    PulseSimpleApi api;
    api.simple_new = reinterpret_cast<decltype(api.simple_new)>(::dlsym(library, "pa_simple_new"));
    api.simple_write = reinterpret_cast<decltype(api.simple_write)>(::dlsym(library, "pa_simple_write"));
    api.simple_flush = reinterpret_cast<decltype(api.simple_flush)>(::dlsym(library, "pa_simple_flush"));
    api.simple_free = reinterpret_cast<decltype(api.simple_free)>(::dlsym(library, "pa_simple_free"));
    if (!api.simple_new || !api.simple_write || !api.simple_flush || !api.simple_free)
        return std::nullopt; // the library stays loaded
    return with_api(api, sound_client_name());
}

std::optional<SoundEngine> SoundEngine::with_api(const PulseSimpleApi& api, std::string client_name)
{
    auto shared = std::make_shared<MixerShared>();
    shared->api = api;
    shared->client_name = std::move(client_name);
    try {
        std::thread mixer([shared] {
            pthread_setname_np(pthread_self(), "zub-part-sound");
            mixer_thread(shared);
        });
        mixer.detach();
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    return SoundEngine(std::move(shared));
}

SharedSamples SoundEngine::effect(std::string_view name)
{
    if (auto found = m_cache.find(std::string(name)); found != m_cache.end())
        return found->second;
    auto loaded = load_effect(name);
    if (!loaded)
        return nullptr;
    auto samples = std::make_shared<const Samples>(std::move(*loaded));
    m_cache.emplace(std::string(name), samples);
    return samples;
}

void SoundEngine::add_voice(Voice voice)
{
    {
        std::lock_guard guard(m_shared->lock);
        voice.serial = ++m_shared->serial;
        m_shared->voices.push_back(std::move(voice));
    }
    m_shared->voices_changed.notify_one();
}

void SoundEngine::play(std::string_view name, int32_t priority, float gain, float pan)
{
    SharedSamples samples = effect(name);
    if (!samples)
        return;
    {
        std::lock_guard guard(m_shared->lock);
        if (samples->empty())
            return;
        auto& voices = m_shared->voices;
        auto active = [](const Voice& v) { return !v.looping && !v.stopping; };
        if (size_t(std::count_if(voices.begin(), voices.end(), active)) >= MAX_ONE_SHOTS) {
            Voice* victim = nullptr;
            for (Voice& v : voices)
                if (active(v)
                    && (!victim || v.priority < victim->priority
                        || (v.priority == victim->priority && v.serial < victim->serial)))
                    victim = &v;
            if (victim->priority > priority)
                return;
            victim->stopping = true;
        }
        Voice voice;
        voice.current = voice.target = pan_gains(gain, pan);
        voice.serial = ++m_shared->serial;
        voice.samples = std::move(samples);
        voice.priority = priority;
        voices.push_back(std::move(voice));
    }
    m_shared->voices_changed.notify_one();
}

void SoundEngine::start_loop_voice(LoopId id, std::string_view name, float gain, float pan)
{
    SharedSamples samples = effect(name);
    if (!samples || samples->empty())
        return;
    Voice voice;
    voice.current = voice.target = pan_gains(gain, pan);
    voice.samples = std::move(samples);
    voice.loop_id = id;
    voice.priority = INT32_MAX;
    voice.looping = id != 0;
    add_voice(std::move(voice));
}

void SoundEngine::update_loop_voice(LoopId id, float gain, float pan)
{
    std::lock_guard guard(m_shared->lock);
    for (Voice& v : m_shared->voices)
        if (v.looping && v.loop_id == id && !v.stopping) {
            v.target = pan_gains(gain, pan);
            return;
        }
}

void SoundEngine::stop_loop_voice(LoopId id)
{
    std::lock_guard guard(m_shared->lock);
    for (Voice& v : m_shared->voices)
        if (v.looping && v.loop_id == id && !v.stopping) {
            v.stopping = true;
            return;
        }
}

bool with_engine(const std::function<void(SoundEngine&)>& op)
{
    Borrow borrow(t_holder);
    Holder& h = t_holder;
    if (!h.engine) {
        if (h.attempted)
            return false;
        h.attempted = true;
        h.engine = g_factory.load()();
        if (!h.engine) {
            zub::log::info(TARGET, "no libpulse; sound is off");
            return false;
        }
    }
    op(*h.engine);
    return true;
}

void stop_loop_voice_if_engine(LoopId id)
{
    Holder& h = t_holder;
    if (h.borrowed || !h.engine)
        return;
    Borrow borrow(h);
    h.engine->stop_loop_voice(id);
}

void set_engine_factory(EngineFactory factory) { g_factory.store(factory ? factory : &default_factory); }

}
