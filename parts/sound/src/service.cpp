#include <zub/sound/sound.hpp>

#include <zub/sound/engine.hpp>

#include <zub/reactive/log.hpp>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <variant>

namespace zub::sound {

namespace {

    constexpr std::string_view TARGET = "zub_part_sound";

    float clamp_or(float value, float lo, float hi, float fallback)
    {
        return std::isfinite(value) ? std::clamp(value, lo, hi) : fallback;
    }

    class ThreadEnginePort final : public EnginePort {
    public:
        void play(std::string_view name, int32_t priority, float gain, float pan) override
        {
            with_engine([&](SoundEngine& e) { e.play(name, priority, gain, pan); });
        }
        void start_loop_voice(LoopId id, std::string_view name, float gain, float pan) override
        {
            with_engine([&](SoundEngine& e) { e.start_loop_voice(id, name, gain, pan); });
        }
        void update_loop_voice(LoopId id, float gain, float pan) override
        {
            with_engine([&](SoundEngine& e) { e.update_loop_voice(id, gain, pan); });
        }
        void stop_loop_voice(LoopId id) override { stop_loop_voice_if_engine(id); }
        void preload(std::string_view name) override
        {
            with_engine([&](SoundEngine& e) { (void)e.effect(name); });
        }
        bool available() override
        {
            return with_engine([](SoundEngine&) {});
        }
    };

    struct Start {
        std::string name;
        LoopId id;
        float gain;
        float pan;
    };
    struct Update {
        LoopId id;
        float gain;
        float pan;
    };
    struct Stop {
        LoopId id;
    };

}

std::unique_ptr<EnginePort> thread_engine_port() { return std::make_unique<ThreadEnginePort>(); }

float effective_gain(float gain, float volume)
{
    float product = gain * volume;
    return std::isnan(product) ? 1.0f : std::min(product, 1.0f);
}

uint64_t sound_now_ms()
{
    static const auto epoch = std::chrono::steady_clock::now();
    auto elapsed = std::chrono::steady_clock::now() - epoch;
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
    auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - seconds);
    return uint64_t(seconds.count()) * 1000 + uint64_t(nanos.count()) / 1000000;
}

SoundService::SoundService(
    std::unique_ptr<EnginePort> engine, std::function<uint64_t()> clock, LoopId last_loop_id)
    : m_engine(std::move(engine))
    , m_clock(std::move(clock))
    , m_next_id(std::clamp<LoopId>(last_loop_id, 0, INT32_MAX))
{
}

void SoundService::play(std::string_view name, const PlayOptions& options)
{
    float gain;
    {
        std::lock_guard guard(m_lock);
        gain = effective_gain(options.gain, m_volume);
    }
    if (!(gain > 0.0f))
        return;
    {
        std::lock_guard guard(m_lock);
        const uint64_t now = m_clock();
        if (auto last = m_last_played.find(name); last != m_last_played.end()) {
            const uint64_t since = now > last->second ? now - last->second : 0;
            if (since < REPEAT_GAP_MS)
                return;
            last->second = now;
        } else {
            m_last_played.emplace(std::string(name), now);
        }
        if (m_recent.size() == MAX_RECENT)
            m_recent.pop_front();
        m_recent.emplace_back(name);
    }
    zub::log::debug(TARGET, "play {}", name);
    const float pan = clamp_or(options.pan, -1.0f, 1.0f, 0.0f);
    m_engine->play(name, options.priority, gain, pan);
}

void SoundService::set_volume(float volume)
{
    if (!std::isfinite(volume))
        return;
    {
        std::lock_guard guard(m_lock);
        m_volume = std::clamp(volume, 0.0f, 1.0f);
    }
    sync_loops();
}

float SoundService::volume() const
{
    std::lock_guard guard(m_lock);
    return m_volume;
}

