#pragma once

#include <zub/sound/wav.hpp>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The mixer thread "zub-part-sound": the voices of one engine mixed in blocks of 441 frames into
// signed 16-bit stereo for the sound server, through libpulse-simple's functions.
namespace zub::sound {

using LoopId = int32_t;

// The C layouts libpulse-simple takes (pa_sample_spec, pa_buffer_attr).
struct PaSampleSpec {
    int format;
    uint32_t rate;
    uint8_t channels;
};
struct PaBufferAttr {
    uint32_t maxlength;
    uint32_t tlength;
    uint32_t prebuf;
    uint32_t minreq;
    uint32_t fragsize;
};

inline constexpr int PA_SAMPLE_S16LE_CODE = 3;
inline constexpr int PA_STREAM_PLAYBACK_CODE = 1;
inline constexpr size_t BLOCK_FRAMES = 441;
inline constexpr size_t BLOCK_BYTES = BLOCK_FRAMES * 2 * sizeof(int16_t);
// Consecutive silent blocks written before the stream is let go.
inline constexpr unsigned IDLE_BLOCKS = 200;

// The four functions of libpulse-simple, by address (the stream handle is opaque here).
struct PulseSimpleApi {
    void* (*simple_new)(const char* server, const char* name, int direction, const char* device,
        const char* stream_name, const PaSampleSpec* spec, const void* channel_map, const PaBufferAttr* attr,
        int* error) { nullptr };
    int (*simple_write)(void* stream, const void* data, size_t bytes, int* error) { nullptr };
    int (*simple_flush)(void* stream, int* error) { nullptr };
    void (*simple_free)(void* stream) { nullptr };
};

struct Voice {
    uint64_t pos { 0 };
    std::array<float, 2> current { 0, 0 };
    std::array<float, 2> target { 0, 0 };
    uint64_t serial { 0 };
    SharedSamples samples;
    LoopId loop_id { 0 };
    int32_t priority { 0 };
    bool looping { false };
    bool stopping { false };
};

// What an engine shares with its mixer thread.
struct MixerShared {
    PulseSimpleApi api;
    std::string client_name;
    std::mutex lock;
    std::vector<Voice> voices; // oldest first; guarded by lock
    uint64_t serial { 0 }; // last serial handed out; guarded by lock
    std::condition_variable voices_changed;
    std::chrono::milliseconds retry_pause { 3000 }; // between opens while no server answers
};

using Block = std::array<int16_t, BLOCK_FRAMES * 2>;

// One block of the voices (interleaved left, right), with gain ramps and fades over the block;
// ended and stopped voices are removed. Called with the voices' lock held.
void mix_block(std::vector<Voice>& voices, Block& out);

// The body of the mixer thread; never returns.
[[noreturn]] void mixer_thread(std::shared_ptr<MixerShared> shared);

}
