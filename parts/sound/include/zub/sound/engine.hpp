#pragma once

#include <zub/sound/mixer.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// The per-thread sound engine: libpulse-simple opened at run time, the mixer thread, a cache of
// decoded effects, and the voices it asks the mixer to play.
namespace zub::sound {

inline constexpr size_t MAX_ONE_SHOTS = 8;

// Left and right gain of a gain and a pan in [-1, 1].
std::array<float, 2> pan_gains(float gain, float pan);

class SoundEngine {
public:
    // Opens libpulse-simple and starts the mixer thread; nothing when either fails.
    static std::optional<SoundEngine> create();
    // An engine over the given functions (the mixer thread is started here).
    static std::optional<SoundEngine> with_api(const PulseSimpleApi& api, std::string client_name);

    // The decoded effect, loaded and cached on first use; nothing when it cannot be loaded.
    SharedSamples effect(std::string_view name);
    void play(std::string_view name, int32_t priority, float gain, float pan);
    void start_loop_voice(LoopId id, std::string_view name, float gain, float pan);
    void update_loop_voice(LoopId id, float gain, float pan);
    void stop_loop_voice(LoopId id);

    const std::shared_ptr<MixerShared>& shared() const { return m_shared; }

private:
    explicit SoundEngine(std::shared_ptr<MixerShared> shared)
        : m_shared(std::move(shared))
    {
    }
    void add_voice(Voice voice);

    std::shared_ptr<MixerShared> m_shared;
    std::unordered_map<std::string, SharedSamples> m_cache;
};

// The client name given to the sound server: the running program's file stem, else "zub".
std::string sound_client_name();

// Runs op on the calling thread's engine, creating it on the thread's first use; does nothing when
// the thread has none ("no libpulse; sound is off" is logged once per thread). Returns whether an
// engine was there.
bool with_engine(const std::function<void(SoundEngine&)>& op);
// Fades a loop voice out on the calling thread's engine when there is one already; never creates.
void stop_loop_voice_if_engine(LoopId id);

// Where every thread's first engine comes from (SoundEngine::create unless replaced). Tests
// replace it before any thread asks.
using EngineFactory = std::optional<SoundEngine> (*)();
void set_engine_factory(EngineFactory factory);

}