LoopId SoundService::start_loop(std::string_view name, const LoopOptions& options)
{
    const float gain = clamp_or(options.gain, 0.0f, 1.0f, 0.0f);
    const float pan = clamp_or(options.pan, -1.0f, 1.0f, 0.0f);
    std::optional<LoopEntry> removed;
    LoopId id;
    {
        std::lock_guard guard(m_lock);
        m_next_id = m_next_id == INT32_MAX ? 1 : m_next_id + 1;
        id = m_next_id;
        if (m_loops.size() == MAX_LOOPS) {
            removed = std::move(m_loops.front());
            m_loops.erase(m_loops.begin());
        }
        m_loops.push_back({ std::string(name), false, 0, 0, id, gain, pan });
    }
    if (removed && removed->playing)
        m_engine->stop_loop_voice(removed->id);
    zub::log::debug(TARGET, "loop {}", name);
    sync_loops();
    return id;
}

void SoundService::set_loop_gain(LoopId id, float gain)
{
    if (!std::isfinite(gain))
        return;
    {
        std::lock_guard guard(m_lock);
        for (LoopEntry& e : m_loops)
            if (e.id == id) {
                e.gain = std::clamp(gain, 0.0f, 1.0f);
                break;
            }
    }
    sync_loops();
}

void SoundService::stop_loop(LoopId id)
{
    bool was_playing = false;
    {
        std::lock_guard guard(m_lock);
        auto found
            = std::find_if(m_loops.begin(), m_loops.end(), [&](const LoopEntry& e) { return e.id == id; });
        if (found == m_loops.end())
            return;
        was_playing = found->playing;
        m_loops.erase(found);
    }
    if (was_playing)
        m_engine->stop_loop_voice(id);
}

void SoundService::sync_loops()
{
    std::vector<std::variant<Start, Update, Stop>> commands;
    {
        std::lock_guard guard(m_lock);
        for (LoopEntry& e : m_loops) {
            const float effective = effective_gain(e.gain, m_volume);
            if (effective > 0.0f) {
                if (!e.playing)
                    commands.emplace_back(Start { e.name, e.id, effective, e.pan });
                else if (e.sent_gain != effective || e.sent_pan != e.pan)
                    commands.emplace_back(Update { e.id, effective, e.pan });
                e.playing = true;
                e.sent_gain = effective;
                e.sent_pan = e.pan;
            } else if (e.playing) {
                commands.emplace_back(Stop { e.id });
                e.playing = false;
            }
        }
    }
    for (auto& command : commands) {
        if (auto* start = std::get_if<Start>(&command))
            m_engine->start_loop_voice(start->id, start->name, start->gain, start->pan);
        else if (auto* update = std::get_if<Update>(&command))
            m_engine->update_loop_voice(update->id, update->gain, update->pan);
        else
            m_engine->stop_loop_voice(std::get<Stop>(command).id);
    }
}

std::vector<std::string> SoundService::loops() const
{
    std::lock_guard guard(m_lock);
    std::vector<std::string> names;
    for (const LoopEntry& e : m_loops)
        names.push_back(e.name);
    return names;
}

std::vector<std::string> SoundService::recent() const
{
    std::lock_guard guard(m_lock);
    return { m_recent.begin(), m_recent.end() };
}

void SoundService::preload(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        m_engine->preload(name);
}

bool SoundService::is_available() { return m_engine->available(); }

SoundService& service()
{
    static SoundService instance(thread_engine_port(), &sound_now_ms);
    return instance;
}

void play(std::string_view name, const PlayOptions& options) { service().play(name, options); }
void set_volume(float volume) { service().set_volume(volume); }
float volume() { return service().volume(); }
LoopId start_loop(std::string_view name, const LoopOptions& options)
{
    return service().start_loop(name, options);
}
void set_loop_gain(LoopId id, float gain) { service().set_loop_gain(id, gain); }
void stop_loop(LoopId id) { service().stop_loop(id); }
std::vector<std::string> loops() { return service().loops(); }
std::vector<std::string> recent() { return service().recent(); }
void preload(const std::vector<std::string>& names) { service().preload(names); }
bool is_available() { return service().is_available(); }

}
