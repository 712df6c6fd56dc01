#pragma once

#include <zub/reactive/result.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Sound effect files: RIFF/WAVE decoding to one channel of floats, linear resampling to the
// mixer's rate, and loading by asset name.
namespace zub::sound {

// The rate every effect is mixed at.
inline constexpr uint32_t MIX_RATE = 44100;

using Samples = std::vector<float>;
using SharedSamples = std::shared_ptr<const Samples>;

struct DecodedWav {
    Samples samples; // one per frame, the mean of the channels, within [-1, 1]
    uint32_t sample_rate { 0 };
};

// Integer PCM of 8, 16, 24 or 32 bits, or 32-bit float, also in the extensible layout. The error
// is one of the fixed texts "not a WAV file", "no fmt chunk", "fmt chunk too short", "no data
// chunk", "no channels or no sample rate", "not 8-, 16-, 24- or 32-bit PCM or 32-bit float".
Result<DecodedWav, std::string> parse_wav(std::span<const uint8_t> bytes);

// Linear interpolation from one rate to another; the input itself when the rates agree or it is
// empty. from_rate must not be 0.
Samples resample(Samples samples, uint32_t from_rate, uint32_t to_rate);

// The named asset as mono samples at MIX_RATE, or nothing after a warning (logged once per name).
std::optional<Samples> load_effect(std::string_view name);

// Logs "{name}: {reason}" at warn level the first time a name is given; later calls log nothing.
void warn_once(std::string_view name, std::string_view reason);

}
