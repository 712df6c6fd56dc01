#include <zub/sound/mixer.hpp>

#include <zub/reactive/log.hpp>

#include <algorithm>
#include <cmath>

#if __has_include(<pulse/simple.h>)
#include <pulse/simple.h>
#include <stddef.h>
static_assert(sizeof(zub::sound::PaSampleSpec) == sizeof(pa_sample_spec)
    && offsetof(zub::sound::PaSampleSpec, rate) == offsetof(pa_sample_spec, rate)
    && offsetof(zub::sound::PaSampleSpec, channels) == offsetof(pa_sample_spec, channels));
static_assert(sizeof(zub::sound::PaBufferAttr) == sizeof(pa_buffer_attr));
static_assert(zub::sound::PA_SAMPLE_S16LE_CODE == PA_SAMPLE_S16LE);
static_assert(zub::sound::PA_STREAM_PLAYBACK_CODE == PA_STREAM_PLAYBACK);
#endif

namespace zub::sound {

namespace {
    constexpr std::string_view TARGET = "zub_part_sound";
}

void mix_block(std::vector<Voice>& voices, Block& out)
{
    std::array<float, BLOCK_FRAMES * 2> mixed {};
    for (Voice& v : voices) {
        const std::array<float, 2> tgt = v.stopping ? std::array<float, 2> { 0, 0 } : v.target;
        const std::array<float, 2> cur = v.current;
        const Samples& s = *v.samples;
        const uint64_t n = s.size();
        for (size_t l = 0; l < BLOCK_FRAMES; ++l) {
            if (v.pos >= n) {
                if (!v.looping || n == 0)
                    break;
                v.pos = 0;
            }
            const float sample = s[v.pos++];
            const float t = float(double(l) / 441.0);
            mixed[2 * l] += sample * (cur[0] + (tgt[0] - cur[0]) * t);
            mixed[2 * l + 1] += sample * (cur[1] + (tgt[1] - cur[1]) * t);
        }
        v.current = tgt;
    }
    std::erase_if(
        voices, [](const Voice& v) { return v.stopping || (!v.looping && v.pos >= v.samples->size()); });
    for (size_t i = 0; i < mixed.size(); ++i) {
        float v = mixed[i];
        v = std::isnan(v) ? 0.0f : std::clamp(v, -1.0f, 1.0f) * 32767.0f;
        out[i] = int16_t(std::clamp(v, -32768.0f, 32767.0f));
    }
}

void mixer_thread(std::shared_ptr<MixerShared> shared)
{
    MixerShared& m = *shared;
    void* stream = nullptr;
    unsigned idle = 0;
    Block block;
    const PaSampleSpec spec { PA_SAMPLE_S16LE_CODE, MIX_RATE, 2 };
    const PaBufferAttr attr { 0xFFFFFFFFu, 8820, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu };
    for (;;) {
        {
            std::unique_lock guard(m.lock);
            if (!stream && m.voices.empty()) {
                m.voices_changed.wait(guard, [&] { return !m.voices.empty(); });
                idle = 0;
            } else {
                idle = m.voices.empty() ? idle + 1 : 0;
            }
            mix_block(m.voices, block);
        }
        if (!stream) {
            int error = 0;
            stream = m.api.simple_new(nullptr, m.client_name.c_str(), PA_STREAM_PLAYBACK_CODE, nullptr,
                "sound effects", &spec, nullptr, &attr, &error);
            if (!stream) {
                zub::log::debug(TARGET, "no sound server answered (libpulse error {})", error);
                std::unique_lock guard(m.lock);
                std::erase_if(m.voices, [](const Voice& v) { return !v.looping; });
                if (!m.voices.empty()) {
                    // Woken early by a new voice; otherwise the next open is tried after the pause.
                    const size_t before = m.voices.size();
                    m.voices_changed.wait_for(guard, m.retry_pause, [&] { return m.voices.size() > before; });
                }
                continue;
            }
        }
        if (idle > IDLE_BLOCKS) {
            m.api.simple_free(stream);
            stream = nullptr;
            continue;
        }
        if (m.api.simple_write(stream, block.data(), BLOCK_BYTES, nullptr) < 0) {
            m.api.simple_free(stream);
            stream = nullptr;
        }
    }
}

}
