#pragma once

#include <zub/sound/mixer.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The sound effects service: named one-shot effects, up to four loops, a master volume, and the
// state that outlives any engine (recent plays, loops, the last play of each name).
namespace zub::sound {

struct PlayOptions {
    float gain { 1.0f };
    float pan { 0.0f };
    int32_t priority { 0 }; // higher wins when a one-shot has to give way
};

struct LoopOptions {
    float gain { 1.0f };
    float pan { 0.0f };
};

inline constexpr size_t MAX_RECENT = 64;
inline constexpr size_t MAX_LOOPS = 4;
// A play of the same name sooner than this after the last one is dropped.
inline constexpr uint64_t REPEAT_GAP_MS = 40;

// What the service asks of an engine; by default the calling thread's engine (with_engine).
class EnginePort {
public:
    virtual ~EnginePort() = default;
    virtual void play(std::string_view name, int32_t priority, float gain, float pan) = 0;
    virtual void start_loop_voice(LoopId id, std::string_view name, float gain, float pan) = 0;
    virtual void update_loop_voice(LoopId id, float gain, float pan) = 0;
    virtual void stop_loop_voice(LoopId id) = 0;
    virtual void preload(std::string_view name) = 0;
    virtual bool available() = 0;
};

// The calling thread's engine, created on first need.
std::unique_ptr<EnginePort> thread_engine_port();

// The smaller of gain × volume and 1.0; a product that is not a number gives 1.0.
float effective_gain(float gain, float volume);

class SoundService {
public:
    // clock: milliseconds since the sound epoch; last_loop_id: the identifier handed out last
    // (the next one follows it, and 2147483647 is followed by 1).
    SoundService(
        std::unique_ptr<EnginePort> engine, std::function<uint64_t()> clock, LoopId last_loop_id = 0);

    void play(std::string_view name, const PlayOptions& options);
    void set_volume(float volume);
    float volume() const;
    LoopId start_loop(std::string_view name, const LoopOptions& options);
    void set_loop_gain(LoopId id, float gain);
    void stop_loop(LoopId id);
    std::vector<std::string> loops() const;
    std::vector<std::string> recent() const;
    void preload(const std::vector<std::string>& names);
    bool is_available();

private:
    struct LoopEntry {
        std::string name;
        bool playing { false };
        float sent_gain { 0 };
        float sent_pan { 0 };
        LoopId id { 0 };
        float gain { 0 };
        float pan { 0 };
    };
    void sync_loops();

    std::unique_ptr<EnginePort> m_engine;
    std::function<uint64_t()> m_clock;
    mutable std::mutex m_lock;
    std::deque<std::string> m_recent;
    std::vector<LoopEntry> m_loops;
    std::map<std::string, uint64_t, std::less<>> m_last_played;
    float m_volume { 1.0f };
    LoopId m_next_id { 0 };
};

// Milliseconds since the process's sound epoch (set on first use).
uint64_t sound_now_ms();

// The process's service, over each calling thread's own engine.
SoundService& service();

void play(std::string_view name, const PlayOptions& options);
void set_volume(float volume);
float volume();
LoopId start_loop(std::string_view name, const LoopOptions& options);
void set_loop_gain(LoopId id, float gain);
void stop_loop(LoopId id);
std::vector<std::string> loops();
std::vector<std::string> recent();
void preload(const std::vector<std::string>& names);
bool is_available();

}
